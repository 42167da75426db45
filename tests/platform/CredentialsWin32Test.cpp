// The Credential Manager's generic credentials as the line reads its password: the secret the
// Credential Manager's dialog stores (UTF-16, no terminator) comes back as it was written.
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/Credentials.h"

namespace trelvik::testing {
namespace {

TEST(GenericCredential, GivesTheSecretAsWrittenAndNothingForANameWithoutOne) {
    // A name of the test's own, removed again: the user's own "Trelvik Line" is not touched.
    std::random_device device;
    const std::wstring target = L"Trelvik Line test " + std::to_wstring(device());
    const std::wstring secret = L"p;w}d \u00e9";
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(target.c_str());
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(secret.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    wchar_t user[] = L"station";
    credential.UserName = user;
    ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();

    EXPECT_EQ(platform::GenericCredentialSecret(target), secret);
    EXPECT_TRUE(CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0));
    EXPECT_EQ(platform::GenericCredentialSecret(target), std::nullopt);
}

}  // namespace
}  // namespace trelvik::testing
