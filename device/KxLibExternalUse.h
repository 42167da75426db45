// Binding of the card-reader library: loaded from the executable's folder at run time and bound
// by export name.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "device/KxEntryPoints.h"
#include "platform/Library.h"

class CKxLibExternalUse {
  public:
    CKxLibExternalUse() = default;
    CKxLibExternalUse(const CKxLibExternalUse&) = delete;
    CKxLibExternalUse& operator=(const CKxLibExternalUse&) = delete;
    virtual ~CKxLibExternalUse();

    // Drops any earlier binding, then loads the library beside the executable.
    bool LoadKxLib();
    // Resolves every required entry point; false when any is missing.
    bool LoadKxFun();
    // Unloads the library and clears the device handle and every entry point.
    void FreeKxLib();

    bool IsLibraryLoaded() const { return module_ != nullptr; }
    // The first required entry point the last LoadKxFun did not find; empty when none.
    const std::string& MissingEntryPoint() const { return missingEntryPoint_; }
    // Why the last LoadKxLib or LoadKxFun failed, in words for the operator, when there is more
    // to say than the result's text: a library of another word size or processor, the host's
    // reason, or exports of another calling convention. Empty otherwise.
    const std::wstring& LoadProblem() const { return loadProblem_; }
    const KxEntryPoints& EntryPoints() const { return entry_; }
    // Tests that need a stranger device than the simulator offers fill the table themselves.
    void SetEntryPointsForTesting(const KxEntryPoints& entryPoints) { entry_ = entryPoints; }

    // The one open device; 0 = none.
    KxHandle DeviceHandle() const { return m_hDevice; }

  protected:
    // The flows call the library through these, never through the members.
    const KxEntryPoints& Library() const { return entry_; }
    void SetDeviceHandle(KxHandle handle) { m_hDevice = handle; }
    // A library loaded by other means: tests hand over a table of exports instead of a file.
    void AdoptLibrary(std::unique_ptr<trelvik::platform::DynamicLibrary> library) {
        module_ = std::move(library);
    }

  private:
    std::unique_ptr<trelvik::platform::DynamicLibrary> module_;
    KxHandle m_hDevice = 0;  // the one open device, 0 = none
    KxEntryPoints entry_;
    std::string missingEntryPoint_;
    std::wstring loadProblem_;
};
