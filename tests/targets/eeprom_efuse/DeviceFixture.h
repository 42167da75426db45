// A target object bound to the simulated card reader, with the sleeper and the main dialog
// replaced: the lifecycle tests of the EEPROM and EFUSE targets run through it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Reports.h"
#include "platform/Seams.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/RecordingSleeper.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {

// Points the executable folder at the build's output folder, where the library lies, for as
// long as it lives.
class BinFolderAsExecutableFolder {
  public:
    BinFolderAsExecutableFolder() {
        platform::SetExecutableFolderForTesting(SimFixture::WideBinFolder());
    }
    ~BinFolderAsExecutableFolder() { platform::SetExecutableFolderForTesting(std::nullopt); }
    BinFolderAsExecutableFolder(const BinFolderAsExecutableFolder&) = delete;
    BinFolderAsExecutableFolder& operator=(const BinFolderAsExecutableFolder&) = delete;
};

template <class Target>
class DeviceFixture {
  public:
    explicit DeviceFixture(std::string_view scenario) : sim(scenario) {
        g_dwErrorCode = 0;
        dialog.Watch(target);
        bound = target.LoadKxLib() && target.LoadKxFun();
    }
    ~DeviceFixture() {
        dialog.Unwatch();
        target.FreeKxLib();
        g_dwErrorCode = 0;
    }
    DeviceFixture(const DeviceFixture&) = delete;
    DeviceFixture& operator=(const DeviceFixture&) = delete;

    std::vector<uint32_t> Progress() const { return dialog.ValuesOf(WM_PROGRESS); }
    std::vector<uint32_t> Failures() const { return dialog.ValuesOf(WM_OP_FAILED); }
    std::vector<uint32_t> Successes() const { return dialog.ValuesOf(WM_OP_SUCCEEDED); }

    SimFixture sim;
    BinFolderAsExecutableFolder folder;
    RecordingSleeper sleeper;
    RecordingDialog dialog;
    Target target;
    bool bound = false;
};

// The journal's calls of the given entry points, each as "<name> <key>=<value> ..." with the
// given keys in order; calls of other entry points are left out.
inline std::vector<std::string> Calls(const std::vector<JournalRecord>& journal,
                                      const std::set<std::string>& names,
                                      const std::vector<std::string>& keys = {"length"}) {
    std::vector<std::string> calls;
    for (const JournalRecord& record : journal) {
        if (!names.contains(record.name)) {
            continue;
        }
        std::string call = record.name;
        for (const std::string& key : keys) {
            if (auto found = record.arguments.find(key); found != record.arguments.end()) {
                call += " " + key + "=" + found->second;
            }
        }
        calls.push_back(call);
    }
    return calls;
}

// Fault lines that make the given calls of one entry point fail (1-based call numbers).
inline std::string FailCalls(std::string_view entry, std::initializer_list<int> calls,
                             std::string_view effect = "result=0") {
    std::string lines;
    for (int call : calls) {
        lines += "fault " + std::string(entry) + " call=" + std::to_string(call) + " " +
                 std::string(effect) + "\n";
    }
    return lines;
}

}  // namespace trelvik::testing
