#include "app/LineCommand.h"
#include "app/LineJob.h"

#include <cwctype>

#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "core/Reports.h"
#include "core/StringTable.h"
#include "line/LineDatabase.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace trelvik {

namespace {

std::wstring Folded(std::wstring_view word) {
    std::wstring folded(word);
    for (wchar_t& c : folded) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return folded;
}

uint32_t Fail(uint32_t id, const std::wstring& detail) {
    if (!detail.empty()) {
        platform::WriteErrorLine(L"trelvik: " + detail);
    }
    CommandLineRule().Failure(id);
    return 0;
}

uint32_t InitialiseLine(const LineSettings& settings) {
    auto scheme = ReadSerialScheme(*g_pIniFile, FolderOf(g_pIniFile->Path()));
    if (const std::wstring* problem = std::get_if<std::wstring>(&scheme)) {
        return Fail(ids::kProductionSettingsInvalid, *problem);
    }
    std::wstring problem;
    bool unreachable = false;
    std::unique_ptr<LineDatabase> database =
        LineDatabase::Open(LineCredentialsFromHost(settings), &problem, &unreachable);
    if (!database) {
        return Fail(ids::kLineUnreachable, problem);
    }
    const LineDatabase::InitAnswer answer = database->Initialise(std::get<SerialScheme>(scheme));
    const std::wstring name = LineSchemeName(std::get<SerialScheme>(scheme));
    switch (answer.outcome) {
        case LineDatabase::InitOutcome::Made:
            platform::WriteOutputLine(L"made the line's tables and its scheme " + name);
            return 1;
        case LineDatabase::InitOutcome::AlreadyThere:
            platform::WriteOutputLine(L"the line already holds its tables and the scheme " + name);
            return 1;
        case LineDatabase::InitOutcome::SchemeDiffers:
            return Fail(ids::kLineSchemeRefused, answer.detail);
        case LineDatabase::InitOutcome::Failed:
            break;
    }
    return Fail(ids::kLineUnreachable, answer.detail);
}

uint32_t LoadListIntoLine(const LineSettings& settings, const std::wstring& path) {
    auto read = ReadSerialListFile(path);
    if (const std::wstring* problem = std::get_if<std::wstring>(&read)) {
        return Fail(ids::kProductionSettingsInvalid, *problem);
    }
    const SerialList& list = std::get<SerialList>(std::get<SerialScheme>(read));
    std::wstring problem;
    std::unique_ptr<LineDatabase> database =
        LineDatabase::Open(LineCredentialsFromHost(settings), &problem);
    if (!database) {
        return Fail(ids::kLineUnreachable, problem);
    }
    for (std::string_view statement : database->Dialect().createTables) {
        if (SqlResult made = database->Connection().Execute(statement); !made.ok) {
            return Fail(ids::kLineUnreachable, made.problem.Text());
        }
    }
    int64_t added = 0;
    const LineDatabase::InitAnswer answer = database->LoadList(list, &added);
    if (answer.outcome == LineDatabase::InitOutcome::SchemeDiffers) {
        return Fail(ids::kLineSchemeRefused, answer.detail);
    }
    if (answer.outcome == LineDatabase::InitOutcome::Failed) {
        return Fail(ids::kLineUnreachable, answer.detail);
    }
    platform::WriteOutputLine(L"loaded " + std::to_wstring(added) + L" serials into " +
                              LineSchemeName(SerialScheme(list)));
    return 1;
}

uint32_t ReportLine(const LineSettings& settings, const std::wstring& argument) {
    std::wstring since;
    if (!argument.empty()) {
        const std::wstring option = L"--since ";
        if (!Folded(argument).starts_with(Folded(option)) || argument.size() == option.size()) {
            return Fail(ids::kProductionSettingsInvalid,
                        L"--line-report takes nothing or --since <date>");
        }
        since = argument.substr(option.size());
    }
    std::wstring problem;
    std::unique_ptr<LineDatabase> database =
        LineDatabase::Open(LineCredentialsFromHost(settings), &problem);
    if (!database) {
        return Fail(ids::kLineUnreachable, problem);
    }
    SqlProblem refused;
    const std::optional<std::vector<UnitEnd>> units = database->UnitEnds(since, &refused);
    if (!units) {
        return Fail(ids::kLineUnreachable, refused.Text());
    }
    const std::string csv = ReportCsv(SummariseUnits(*units));
    for (size_t start = 0; start < csv.size();) {
        const size_t end = csv.find("\r\n", start);
        platform::WriteOutputLine(platform::NativeToWide(csv.substr(start, end - start)));
        start = end + 2;
    }
    return 1;
}

uint32_t SynchroniseLine(LineStation& station) {
    LineDatabase* database = station.Database();
    const LineSpool::Drained drained = station.Spool().Drain(database);
    platform::WriteOutputLine(std::to_wstring(drained.uploaded) + L" uploaded, " +
                              std::to_wstring(drained.left) + L" waiting" +
                              (drained.left > 0 ? L" since " + drained.oldestLeft : L""));
    if (drained.left == 0) {
        // Only now: a record still waiting may be of a leased serial, which it moves on.
        const std::optional<int64_t> voided = station.ReturnLease();
        if (!voided) {
            return Fail(ids::kLineRecordsWaiting, station.LastProblem());
        }
        if (*voided > 0) {
            platform::WriteOutputLine(std::to_wstring(*voided) + L" leased serials made void");
        }
        return 1;
    }
    return Fail(ids::kLineRecordsWaiting,
                database == nullptr ? station.LastProblem() : drained.problem);
}

}  // namespace

