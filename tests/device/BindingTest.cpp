// Binding the card-reader library by file name and export names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <map>

#include "device/KxDecoratedNames.h"
#include "device/KxLibExternalUse.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "platform/Seams.h"
#include "platform/Text.h"
#include "tests/support/ForeignLibrary.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The folder override outlasts a single test, so TearDown clears it, even after a failed ASSERT
// has left the test early.
class BindingFixture : public ::testing::Test {
  protected:
    void TearDown() override { trelvik::platform::SetExecutableFolderForTesting(std::nullopt); }
    void UseFolder(const fs::path& folder) {
        // make_preferred changes a path in place, so it works on a copy. The folder is passed with
        // a separator at its end: "/tmp/x" becomes "/tmp/x/" on POSIX.
        trelvik::platform::SetExecutableFolderForTesting(
            fs::path(folder).make_preferred().wstring() + trelvik::platform::PathSeparator());
    }
};

TEST_F(BindingFixture, NoLibraryBesideTheProgram) {
    trelvik::testing::TempFolder empty;
    UseFolder(empty.path());
    CKxLibExternalUse binding;
    EXPECT_FALSE(binding.LoadKxLib());
    // Asking for the functions with no library loaded must fail in the ordinary way, without a
    // crash.
    EXPECT_FALSE(binding.LoadKxFun());
}

TEST_F(BindingFixture, ALibraryWithoutOneExportIsRefused) {
    UseFolder(PARTIAL_LIBRARY_DIR);
    CKxLibExternalUse binding;
    // The file itself loads; only the lookup of names in the next step fails. The two steps report
    // separately.
    ASSERT_TRUE(binding.LoadKxLib());
    EXPECT_FALSE(binding.LoadKxFun());
    binding.FreeKxLib();
    EXPECT_FALSE(binding.IsLibraryLoaded());
    // The library does export this one, so a null pointer shows that nothing from the refused
    // binding is left after the free.
    EXPECT_EQ(binding.EntryPoints().VSOpenKxUsbStor, nullptr);
}

TEST_F(BindingFixture, ALibraryOfTheOtherWordSizeIsNamedAsSuch) {
    trelvik::testing::TempFolder folder;
    const trelvik::testing::OtherWordSize other = trelvik::testing::OtherWordSizeLibrary();
    // The foreign library gets the name the binding looks for, so the load fails on the file's
    // contents and not on a missing file.
    folder.Write(trelvik::platform::WideToNative(trelvik::platform::CardReaderLibraryName()),
                 other.bytes);
    UseFolder(folder.path());
    CKxLibExternalUse binding;
    EXPECT_FALSE(binding.LoadKxLib());
    EXPECT_EQ(binding.LoadProblem(), other.problem);

    // Without a file there is nothing to read, and nothing more to say than the failure itself.
    trelvik::testing::TempFolder empty;
    UseFolder(empty.path());
    // The same binding object is used again, so this also shows that the text of the earlier
    // failure is cleared.
    EXPECT_FALSE(binding.LoadKxLib());
    EXPECT_EQ(binding.LoadProblem(), L"");
}

// A module whose exports are a table of names, standing in for a library of any convention.
class TableModule : public trelvik::platform::DynamicLibrary {
  public:
    explicit TableModule(std::map<std::string, void*> exports) : exports_(std::move(exports)) {}
    // An unknown name gives null, which is how the binding learns that an export is missing.
    void* Symbol(const char* name) const override {
        auto found = exports_.find(name);
        return found == exports_.end() ? nullptr : found->second;
    }

  private:
    std::map<std::string, void*> exports_;
};

// Hands the binding a module directly, so LoadKxFun can be tested on made-up export names with no
// file loaded. The binding owns the module from then on.
class TableBinding : public CKxLibExternalUse {
  public:
    void Use(std::map<std::string, void*> exports) {
        AdoptLibrary(std::make_unique<TableModule>(std::move(exports)));
    }
};

