// The program run from the command line in a folder of its own, as a production script runs it:
// exit status, the standard-error line, config.ini, Trelvik.log and the files it reads and writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/CommandLine.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "targets/Targets.h"
#include "tests/support/ForeignLibrary.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

namespace fs = std::filesystem;

// The exit status the program must end with for a string identifier on this host.
int StatusOf(uint32_t id) {
    return platform::ExitStatusFor(id);
}

std::string DecodeAscii16(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0') << "only ASCII is expected in this log";
        text.push_back(bytes[i]);
    }
    return text;
}

TEST(CommandLine, InfoAnswersNotSupportAfterBindingAndTraces) {
    SimFixture sim;
    ProgramFolder app;
    app.Write("config.ini", "#made by hand\n[Trelvik Log]\nLogCategory=1\nbare\n");
    ProgramResult run = sim.Run({app.Program(), "-I", "x"});
    EXPECT_EQ(run.status, StatusOf(41500));
    EXPECT_EQ(run.standardError, "41500 Not Support!\n");

    const std::string log = DecodeAscii16(app.Read("Trelvik.log"));
    const std::string id = log.substr(0, log.find(':'));
    ASSERT_EQ(id.front(), '(');
    const std::string expected = id + ":CParseArg::Parse_Arg:> START --->>>\r\n" + id +
                                 ":CParseArg::Parse_Arg:> Cmd Line: " + app.Program() +
                                 " -I x\r\n" + id + ":CParseArg::Parse_Arg:> EXIT <<<---\r\n" + id +
                                 ":CParseArg::Excute_Arg:> START --->>>\r\n" + id +
                                 ":CParseArg::Excute_Arg:> g_dwErrorCode return : 41500\r\n" + id +
                                 ":CParseArg::Excute_Arg:> EXIT <<<---\r\n";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(app.Read("config.ini"),
              ";made by hand\r\n\r\n[Trelvik Log]\r\nLogCategory=1\r\nbare=\r\n\r\n");
}

TEST(CommandLine, WithoutTheLibraryBindingFailsFirst) {
    SimFixture sim;
    ProgramFolder app(/*withLibrary=*/false);
    ProgramResult info = sim.Run({app.Program(), "-I", "x"});
    EXPECT_EQ(info.status, StatusOf(41501));
    EXPECT_EQ(info.standardError, "41501 Load KX Lib Fail!\n");

    ProgramResult read = sim.Run({app.Program(), "-R", app.PathOf("out.bin")});
    EXPECT_EQ(read.status, StatusOf(41501));
    EXPECT_FALSE(fs::exists(app.PathOf("out.bin")));
}

#ifndef _WIN32
TEST(CommandLine, ReadIntoALinkWritesItsFileAndNeverReplacesAFifo) {
    SimFixture sim;
    ProgramFolder app;
    const fs::path shared = app.Write("shared.bin", "old");
    fs::create_symlink(shared, app.PathOf("link.bin"));
    ProgramResult read = sim.Run({app.Program(), "-R", app.PathOf("link.bin")});
    EXPECT_EQ(read.status, 0) << read.standardError;
    EXPECT_TRUE(fs::is_symlink(app.PathOf("link.bin")));
    EXPECT_EQ(fs::file_size(shared), sim.Memory(0, "flash").size());

    const std::string fifo = app.PathOf("fifo.bin");
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    ProgramResult refused = sim.Run({app.Program(), "-R", fifo});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO keeps its place";
}
#endif

TEST(CommandLine, AFileThatIsRefusedIsNamedWithTheReason) {
    SimFixture sim;
    ProgramFolder app;
    app.Write("config.ini", "[Trelvik Production]\r\nNext Serial=1\r\n");
    app.Write("empty.bin", "");
    app.Write("large.bin", std::string(1024 * 1024 + 1, '\0'));
    fs::create_directory(app.PathOf("folder.bin"));
    struct Case {
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {"empty.bin", "the file is empty"},
        {"large.bin", "the file is larger than 1024 KiB, far more than any image"},
        {"folder.bin", "the file does not exist (or its name matches several files)"},
        {"missing.bin", "the file does not exist (or its name matches several files)"},
    };
    for (const Case& c : cases) {
        for (const char* option : {"-W", "-C", "-P"}) {
            const ProgramResult run = sim.Run({app.Program(), option, app.PathOf(c.file)});
            EXPECT_EQ(run.status, StatusOf(41701)) << option << " " << c.file;
            EXPECT_EQ(run.standardError, "trelvik: " + app.PathOf(c.file) + ": " + c.why +
                                             "\n41701 Load Flash Data Fail!\n")
                << option << " " << c.file;
        }
    }
    EXPECT_TRUE(sim.Journal("VSEraseFlash2").empty()) << "no controller was written";
}

