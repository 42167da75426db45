#include "core/FileFolders.h"

#include <cstdint>
#include <optional>
#include <span>

#include "core/TraceLog.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace trelvik {

namespace {

constexpr wchar_t kFolderName[] = L"trelvik";
constexpr wchar_t kConfigurationFile[] = L"config.ini";

// The folder in the host's separators with exactly one separator at its end ("/" stays "/").
std::wstring WithSeparator(std::wstring folder) {
    platform::NormalizeSeparators(folder);
    const wchar_t separator = platform::PathSeparator();
    while (folder.size() > 1 && folder.back() == separator) {
        folder.pop_back();
    }
    if (folder.empty() || folder.back() != separator) {
        folder += separator;
    }
    return folder;
}

// The base folder the host's variable names, or its default under the home folder; empty when
// neither can be told (no usable variable and no home).
std::wstring BaseFolder(platform::UserFiles kind) {
    const platform::UserFolderConvention convention = platform::UserFolderConventionFor(kind);
    std::optional<std::wstring> value = platform::EnvironmentVariable(convention.variable);
    if (value && platform::IsAbsolutePath(*value)) {
        return WithSeparator(*value);
    }
    std::wstring home = platform::HomeFolder();
    if (home.empty()) {
        return {};
    }
    std::wstring folder = WithSeparator(home);
    for (const wchar_t* part : convention.belowHome) {
        folder += part;
        folder += platform::PathSeparator();
    }
    return folder;
}

std::wstring UserFolder(platform::UserFiles kind) {
    std::wstring base = BaseFolder(kind);
    if (base.empty()) {
        return {};
    }
    return base + kFolderName + platform::PathSeparator();
}

// Makes the folder and each missing folder above it; true when it is there afterwards.
bool MakeFolders(const std::wstring& folder) {
    const wchar_t separator = platform::PathSeparator();
    for (size_t end = folder.find(separator, 1); end != std::wstring::npos;
         end = folder.find(separator, end + 1)) {
        const std::wstring prefix = folder.substr(0, end);
        if (platform::Inspect(prefix) == platform::EntryKind::Missing) {
            // A folder made by someone else in between is as good as our own.
            platform::CreateFolder(prefix);
        }
    }
    return platform::Inspect(folder) == platform::EntryKind::Folder;
}

// The user folder when it is there or can be made. Otherwise the program's folder after all:
// config.ini is still read from there (and not saved, as in any folder that cannot be written),
// and the log stays off; never a name relative to whatever the current folder happens to be.
std::wstring UsableFolder(const std::wstring& userFolder) {
    if (!userFolder.empty() && MakeFolders(userFolder)) {
        return userFolder;
    }
    return platform::ExecutableFolder();
}

}  // namespace

FileFolders ChooseFileFolders() {
    FileFolders folders;
    const std::wstring programFolder = platform::ExecutableFolder();
    if (platform::IsWritableFolder(programFolder)) {
        folders.configuration = programFolder;
        folders.log = programFolder;
        return folders;
    }
    folders.besideProgram = false;
    folders.configuration = UserFolder(platform::UserFiles::Configuration);
    folders.log = UserFolder(platform::UserFiles::State);
    return folders;
}

std::wstring PrepareConfigurationFolder() {
    const FileFolders folders = ChooseFileFolders();
    if (folders.besideProgram) {
        return folders.configuration;
    }
    const std::wstring folder = UsableFolder(folders.configuration);
    const std::wstring file = folder + kConfigurationFile;
    if (folder != folders.configuration ||
        platform::Inspect(file) != platform::EntryKind::Missing) {
        return folder;
    }
    // The administrator's sample sets the defaults of every user; without one the user's file
    // is made from the program's own defaults at exit.
    const std::wstring sample = platform::ExecutableFolder() + kConfigurationFile;
    if (std::optional<std::string> text = platform::ReadWholeFile(sample)) {
        platform::WriteWholeFile(
            file, std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
    }
    platform::WriteErrorLine(L"trelvik: " + platform::ExecutableFolder() +
                             L" cannot be written; config.ini is kept in " + folder +
                             L" and Trelvik.log in " + folders.log);
    return folder;
}

std::wstring PrepareLogFolder() {
    const FileFolders folders = ChooseFileFolders();
    return folders.besideProgram ? folders.log : UsableFolder(folders.log);
}

void TraceFileFolders() {
    const FileFolders folders = ChooseFileFolders();
    if (folders.besideProgram) {
        return;
    }
    CTraceScope scope(L"trelvik::TraceFileFolders", kTraceUi);
    TraceWrite(scope, L"Program folder not writable: ", platform::ExecutableFolder(),
               L"; config.ini in ", folders.configuration, L", Trelvik.log in ", folders.log,
               L"\n");
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"/\\");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"/\\");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace trelvik
