#include "ui/OperatorTexts.h"

#include <cwctype>

#include "core/BuildTarget.h"
#include "core/FileFolders.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "targets/ImageFiles.h"

namespace trelvik {

namespace {

// A text of the worker's that starts in lower case and has no full stop, as a line of its own.
std::wstring Sentence(std::wstring text) {
    text[0] = static_cast<wchar_t>(std::towupper(text[0]));
    if (text.back() != L'.') {
        text += L'.';
    }
    return text;
}

// The string table's texts are written for a box, with a blank line between their paragraphs;
// the panel has the room of a few lines only.
std::wstring ParagraphsAsLines(std::wstring text) {
    for (size_t at = text.find(L"\n\n"); at != std::wstring::npos; at = text.find(L"\n\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

// What the operator does with a unit that failed.
std::wstring FailedUnitAdvice(const UnitResult& unit) {
    if (unit.serial.empty()) {
        // Refused before the controller was touched.
        switch (unit.resultId) {
            case ids::kDetectDeviceFail:
                return L"Attach the controller again.";
            case ids::kMoreThanOneDevice:
                return L"Remove all but one controller.";
            default:
                return L"Press Stop and put this right: every unit would fail the same way.";
        }
    }
    // The serial is spent: the log has it, so the unit never gets it again.
    if (unit.readBack && unit.readBack->outcome == WriteOutcome::Unreadable) {
        return L"Remove it and check its connection; attached again, it gets a new serial.";
    }
    return L"Remove it; attached again, it gets a new serial.";
}

}  // namespace

std::wstring StoppedText(uint32_t request, uint32_t storageKind) {
    const std::wstring kind = KindName(static_cast<int32_t>(storageKind));
    switch (request) {
        case WM_THREAD_READ:
            return L"Read stopped by the operator.\n\nNothing on the controller was changed.";
        case WM_THREAD_ERASE:
            return L"Erase stopped by the operator.\n\nThe " + kind +
                   L" may be partly erased: program the controller again before it is unplugged.";
        case WM_THREAD_UPDATE:
        case WM_THREAD_DOWNLOAD:
            return std::wstring(request == WM_THREAD_UPDATE ? L"Update" : L"Download") +
                   L" stopped by the operator.\n\nThe " + kind +
                   L" may be partly erased or written: program the controller again before it "
                   L"is unplugged.";
        default:
            return L"Stopped by the operator.";
    }
}

std::wstring ReadWithoutRecordText(uint32_t storageKind) {
    return L"The " + KindName(static_cast<int32_t>(storageKind)) +
           L" image holds no configuration record, so the fields are empty.";
}

std::wstring FileDialogTitle(FileDialogPurpose purpose) {
    switch (purpose) {
        case FileDialogPurpose::DownloadFile:
            return L"Choose the download file";
        case FileDialogPurpose::SaveDeviceImage:
            return L"Save the device image";
        case FileDialogPurpose::LoadDeviceImage:
            return L"Load a file into the device image";
        case FileDialogPurpose::CompareWithDeviceImage:
            return L"Choose the file to compare with the device image";
        case FileDialogPurpose::StationImage:
            break;
    }
    return L"Choose the station's image file";
}

std::wstring EditedImageCaption(const std::wstring& caption) {
    return caption + L" (edited)";
}

std::wstring StoppedUnitText(const UnitResult& unit) {
    std::wstring text(kUnitStoppedText);
    if (!unit.serial.empty()) {
        text += L"\nSerial " + unit.serial + L" was being programmed.";
    }
    if (!unit.detail.empty()) {
        text += L"\n" + Sentence(unit.detail);
    }
    return text;
}

// One short line each: the serial, the failure as the string table says it, what the controller
// holds (or why nothing was written), and what to do.
std::wstring FailedUnitText(const UnitResult& unit) {
    std::wstring text;
    if (!unit.serial.empty()) {
        text += L"Serial " + unit.serial + L"\n";
    }
    text += unit.resultId != 0 ? ParagraphsAsLines(LoadStringText(unit.resultId)) : L"No result.";
    if (!unit.detail.empty()) {
        text += L"\n" + Sentence(unit.detail);
    }
    return text + L"\n" + FailedUnitAdvice(unit);
}

std::wstring DescribeSerialScheme(const SerialScheme& scheme) {
    if (const auto* list = std::get_if<SerialList>(&scheme)) {
        return L"List " + FileNameOf(list->path) + L" (" + std::to_wstring(list->serials.size()) +
               L" serials)";
    }
    const auto& counter = std::get<SerialCounter>(scheme);
    std::wstring text = L"Counter " + counter.prefix;
    text += counter.digits > 0 ? L"{" + std::to_wstring(counter.digits) + L" digits}" : L"{number}";
    text += L", step " + std::to_wstring(counter.step);
    if (counter.last) {
        const std::optional<std::wstring> last = FormatSerial(counter, *counter.last);
        text += L", up to " + (last ? *last : std::to_wstring(*counter.last));
    }
    return text;
}

}  // namespace trelvik