#ifndef _WIN32
TEST(CommandLine, AConfigurationThatIsAFifoIsNeitherWaitedOnNorReplaced) {
    SimFixture sim;
    ProgramFolder app;
    const std::string fifo = app.PathOf("config.ini");
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    const ProgramResult read =
        sim.Run({app.Program(), "-R", app.PathOf("out.bin")}, std::chrono::seconds(20));
    EXPECT_EQ(read.status, 0) << read.standardError;
    EXPECT_TRUE(fs::is_fifo(fifo)) << "still the FIFO";
}
#endif

TEST(CommandLine, ALibraryOfTheOtherWordSizeIsNamedBeforeTheIdentifier) {
    SimFixture sim;
    ProgramFolder app(/*withLibrary=*/false);
    const trelvik::testing::OtherWordSize other = trelvik::testing::OtherWordSizeLibrary();
    app.Write(SimFixture::LibraryFileName().string(), other.bytes);
    for (const char* command : {"-R", "-W"}) {
        ProgramResult run = sim.Run({app.Program(), command, app.PathOf("image.bin")});
        EXPECT_EQ(run.status, StatusOf(41501)) << command;
        EXPECT_EQ(run.standardError, "trelvik: " + platform::WideToNative(other.problem) +
                                         "\n41501 Load KX Lib Fail!\n")
            << command;
    }
    EXPECT_TRUE(sim.Journal().empty());
}

TEST(CommandLine, TheLibraryIsLoadedOnlyFromTheProgramsFolder) {
    // A library of the right name in the current folder (which Windows would search for a bare
    // name) is never taken: binding fails as if there were none.
    SimFixture sim;
    ProgramFolder app(/*withLibrary=*/false);
    TempFolder current;
    fs::copy_file(SimFixture::LibraryPath(), current.path() / SimFixture::LibraryFileName());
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
        app.Write("config.ini", c.original);
        ASSERT_EQ(sim.Run({app.Program(), "-I", "x"}).status, StatusOf(41500));
        ASSERT_EQ(sim.Run({app.Program(), "-I", "x"}).status, StatusOf(41500)) << "and again";
        EXPECT_EQ(app.Read("config.ini"), c.afterTwoRuns) << c.why;
    }
}

// Without a command the program opens its window: on Linux from the module beside it, on Windows
// from itself. When it cannot, it says why in one line and fails, instead of crashing.
TEST(CommandLine, WithoutACommandAWindowThatCannotOpenSaysWhy) {
    enum class Module { Missing, Broken, Foreign, WithoutDisplay };
    struct Case {
        const char* what;
        Module module;
        const char* line;
    };
#ifdef _WIN32
    // The window is part of the program: only the display can be missing (wine without one).
    const Case cases[] = {
        {"no display", Module::WithoutDisplay, "trelvik: the operator window needs a display"},
    };
#else
    const Case cases[] = {
        {"no module", Module::Missing,
         "trelvik: cannot load libtrelvik-window.so beside the "
         "program: "},
        {"a file that is no library", Module::Broken,
         "trelvik: cannot load "
         "libtrelvik-window.so beside the program: "},
        {"another library", Module::Foreign,
         "trelvik: libtrelvik-window.so is not this "
         "program's window module"},
        {"no display", Module::WithoutDisplay, "trelvik: the operator window needs a display"},
    };
#endif
    for (const Case& c : cases) {
        SimFixture sim;
        ProgramFolder app;
        const fs::path module = app.PathOf("libtrelvik-window.so");
        switch (c.module) {
            case Module::Missing:
                break;
            case Module::Broken:
                app.Write("libtrelvik-window.so", "not a library");
                break;
            case Module::Foreign:
                fs::copy_file(SimFixture::LibraryPath(), module);
                break;
            case Module::WithoutDisplay:
                if (fs::exists(SimFixture::BinFolder() / "libtrelvik-window.so")) {
                    fs::copy_file(SimFixture::BinFolder() / "libtrelvik-window.so", module);
                }
                break;
        }
        std::optional<std::string> display;
        if (const char* value = std::getenv("DISPLAY")) {
            display = value;
        }
        SetEnvironment("DISPLAY", std::nullopt);
        ProgramResult run = sim.Run({app.Program()});
        SetEnvironment("DISPLAY", display);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.standardError.rfind(c.line, 0), 0u) << c.what << ": " << run.standardError;
        EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1)
            << c.what << ": " << run.standardError;
        EXPECT_TRUE(fs::exists(app.PathOf("config.ini"))) << "written back at every exit";
    }
}

