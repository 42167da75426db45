// Secrets the host keeps for the user, so that no password has to be written into a file.
#pragma once

#include <optional>
#include <string>

namespace trelvik::platform {

// The secret of the user's generic credential `target` in the Windows Credential Manager, as
// UTF-16 text; nullopt when there is none. Other hosts keep no such store for us: always nullopt.
std::optional<std::wstring> GenericCredentialSecret(const std::wstring& target);

}  // namespace trelvik::platform
