#include "device/KxLibExternalUse.h"

CKxLibExternalUse::~CKxLibExternalUse() {
    FreeKxLib();
}

bool CKxLibExternalUse::LoadKxLib() {
    FreeKxLib();
    module_ = platform::LoadDynamicLibrary(platform::ExecutableFolder() +
                                           platform::CardReaderLibraryName());
    return module_ != nullptr;
}

bool CKxLibExternalUse::LoadKxFun() {
    if (module_ == nullptr) {
        return false;
    }
    bool complete = true;
    missingEntryPoint_.clear();
    ForEachRequiredEntryPoint(entry_, [&](const char* name, auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(module_->Symbol(name));
        if (slot == nullptr && complete) {
            missingEntryPoint_ = name;
        }
        complete = complete && slot != nullptr;
    });
    entry_.VSGetParentInst = reinterpret_cast<KxParentFn>(module_->Symbol(kOptionalParentExport));
    return complete;
}

void CKxLibExternalUse::FreeKxLib() {
    // A device still open belongs to the library being unloaded; the handle means nothing after.
    entry_ = KxEntryPoints{};
    m_hDevice = 0;
    module_.reset();
}
