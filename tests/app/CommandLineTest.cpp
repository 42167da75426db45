// The command grammar, the exit status and the line -C prints for a difference.
#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLine.h"
#include "app/CompareCommand.h"
#include "app/TrelvikApp.h"

namespace {

using trelvik::ParseLunGrammar;
using trelvik::ParseStandardGrammar;

// A row with letter 0 carries a null argument. The loop leaves such a row before it compares
// arguments, so a row that expects a letter must also give a text.
struct GrammarCase {
    const wchar_t* work;
    char letter;  // 0 = no command
    const wchar_t* argument;
};

TEST(CommandGrammar, StandardGrammar) {
    // Each row that yields a command starts with a blank, as the line does once the program path
    // is cut off; "-R file" without it is refused. One blank ends the option word, and whatever
    // follows is the argument. So " -R " gives an empty argument, " -R  two blanks" keeps its
    // second blank, and " -W" with nothing after it is no command.
    const GrammarCase cases[] = {
        {L" -R out.bin", 'R', L"out.bin"},
        {L" -W in.bin", 'W', L"in.bin"},
        {L" -I x", 'I', L"x"},
        {L" /r out.bin", 'R', L"out.bin"},
        {L" -C golden.bin", 'C', L"golden.bin"},
        {L" /c Golden.bin", 'C', L"Golden.bin"},
        {L" -w In.Bin", 'W', L"In.Bin"},
        {L"   -R out.bin", 'R', L"out.bin"},
        // Only the first word is the option; the argument runs to the end of the line and is
        // never searched for options.
        {L" -R a.bin -W b.bin", 'R', L"a.bin -W b.bin"},
        {L" -W b.bin -R a.bin", 'W', L"b.bin -R a.bin"},
        {L" -R a.bin -I x", 'R', L"a.bin -I x"},
        {L" -R /data/out /w y.bin", 'R', L"/data/out /w y.bin"},
        // The argument keeps its own slashes.
        {L" -R /tmp/images/out.bin", 'R', L"/tmp/images/out.bin"},
        {L" /R dir/a-b/c.bin", 'R', L"dir/a-b/c.bin"},
        // One pair of quotes around the whole argument is removed, nothing else.
        {L" -R \"my images/out.bin\"", 'R', L"my images/out.bin"},
        {L" -R \"a\" b", 'R', L"\"a\" b"},
        {L" -R \"", 'R', L"\""},
        {L" -R  two blanks", 'R', L" two blanks"},
        {L" -R ", 'R', L""},
        // Not commands.
        {L" -W", 0, nullptr},
        {L"", 0, nullptr},
        {L" -X file", 0, nullptr},
        {L"-R file", 0, nullptr},
        {L" --R file", 0, nullptr},
        {L" -RW file", 0, nullptr},
        {L" -CR file", 0, nullptr},
        {L" -LUN 1", 0, nullptr},
        {L" a.bin -W b.bin", 0, nullptr},
        {L" \"-R\" a.bin", 0, nullptr},
    };
    for (const GrammarCase& c : cases) {
        auto command = ParseStandardGrammar(c.work);
        if (c.letter == 0) {
            EXPECT_FALSE(command) << "'" << c.work << "'";
            continue;
        }
        // The result is dereferenced below, so a missing command has to stop the test here.
        ASSERT_TRUE(command) << "'" << c.work << "'";
        EXPECT_EQ(command->letter, c.letter) << "'" << c.work << "'";
        EXPECT_EQ(command->argument, c.argument) << "'" << c.work << "'";
    }
}

TEST(CommandGrammar, LunGrammar) {
    // The whole word is reported as the single letter L, in either case and with either option
    // sign. The standard grammar refuses " -LUN 1", so the two grammars don't compete for that
    // line.
    auto command = ParseLunGrammar(L" /lun 3 cards");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->letter, 'L');
    EXPECT_EQ(command->argument, L"3 cards");
    EXPECT_FALSE(ParseLunGrammar(L" -R out.bin"));
    // As in the standard grammar, the word needs a blank after it and must come first on the line.
    EXPECT_FALSE(ParseLunGrammar(L" -LUN"));
    EXPECT_FALSE(ParseLunGrammar(L" 3 -LUN cards"));
}