// Every required export under the spelling `name(plain, argumentBytes)` gives, each at an
// address of its own that is never called.
template <class Spelling>
std::map<std::string, void*> Exports(Spelling name) {
    // Static, so the addresses stay valid after the return. The array must have at least as many
    // elements as there are required exports, since next is not checked against 64.
    static char addresses[64];
    std::map<std::string, void*> exports;
    KxEntryPoints table;
    size_t next = 0;
    // The table only lends its slot types, from which ArgumentBytes works out each function's
    // count; no slot is filled.
    trelvik::ForEachRequiredEntryPoint(table, [&](const char* plain, auto& slot) {
        using Slot = std::remove_reference_t<decltype(slot)>;
        exports[name(std::string(plain), trelvik::ArgumentBytes<Slot>())] = &addresses[next++];
    });
    return exports;
}

TEST_F(BindingFixture, DecoratedExportsAreNamedAndNothingIsBound) {
    // The standard convention's decoration counts argument bytes: VSOpenKxUsbStor(uint32_t*)
    // takes one pointer, VSReadStatus(handle, buffer, length) three 4-byte slots on 32-bit x86.
    const size_t pointer = (sizeof(void*) + 3) / 4 * 4;
    EXPECT_EQ(trelvik::ArgumentBytes<KxOpenFn>(), pointer);
    EXPECT_EQ(trelvik::ArgumentBytes<decltype(&::VSReadStatus)>(), 2 * pointer + 4);

    struct Case {
        const char* what;
        std::map<std::string, void*> exports;
        bool binds;
        std::wstring problem;
    };
    const std::wstring library = trelvik::platform::CardReaderLibraryName();
    const std::wstring open = L"VSOpenKxUsbStor@" + std::to_wstring(pointer);
    const std::wstring refused = L" uses the standard calling convention (it exports ";
    const std::wstring remedy =
        L"); this Trelvik calls with the C convention: use a Trelvik "
        L"built for the standard convention";
    // Plain names bind in either build. Decorated ones bind only where kStandardCallBuild is set;
    // elsewhere the message quotes the export as found, such as "_VSOpenKxUsbStor@8". A count that
    // is 4 too high, "@12" in place of "@8", neither binds nor yields a message.
    const Case cases[] = {
        {"plain names", Exports([](std::string n, size_t) { return n; }), true, L""},
        {"Microsoft's decoration",
         Exports([](std::string n, size_t b) { return "_" + n + "@" + std::to_string(b); }),
         trelvik::kStandardCallBuild,
         trelvik::kStandardCallBuild ? L"" : library + refused + L"_" + open + remedy},
        {"GNU's decoration",
         Exports([](std::string n, size_t b) { return n + "@" + std::to_string(b); }),
         trelvik::kStandardCallBuild,
         trelvik::kStandardCallBuild ? L"" : library + refused + open + remedy},
        {"a wrong argument count is no decoration of ours",
         Exports([](std::string n, size_t b) { return n + "@" + std::to_string(b + 4); }), false,
         L""},
    };
    for (const Case& c : cases) {
        TableBinding binding;
        binding.Use(c.exports);
        EXPECT_EQ(binding.LoadKxFun(), c.binds) << c.what;
        EXPECT_EQ(binding.LoadProblem(), c.problem) << c.what;
        // A failed binding leaves no pointer to call through.
        EXPECT_EQ(binding.EntryPoints().VSOpenKxUsbStor != nullptr, c.binds) << c.what;
        // A second entry point is checked so that a table left half filled would show.
        EXPECT_EQ(binding.EntryPoints().VSWriteMem != nullptr, c.binds) << c.what;
    }
}

TEST_F(BindingFixture, TheSimulatedReaderBindsCompletely) {
    UseFolder(TRELVIK_OUTPUT_DIR);
    CKxLibExternalUse binding;
    ASSERT_TRUE(binding.LoadKxLib());
    ASSERT_TRUE(binding.LoadKxFun());
    EXPECT_NE(binding.EntryPoints().VSWriteMem, nullptr);
    EXPECT_NE(binding.EntryPoints().VSGetParentInst, nullptr) << "the optional export is taken";
    // Loading again drops the earlier binding first.
    ASSERT_TRUE(binding.LoadKxLib());
    // Loading alone binds nothing: after each LoadKxLib the pointers stay null until LoadKxFun is
    // called again.
    EXPECT_EQ(binding.EntryPoints().VSWriteMem, nullptr);
}

}  // namespace
