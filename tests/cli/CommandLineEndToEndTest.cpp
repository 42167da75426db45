// The program run from the command line in a folder of its own, as a production script runs it:
// exit status, the standard-error line, config.ini, Trelvik.log and the files it reads and writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Platform.h"
#include "targets/Targets.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;

// The exit status the program must end with for a string identifier on this host.
int StatusOf(uint32_t id) {
    // The identifier is not compared directly, because a host may keep fewer bits of an exit
    // status; POSIX hands a waiting parent only the low eight.
    return platform::ExitStatusFor(id);
}

// Turns the log's two-byte characters, low byte first, into plain text: the bytes 'A', 0 become
// "A". A high byte other than zero fails the test but decoding goes on, so the later comparison
// still shows the text.
std::string DecodeAscii16(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0') << "only ASCII is expected in this log";
        text.push_back(bytes[i]);
    }
    return text;
}

// A folder holding the program and, when asked, the card-reader library beside it.
class ProgramFolder {
  public:
    // The library is looked for beside the program, so leaving it out here is enough to make
    // binding fail. A copy that fails throws and ends the test.
    explicit ProgramFolder(bool withLibrary = true) {
        fs::copy_file(SimFixture::BinFolder() / kProgram, folder_.path() / kProgram);
        if (withLibrary) {
            fs::copy_file(SimFixture::LibraryPath(),
                          folder_.path() / SimFixture::LibraryFileName());
        }
    }
    std::string Program() const { return (folder_.path() / kProgram).string(); }
    // A path below the folder in the host's form ("images/out.bin" with backslashes on Windows).
    std::string PathOf(const std::string& name) const {
        // The program's messages repeat paths in the host's form, so expected texts built from
        // this match them character for character.
        return (folder_.path() / fs::path(name).make_preferred()).string();
    }
    const TempFolder& Folder() const { return folder_; }

  private:
    inline static const std::string kProgram = SimFixture::ProgramFileName("trelvik");
    TempFolder folder_;
};

TEST(CommandLine, InfoAnswersNotSupportAfterBindingAndTraces) {
    SimFixture sim;
    ProgramFolder app;
    // Each line here tests one rule of the rewriting: a '#' comment, a section, a key with a value
    // and a key without one.
    app.Folder().Write("config.ini", "#made by hand\n[Trelvik Log]\nLogCategory=1\nbare\n");
    ProgramResult run = sim.Run({app.Program(), "-I", "x"});
    EXPECT_EQ(run.status, StatusOf(41500));
    EXPECT_EQ(run.standardError, "41500 Not Support!\n");

    const std::string log = DecodeAscii16(app.Folder().Read("Trelvik.log"));
    // The prefix before the first colon is read from the log itself and put in front of every
    // expected line, so the whole run must trace under one and the same prefix.
    const std::string id = log.substr(0, log.find(':'));
    ASSERT_EQ(id.front(), '(');
    // The comparison is exact: parsing must have traced its exit before execution starts, and one
    // additional trace line would fail the test.
    const std::string expected = id + ":CParseArg::Parse_Arg:> START --->>>\r\n" + id +
                                 ":CParseArg::Parse_Arg:> Cmd Line: " + app.Program() +
                                 " -I x\r\n" + id + ":CParseArg::Parse_Arg:> EXIT <<<---\r\n" + id +
                                 ":CParseArg::Excute_Arg:> START --->>>\r\n" + id +
                                 ":CParseArg::Excute_Arg:> g_dwErrorCode return : 41500\r\n" + id +
                                 ":CParseArg::Excute_Arg:> EXIT <<<---\r\n";
    EXPECT_EQ(log, expected);
    // The comment comes back with ';', "bare" gains its '=', line ends become CR LF, and a blank
    // line follows both the leading comment and the section.
    EXPECT_EQ(app.Folder().Read("config.ini"),
              ";made by hand\r\n\r\n[Trelvik Log]\r\nLogCategory=1\r\nbare=\r\n\r\n");
}

// With the library present -I ends with 41500, so 41501 here shows that binding is tried before
// the command is judged.
TEST(CommandLine, WithoutTheLibraryBindingFailsFirst) {
    SimFixture sim;
    ProgramFolder app(/*withLibrary=*/false);
    ProgramResult info = sim.Run({app.Program(), "-I", "x"});
    EXPECT_EQ(info.status, StatusOf(41501));
    EXPECT_EQ(info.standardError, "41501 Load KX Lib Fail!\n");

    ProgramResult read = sim.Run({app.Program(), "-R", app.PathOf("out.bin")});
    EXPECT_EQ(read.status, StatusOf(41501));
    // A read that fails at binding must not leave an empty output file behind.
    EXPECT_FALSE(fs::exists(app.PathOf("out.bin")));
}