TEST(CommandLine, ReadSavesTheFlashByteForByte) {
    SimFixture sim;
    ProgramFolder app;
    ProgramResult run = sim.Run({app.Program(), "-R", app.PathOf("images/out.bin")});
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const std::string saved = app.Read("images/out.bin");
    const std::vector<uint8_t> flash = sim.Memory(0, "flash");
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), flash);
}

TEST(CommandLine, WriteThenReadRoundTripsANewSerialNumber) {
    SimFixture sim;
    ProgramFolder app;
    ASSERT_EQ(sim.Run({app.Program(), "/r", app.PathOf("old.bin")}).status, 0);
    std::string old = app.Read("old.bin");
    std::vector<uint8_t> image(old.begin(), old.end());

    CFlashInfo_USB codec;
    const std::wstring manufacturer = codec.GetManufacturer(image);
    const std::wstring product = codec.GetProduct(image);
    ASSERT_NE(manufacturer, L"NULL");
    ASSERT_TRUE(codec.SetDescriptorStrings(image, manufacturer, product, L"BENCH-0042"));
    app.Write("new.bin", std::string(image.begin(), image.end()));

    ProgramResult write = sim.Run({app.Program(), "-W", app.PathOf("new.bin")});
    ASSERT_EQ(write.status, 0) << write.standardError;
    ASSERT_EQ(sim.Run({app.Program(), "-R", app.PathOf("check.bin")}).status, 0);
    std::string check = app.Read("check.bin");
    std::vector<uint8_t> readBack(check.begin(), check.end());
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
        const char* fileReason = nullptr;  // the line before it that says why the file was refused
    };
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
         "41701 Load Flash Data Fail!",
         "the file does not exist (or its name matches several files)"},
        {"one-byte download file",
         "controller usb-stor\n",
         {"-W", "@one.bin"},
         41701,
         "41701 Load Flash Data Fail!",
         "the file holds no valid configuration record"},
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
        app.Write("one.bin", "U");
        std::vector<std::string> argv = {app.Program()};
        for (std::string argument : c.arguments) {
            if (argument.front() == '@') {
                argument = app.PathOf(argument.substr(1));
            }
            argv.push_back(argument);
        }
        // A first read makes the simulator's memories, so the flash can be compared afterwards.
        sim.Run({app.Program(), "-R", app.PathOf("first.bin")});
        const std::vector<uint8_t> before = sim.Memory(0, "flash");
        ASSERT_FALSE(before.empty());
        sim.ClearJournal();

        ProgramResult run = sim.Run(argv);
        EXPECT_EQ(run.status, StatusOf(c.id)) << c.why;
        const std::string reason =
            c.fileReason != nullptr ? "trelvik: " + argv[2] + ": " + c.fileReason + "\n" : "";
        EXPECT_EQ(run.standardError, reason + c.line + "\n") << c.why;
        EXPECT_EQ(sim.Memory(0, "flash"), before) << c.why;
        EXPECT_FALSE(fs::exists(app.PathOf("out.bin"))) << c.why;
        if (c.id == 41701) {
            EXPECT_TRUE(sim.Journal().empty()) << c.why << ": no device was counted or opened";
        }
    }
}

