#include "ui/StationTexts.h"

#include <algorithm>
#include <cwctype>

#include "core/FileFolders.h"
#include "core/StringTable.h"
#include "targets/Production.h"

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
                return std::wstring(kRemoveAllButOneText);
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

std::wstring RemovePassedUnitFirstText(const std::wstring& serial) {
    return L"Remove the controller " + serial + L" first: it has passed.";
}

std::wstring ProgrammingText(const std::wstring& serial) {
    return L"Serial " + serial;
}

std::wstring ProgressText(const std::wstring& serial, uint32_t percent, int64_t seconds) {
    return L"Serial " + serial + L": " + std::to_wstring(std::min<uint32_t>(percent, 100)) +
           L" %, " + std::to_wstring(seconds) + L" s";
}

std::wstring NotProgrammedPassedText(const std::wstring& serial) {
    return L"Not programmed: the controller holds " + serial + L", which has passed.";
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

std::wstring SerialInLogNote(const std::wstring& highestReserved, const std::wstring& next) {
    return highestReserved + L" is already in the log, so the next unit takes " + next + L".";
}

std::wstring UnreadableImageText(const std::wstring& why) {
    return L"The file cannot be read: " + why + L".";
}

std::wstring UnprogrammableImageText(const std::wstring& description, const std::wstring& problem) {
    return description + L". It cannot be programmed: " + problem;
}

std::wstring ReprogramPassedQuestion(const std::wstring& serial) {
    return L"The controller attached already holds the serial " + serial +
           L", which the production log shows as passed.\n\nProgram it again with a new "
           L"serial? Its label would then be wrong.";
}

std::wstring StopAndCloseQuestion(bool unitInFlight, std::wstring_view closesWhen) {
    return unitInFlight ? L"The production station is programming a unit.\n\nStop the unit and "
                          L"close? " +
                              std::wstring(closesWhen)
                        : L"The production station is waiting for a unit.\n\nStop it and close?";
}

}  // namespace trelvik
