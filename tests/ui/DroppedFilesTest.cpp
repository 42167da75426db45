// What a window takes from files dropped on it, without a window: the rule both the operator
// window and the detail dialog apply before they load anything (their own tests drive the rest
// through their models; a real drag through the display server is not part of the suite).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/DroppedFiles.h"

namespace trelvik::testing {
namespace {

TEST(DroppedFiles, TakesExactlyOneBinFile) {
    const struct {
        const char* name;
        std::vector<std::wstring> dropped;
        std::optional<std::wstring> taken;
        std::wstring refusalHas;
    } cases[] = {
        {"one .bin file", {L"/img/unit.bin"}, L"/img/unit.bin", L""},
        {"upper-case extension", {L"C:\\IMG\\UNIT.BIN"}, L"C:\\IMG\\UNIT.BIN", L""},
        {"mixed case", {L"/img/unit.Bin"}, L"/img/unit.Bin", L""},
        {"two .bin files", {L"/img/a.bin", L"/img/b.bin"}, std::nullopt, L"2 files were dropped"},
        {"a .bin among others", {L"/img/a.txt", L"/img/b.bin"}, std::nullopt, L"one .bin file"},
        {"another extension", {L"/img/notes.txt"}, std::nullopt, L"\"notes.txt\" is not a .bin"},
        {"a Windows path", {L"C:\\img\\fw.hex"}, std::nullopt, L"\"fw.hex\" is not a .bin"},
        {"bin only inside the name", {L"/img/unit.bin.bak"}, std::nullopt, L"not a .bin"},
        {"no extension", {L"/img/bin"}, std::nullopt, L"not a .bin"},
        {"the extension alone", {L".bin"}, L".bin", L""},
        {"nothing", {}, std::nullopt, L"Nothing was dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DropChoice choice = ChooseDroppedFile(c.dropped);
        EXPECT_EQ(choice.path, c.taken);
        if (c.taken) {
            EXPECT_TRUE(choice.refusal.empty());
        } else {
            EXPECT_NE(choice.refusal.find(c.refusalHas), std::wstring::npos) << choice.refusal;
        }
    }
}

}  // namespace
}  // namespace trelvik::testing
