#include "device/KxLibExternalUse.h"

#include "core/BinaryFormat.h"
#include "device/KxDecoratedNames.h"
#include "platform/Files.h"
#include "platform/Library.h"
#include "platform/Paths.h"

CKxLibExternalUse::~CKxLibExternalUse() {
    FreeKxLib();
}

bool CKxLibExternalUse::LoadKxLib() {
    FreeKxLib();
    loadProblem_.clear();
    const std::wstring path =
        trelvik::platform::ExecutableFolder() + trelvik::platform::CardReaderLibraryName();
    module_ = trelvik::platform::LoadDynamicLibrary(path);
    if (module_ == nullptr) {
        // A library that is there but will not load is most often one of the other word size;
        // the host's loader only says "bad format". A missing one needs no more words.
        const std::wstring reason = trelvik::platform::LastLoadError();
        if (const auto bytes = trelvik::platform::ReadWholeFile(path)) {
            const auto* first = reinterpret_cast<const uint8_t*>(bytes->data());
            loadProblem_ =
                trelvik::LibraryLoadProblem(trelvik::platform::CardReaderLibraryName(),
                                            trelvik::ReadBinaryFormat({first, bytes->size()}),
                                            trelvik::ThisProgramFormat(), reason);
        }
    }
    return module_ != nullptr;
}

bool CKxLibExternalUse::LoadKxFun() {
    missingEntryPoint_.clear();
    loadProblem_.clear();
    entry_ = KxEntryPoints{};
    if (module_ == nullptr) {
        return false;
    }
    KxEntryPoints bound;
    std::string decoratedFound;
    // The plain name, or in a build of the standard convention its decorated spelling.
    auto find = [&](const char* name, size_t argumentBytes) -> void* {
        if (void* address = module_->Symbol(name)) {
            return address;
        }
        // A library built for the standard convention exports its names decorated with the size
        // of their arguments. Called the C way, it would unbalance the stack.
        for (const std::string& decorated : trelvik::DecoratedExportNames(name, argumentBytes)) {
            if (void* address = module_->Symbol(decorated.c_str())) {
                if (trelvik::kStandardCallBuild) {
                    return address;
                }
                if (decoratedFound.empty()) {
                    decoratedFound = decorated;
                }
                return nullptr;
            }
        }
        return nullptr;
    };
    trelvik::ForEachRequiredEntryPoint(bound, [&](const char* name, auto& slot) {
        using Slot = std::remove_reference_t<decltype(slot)>;
        void* address = find(name, trelvik::ArgumentBytes<Slot>());
        if (address == nullptr && missingEntryPoint_.empty()) {
            missingEntryPoint_ = name;
        }
        slot = reinterpret_cast<Slot>(address);
    });
    if (!decoratedFound.empty()) {
        loadProblem_ = trelvik::CallingConventionProblem(trelvik::platform::CardReaderLibraryName(),
                                                         decoratedFound);
        return false;  // nothing is bound: no call goes through a pointer of the wrong kind
    }
    if (!missingEntryPoint_.empty()) {
        return false;
    }
    trelvik::ForEachOptionalEntryPoint(bound, [&](const char* name, auto& slot) {
        using Slot = std::remove_reference_t<decltype(slot)>;
        slot = reinterpret_cast<Slot>(find(name, trelvik::ArgumentBytes<Slot>()));
    });
    entry_ = bound;
    return true;
}

void CKxLibExternalUse::FreeKxLib() {
    // A device still open belongs to the library being unloaded; the handle means nothing after.
    entry_ = KxEntryPoints{};
    m_hDevice = 0;
    module_.reset();
}
