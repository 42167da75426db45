// "Compare with file..." without a window: the marked listing, the summary, the list and its cap,
// choosing the difference and the side shown, and the file chosen through the open-file seam.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "targets/DevTypeInfo.h"
#include "tests/support/TempFolder.h"
#include "ui/CompareViewModel.h"
#include "ui/OperatorPrompts.h"

namespace trelvik::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// 'A', 'B', ... : bytes that show as themselves in the character column.
Bytes Letters(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // The letters start again after Z, so byte 26 is 0x41 once more and a pattern of any size
        // stays within 0x41 to 0x5A. No byte is zero, which lets a test make a difference by
        // writing 0x00.
        bytes[i] = static_cast<uint8_t>(0x41 + i % 26);
    }
    return bytes;
}

// Both arguments are taken by value and moved into the result, so the caller's array is untouched.
// The problem is None: the model gets a file that was read without trouble, and no disk is needed.
CompareFile FileOf(Bytes bytes, std::wstring path = L"/bench/golden.bin") {
    return {std::move(path), std::move(bytes), ImageFileProblem::None};
}

TEST(CompareListing, DifferingBytesAreBracketedAndMarkedInBothColumns) {
    const Bytes device = Letters(20);
    // Bytes 3, 4 and 9 differ; the device image holds 18 and 19 alone.
    Bytes file(device.begin(), device.begin() + 18);
    // Two neighbours are changed so that they have to share one pair of brackets with a plain
    // space between them, while byte 9 is bracketed alone.
    file[3] = 0x00;
    file[4] = 0x00;
    // 0x20 is a space, yet the character column is expected to show it as a dot, just like 0x00.
    file[9] = 0x20;

    const CompareListing deviceSide = CompareHexListing(device, file, ListingSide::Device, 0);
    EXPECT_EQ(deviceSide.text,
              L"---- :  DEVICE IMAGE (20 BYTES)"
              L"\n0000h:  41 42 43[44 45]46 47 48 ; ABCDEFGH"
              L"\n0008h:  49[4A]4B 4C 4D 4E 4F 50 ; IJKLMNOP"
              L"\n0010h:  51 52[53 54]            ; QRST");
    const std::vector<ListingMark> deviceMarks = {{1, 17, 22}, {1, 37, 39}, {2, 11, 13},
                                                  {2, 35, 36}, {3, 14, 19}, {3, 36, 38}};
    EXPECT_EQ(deviceSide.marks, deviceMarks);

    // The image to show goes first and the one it is compared with second, so the arguments change
    // places with the side. The file has no bytes 18 and 19, so its last line stays unmarked.
    const CompareListing fileSide = CompareHexListing(file, device, ListingSide::File, 0);
    EXPECT_EQ(fileSide.text,
              L"---- :  FILE (18 BYTES)"
              L"\n0000h:  41 42 43[00 00]46 47 48 ; ABC..FGH"
              L"\n0008h:  49[20]4B 4C 4D 4E 4F 50 ; I.KLMNOP"
              L"\n0010h:  51 52                   ; QR");
    const std::vector<ListingMark> fileMarks = {{1, 17, 22}, {1, 37, 39}, {2, 11, 13}, {2, 35, 36}};
    EXPECT_EQ(fileSide.marks, fileMarks);
}

TEST(CompareListing, WindowLinesAndOffsetsPastSixtyFourKibibytes) {
    Bytes device(0x10010, 0x11);
    Bytes file = device;
    file[0x10001] = 0x22;
    // Starting at 0xFFF0 leaves 32 of the 65552 bytes, which is four lines. The fifth digit moves
    // the columns right by one: byte 1 of the third line is marked from 12 instead of 11, its
    // character from 36 instead of 35.
    const CompareListing listing = CompareHexListing(device, file, ListingSide::Device, 0xFFF0);
    // Every offset in five digits, so the columns stay in line.
    EXPECT_EQ(listing.text,
              L"---- :  DEVICE IMAGE (65552 BYTES)"
              L"\n0FFF0h:  11 11 11 11 11 11 11 11 ; ........"
              L"\n0FFF8h:  11 11 11 11 11 11 11 11 ; ........"
              L"\n10000h:  11[11]11 11 11 11 11 11 ; ........"
              L"\n10008h:  11 11 11 11 11 11 11 11 ; ........");
    EXPECT_EQ(listing.marks, (std::vector<ListingMark>{{3, 12, 14}, {3, 36, 37}}));

    // Three lines cover offsets 0x00 to 0x17, so the line at 0x18 would be a fourth. The search
    // would also find it in its five-digit form, since 00018h contains the text looked for.
    EXPECT_EQ(CompareHexListing(device, file, ListingSide::Device, 0, 3).text.find(L"0018h"),
              std::wstring::npos)
        << "three lines asked for";
    // A start equal to the size is accepted and gives the heading alone.
    EXPECT_EQ(CompareHexListing(device, file, ListingSide::Device, 0x10010).text,
              L"---- :  DEVICE IMAGE (65552 BYTES)")
        << "nothing past the end";
    EXPECT_EQ(CompareHexListing({}, file, ListingSide::Device, 0).text,
              L"---- :  DEVICE IMAGE (0 BYTES)");
}

