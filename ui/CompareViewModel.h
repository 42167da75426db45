// "Compare with file..." of the detail dialog without the toolkit: the device image against a
// .bin file the operator chooses, as the comparison view shows it. A summary (how many bytes
// differ, where, and any difference in length), the first differences by address, and a hex
// listing of either image around a chosen difference with the differing bytes bracketed and
// marked. The view keeps its own copies, so a running operation never races with it; the
// detail dialog hands it the device image again whenever that changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ImageCompare.h"
#include "targets/CompareFile.h"
#include "ui/OperatorPrompts.h"

namespace trelvik {

enum class ListingSide { Device, File };

// Characters of the listing to mark: on `line` (0 is the header), columns [from, to).
struct ListingMark {
    int line = 0;
    int from = 0;
    int to = 0;
    bool operator==(const ListingMark&) const = default;
};

struct CompareListing {
    std::wstring text;
    std::vector<ListingMark> marks;
};

// Lines of the comparison's listing; as many as the detail dialog's hex view shows at most.
inline constexpr uint32_t kCompareListingLines = 64;
// Lines shown above the line of the difference the listing is about.
inline constexpr uint32_t kCompareLinesBefore = 2;

// The listing of `shown` from `firstOffset` (a multiple of eight) on, at most `lines` lines, in
// the detail dialog's hex view format with a header naming the side. Every byte that differs from
// `other` at its address, or that `other` does not hold, is marked in both columns, and each run
// of them is put in brackets ("11[22 33]44"), so it shows without colour too.
CompareListing CompareHexListing(std::span<const uint8_t> shown, std::span<const uint8_t> other,
                                 ListingSide side, size_t firstOffset,
                                 uint32_t lines = kCompareListingLines);

class CompareViewModel {
  public:
    CompareViewModel(CompareFile file, std::span<const uint8_t> deviceImage);

    // The device image as it is now (after a read, a load or an edit): compared again, and the
    // listing goes back to the first difference.
    void SetDeviceImage(std::span<const uint8_t> deviceImage);

    const ImageComparison& Comparison() const { return comparison_; }
    const std::wstring& FilePath() const { return file_.path; }
    // What the comparison found, in sentences.
    std::wstring Summary() const;
    // One row per listed difference: the address and both bytes in hex.
    struct Row {
        std::wstring address;
        std::wstring device;
        std::wstring file;
    };
    std::vector<Row> Rows() const;
    // How many differing bytes the list leaves out; empty when it shows them all.
    std::wstring UnlistedText() const;

    // The listing is about the listed difference `row`; out of range is ignored.
    void SelectRow(size_t row);
    std::optional<size_t> SelectedRow() const { return selected_; }
    void ShowSide(ListingSide side) { side_ = side; }
    ListingSide Side() const { return side_; }
    // The address the listing is about: the selected difference, else the first one.
    size_t FocusAddress() const;
    CompareListing Listing() const;

  private:
    CompareFile file_;
    std::vector<uint8_t> device_;
    ImageComparison comparison_;
    std::optional<size_t> selected_;
    ListingSide side_ = ListingSide::Device;
};

// Asks for the file through the open-file seam that "Load ..." uses, reads it and compares the
// target's device image with it. A file that cannot be taken is explained in a box (the storage
// kind's load failure and why); nothing comes back then, nor when the operator cancelled. The
// file dialog and the box speak for `owner`.
std::optional<CompareViewModel> CompareDeviceImageWithChosenFile(
    const TargetTable* targetObject, const PromptOwner* owner = nullptr);
// Compares the target's device image as it is now (after a read, a load or an edit) again.
void CompareAgainWithDeviceImage(CompareViewModel& model, const TargetTable* targetObject);

}  // namespace trelvik