std::optional<ParsedCommand> ParseLineGrammar(std::wstring_view workString) {
    const size_t start = workString.find_first_not_of(L' ');
    // As the other options: blanks separate it from the program's path.
    if (start == std::wstring_view::npos || start == 0) {
        return std::nullopt;
    }
    const size_t end = std::min(workString.find(L' ', start), workString.size());
    const std::wstring word = Folded(workString.substr(start, end - start));
    const uint8_t letter = word == L"--LINE-INIT"        ? kLineInitLetter
                           : word == L"--LINE-SYNC"      ? kLineSyncLetter
                           : word == L"--LINE-LOAD-LIST" ? kLineLoadListLetter
                           : word == L"--LINE-APPROVE"   ? kLineApproveLetter
                           : word == L"--LINE-REPORT"    ? kLineReportLetter
                                                         : kNoCommand;
    if (letter == kNoCommand) {
        return std::nullopt;
    }
    std::wstring argument(end < workString.size() ? workString.substr(end + 1) : L"");
    // One pair of double quotes around the whole argument is the shell's quoting.
    if (argument.size() >= 2 && argument.front() == L'"' && argument.back() == L'"') {
        argument = argument.substr(1, argument.size() - 2);
    }
    return ParsedCommand{letter, std::move(argument)};
}

uint32_t RunLineCommand(uint8_t letter, const std::wstring& argument) {
    g_dwErrorCode = 0;
    if (!g_pIniFile) {
        return Fail(ids::kLineSettingsInvalid, L"there is no config.ini");
    }
    LineSettingsRead read = ReadLineSettings(*g_pIniFile, platform::HostName());
    if (const auto* refused = std::get_if<LineSettingsRefusal>(&read)) {
        return Fail(refused->id, g_pIniFile->Path() + L": " + refused->detail);
    }
    if (std::holds_alternative<NoLine>(read)) {
        return Fail(ids::kLineSettingsInvalid, g_pIniFile->Path() + L": [" +
                                                   platform::AnsiToWide(kLineSection) +
                                                   L"] names no \"Database\"");
    }
    if (letter == kLineInitLetter) {
        return InitialiseLine(std::get<LineSettings>(read));
    }
    if (letter == kLineReportLetter) {
        return ReportLine(std::get<LineSettings>(read), argument);
    }
    if (letter == kLineApproveLetter) {
        return ApproveJobOnLine(std::get<LineSettings>(read), argument);
    }
    if (letter == kLineLoadListLetter) {
        if (argument.empty()) {
            return Fail(ids::kProductionSettingsInvalid, L"--line-load-list names no file");
        }
        return LoadListIntoLine(std::get<LineSettings>(read), argument);
    }
    ProductionLog log(ProductionLogPath(g_pIniFile.get(), PrepareLogFolder()));
    std::optional<LineSettingsRefusal> refusal;
    const std::shared_ptr<LineStation> station = AttachLine(*g_pIniFile, log, &refusal);
    return SynchroniseLine(*station);
}

}  // namespace trelvik