TEST(CompareViewModel, SummaryListAndUnlistedCount) {
    const Bytes image = Letters(16);
    struct Case {
        const char* why;
        Bytes device;
        Bytes file;
        const wchar_t* summary;
        size_t rows;
    };
    // Works on a copy. XOR with 0xFF changes a byte whatever its value, but an address given twice
    // would get its old value back.
    auto with = [](Bytes bytes, std::initializer_list<size_t> changed) {
        for (size_t address : changed) {
            bytes[address] ^= 0xFF;
        }
        return bytes;
    };
    // Rows stand for differing bytes within the shared length. The tail of the longer image is
    // told in the summary alone: 20 bytes against 16 gives 0x0010 to 0x0013 and no row for them,
    // whichever side is longer.
    const Case cases[] = {
        {"equal", image, image,
         L"Device image: 16 bytes.  File: 16 bytes.\nThe device image and the file are the same.",
         0},
        {"one byte", image, with(image, {5}),
         L"Device image: 16 bytes.  File: 16 bytes.\n1 byte differs, at 0x0005.", 1},
        {"several bytes", with(image, {1, 2, 14}), image,
         L"Device image: 16 bytes.  File: 16 bytes.\n3 bytes differ, from 0x0001 to 0x000E.", 3},
        {"a longer file", image, Letters(20),
         L"Device image: 16 bytes.  File: 20 bytes.\nThe file is 4 bytes longer: 0x0010 to "
         L"0x0013 only the file holds.\nThe bytes both hold are the same.",
         0},
        {"a longer device image with a difference", with(Letters(20), {2}), image,
         L"Device image: 20 bytes.  File: 16 bytes.\nThe device image is 4 bytes longer: 0x0010 "
         L"to 0x0013 only the device image holds.\nOf the bytes both hold, 1 byte differs, at "
         L"0x0002.",
         1},
    };
    for (const Case& c : cases) {
        const CompareViewModel model(FileOf(c.file), c.device);
        EXPECT_EQ(model.Summary(), c.summary) << c.why;
        EXPECT_EQ(model.Rows().size(), c.rows) << c.why;
        EXPECT_EQ(model.UnlistedText(), L"") << c.why;
    }

    // Byte 10 is 0x41 + 10 = 0x4B and inverted 0xB4, so swapped device and file columns would
    // show.
    const CompareViewModel one(FileOf(with(image, {10})), image);
    ASSERT_EQ(one.Rows().size(), 1u);
    EXPECT_EQ(one.Rows()[0].address, L"0x000A");
    EXPECT_EQ(one.Rows()[0].device, L"4B");
    EXPECT_EQ(one.Rows()[0].file, L"B4");

    // 300 differing bytes: the first 256 listed, the rest counted.
    const Bytes zeros(300, 0x00);
    const CompareViewModel many(FileOf(Bytes(300, 0xFF)), zeros);
    EXPECT_EQ(many.Rows().size(), kListedDifferences);
    EXPECT_EQ(many.Rows().back().address, L"0x00FF");
    EXPECT_EQ(many.UnlistedText(), L"The list shows the first 256; 44 more bytes differ.");
}

TEST(CompareViewModel, TheListingFollowsTheChosenDifferenceAndSide) {
    Bytes device(0x400, 0x00);
    Bytes file = device;
    file[0x0A] = 1;
    file[0x300] = 2;
    file.push_back(0x33);  // one byte more in the file
    CompareViewModel model(FileOf(file), device);

    // First the first difference, with up to two lines before its own.
    EXPECT_EQ(model.FocusAddress(), 0x0Au);
    // Address 0x0A lies on the line at 0x0008. Two lines up would be before the start of the
    // image, so the listing begins at 0x0000.
    EXPECT_TRUE(model.Listing().text.starts_with(L"---- :  DEVICE IMAGE (1024 BYTES)\n0000h:  "));
    model.SelectRow(1);
    EXPECT_EQ(model.FocusAddress(), 0x300u);
    const CompareListing atSecond = model.Listing();
    // 0x300 less two lines of 8 bytes is 0x2F0.
    EXPECT_TRUE(atSecond.text.starts_with(L"---- :  DEVICE IMAGE (1024 BYTES)\n02F0h:  "))
        << atSecond.text.substr(0, 60);
    EXPECT_NE(atSecond.text.find(L"\n0300h: [00]00 00"), std::wstring::npos);
    model.SelectRow(7);
    EXPECT_EQ(model.SelectedRow(), 1u) << "no such row: the choice stays";

    // Changing the side keeps the chosen row, so the file's listing opens at the same 0x02F0.
    model.ShowSide(ListingSide::File);
    const CompareListing fileSide = model.Listing();
    EXPECT_TRUE(fileSide.text.starts_with(L"---- :  FILE (1025 BYTES)\n02F0h:  "));
    EXPECT_NE(fileSide.text.find(L"\n0300h: [02]00 00"), std::wstring::npos);
    // The file's last line holds the byte the device image lacks, marked.
    EXPECT_NE(fileSide.text.find(L"\n0400h: [33]"), std::wstring::npos);

    // A new device image: compared again, from the first difference.
    device[0x0A] = 1;
    // The device byte at 0x0A now equals the file's, which leaves 0x300 as the one difference; the
    // file's extra byte is not part of that count. The chosen row is dropped, and the focus falls
    // back to the first difference.
    model.SetDeviceImage(device);
    EXPECT_EQ(model.SelectedRow(), std::nullopt);
    EXPECT_EQ(model.Comparison().differingBytes, 1u);
    EXPECT_EQ(model.FocusAddress(), 0x300u);
    EXPECT_EQ(model.Side(), ListingSide::File) << "the side stays as chosen";
}