// A 64 KiB flash image with its record block at the end, different for each seed.
std::string FlashImage(uint8_t seed) {
    std::string image(0x10000, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 13 + seed) ^ (i >> 8));
    }
    image[0xFF00] = '\x55';
    image[0xFF01] = '\xAA';
    return image;
}

// A name outside ASCII. POSIX names are bytes, so a Latin-1 name is not UTF-8 and must pass byte
// for byte. Windows names are wide, so a character beyond the ANSI code page (U+03A9, written in
// UTF-8 like every name of these tests) must pass without ever going through that code page.
#ifdef _WIN32
const std::string kForeign = "\xCE\xA9";
#else
const std::string kForeign = "\xE9";
#endif

// A file name holding an option, which must not turn a read into a download. Windows reads '/' as
// a separator, and a folder name cannot end in a blank there, so its name holds the other form.
#ifdef _WIN32
const std::string kOptionInName = "out -w y.bin";
#else
const std::string kOptionInName = "out /w y.bin";
#endif

// How a command line is read, and which file the program then opened.
struct CommandCase {
    const char* why;
    std::vector<std::string> files;      // made in the program's folder, each a different image
    std::vector<std::string> arguments;  // "@" stands for the program's folder
    char option;                         // 0: no command
    std::string argument;
    int status;  // the exit status
    // -R: the file that now holds the flash; -W: the file whose image the flash now holds.
    std::string opened;
};

TEST(CommandLine, OptionArgumentAndTheFileOpened) {
    // clang-format off
    const CommandCase cases[] = {
        {"a file name holding an option", {"y.bin"}, {"-R", "@" + kOptionInName},
         'R', "@" + kOptionInName, 0, kOptionInName},
        {"the program's own path inside the file name", {}, {"-R", "@trelvik-backup.bin"},
         'R', "@trelvik-backup.bin", 0, "trelvik-backup.bin"},
        // No command means window mode, which this folder has no module for: status 1.
        {"an option after the first argument", {"a.bin"}, {"x", "-W", "@a.bin"},
         0, "", 1, ""},
        {"slash and lower case", {"a.bin"}, {"/w", "@a.bin"},
         'W', "@a.bin", 0, "a.bin"},
        {"arguments joined by blanks, quotes removed", {}, {"-R", "\"@my", "file.bin\""},
         'R', "@my file.bin", 0, "my file.bin"},
        {"a foreign name to read into", {}, {"-R", "@new" + kForeign + ".bin"},
         'R', "@new" + kForeign + ".bin", 0, "new" + kForeign + ".bin"},
        {"a foreign name to program", {"fw1.bin", "fw" + kForeign + ".bin"},
         {"-W", "@fw" + kForeign + ".bin"},
         'W', "@fw" + kForeign + ".bin", 0, "fw" + kForeign + ".bin"},
        {"an existing name is not a pattern", {"fw1.bin", "fw[1].bin"}, {"-W", "@fw[1].bin"},
         'W', "@fw[1].bin", 0, "fw[1].bin"},
        {"a pattern matching one file", {"fw1.bin"}, {"-W", "@fw?.bin"},
         'W', "@fw?.bin", 0, "fw1.bin"},
        {"a pattern matching two files", {"fw1.bin", "fw2.bin"}, {"-W", "@fw?.bin"},
         'W', "@fw?.bin", StatusOf(41701), ""},
    };
    // clang-format on
    for (const CommandCase& c : cases) {
        SimFixture sim;
        ProgramFolder app;
        auto expand = [&](std::string text) {
            if (size_t at = text.find('@'); at != std::string::npos) {
                text.replace(at, 1, app.PathOf(""));
            }
            return text;
        };
        for (size_t i = 0; i < c.files.size(); ++i) {
            app.Write(c.files[i], FlashImage(static_cast<uint8_t>(i + 1)));
        }
        std::vector<std::string> argv = {app.Program()};
        std::string line = app.Program();
        for (const std::string& argument : c.arguments) {
            argv.push_back(expand(argument));
            line += " " + argv.back();
        }

        // The command line as the program gets it, program path first.
        auto parsed = ParseStandardGrammar(RemoveLeadingExecutablePath(
            platform::NativeToWide(line), platform::NativeToWide(app.Program())));
        EXPECT_EQ(parsed.has_value(), c.option != 0) << c.why;
        if (parsed) {
            EXPECT_EQ(parsed->letter, c.option) << c.why;
            EXPECT_EQ(parsed->argument, platform::NativeToWide(expand(c.argument))) << c.why;
        }

        ProgramResult run = sim.RunTyped(line, argv);
        EXPECT_EQ(run.status, c.status) << c.why << ": " << run.standardError;
        const std::vector<JournalRecord> journal = sim.Journal();
        const bool programmed = c.option == 'W' && c.status == 0;
        const bool erasedOrWritten = std::any_of(journal.begin(), journal.end(), [](auto& call) {
            return call.name.find("Erase") != std::string::npos ||
                   call.name.find("Write") != std::string::npos;
        });
        EXPECT_EQ(erasedOrWritten, programmed) << c.why;
        if (c.option == 0 || c.status != 0) {
            EXPECT_TRUE(journal.empty()) << c.why << ": nothing was counted or opened";
        }
        if (!c.opened.empty()) {
            EXPECT_TRUE(fs::is_regular_file(app.path() / NamePath(c.opened))) << c.why;
            const std::string file = app.Read(c.opened);
            const std::vector<uint8_t> flash = sim.Memory(0, "flash");
            EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), flash) << c.why;
        }
    }
}