TEST(CommandGrammar, OnlyTheLeadingProgramPathIsRemoved) {
    using trelvik::RemoveLeadingExecutablePath;
    const std::wstring program = L"/opt/t/trelvik";
    // The path occurs a second time as the start of the backup file's name. Removing each
    // occurrence would leave " -R -backup.bin". The blank after the path stays because the grammar
    // needs it.
    EXPECT_EQ(RemoveLeadingExecutablePath(L"/opt/t/trelvik -R /opt/t/trelvik-backup.bin", program),
              L" -R /opt/t/trelvik-backup.bin");
    // Quotes around the path in the line go with it, although the path passed in has none.
    EXPECT_EQ(RemoveLeadingExecutablePath(L"\"/opt/my t/trelvik\" -R x", L"/opt/my t/trelvik"),
              L" -R x");
    // A path that doesn't lead the line is left alone, and so is the line when the path is empty.
    EXPECT_EQ(RemoveLeadingExecutablePath(L"x -R /opt/t/trelvik", program), L"x -R /opt/t/trelvik");
    EXPECT_EQ(RemoveLeadingExecutablePath(L"x -R y", L""), L"x -R y");
    // A program folder with " -R " in its name must not read as a command.
    std::wstring work = RemoveLeadingExecutablePath(L"/a -R b/trelvik", L"/a -R b/trelvik");
    EXPECT_FALSE(ParseStandardGrammar(work));
}

TEST(ExitStatus, TheHostsFormOfTheIdentifierAndOneErrorLine) {
    EXPECT_EQ(trelvik::ExitStatusFor(0), 0);
#ifdef _WIN32
    // Windows keeps the whole 32-bit identifier.
    EXPECT_EQ(trelvik::ExitStatusFor(41500), 41500);
    EXPECT_EQ(trelvik::ExitStatusFor(0xA300), 0xA300);
    // The status is a signed int, so the value is cast back to compare all 32 bits as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(trelvik::ExitStatusFor(0xFFFFFFFF)), 0xFFFFFFFFU);
#else
    // POSIX keeps 8 bits: the low byte.
    EXPECT_EQ(trelvik::ExitStatusFor(41500), 28);
    // 41501 is 0xA21D, and its low byte 0x1D is 29.
    EXPECT_EQ(trelvik::ExitStatusFor(41501), 29);
    EXPECT_EQ(trelvik::ExitStatusFor(41513), 41513 & 0xFF);
    // The low byte of 0xA300 is 0, which a calling script would take for success, so plain
    // truncation isn't enough here.
    EXPECT_NE(trelvik::ExitStatusFor(0xA300), 0) << "a failure never exits 0";
#endif
    EXPECT_EQ(trelvik::ErrorLineFor(41500), L"41500 Not Support!");
    EXPECT_EQ(trelvik::ErrorLineFor(41512),
              L"41512 Reset Device Fail! Please Insert one Card if auto-delink function is "
              L"enable.");
    // An identifier without a text still gives its number and the blank after it.
    EXPECT_EQ(trelvik::ErrorLineFor(12345), L"12345 ");
}

// 0x03, 0x0A, 0x11, ...: no two neighbours alike.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // Each byte depends on its index alone, so patterns of different sizes agree over their
        // common length. The cast wraps the value, and the sequence repeats after 256 bytes.
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// The vector comes by value, so the caller's image stays as it was for the next case. Addresses
// aren't checked and must lie inside the vector. A change counts only if the value is new: Pattern
// already holds 0 at 0xDB and 0x1DB, which the cases below don't use.
std::vector<uint8_t> With(std::vector<uint8_t> bytes,
                          std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    for (const auto& [address, value] : changes) {
        bytes[address] = value;
    }
    return bytes;
}