// Answers the message box and the open-file dialog from the test and records what was asked. The
// handlers capture the fixture, so TearDown has to take them out before it is destroyed.
class ChosenFileFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes_.push_back(request);
            return BoxAnswer::Ok;
        });
        SetOpenFileHandler([this](const OpenFileRequest& request) {
            requests_.push_back(request);
            return chosen_;
        });
        g_pDevTypeInfo = MakeDevTypeInfo(kTargetFlashUsb);
        g_pDevTypeInfo->ImageData = Letters(64);
    }
    void TearDown() override {
        g_pDevTypeInfo.reset();
        SetMessageBoxHandler(nullptr);
        SetOpenFileHandler(nullptr);
    }

    TempFolder folder_;
    // The answer of the open-file dialog; empty means the operator cancelled.
    std::optional<std::wstring> chosen_;
    std::vector<MessageBoxRequest> boxes_;
    std::vector<OpenFileRequest> requests_;
};

TEST_F(ChosenFileFixture, AFileThatCannotBeTakenIsExplainedAndCompareNothing) {
    folder_.Write("empty.bin", "");
    struct Case {
        std::optional<std::wstring> chosen;
        uint32_t targetCode;
        const wchar_t* box;  // nullptr: no box
        const wchar_t* caption;
    };
    const Case cases[] = {
        {std::nullopt, kTargetFlashUsb, nullptr, nullptr},
        {folder_.WidePath("missing.bin"), kTargetFlashUsb,
         L"Load Flash Data Fail!\n\nThe file does not exist (or its name matches several files).",
         L"KelvarFF"},
        {folder_.WidePath("empty.bin"), kTargetFlashUsb,
         L"Load Flash Data Fail!\n\nThe file is empty.", L"KelvarFF"},
        {folder_.WidePath("missing.bin"), kTargetEepromUsb,
         L"Load EEPROM Data Fail!\n\nThe file does not exist (or its name matches several files).",
         L"KelvarEE"},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        chosen_ = c.chosen;
        // Each kind's own target: the box's words come from the target, not from the build.
        const std::unique_ptr<CDevTypeInfo> target = MakeDevTypeInfo(c.targetCode);
        EXPECT_FALSE(CompareDeviceImageWithChosenFile(target.get()));
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes_.empty());
            continue;
        }
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.box);
        EXPECT_EQ(boxes_[0].caption, c.caption);
        EXPECT_EQ(boxes_[0].icon, BoxIcon::Error);
    }
    ASSERT_FALSE(requests_.empty());
    EXPECT_EQ(requests_[0].defaultExtension, L"bin");
    EXPECT_TRUE(requests_[0].mustExist);
}

TEST_F(ChosenFileFixture, TheChosenFileIsComparedWithTheDeviceImageAsItIsThen) {
    Bytes file = Letters(64);
    file[40] = 0x00;
    chosen_ = folder_.Write("golden.bin", std::string(file.begin(), file.end())).wstring();
    std::optional<CompareViewModel> model = CompareDeviceImageWithChosenFile(g_pDevTypeInfo.get());
    ASSERT_TRUE(model);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(model->FilePath(), *chosen_);
    EXPECT_EQ(model->Comparison().differingBytes, 1u);
    EXPECT_EQ(model->Comparison().firstDifference, 40u);

    // The model keeps its own copy until it is told the image changed.
    g_pDevTypeInfo->ImageData[40] = 0x00;
    g_pDevTypeInfo->ImageData[3] = 0x00;
    EXPECT_EQ(model->Comparison().differingBytes, 1u);
    CompareAgainWithDeviceImage(*model, g_pDevTypeInfo.get());
    EXPECT_EQ(model->Comparison().differingBytes, 1u);
    EXPECT_EQ(model->Comparison().firstDifference, 3u);
}

}  // namespace
}  // namespace trelvik::testing
