#include "ui/CompareViewModel.h"

#include <algorithm>

#include "core/StringTable.h"
#include "targets/ImageFiles.h"
#include "targets/TargetTable.h"
#include "ui/DetailDialogModel.h"
#include "ui/HexListing.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"

namespace trelvik {

namespace {

std::wstring HexByte(uint8_t byte) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

// Counts the hex digits without leading zeros: 0 gives 1, 0xFFFF gives 4 and 0x10000 gives 5.
int HexDigitsOf(size_t value) {
    int digits = 1;
    while (value >>= 4) {
        ++digits;
    }
    return digits;
}

// Where a listing line's parts begin, counted from the character after its line break: the
// offset, "h:  ", eight "XX " and "; ".
int HexColumn(int offsetDigits) {
    return offsetDigits + 4;
}
int CharacterColumn(int offsetDigits) {
    return HexColumn(offsetDigits) + static_cast<int>(kHexBytesPerLine) * 3 + 2;
}

}  // namespace

CompareListing CompareHexListing(std::span<const uint8_t> shown, std::span<const uint8_t> other,
                                 ListingSide side, size_t firstOffset, uint32_t lines) {
    CompareListing listing;
    listing.text = CompareListingTitle(side == ListingSide::Device, shown.size());
    if (firstOffset >= shown.size() || lines == 0) {
        return listing;
    }
    const size_t lineCount =
        std::min<size_t>(lines, (shown.size() - firstOffset - 1) / kHexBytesPerLine + 1);
    const size_t lastOffset = firstOffset + (lineCount - 1) * kHexBytesPerLine;
    // One width for every offset of the listing, so its columns stay in line past 0xFFFF.
    const int digits = std::max(4, HexDigitsOf(lastOffset));
    const auto differs = [&](size_t address) {
        return address >= other.size() || shown[address] != other[address];
    };
    for (size_t line = 0; line < lineCount; ++line) {
        const size_t offset = firstOffset + line * kHexBytesPerLine;
        const size_t count = std::min<size_t>(kHexBytesPerLine, shown.size() - offset);
        const size_t start = listing.text.size() + 1;
        AppendHexLine(listing.text, static_cast<uint32_t>(offset), shown.subspan(offset, count),
                      digits);
        const int row = static_cast<int>(line) + 1;
        for (size_t k = 0; k < count;) {
            if (!differs(offset + k)) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end + 1 < count && differs(offset + end + 1)) {
                ++end;
            }
            const int from = HexColumn(digits) + static_cast<int>(k) * 3;
            const int to = HexColumn(digits) + static_cast<int>(end) * 3 + 2;
            // The blanks around the run's bytes take the brackets.
            listing.text[start + static_cast<size_t>(from) - 1] = L'[';
            listing.text[start + static_cast<size_t>(to)] = L']';
            listing.marks.push_back({row, from, to});
            listing.marks.push_back({row, CharacterColumn(digits) + static_cast<int>(k),
                                     CharacterColumn(digits) + static_cast<int>(end) + 1});
            k = end + 1;
        }
    }
    return listing;
}

CompareViewModel::CompareViewModel(CompareFile file, std::span<const uint8_t> deviceImage)
    : file_(std::move(file)) {
    // The file is already in place through the initializer list, which the comparison needs.
    SetDeviceImage(deviceImage);
}

void CompareViewModel::SetDeviceImage(std::span<const uint8_t> deviceImage) {
    device_.assign(deviceImage.begin(), deviceImage.end());
    comparison_ = CompareImages(device_, file_.bytes);
    // The selection is an index into the list that was just replaced. Keeping it could point past
    // the end of a shorter list, and FocusAddress does not check it again.
    selected_.reset();
}

std::wstring CompareViewModel::Summary() const {
    return CompareSummaryText(comparison_);
}

std::vector<CompareViewModel::Row> CompareViewModel::Rows() const {
    std::vector<Row> rows;
    rows.reserve(comparison_.listed.size());
    // The rows keep the order of the listed differences, so a row's position is the number
    // SelectRow takes.
    for (const ByteDifference& difference : comparison_.listed) {
        rows.push_back({AddressText(difference.address), HexByte(difference.device),
                        HexByte(difference.file)});
    }
    return rows;
}

std::wstring CompareViewModel::UnlistedText() const {
    const size_t unlisted = comparison_.Unlisted();
    if (unlisted == 0) {
        return L"";
    }
    return UnlistedDifferencesText(comparison_.listed.size(), unlisted);
}

void CompareViewModel::SelectRow(size_t row) {
    // Together with the reset in SetDeviceImage, this check keeps every stored selection a valid
    // index. An invalid row leaves the earlier selection standing.
    if (row < comparison_.listed.size()) {
        selected_ = row;
    }
}

size_t CompareViewModel::FocusAddress() const {
    if (selected_) {
        return comparison_.listed[*selected_].address;
    }
    return comparison_.firstDifference.value_or(0);
}

// The side chosen decides which copy is listed and which one it is measured against, so the same
// difference can be looked at from both sides. The spans refer to the model's own members, while
// the returned listing owns its text.
CompareListing CompareViewModel::Listing() const {
    const bool device = side_ == ListingSide::Device;
    const std::span<const uint8_t> shown =
        device ? std::span<const uint8_t>(device_) : std::span<const uint8_t>(file_.bytes);
    const std::span<const uint8_t> other =
        device ? std::span<const uint8_t>(file_.bytes) : std::span<const uint8_t>(device_);
    // A difference past this side's end (the other side is longer) shows this side's last lines.
    const size_t focus = std::min(FocusAddress(), shown.empty() ? 0 : shown.size() - 1);
    const size_t line = focus / kHexBytesPerLine;
    const size_t firstLine = line > kCompareLinesBefore ? line - kCompareLinesBefore : 0;
    return CompareHexListing(shown, other, side_, firstLine * kHexBytesPerLine);
}

std::optional<CompareViewModel> CompareDeviceImageWithChosenFile(const TargetTable* targetObject,
                                                                 const PromptOwner* owner) {
    std::optional<std::wstring> chosen =
        ChooseOpenFile({.title = FileDialogTitle(FileDialogPurpose::CompareWithDeviceImage),
                        .defaultExtension = L"bin",
                        .filter = kImageFileFilter,
                        .mustExist = true,
                        .owner = owner});
    if (!chosen || targetObject == nullptr) {
        return std::nullopt;
    }
    CompareFile file = ReadCompareFile(*chosen);
    if (file.problem != ImageFileProblem::None) {
        ShowMessageBox({LoadStringText(targetObject->Kind().loadFailureId) + L"\n\n" +
                            DescribeImageFileProblem(file.problem, std::nullopt),
                        MessageCaption(targetObject->Kind().storage), BoxIcon::Error,
                        BoxButtons::Ok, owner});
        return std::nullopt;
    }
    return CompareViewModel(std::move(file), targetObject->Images().ImageData);
}

void CompareAgainWithDeviceImage(CompareViewModel& model, const TargetTable* targetObject) {
    // Without a target the device side becomes empty, so no bytes of an earlier image stay on
    // show. The file is not read again; the model's copy from the first comparison is used.
    model.SetDeviceImage(targetObject != nullptr
                             ? std::span<const uint8_t>(targetObject->Images().ImageData)
                             : std::span<const uint8_t>());
}

}  // namespace trelvik