TEST(CommandLine, TheLibraryIsLoadedOnlyFromTheProgramsFolder) {
    // A library of the right name in the current folder (which Windows would search for a bare
    // name) is never taken: binding fails as if there were none.
    SimFixture sim;
    ProgramFolder app(/*withLibrary=*/false);
    TempFolder current;
    fs::copy_file(SimFixture::LibraryPath(), current.path() / SimFixture::LibraryFileName());
    // A started program inherits the current folder, so the test process moves there itself. It
    // moves back before the first expectation, so that a failed one cannot leave later tests in
    // the wrong folder.
    const fs::path previous = fs::current_path();
    fs::current_path(current.path());
    ProgramResult run = sim.Run({app.Program(), "-R", app.PathOf("out.bin")});
    fs::current_path(previous);
    EXPECT_EQ(run.status, StatusOf(41501));
    EXPECT_EQ(run.standardError, "41501 Load KX Lib Fail!\n");
    EXPECT_TRUE(sim.Journal().empty()) << "the library in the current folder never ran";
}

TEST(CommandLine, ConfigurationThatCannotBeReadKeepsEveryLine) {
    struct Case {
        const char* why;
        std::string original;
        std::string afterTwoRuns;
    };
    // In the last two cases the lines before the unreadable one are rewritten with CR LF and
    // closed by a blank line, and everything from that line on is kept as it was. The third case
    // shows the border: "last=2" keeps its bare LF. With a byte-order mark the unreadable part
    // starts at the first byte, so nothing changes.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[Trelvik Log]\r\nLogCategory=3\r\n",
         "\xEF\xBB\xBF[Trelvik Log]\r\nLogCategory=3\r\n"},
        {"tab-led line", "[A]\r\nk=v\r\n\tindented=1\r\n[B]\r\nx=y\r\n",
         "[A]\r\nk=v\r\n\r\n\tindented=1\r\n[B]\r\nx=y\r\n"},
        {"non-ASCII-led line", "[A]\nk=v\n\xE9t\xE9=1\nlast=2\n",
         "[A]\r\nk=v\r\n\r\n\xE9t\xE9=1\nlast=2\n"},
    };
    for (const Case& c : cases) {
        SimFixture sim;
        ProgramFolder app;
        app.Folder().Write("config.ini", c.original);
        ASSERT_EQ(sim.Run({app.Program(), "-I", "x"}).status, StatusOf(41500));
        // The second run reads what the first one wrote; it must not add another blank line or
        // lose the kept tail.
        ASSERT_EQ(sim.Run({app.Program(), "-I", "x"}).status, StatusOf(41500)) << "and again";
        EXPECT_EQ(app.Folder().Read("config.ini"), c.afterTwoRuns) << c.why;
    }
}

TEST(CommandLine, WithoutACommandThisBuildSaysItHasNoWindow) {
    SimFixture sim;
    ProgramFolder app;
    ProgramResult run = sim.Run({app.Program()});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.standardError.find("no operator window"), std::string::npos);
    // The folder started without a config.ini, so this one was made by the program.
    EXPECT_TRUE(fs::exists(app.PathOf("config.ini"))) << "written back at every exit";
}

TEST(CommandLine, ReadSavesTheFlashByteForByte) {
    SimFixture sim;
    ProgramFolder app;
    // The images folder does not exist yet; the program has to make it before it can save.
    ProgramResult run = sim.Run({app.Program(), "-R", app.PathOf("images/out.bin")});
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const std::string saved = app.Folder().Read("images/out.bin");
    const std::vector<uint8_t> flash = sim.Memory(0, "flash");
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), flash);
}

TEST(CommandLine, WriteThenReadRoundTripsANewSerialNumber) {
    SimFixture sim;
    ProgramFolder app;
    // The slash and the small letter are deliberate: "/r" must work just as "-R" does.
    ASSERT_EQ(sim.Run({app.Program(), "/r", app.PathOf("old.bin")}).status, 0);
    std::string old = app.Folder().Read("old.bin");
    std::vector<uint8_t> image(old.begin(), old.end());

    // The codec edits the image inside the test process and touches no device, so the simulated
    // flash changes only through the -W run.
    CFlashInfo_USB codec;
    const std::wstring manufacturer = codec.GetManufacturer(image);
    const std::wstring product = codec.GetProduct(image);
    ASSERT_NE(manufacturer, L"NULL");
    // The setter takes all three strings together, so the manufacturer and product just read are
    // handed back and only the serial number is new.
    ASSERT_TRUE(codec.SetDescriptorStrings(image, manufacturer, product, L"BENCH-0042"));
    app.Folder().Write("new.bin", std::string(image.begin(), image.end()));

    ProgramResult write = sim.Run({app.Program(), "-W", app.PathOf("new.bin")});
    ASSERT_EQ(write.status, 0) << write.standardError;
    ASSERT_EQ(sim.Run({app.Program(), "-R", app.PathOf("check.bin")}).status, 0);
    std::string check = app.Folder().Read("check.bin");
    std::vector<uint8_t> readBack(check.begin(), check.end());
    // Comparing the whole image also catches a byte changed outside the serial number, which the
    // decoded string below would not show.
    EXPECT_EQ(readBack, image);
    EXPECT_EQ(codec.GetSerialNumber(readBack), L"BENCH-0042");
}