TEST(CompareCommand, TheErrorLineNamesTheFirstDifference) {
    const std::vector<uint8_t> image = Pattern(0x200);
    struct Case {
        std::vector<uint8_t> file;
        const wchar_t* line;
    };
    // Bytes past the shorter end count as length, not as differing bytes: 0x210 against 0x200 is
    // 16 bytes longer, with only the byte at 4 differing. If the common bytes agree, the first
    // difference is where the shorter one ends, 0x1FF for a 511-byte file.
    const Case cases[] = {
        {With(image, {{0x123, 0}}), L"first difference at 0x0123 (1 byte differs)"},
        {With(image, {{0x10, 0}, {0x11, 0}, {0x1FF, 0}}),
         L"first difference at 0x0010 (3 bytes differ)"},
        {With(Pattern(0x210), {{4, 0}}),
         L"first difference at 0x0004 (1 byte differs; the file is 16 bytes longer than the "
         L"controller's 512)"},
        {Pattern(0x1FF),
         L"first difference at 0x01FF (the file is 1 byte shorter than the controller's 512; "
         L"the bytes both hold are the same)"},
    };
    for (const Case& c : cases) {
        // The controller's image goes first and the file second; swapped, "longer" and "shorter"
        // would change places.
        EXPECT_EQ(trelvik::DifferenceLine(trelvik::CompareImages(image, c.file)), c.line);
    }
}

}  // namespace

namespace {

// The leading options come off the front; what follows is read by the specified grammar
// exactly as without them.
TEST(CommandGrammar, LeadingOptionsBeforeTheCommand) {
    struct Case {
        const wchar_t* work;
        bool list;
        bool json;
        const wchar_t* location;  // null: no --at
        const wchar_t* rest;
        bool problem;
    };
    const Case cases[] = {
        {L" --list", true, false, nullptr, L"", false},
        {L" --json --at 1-2.3 -P image.bin", false, true, L"1-2.3", L" -P image.bin", false},
        {L" --AT \"2-1\" --Json -R a --at b.bin", false, true, L"2-1", L" -R a --at b.bin", false},
        {L"  --at   1-4   -W x.bin", false, false, L"1-4", L"   -W x.bin", false},
        // Not a leading option: the grammar after them decides, as today.
        {L" -R --json.bin", false, false, nullptr, L" -R --json.bin", false},
        {L" --jsonx -R a", false, false, nullptr, L" --jsonx -R a", false},
        // Without a blank before it, the first word belongs to the program's path.
        {L"--json -R a", false, false, nullptr, L"--json -R a", false},
        {L" --at", false, false, nullptr, L"", true},
        {L" --list --at 1-1", true, false, L"1-1", L"", true},
    };
    for (const Case& c : cases) {
        const trelvik::LeadingParse parse = trelvik::ParseLeadingOptions(c.work);
        EXPECT_EQ(parse.options.list, c.list) << c.work;
        EXPECT_EQ(parse.options.json, c.json) << c.work;
        EXPECT_EQ(parse.options.location.has_value(), c.location != nullptr) << c.work;
        if (c.location != nullptr && parse.options.location) {
            EXPECT_EQ(*parse.options.location, c.location) << c.work;
        }
        EXPECT_EQ(parse.rest, c.rest) << c.work;
        EXPECT_EQ(!parse.options.problem.empty(), c.problem) << c.work;
    }
    // The rest is the work string the specified grammar reads.
    const auto command =
        ParseStandardGrammar(trelvik::ParseLeadingOptions(L" --at 1-1 -R \"a /w b.bin\"").rest);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->letter, 'R');
    EXPECT_EQ(command->argument, L"a /w b.bin");
}

}  // namespace
