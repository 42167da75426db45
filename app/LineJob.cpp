#include "app/LineJob.h"

#include <span>

#include "core/Configuration.h"
#include "core/FileFolders.h"
#include "core/Reports.h"
#include "core/Sha256.h"
#include "core/StringTable.h"
#include "line/LineDatabase.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "targets/ImageFiles.h"
#include "targets/Production.h"
#include "targets/TargetObject.h"

namespace trelvik {

namespace {

std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The file as the unit will load it: a relative name is the program's folder's, a pattern must
// name one file.
std::optional<std::string> ReadImage(std::wstring path, std::wstring* why = nullptr) {
    MakeAbsolutePath(path);
    ResolveExistingFile(path);
    return platform::ReadWholeFile(path, platform::kNoReadLimit, why);
}

std::wstring TargetOf(const TargetTable& target) {
    return BeginRecord(target, L"").target;
}

uint32_t Fail(uint32_t id, const std::wstring& detail) {
    platform::WriteErrorLine(L"trelvik: " + detail);
    CommandLineRule().Failure(id);
    return 0;
}

}  // namespace

uint32_t ApproveJobOnLine(const LineSettings& settings, const std::wstring& argument) {
    // The job's name is the last word; the image's path is what comes before it.
    const size_t blank = argument.find_last_of(L' ');
    if (blank == std::wstring::npos || blank == 0 || blank + 1 == argument.size()) {
        return Fail(ids::kProductionSettingsInvalid,
                    L"--line-approve takes an image and a job's name");
    }
    std::wstring path = argument.substr(0, blank);
    while (!path.empty() && path.back() == L' ') {
        path.pop_back();
    }
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') {
        path = path.substr(1, path.size() - 2);
    }
    const std::wstring name = argument.substr(blank + 1);
    const TargetTable* const target = TargetObject();
    if (target == nullptr) {
        CommandLineRule().Failure(ids::kNotSupport);
        return 0;
    }
    auto scheme = ReadSerialScheme(*g_pIniFile, FolderOf(g_pIniFile->Path()));
    if (const std::wstring* problem = std::get_if<std::wstring>(&scheme)) {
        return Fail(ids::kProductionSettingsInvalid, *problem);
    }
    std::wstring why;
    const std::optional<std::string> image = ReadImage(path, &why);
    if (!image) {
        return Fail(target->Kind().loadFailureId, path + L" cannot be read: " + why);
    }
    const LineDatabase::Job job{Sha256Text(BytesOf(*image)), static_cast<int64_t>(image->size()),
                                TargetOf(*target), LineSchemeName(std::get<SerialScheme>(scheme))};
    std::wstring problem;
    std::unique_ptr<LineDatabase> database =
        LineDatabase::Open(LineCredentialsFromHost(settings), &problem);
    if (!database) {
        return Fail(ids::kLineUnreachable, problem);
    }
    const ProductionRecord record = BeginRecord(*target, L"");
    const LineDatabase::InitAnswer answer =
        database->ApproveJob(name, job, record.program, settings.station);
    switch (answer.outcome) {
        case LineDatabase::InitOutcome::Made:
        case LineDatabase::InitOutcome::AlreadyThere:
            platform::WriteOutputLine(L"job " + name + L": " + platform::NativeToWide(job.sha256) +
                                      L" " + std::to_wstring(job.size) + L" bytes, " + job.target +
                                      L", " + job.scheme);
            return 1;
        case LineDatabase::InitOutcome::SchemeDiffers:
            return Fail(ids::kLineJobTaken, answer.detail);
        case LineDatabase::InitOutcome::Failed:
            break;
    }
    return Fail(ids::kLineUnreachable, answer.detail);
}

std::optional<LineSettingsRefusal> RefuseUnapprovedImage(LineStation& station,
                                                         const std::wstring& path,
                                                         const TargetTable& target,
                                                         const SerialScheme& scheme) {
    const std::wstring& name = station.Settings().job;
    if (name.empty()) {
        return std::nullopt;
    }
    bool unreachable = false;
    const std::optional<LineDatabase::Job> job = station.ApprovedJob(&unreachable);
    if (!job) {
        if (unreachable) {
            return LineSettingsRefusal{ids::kLineUnreachable, L"the job " + name +
                                                                  L" cannot be checked: the line "
                                                                  L"database cannot be reached (" +
                                                                  station.LastProblem() +
                                                                  L"); nothing was written"};
        }
        return LineSettingsRefusal{ids::kLineImageNotApproved, L"the line has no approved job " +
                                                                   name + L"; nothing was written"};
    }
    // The file's bytes as they are now; the unit loads the same file right after.
    const std::optional<std::string> image = ReadImage(path);
    const std::string digest = image ? Sha256Text(BytesOf(*image)) : std::string();
    if (!image || digest != job->sha256) {
        return LineSettingsRefusal{
            ids::kLineImageNotApproved,
            path + L" is not the image of the job " + name + L" (its SHA-256 is " +
                (image ? platform::NativeToWide(digest) : std::wstring(L"unknown")) +
                L", the job's " + platform::NativeToWide(job->sha256) + L"); nothing was written"};
    }
    if (job->target != TargetOf(target) || job->scheme != LineSchemeName(scheme)) {
        return LineSettingsRefusal{ids::kLineImageNotApproved,
                                   L"the job " + name + L" is for " + job->target + L" and " +
                                       job->scheme + L", this station is " + TargetOf(target) +
                                       L" with " + LineSchemeName(scheme) +
                                       L"; nothing was written"};
    }
    return std::nullopt;
}

}  // namespace trelvik
