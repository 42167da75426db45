// Binding the card-reader library by file name and export names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "device/KxLibExternalUse.h"
#include "platform/Platform.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class Binding : public ::testing::Test {
  protected:
    // Drops the override, so that a later test does not look in this test's folder.
    void TearDown() override { platform::SetExecutableFolderForTesting(std::nullopt); }
    // make_preferred changes a path in place, so it works on a copy of the argument.
    void UseFolder(const fs::path& folder) {
        platform::SetExecutableFolderForTesting(fs::path(folder).make_preferred().wstring() +
                                                platform::PathSeparator());
    }
};

TEST_F(Binding, NoLibraryBesideTheProgram) {
    trelvik::testing::TempFolder empty;
    UseFolder(empty.path());
    CKxLibExternalUse binding;
    EXPECT_FALSE(binding.LoadKxLib());
    EXPECT_FALSE(binding.LoadKxFun());
}

TEST_F(Binding, ALibraryWithoutOneExportIsRefused) {
    UseFolder(PARTIAL_LIBRARY_DIR);
    CKxLibExternalUse binding;
    // The file itself loads; only the binding of its exports fails, and the ASSERT keeps the two
    // failures apart.
    ASSERT_TRUE(binding.LoadKxLib());
    EXPECT_FALSE(binding.LoadKxFun());
    binding.FreeKxLib();
    EXPECT_FALSE(binding.IsLibraryLoaded());
    // An address kept after the library is freed would point into code that may no longer be
    // mapped.
    EXPECT_EQ(binding.EntryPoints().VSOpenKxUsbStor, nullptr);
}

TEST_F(Binding, TheSimulatedReaderBindsCompletely) {
    UseFolder(TRELVIK_OUTPUT_DIR);
    CKxLibExternalUse binding;
    ASSERT_TRUE(binding.LoadKxLib());
    ASSERT_TRUE(binding.LoadKxFun());
    EXPECT_NE(binding.EntryPoints().VSWriteMem, nullptr);
    EXPECT_NE(binding.EntryPoints().VSGetParentInst, nullptr) << "the optional export is taken";
    // Loading again drops the earlier binding first.
    ASSERT_TRUE(binding.LoadKxLib());
    // Loading does not bind: LoadKxFun has to run again after every LoadKxLib before an entry
    // point may be called.
    EXPECT_EQ(binding.EntryPoints().VSWriteMem, nullptr);
}

}  // namespace
