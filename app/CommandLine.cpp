#include "app/CommandLine.h"
#include "app/LineCommand.h"
#include "app/ProductionCommand.h"

#include <array>
#include <chrono>
#include <cwctype>
#include <span>

#include "app/JsonEvents.h"

#include "core/BuildTarget.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "targets/TargetObject.h"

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

LeadingParse ParseLeadingOptions(std::wstring_view workString) {
    LeadingParse parse;
    LeadingOptions& options = parse.options;
    size_t position = 0;
    // The next word from `position` on: [start, end); nothing when only blanks are left.
    auto nextWord = [&](size_t from) -> std::optional<std::pair<size_t, size_t>> {
        const size_t start = workString.find_first_not_of(L' ', from);
        if (start == std::wstring_view::npos) {
            return std::nullopt;
        }
        const size_t end = workString.find(L' ', start);
        return std::pair{start, end == std::wstring_view::npos ? workString.size() : end};
    };
    for (;;) {
        const auto word = nextWord(position);
        // Blanks separate the first word from the program path, as for the options after.
        if (!word || word->first == 0) {
            break;
        }
        std::wstring folded(workString.substr(word->first, word->second - word->first));
        for (wchar_t& c : folded) {
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
        if (folded == L"--list") {
            options.list = true;
        } else if (folded == L"--json") {
            options.json = true;
        } else if (folded == L"--at") {
            const auto location = nextWord(word->second);
            if (!location) {
                options.any = true;
                options.problem = L"--at needs a location, such as --at 1-2.3";
                position = workString.size();
                break;
            }
            options.location =
                Unquote(workString.substr(location->first, location->second - location->first));
            position = location->second;
            options.any = true;
            continue;
        } else {
            break;
        }
        options.any = true;
        position = word->second;
    }
    parse.rest = std::wstring(workString.substr(position));
    if (options.list && options.location && options.problem.empty()) {
        options.problem = L"--list lists every controller; it takes no --at";
    }
    return parse;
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
    trelvik::LeadingParse leading = trelvik::ParseLeadingOptions(work);
    if (leading.options.any) {
        // With leading options, the command line is a command even when what follows is not:
        // a script that asked for --at must never get the window, nor a command on another
        // controller.
        leading_ = std::move(leading.options);
        const bool nothingFollows = leading.rest.find_first_not_of(L' ') == std::wstring::npos;
        if (!leading_.problem.empty() || (leading_.list && nothingFollows)) {
            return 1;
        }
        auto command = leading_.list ? std::nullopt : trelvik::ParseStandardGrammar(leading.rest);
        if (!command) {
            leading_.problem = leading_.list
                                   ? L"--list takes nothing after it"
                                   : L"--at and --json need -R, -W, -P, -C or -I <file> after them";
            return 1;
        }
        m_cmdLetter = command->letter;
        m_cmdArgument = std::move(command->argument);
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
        if (trelvik::TargetTable* target = trelvik::TargetObject(); m_cmdLetter == 'L' && target) {
            if (!target->LoadKxLib()) {
                trelvik::ReportBindingProblem(*target);
                g_dwErrorCode = ids::kLoadKxLibFail;
            } else if (!target->LoadKxFun()) {
                trelvik::ReportBindingProblem(*target);
                g_dwErrorCode = ids::kLoadKxFunFail;
            }
            target->FreeKxLib();
        } else {
            g_dwErrorCode = ids::kNotSupport;
        }
    } else if (leading_.any || m_cmdLetter == 'W' || m_cmdLetter == 'R' || m_cmdLetter == 'I' ||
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

namespace {

std::wstring_view OperationName(uint8_t letter, bool list) {
    if (list) {
        return L"list";
    }
    switch (letter) {
        case 'R':
            return L"read";
        case 'W':
            return L"download";
        case 'P':
            return L"program";
        case 'C':
            return L"compare";
        default:
            return L"none";
    }
}

std::wstring Hex4(uint16_t value) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text(4, L'0');
    for (int i = 3; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value = static_cast<uint16_t>(value >> 4);
    }
    return text;
}

std::optional<std::wstring> Present(const std::wstring& text) {
    return text.empty() ? std::nullopt : std::optional<std::wstring>(text);
}

}  // namespace

uint32_t CParseArg::RunCommand(uint8_t letter, const std::wstring& argument) {
    g_dwErrorCode = 0;
    const auto started = std::chrono::steady_clock::now();
    const std::optional<std::wstring>& location = leading_.location;
    if (leading_.json) {
        trelvik::json::Write(
            trelvik::json::Event("start")
                .Text("operation", OperationName(letter, leading_.list))
                .TextOrNull("file", leading_.list ? std::nullopt : std::optional(argument))
                .TextOrNull("location", location));
    }
    trelvik::CommandOutcome outcome;
    const uint32_t result = [&]() -> uint32_t {
        if (!leading_.problem.empty()) {
            trelvik::platform::WriteErrorLine(L"trelvik: " + leading_.problem);
            g_dwErrorCode = ids::kNotSupport;
            return 0;
        }
        trelvik::TargetTable* const object = trelvik::TargetObject();
        if (object == nullptr) {
            // A build whose target code makes no target object has nothing to run.
            g_dwErrorCode = ids::kNotSupport;
            return 0;
        }
        trelvik::TargetTable& target = *object;
        // Every report of the command goes by the command line's rule: its failure becomes the
        // exit status. With --json, its progress goes out as events too, and the one who started
        // the run can stop it through its standard input.
        trelvik::json::ProgressEvents reports(leading_.json, leading_.json && !leading_.list
                                                                 ? &trelvik::json::ListenForStop()
                                                                 : nullptr);
        const trelvik::ReportingTo reporting(target, reports);
        if (!target.LoadKxLib()) {
            trelvik::ReportBindingProblem(target);
            reports.Fatal(ids::kLoadKxLibFail);
            return 0;
        }
        if (!target.LoadKxFun()) {
            trelvik::ReportBindingProblem(target);
            reports.Fatal(ids::kLoadKxFunFail);
            target.FreeKxLib();
            return 0;
        }
        uint32_t ran = 0;
        if (leading_.list) {
            ran = ListControllers(target);
        } else {
            target.SelectLocation(location ? trelvik::platform::WideToNative(*location) : "");
            ran = RunOperation(target, letter, argument, reports, outcome);
        }
        target.FreeKxLib();
        return ran;
    }();
    if (leading_.json) {
        const uint32_t id = g_dwErrorCode;
        const uint64_t durationMs =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count());
        const bool passed = id == 0;
        const std::wstring text = !passed ? trelvik::LoadStringText(id)
                                  : outcome.resultId != 0
                                      ? trelvik::LoadStringText(outcome.resultId)
                                      : std::wstring(L"success");
        std::wstring recordOutcome = outcome.record.outcome;
        if (recordOutcome.empty()) {
            recordOutcome = passed ? L"passed" : L"failed";
        }
        const std::wstring serial =
            !outcome.serial.empty() ? outcome.serial : outcome.record.serial;
        trelvik::json::Write(trelvik::json::Event("result")
                                 .Number("id", id)
                                 .Text("text", text)
                                 .Flag("passed", passed)
                                 .Text("outcome", recordOutcome)
                                 .TextOrNull("serial", Present(serial))
                                 .TextOrNull("location", location)
                                 .Number("duration_ms", durationMs)
                                 .NumberOrNull("record_id", outcome.recordOffset));
    }
    return result;
}

uint32_t CParseArg::ListControllers(trelvik::TargetTable& target) {
    for (const trelvik::TargetTable::AttachedController& controller : target.ListControllers()) {
        const std::wstring location = trelvik::platform::NativeToWide(controller.location);
        const std::wstring productId = controller.productIdRead ? Hex4(controller.productId) : L"";
        if (leading_.json) {
            trelvik::json::Write(trelvik::json::Event("controller")
                                     .TextOrNull("location", Present(location))
                                     .TextOrNull("product_id", Present(productId)));
        } else {
            // A script splits the line at the tab; "-" stands for what is not known.
            trelvik::platform::WriteOutputLine((location.empty() ? L"-" : location) + L"\t" +
                                               (productId.empty() ? L"-" : productId));
        }
    }
    return 1;
}

uint32_t CParseArg::RunOperation(trelvik::TargetTable& target, uint8_t letter,
                                 const std::wstring& argument, trelvik::Reports& reports,
                                 trelvik::CommandOutcome& outcome) {
    uint32_t result = 0;
    switch (letter) {
        case 'R':
            result = trelvik::RecordedRead(target, argument, reports, &outcome);
            break;
        case 'W':
            result = trelvik::RecordedDownload(target, argument, reports, &outcome);
            break;
        case 'P':
            result = trelvik::ProgramFromCommandLine(target, argument, reports, &outcome,
                                                     /*printSerial=*/!leading_.json);
            break;
        case 'C':
            result = trelvik::RecordedCompare(target, argument, reports, &outcome);
            break;
        default:
            g_dwErrorCode = ids::kNotSupport;
            break;
    }
    const std::wstring location = trelvik::platform::NativeToWide(target.SelectedLocation());
    // -P says so itself, with whether a serial was used.
    if (!location.empty() && letter != 'P') {
        if (g_dwErrorCode == ids::kNoControllerAtLocation) {
            trelvik::platform::WriteErrorLine(L"trelvik: no controller is at " + location);
        } else if (g_dwErrorCode == ids::kMoreThanOneDevice) {
            trelvik::platform::WriteErrorLine(L"trelvik: more than one controller answers at " +
                                              location);
        }
    }
    return result;
}
