// -C from the command line against the simulated card reader: the controller is read, never
// written, and compared with the file; the exit status, the standard-error lines, what the
// simulator was asked and the production log's record say how it went.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Crc32.h"
#include "platform/Process.h"
#include "production/ProductionLog.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;

// Expected statuses go through the platform's own conversion, so a test can name the full
// identifier on a host that keeps all of it and on one that keeps only the low byte.
int StatusOf(uint32_t id) {
    return platform::ExitStatusFor(id);
}

// Closes the standard error of a comparison that found a difference. The tests match the whole
// text, so the newline and its place after the detail line both count.
const std::string kDiffers = "43020 The controller differs from the file!\n";

class CompareCommandFixture : public ProgramFixture {
  protected:
    // Leaves image.bin in the program's folder for later runs to name. A fatal failure here skips
    // the test body, so each test can rely on image_, that file and the simulated flash being the
    // same 64 KiB.
    void SetUp() override {
        // The controller as it comes, read once: the file every comparison starts from.
        const std::string image = ReadController("image.bin");
        image_.assign(image.begin(), image.end());
        ASSERT_EQ(image_.size(), 0x10000u);
        ASSERT_EQ(sim_.Memory(0, "flash"), image_);
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Building the string from the range keeps zero bytes, and an empty vector gives a file of
        // length zero.
        folder_.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Every file of the program's folder, so a run that made one is caught.
    std::set<std::string> Files() const {
        // Only the last part of each path is kept, so equal names in different subfolders count
        // once.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Other operations are filtered out and the log's order is kept. The test that indexes the
    // result relies on that being the order of the runs.
    std::vector<ProductionRecord> CompareRecords() const {
        std::vector<ProductionRecord> found;
        for (const ProductionRecord& record :
             ProductionLog(folder_.WidePath("production.csv")).NewestRecords(1000)) {
            if (record.operation == L"compare") {
                found.push_back(record);
            }
        }
        return found;
    }

    // The starting content of the flash. Tests alter copies of it, so it stays valid for restoring
    // the controller and for expected checksums.
    std::vector<uint8_t> image_;
};

TEST_F(CompareCommandFixture, EqualDifferentAndMissingFiles) {
    struct Case {
        const char* why;
        // Makes the file (and may change the controller) before the run.
        std::function<void()> prepare;
        std::string file;
        uint32_t id;  // 0: the controller holds the file
        std::string errorLines;
        // False where the file is rejected before the controller is asked anything.
        bool controllerRead;
    };
    std::vector<uint8_t> changed = image_;
    // XOR with a nonzero value changes the byte whatever it held. With the next line this gives
    // two differences, the lower at 0x0123, which is the address the report must name.
    changed[0x0123] ^= 0xFF;
    changed[0x0FF0] ^= 0x01;
    std::vector<uint8_t> longer = image_;
    // The first 0x10000 bytes stay equal, so the first difference is the address just past the
    // controller's end, 0x10000.
    longer.insert(longer.end(), 16, 0xFF);
    std::vector<uint8_t> controller = image_;
    // Here image.bin stays as it was and the flash moves, so a pass shows that the run reads the
    // controller's present content.
    controller[0xFFF0] ^= 0x80;
    const Case cases[] = {
        {"equal", [] {}, "image.bin", 0, "", true},
        {"two bytes differ in the file", [&] { WriteFile("changed.bin", changed); }, "changed.bin",
         43020, "trelvik: first difference at 0x0123 (2 bytes differ)\n" + kDiffers, true},
        {"the controller changed, not the file", [&] { sim_.SetMemory(0, "flash", controller); },
         "image.bin", 43020, "trelvik: first difference at 0xFFF0 (1 byte differs)\n" + kDiffers,
         true},
        {"a longer file", [&] { WriteFile("longer.bin", longer); }, "longer.bin", 43020,
         "trelvik: first difference at 0x10000 (the file is 16 bytes longer than the "
         "controller's 65536; the bytes both hold are the same)\n" +
             kDiffers,
         true},
        {"a missing file", [] {}, "nothing.bin", 41701,
         "trelvik: " + Path("nothing.bin") +
             ": the file does not exist (or its name matches several files)\n"
             "41701 Load Flash Data Fail!\n",
         false},
        {"an empty file", [&] { WriteFile("empty.bin", {}); }, "empty.bin", 41701,
         "trelvik: " + Path("empty.bin") +
             ": the file is empty\n"
             "41701 Load Flash Data Fail!\n",
         false},
    };
    for (const Case& c : cases) {
        // Undoes a flash change made by an earlier case. It must come before prepare, which may
        // set its own content.
        sim_.SetMemory(0, "flash", image_);
        c.prepare();
        // Both snapshots are taken after prepare, so what it changed belongs to the starting state
        // and only the run's effects show up.
        const std::vector<uint8_t> flashBefore = sim_.Memory(0, "flash");
        const std::set<std::string> filesBefore = Files();
        // Drops the calls made by the setup and earlier cases; the journal checks below must see
        // this run alone.
        sim_.ClearJournal();

        // A relative name is taken from the program's folder, as -W takes it.
        const ProgramResult run = Run({"-C", c.file});
        EXPECT_EQ(run.status, c.id == 0 ? 0 : StatusOf(c.id)) << c.why;
        EXPECT_EQ(run.standardError, c.errorLines) << c.why;
        EXPECT_EQ(run.standardOutput, "") << c.why;

        const std::vector<JournalRecord> journal = sim_.Journal();
        // Matching part of the name covers every variant of a write or erase call, not one
        // particular function.
        for (const JournalRecord& call : journal) {
            EXPECT_EQ(call.name.find("Write"), std::string::npos) << c.why << ": " << call.name;
            EXPECT_EQ(call.name.find("Erase"), std::string::npos) << c.why << ": " << call.name;
        }
        if (c.controllerRead) {
            // Either read call is enough; this fails only when neither was made.
            EXPECT_FALSE(sim_.Journal("VSReadFlash2").empty() &&
                         sim_.Journal("VSReadFlash").empty())
                << c.why << ": the controller was read";
        } else {
            EXPECT_TRUE(journal.empty()) << c.why << ": the controller was not touched";
        }
        EXPECT_EQ(sim_.Memory(0, "flash"), flashBefore) << c.why;
        std::set<std::string> filesAfter = Files();
        // The log files are the only ones a run may add.
        filesAfter.erase("production.csv");
        filesAfter.erase("Trelvik.log");
        filesAfter.erase("config.ini");
        // The same names come off both sets, because an earlier run may already have made these
        // files. Erasing an absent name does nothing.
        std::set<std::string> expected = filesBefore;
        expected.erase("production.csv");
        expected.erase("Trelvik.log");
        expected.erase("config.ini");
        EXPECT_EQ(filesAfter, expected) << c.why << ": no file was made";
    }
}

// When the controller cannot be read there is no comparison to describe, so standard error holds
// the identifier's line alone, with no detail line before it.
TEST_F(CompareCommandFixture, AFailedReadKeepsItsIdentifier) {
    sim_.WriteScenario("controller usb-stor\ncontroller usb-stor\n");
    const ProgramResult twoControllers = Run({"-C", "image.bin"});
    EXPECT_EQ(twoControllers.status, StatusOf(41513));
    EXPECT_EQ(twoControllers.standardError, "41513 Detected more than one device!\n");

    // The fault lies inside the 64K flash, at 0x3000, so the read breaks off partway. The run must
    // report the read failure and not a difference.
    sim_.WriteScenario("controller usb-stor flash=64K\nfault VSReadFlash2 address=0x3000\n");
    const ProgramResult readFault = Run({"-C", "image.bin"});
    EXPECT_EQ(readFault.status, StatusOf(41704)) << readFault.standardError;
    EXPECT_EQ(readFault.standardError, "41704 Read Flash Fail!\n");
}

TEST_F(CompareCommandFixture, EachComparisonIsRecordedWithWhatWasCompared) {
    std::vector<uint8_t> changed = image_;
    changed[0x20] ^= 0x10;
    WriteFile("changed.bin", changed);
    // Each run must end as expected before the next starts, since the records below are matched to
    // the runs by position.
    ASSERT_EQ(Run({"-C", "image.bin"}).status, 0);
    ASSERT_EQ(Run({"-C", "changed.bin"}).status, StatusOf(43020));
    ASSERT_EQ(Run({"-C", "nothing.bin"}).status, StatusOf(41701));

    const std::vector<ProductionRecord> records = CompareRecords();
    // Fatal on a mismatch, so the indexing that follows stays within the vector.
    ASSERT_EQ(records.size(), 3u);
    // The flash is not changed in this test, so one checksum stands for the controller in both
    // completed comparisons.
    const std::wstring controllerCrc = Crc32Text(Crc32(image_));
    EXPECT_EQ(records[0].outcome, L"passed");
    EXPECT_EQ(records[0].file, folder_.WidePath("image.bin"));
    EXPECT_EQ(records[0].fileCrc32, controllerCrc);
    EXPECT_EQ(records[0].imageCrc32, controllerCrc);

    EXPECT_EQ(records[1].outcome, L"failed");
    EXPECT_EQ(records[1].resultId, L"43020");
    EXPECT_EQ(records[1].result, L"The controller differs from the file!");
    // The two checksums part here: one follows the altered file, the other still the controller.
    EXPECT_EQ(records[1].fileCrc32, Crc32Text(Crc32(changed)));
    EXPECT_EQ(records[1].imageCrc32, controllerCrc) << "what the controller answered";

    EXPECT_EQ(records[2].outcome, L"failed");
    EXPECT_EQ(records[2].resultId, L"41701");
    EXPECT_EQ(records[2].imageCrc32, L"") << "nothing was read";
}

}  // namespace
}  // namespace trelvik::testing
