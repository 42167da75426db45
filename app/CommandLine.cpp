#include "app/CommandLine.h"

#include <array>
#include <cwctype>

#include "core/BuildTarget.h"
#include "core/Notify.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Platform.h"
#include "targets/DevTypeInfo.h"

namespace trelvik {

namespace {

// The copy that is searched: upper case, and "/" read as "-" so " /r " is found as " -R ".
// Positions match the work string, so the argument is cut from the text as typed.
std::wstring SearchCopy(std::wstring_view workString) {
    std::wstring copy(workString);
    for (wchar_t& c : copy) {
        c = c == L'/' ? L'-' : static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return copy;
}

// One pair of double quotes around the whole argument is the shell's quoting, not the path.
std::wstring Unquote(std::wstring_view argument) {
    if (argument.size() >= 2 && argument.front() == L'"' && argument.back() == L'"') {
        argument = argument.substr(1, argument.size() - 2);
    }
    return std::wstring(argument);
}

std::optional<ParsedCommand> FindToken(std::wstring_view workString, std::wstring_view token,
                                       uint8_t letter) {
    size_t position = SearchCopy(workString).find(token);
    if (position == std::wstring::npos) {
        return std::nullopt;
    }
    return ParsedCommand{letter, Unquote(workString.substr(position + token.size()))};
}

}  // namespace

std::wstring RemoveExecutablePath(std::wstring_view commandLine, std::wstring_view executablePath) {
    std::wstring work(commandLine);
    if (executablePath.empty()) {
        return work;
    }
    for (size_t at = work.find(executablePath); at != std::wstring::npos;
         at = work.find(executablePath, at)) {
        work.erase(at, executablePath.size());
    }
    return work;
}

std::optional<ParsedCommand> ParseStandardGrammar(std::wstring_view workString) {
    constexpr std::array<std::pair<std::wstring_view, uint8_t>, 3> kTokens{{
        {L" -W ", 'W'},
        {L" -R ", 'R'},
        {L" -I ", 'I'},
    }};
    for (const auto& [token, letter] : kTokens) {
        if (auto command = FindToken(workString, token, letter)) {
            return command;
        }
    }
    return std::nullopt;
}

std::optional<ParsedCommand> ParseLunGrammar(std::wstring_view workString) {
    return FindToken(workString, L" -LUN ", 'L');
}

}  // namespace trelvik

int CParseArg::Parse_Arg(const std::wstring& commandLine) {
    CTraceScope scope(L"CParseArg::Parse_Arg", kTraceUi);
    TraceWrite(scope, L"Cmd Line: ", commandLine, L"\n");

    std::wstring work = trelvik::RemoveExecutablePath(commandLine, platform::ExecutablePath());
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
        return 0;
    }
    m_cmdLetter = command->letter;
    m_cmdArgument = std::move(command->argument);
    return 1;
}

int CParseArg::Excute_Arg() {
    CTraceScope scope(L"CParseArg::Excute_Arg", kTraceUi);
    if (g_nToolVariant == 2) {
        if (m_cmdLetter == 'L' && g_pDevTypeInfo) {
            if (!g_pDevTypeInfo->LoadKxLib()) {
                g_dwErrorCode = ids::kLoadKxLibFail;
            } else if (!g_pDevTypeInfo->LoadKxFun()) {
                g_dwErrorCode = ids::kLoadKxFunFail;
            }
            g_pDevTypeInfo->FreeKxLib();
        } else {
            g_dwErrorCode = ids::kNotSupport;
        }
    } else if (m_cmdLetter == 'W' || m_cmdLetter == 'R' || m_cmdLetter == 'I') {
        RunCommand(m_cmdLetter, m_cmdArgument);
    }
    TraceWrite(scope, L"g_dwErrorCode return : ", static_cast<int>(g_dwErrorCode), L"\n");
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
        ReportFatal(ids::kLoadKxLibFail);
        return 0;
    }
    if (!target.LoadKxFun()) {
        ReportFatal(ids::kLoadKxFunFail);
        target.FreeKxLib();
        return 0;
    }
    uint32_t result = 0;
    switch (letter) {
        case 'R':
            result = target.ReadToFile(argument);
            break;
        case 'W':
            result = target.DownloadFile(argument);
            break;
        default:
            g_dwErrorCode = ids::kNotSupport;
            break;
    }
    target.FreeKxLib();
    return result;
}
