// Command-line mode: one read-to-file or download-from-file without any window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trelvik {

inline constexpr uint8_t kNoCommand = 0xFF;

struct ParsedCommand {
    uint8_t letter = kNoCommand;  // 'W', 'R', 'I', or 'L' in the LUN grammar
    std::wstring argument;
};

// The command line with every occurrence of the executable's full path removed.
std::wstring RemoveExecutablePath(std::wstring_view commandLine, std::wstring_view executablePath);

// " -W " before " -R " before " -I ", in any case, "/" accepted for "-"; the argument runs to
// the end of the line. nullopt when none is present.
std::optional<ParsedCommand> ParseStandardGrammar(std::wstring_view workString);
// " -LUN " followed by anything.
std::optional<ParsedCommand> ParseLunGrammar(std::wstring_view workString);

}  // namespace trelvik

class CParseArg {
  public:
    // Finds the command in the whole command line; 1 when there is one to run.
    int Parse_Arg(const std::wstring& commandLine);
    // Runs the stored command without a window; always 0 (the process then ends).
    int Excute_Arg();
    // Binds the library, runs the command on the target object, unbinds.
    uint32_t RunCommand(uint8_t letter, const std::wstring& argument);

    uint8_t CommandLetter() const { return m_cmdLetter; }
    const std::wstring& CommandArgument() const { return m_cmdArgument; }

  private:
    uint8_t m_cmdLetter = trelvik::kNoCommand;
    std::wstring m_cmdArgument;
};
