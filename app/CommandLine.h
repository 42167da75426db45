// Command-line mode: one read-to-file or download-from-file without any window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trelvik {

inline constexpr uint8_t kNoCommand = 0xFF;

struct ParsedCommand {
    uint8_t letter = kNoCommand;  // 'W', 'R', 'I', 'P', 'C', or 'L' in the LUN grammar
    std::wstring argument;
};

// The command line without the program's name in front (also when quoted), as the host writes it
// there (platform::ProgramNameAtFront); a path further on is part of an argument and stays.
std::wstring RemoveLeadingExecutablePath(std::wstring_view commandLine,
                                         std::wstring_view executablePath);

// The options that may come before the option of a command, each its own word: --list,
// --json, --at <location> (in either case). They end at the first other word; from the blanks
// before it the work string is read as without them.
struct LeadingOptions {
    bool list = false;
    bool json = false;
    std::optional<std::wstring> location;  // --at's word, one pair of quotes around it removed
    bool any = false;                      // one of them was given
    std::wstring problem;                  // why they cannot be taken; empty when they can
};
struct LeadingParse {
    LeadingOptions options;
    std::wstring rest;  // the work string from the blanks before the first other word
};
LeadingParse ParseLeadingOptions(std::wstring_view workString);

// The first word after the blanks that open the work string is the option: -W, -R, -I, -P or
// -C, in either case, "/" accepted for "-". One blank after it, the argument runs to the end of
// the line and is never searched for options. nullopt when the first word is no option or nothing
// follows it.
std::optional<ParsedCommand> ParseStandardGrammar(std::wstring_view workString);
// The same with the one option -LUN.
std::optional<ParsedCommand> ParseLunGrammar(std::wstring_view workString);

}  // namespace trelvik

namespace trelvik {
struct CommandOutcome;
class Reports;
class TargetTable;
}  // namespace trelvik

class CParseArg {
  public:
    // Finds the command in the whole command line (program path first); 1 when there is one to
    // run.
    int Parse_Arg(const std::wstring& commandLine);
    // Runs the stored command without a window; always 0 (the process then ends).
    int Excute_Arg();
    // Binds the library, runs the command on the target object, unbinds.
    uint32_t RunCommand(uint8_t letter, const std::wstring& argument);

    uint8_t CommandLetter() const { return m_cmdLetter; }
    const std::wstring& CommandArgument() const { return m_cmdArgument; }
    const trelvik::LeadingOptions& Leading() const { return leading_; }

  private:
    // --list: every attached controller, its location and product identifier, one a line.
    uint32_t ListControllers(trelvik::TargetTable& target);
    // Runs the letter's operation on the bound target; its reports go to `reports`.
    uint32_t RunOperation(trelvik::TargetTable& target, uint8_t letter,
                          const std::wstring& argument, trelvik::Reports& reports,
                          trelvik::CommandOutcome& outcome);

    uint8_t m_cmdLetter = trelvik::kNoCommand;
    std::wstring m_cmdArgument;
    trelvik::LeadingOptions leading_;
};
