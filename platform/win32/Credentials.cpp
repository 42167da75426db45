// The Windows Credential Manager's generic credentials (Control Panel, Windows Credentials).
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <cstring>

#include "platform/Credentials.h"

namespace trelvik::platform {

std::optional<std::wstring> GenericCredentialSecret(const std::wstring& target) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        return std::nullopt;
    }
    // The Credential Manager's own dialog stores the password as UTF-16 without a terminator.
    std::wstring secret(credential->CredentialBlobSize / sizeof(wchar_t), L'\0');
    if (!secret.empty()) {
        std::memcpy(secret.data(), credential->CredentialBlob, secret.size() * sizeof(wchar_t));
    }
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return secret;
}

}  // namespace trelvik::platform
