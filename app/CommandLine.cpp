#include "app/CommandLine.h"
#include "app/LineCommand.h"
#include "app/ProductionCommand.h"

#include <array>
#include <cwctype>
#include <span>

#include "core/BuildTarget.h"
#include "core/Notify.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Process.h"
#include "targets/DevTypeInfo.h"

namespace trelvik {

namespace {

struct Option {
    std::wstring_view word;  // as compared: upper case, "-" first
    uint8_t letter;
};

// The option as it is compared: upper case, and "/" read as "-" so "/r" is "-R".
std::wstring FoldOption(std::wstring_view word) {
    std::wstring folded(word);
    for (wchar_t& c : folded) {
        c = c == L'/' ? L'-' : static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return folded;
}

// One pair of double quotes around the whole argument is the shell's quoting, not the path.
std::wstring Unquote(std::wstring_view argument) {
    if (argument.size() >= 2 && argument.front() == L'"' && argument.back() == L'"') {
        argument = argument.substr(1, argument.size() - 2);
    }
    return std::wstring(argument);
}

// The work string is "<blanks><option> <argument>". Only the first word can be the option: a
// file name such as "out /w y.bin" must never turn a read into a download.
std::optional<ParsedCommand> ParseFirstWord(std::wstring_view workString,
                                            std::span<const Option> options) {
    size_t start = workString.find_first_not_of(L' ');
    // Blanks separate the option from the program path; without one there is no first word.
    if (start == std::wstring_view::npos || start == 0) {
        return std::nullopt;
    }
    size_t end = workString.find(L' ', start);
    if (end == std::wstring_view::npos) {
        return std::nullopt;
    }
    const std::wstring word = FoldOption(workString.substr(start, end - start));
    for (const Option& option : options) {
        if (word == option.word) {
            return ParsedCommand{option.letter, Unquote(workString.substr(end + 1))};
        }
    }
    return std::nullopt;
}

// The reason a binding failed, when there is more to it than the identifier's text (a library of
// the other word size or calling convention), one line before the identifier's own line.
void ReportBindingProblem(const TargetTable& binding) {
    if (!binding.LoadProblem().empty()) {
        platform::WriteErrorLine(L"trelvik: " + binding.LoadProblem());
    }
}

}  // namespace

std::wstring RemoveLeadingExecutablePath(std::wstring_view commandLine,
                                         std::wstring_view executablePath) {
    if (executablePath.empty()) {
        return std::wstring(commandLine);
    }
    if (commandLine.starts_with(executablePath)) {
        return std::wstring(commandLine.substr(executablePath.size()));
    }
    const std::wstring quoted = L"\"" + std::wstring(executablePath) + L"\"";
    if (commandLine.starts_with(quoted)) {
        return std::wstring(commandLine.substr(quoted.size()));
    }
    return std::wstring(commandLine);
}

std::optional<ParsedCommand> ParseStandardGrammar(std::wstring_view workString) {
    static constexpr std::array<Option, 5> kOptions{{
        {L"-W", 'W'},
        {L"-R", 'R'},
        {L"-I", 'I'},
        {L"-P", 'P'},
        {L"-C", 'C'},
    }};
    return ParseFirstWord(workString, kOptions);
}

std::optional<ParsedCommand> ParseLunGrammar(std::wstring_view workString) {
    static constexpr std::array<Option, 1> kOptions{{{L"-LUN", 'L'}}};
    return ParseFirstWord(workString, kOptions);
}

}  // namespace trelvik

int CParseArg::Parse_Arg(const std::wstring& commandLine) {
    CTraceScope scope(L"CParseArg::Parse_Arg", trelvik::kTraceUi);
    trelvik::TraceWrite(scope, L"Cmd Line: ", commandLine, L"\n");

    std::wstring work = trelvik::RemoveLeadingExecutablePath(
        commandLine, trelvik::platform::ProgramNameAtFront(commandLine));
    if (g_nToolVariant == 2) {
        // The LUN variant never opens the window: without its option it answers "Not Support!".
        if (auto command = trelvik::ParseLunGrammar(work)) {
            m_cmdLetter = command->letter;
            m_cmdArgument = std::move(command->argument);
        }
        return 1;
    }
    auto command = trelvik::ParseStandardGrammar(work);
    if (!command) {
        command = trelvik::ParseLineGrammar(work);
    }
    if (!command) {
        return 0;
    }
    m_cmdLetter = command->letter;
    m_cmdArgument = std::move(command->argument);
    return 1;
}

int CParseArg::Excute_Arg() {
    CTraceScope scope(L"CParseArg::Excute_Arg", trelvik::kTraceUi);
    if (g_nToolVariant == 2) {
        if (m_cmdLetter == 'L' && g_pDevTypeInfo) {
            if (!g_pDevTypeInfo->LoadKxLib()) {
                trelvik::ReportBindingProblem(*g_pDevTypeInfo);
                g_dwErrorCode = ids::kLoadKxLibFail;
            } else if (!g_pDevTypeInfo->LoadKxFun()) {
                trelvik::ReportBindingProblem(*g_pDevTypeInfo);
                g_dwErrorCode = ids::kLoadKxFunFail;
            }
            g_pDevTypeInfo->FreeKxLib();
        } else {
            g_dwErrorCode = ids::kNotSupport;
        }
    } else if (m_cmdLetter == 'W' || m_cmdLetter == 'R' || m_cmdLetter == 'I' ||
               m_cmdLetter == 'P' || m_cmdLetter == 'C') {
        RunCommand(m_cmdLetter, m_cmdArgument);
    } else if (m_cmdLetter == trelvik::kLineInitLetter || m_cmdLetter == trelvik::kLineSyncLetter ||
               m_cmdLetter == trelvik::kLineLoadListLetter ||
               m_cmdLetter == trelvik::kLineApproveLetter ||
               m_cmdLetter == trelvik::kLineReportLetter) {
        // The line's own commands touch no controller: the card-reader library is not loaded.
        trelvik::RunLineCommand(m_cmdLetter, m_cmdArgument);
    }
    trelvik::TraceWrite(scope, L"g_dwErrorCode return : ", static_cast<int>(g_dwErrorCode), L"\n");
    return 0;
}

uint32_t CParseArg::RunCommand(uint8_t letter, const std::wstring& argument) {
    g_dwErrorCode = 0;
    if (!g_pDevTypeInfo) {
        // A build whose target code makes no target object has nothing to run.
        g_dwErrorCode = ids::kNotSupport;
        return 0;
    }
    CDevTypeInfo& target = *g_pDevTypeInfo;
    if (!target.LoadKxLib()) {
        trelvik::ReportBindingProblem(target);
        trelvik::ReportFatal(ids::kLoadKxLibFail);
        return 0;
    }
    if (!target.LoadKxFun()) {
        trelvik::ReportBindingProblem(target);
        trelvik::ReportFatal(ids::kLoadKxFunFail);
        target.FreeKxLib();
        return 0;
    }
    uint32_t result = 0;
    switch (letter) {
        case 'R':
            result = trelvik::RecordedRead(target, argument);
            break;
        case 'W':
            result = trelvik::RecordedDownload(target, argument);
            break;
        case 'P':
            result = trelvik::ProgramFromCommandLine(target, argument);
            break;
        case 'C':
            result = trelvik::RecordedCompare(target, argument);
            break;
        default:
            g_dwErrorCode = ids::kNotSupport;
            break;
    }
    target.FreeKxLib();
    return result;
}
