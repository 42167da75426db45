// The command-line grammar on command lines built from the input: a program path (quoted or
// not), blanks, a first word that may or may not be an option, a separator and an argument that
// itself holds option-like words, quotes and blanks. Properties: the program path is removed
// exactly, only the first word is ever taken as the option, and the argument is exactly what was
// typed after the one blank that follows the option (less one pair of enclosing quotes).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using trelvik::fuzz::Check;
using trelvik::fuzz::Reader;

// What an argument or a path may hold: option look-alikes, quotes, blanks and characters
// outside ASCII.
constexpr std::array<wchar_t, 20> kAlphabet{L' ', L'-', L'/',      L'"',      L'R',  L'r', L'W',
                                            L'w', L'I', L'L',      L'U',      L'N',  L'.', L'\\',
                                            L'x', L'0', L'\u00e9', L'\u4e2d', L'\t', L'n'};

std::wstring Text(Reader& input, size_t maxLength, bool quotes) {
    const size_t length = input.Byte() % (maxLength + 1);
    std::wstring text;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = kAlphabet[input.Byte() % kAlphabet.size()];
        if (c != L'"' || quotes) {
            text.push_back(c);
        }
    }
    return text;
}

struct Word {
    std::wstring_view text;
    uint8_t standard;  // the letter in the standard grammar, or no command
    uint8_t lun;       // the letter in the LUN grammar, or no command
};

constexpr uint8_t kNone = trelvik::kNoCommand;
constexpr std::array<Word, 16> kWords{{
    {L"-R", 'R', kNone},
    {L"/r", 'R', kNone},
    {L"-w", 'W', kNone},
    {L"/W", 'W', kNone},
    {L"-I", 'I', kNone},
    {L"/i", 'I', kNone},
    {L"-LUN", kNone, 'L'},
    {L"/lun", kNone, 'L'},
    {L"-Lun", kNone, 'L'},
    {L"R", kNone, kNone},
    {L"--R", kNone, kNone},
    {L"-RW", kNone, kNone},
    {L"-X", kNone, kNone},
    {L"-", kNone, kNone},
    {L"x.bin", kNone, kNone},
    {L"-LUNR", kNone, kNone},
}};

std::wstring Unquoted(const std::wstring& argument) {
    if (argument.size() >= 2 && argument.front() == L'"' && argument.back() == L'"') {
        return argument.substr(1, argument.size() - 2);
    }
    return argument;
}

void CheckGrammar(const std::optional<trelvik::ParsedCommand>& parsed, uint8_t expectedLetter,
                  const std::wstring& expectedArgument) {
    if (expectedLetter == kNone) {
        Check(!parsed.has_value(), "a first word that is no option gives no command");
        return;
    }
    Check(parsed.has_value(), "an option with a blank after it gives a command");
    Check(parsed->letter == expectedLetter, "the letter is the first word's");
    Check(parsed->argument == expectedArgument, "the argument is exactly what was typed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader input(data, size);
    const std::wstring program = L"/opt/x y/trelvik" + Text(input, 6, false);
    const bool quotedProgram = input.Byte() % 2 == 1;
    const size_t blanks = input.Byte() % 3;
    const Word& word = kWords[input.Byte() % kWords.size()];
    const size_t separator = input.Byte() % 3;
    const std::wstring argument = Text(input, 40, true);

    const std::wstring work = std::wstring(blanks, L' ') + std::wstring(word.text) +
                              std::wstring(separator, L' ') + argument;
    const std::wstring commandLine = (quotedProgram ? L"\"" + program + L"\"" : program) + work;

    Check(trelvik::RemoveLeadingExecutablePath(commandLine, program) == work,
          "the program path and nothing else is removed");

    const auto standard = trelvik::ParseStandardGrammar(work);
    const auto lun = trelvik::ParseLunGrammar(work);
    if (blanks == 0) {
        // Without a blank after the program path there is no first word.
        Check(!standard && !lun, "no command without a blank before the option");
    } else if (separator > 0) {
        // The argument starts after the one blank that ends the option.
        const std::wstring expected = Unquoted(std::wstring(separator - 1, L' ') + argument);
        CheckGrammar(standard, word.standard, expected);
        CheckGrammar(lun, word.lun, expected);
    } else if (standard) {
        // The word runs on into the argument; whatever it is, the argument is a tail of the
        // line and the letter a standard one.
        Check(standard->letter == 'R' || standard->letter == 'W' || standard->letter == 'I',
              "a standard letter");
        Check(work.ends_with(standard->argument) ||
                  work.ends_with(L"\"" + standard->argument + L"\""),
              "the argument is the end of the line");
    }
    // Raw input as a whole work string: never a crash, and a command only after blanks.
    std::wstring raw;
    while (!input.Done()) {
        raw.push_back(kAlphabet[input.Byte() % kAlphabet.size()]);
    }
    if (const auto any = trelvik::ParseStandardGrammar(raw)) {
        Check(raw.front() == L' ', "the option follows the program path's blank");
    }
    return 0;
}
