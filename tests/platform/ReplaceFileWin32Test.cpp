// Replacing a file on Windows, where a name may be a device in any folder (NUL, CON), a pipe, a
// folder or a symbolic link: only a disk file is replaced, and a link is written through.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {
namespace {

using platform::ReplaceFileAtomically;
using platform::WideToNative;

const std::vector<uint8_t> kNewBytes{'n', 'e', 'w'};

// Every name in the folder, so that a file left behind by a failed replacement shows.
std::vector<std::wstring> NamesIn(const TempFolder& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().wstring());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSymbolicLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class OwnedHandle {
  public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

TEST(ReplaceFileAtomically, LeavesDevicesPipesAndFoldersInPlace) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "folder.ini");
    // A pipe this process serves, waiting for a client.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\trelvik-replace-" + std::to_wstring(GetCurrentProcessId());
    OwnedHandle pipe(CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                      PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_NE(pipe.get(), INVALID_HANDLE_VALUE) << "CreateNamedPipeW: " << GetLastError();

    // NUL and CON name the devices in every folder, so their temporary file would land beside
    // the test's own files; a pipe that nobody serves does not exist, yet is no file to create.
    const std::wstring names[] = {
        folder.WidePath("folder.ini"),
        folder.WidePath("NUL"),
        folder.WidePath("CON"),
        L"\\\\.\\NUL",
        pipeName,
        pipeName + L"-unserved",
    };
    for (const std::wstring& name : names) {
        const std::string shown = WideToNative(name);
        const std::vector<std::wstring> before = NamesIn(folder);
        std::wstring reason;
        EXPECT_FALSE(ReplaceFileAtomically(name, kNewBytes, &reason)) << shown;
        EXPECT_NE(reason.find(L"not a regular file"), std::wstring::npos)
            << shown << ": " << WideToNative(reason);
        EXPECT_EQ(NamesIn(folder), before) << shown << ": nothing new beside the test's files";
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "folder.ini"));

    // Beside them, a file that exists and one that does not yet are written, and leave nothing.
    folder.Write("old.ini", "old");
    for (const char* file : {"old.ini", "new.ini"}) {
        std::wstring reason;
        ASSERT_TRUE(ReplaceFileAtomically(folder.WidePath(file), kNewBytes, &reason))
            << file << ": " << WideToNative(reason);
        EXPECT_EQ(folder.Read(file), "new") << file;
    }
    EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"folder.ini", L"new.ini", L"old.ini"}));
}

TEST(ReplaceFileAtomically, WritesThroughASymbolicLinkAndKeepsIt) {
    TempFolder folder;
    folder.Write("shared.ini", "old");
    std::filesystem::create_directory(folder.path() / "shared-folder");
    const std::wstring link = folder.WidePath("link.ini");
    const std::wstring folderLink = folder.WidePath("folder-link.ini");
    // Creating a link takes a privilege or the developer mode; without either the host says no.
    if (!CreateSymbolicLinkW(link.c_str(), folder.WidePath("shared.ini").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this host makes no symbolic link (CreateSymbolicLinkW: error "
                     << GetLastError() << ")";
    }
    if (!IsSymbolicLink(link)) {
        GTEST_SKIP() << "CreateSymbolicLinkW answered success but made no link (as wine 8 "
                        "does: it keeps no reparse points)";
    }
    ASSERT_TRUE(CreateSymbolicLinkW(
        folderLink.c_str(), folder.WidePath("shared-folder").c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        << GetLastError();

    std::wstring reason;
    ASSERT_TRUE(ReplaceFileAtomically(link, kNewBytes, &reason)) << WideToNative(reason);
    EXPECT_TRUE(IsSymbolicLink(link)) << "the link stays a link";
    EXPECT_EQ(folder.Read("shared.ini"), "new") << "the file it names is written";

    // A link to a folder is refused like the folder.
    reason.clear();
    EXPECT_FALSE(ReplaceFileAtomically(folderLink, kNewBytes, &reason));
    EXPECT_NE(reason.find(L"not a regular file"), std::wstring::npos) << WideToNative(reason);
    EXPECT_TRUE(IsSymbolicLink(folderLink));
    EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"folder-link.ini", L"link.ini",
                                                          L"shared-folder", L"shared.ini"}));
}

}  // namespace
}  // namespace trelvik::testing