TEST(CommandLine, FailuresEndWithTheirIdentifier) {
    struct Case {
        const char* why;
        const char* scenario;
        std::vector<std::string> arguments;  // "@" stands for the program's folder
        uint32_t id;
        const char* line;
    };
    // The two download-file cases fail before any device is needed, the other two while the
    // controller is being found.
    const Case cases[] = {
        {"two controllers",
         "controller usb-stor\ncontroller usb-stor\n",
         {"-R", "@out.bin"},
         41513,
         "41513 Detected more than one device!"},
        {"missing download file",
         "controller usb-stor\n",
         {"-W", "@nothing.bin"},
         41701,
         "41701 Load Flash Data Fail!"},
        {"one-byte download file",
         "controller usb-stor\n",
         {"-W", "@one.bin"},
         41701,
         "41701 Load Flash Data Fail!"},
        {"no controller",
         "controller usb-stor present=no back=never\n",
         {"-R", "@out.bin"},
         41511,
         "41511 Detect Device Fail! Please Insert Card Reader or Insert one Card if "
         "auto-delink function is enable."},
    };
    for (const Case& c : cases) {
        SimFixture sim(c.scenario);
        ProgramFolder app;
        // Written in every case, though only the one-byte case names it.
        app.Folder().Write("one.bin", "U");
        std::vector<std::string> argv = {app.Program()};
        // The loop variable is a copy, so the table stays as written: "@out.bin" becomes the path
        // of out.bin in this case's own folder.
        for (std::string argument : c.arguments) {
            if (argument.front() == '@') {
                argument = app.PathOf(argument.substr(1));
            }
            argv.push_back(argument);
        }
        // A first read makes the simulator's memories, so the flash can be compared afterwards.
        sim.Run({app.Program(), "-R", app.PathOf("first.bin")});
        // The status of the first read is not checked, because with two controllers or none it
        // fails as well. What counts is that the memory now exists, which the next line asserts.
        const std::vector<uint8_t> before = sim.Memory(0, "flash");
        ASSERT_FALSE(before.empty());
        // Drops the calls of that first read, so that the journal below speaks only of the run
        // under test.
        sim.ClearJournal();

        ProgramResult run = sim.Run(argv);
        EXPECT_EQ(run.status, StatusOf(c.id)) << c.why;
        EXPECT_EQ(run.standardError, std::string(c.line) + "\n") << c.why;
        EXPECT_EQ(sim.Memory(0, "flash"), before) << c.why;
        // The preparing read saved to first.bin, so an out.bin could only come from the failing
        // run.
        EXPECT_FALSE(fs::exists(app.PathOf("out.bin"))) << c.why;
        // A download file is loaded and judged before any device call, so a bad one must leave the
        // journal empty.
        if (c.id == 41701) {
            EXPECT_TRUE(sim.Journal().empty()) << c.why << ": no device was counted or opened";
        }
    }
}

TEST(CommandLine, ReadIntoAFolderThatCannotBeMadeIsAFailure) {
    SimFixture sim;
    ProgramFolder app;
    // A plain file takes the place of the first folder on the path, so neither it nor "sub" below
    // it can be made.
    app.Folder().Write("blocker", "a file where a folder should be");
    ProgramResult run = sim.Run({app.Program(), "-R", app.PathOf("blocker/sub/out.bin")});
    EXPECT_EQ(run.status, StatusOf(41523));
    // Two lines are expected: first the folder that failed, which is the blocker itself with a
    // trailing separator and not the full path, then the identifier the exit status stands for.
    EXPECT_EQ(run.standardError, "Create Directory (" + app.PathOf("blocker") +
                                     static_cast<char>(fs::path::preferred_separator) +
                                     ") : Failed !\n41523 Save Image File Fail!\n");
}

}  // namespace
}  // namespace trelvik::testing