TEST(CommandLine, ProgramInAFolderWithAForeignName) {
    SimFixture sim;
    TempFolder area;
    const fs::path folder = area.path() / NamePath("line" + kForeign);
    fs::create_directory(folder);
    const fs::path program = CopyProgram(folder);

    ProgramResult run = sim.Run({program.string(), "-R", (folder / "out.bin").string()});
    EXPECT_EQ(run.status, 0) << run.standardError;
    const std::string saved = area.Read("line" + kForeign + "/out.bin");
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), sim.Memory(0, "flash"));
    EXPECT_TRUE(fs::exists(folder / "config.ini"));
    EXPECT_TRUE(fs::exists(folder / "Trelvik.log"));
}

TEST(CommandLine, DownloadFileLargerThanAnyImageIsRefusedBeforeItIsRead) {
    SimFixture sim;
    ProgramFolder app;
    const fs::path huge = app.Write("huge.bin", "");
    fs::resize_file(huge, uintmax_t{3} << 30);  // sparse: no disk space taken

    // The same refusal of a one-byte file measures what starting the program costs here (far
    // more under wine than natively), so that only the reading would show.
    const fs::path tiny = app.Write("tiny.bin", "U");
    auto timed = [&](const fs::path& file) {
        const auto start = std::chrono::steady_clock::now();
        ProgramResult run = sim.Run({app.Program(), "-W", file.string()});
        return std::make_pair(run, std::chrono::steady_clock::now() - start);
    };
    const auto [baseline, baselineTime] = timed(tiny);
    ASSERT_EQ(baseline.status, StatusOf(41701)) << baseline.standardError;
    const auto [run, elapsed] = timed(huge);
    EXPECT_EQ(run.status, StatusOf(41701));
    EXPECT_EQ(run.standardError, "trelvik: " + huge.string() +
                                     ": the file is larger than 1024 KiB, far more than any image\n"
                                     "41701 Load Flash Data Fail!\n");
    EXPECT_TRUE(sim.Journal().empty()) << "no device was counted or opened";
    EXPECT_LT(elapsed, baselineTime + std::chrono::milliseconds(500));
}

TEST(CommandLine, ReadIntoAFolderThatCannotBeMadeIsAFailure) {
    SimFixture sim;
    ProgramFolder app;
    app.Write("blocker", "a file where a folder should be");
    ProgramResult run = sim.Run({app.Program(), "-R", app.PathOf("blocker/sub/out.bin")});
    EXPECT_EQ(run.status, StatusOf(41523));
    EXPECT_EQ(run.standardError, "Create Directory (" + app.PathOf("blocker") +
                                     static_cast<char>(fs::path::preferred_separator) +
                                     ") : Failed !\n41523 Save Image File Fail!\n");
}

}  // namespace
}  // namespace trelvik::testing
