// POSIX has no credential store of the kind: the line's password comes from the environment or
// the driver's own store (a DSN, PostgreSQL's password file).
#include "platform/Credentials.h"

namespace trelvik::platform {

std::optional<std::wstring> GenericCredentialSecret(const std::wstring&) {
    return std::nullopt;
}

}  // namespace trelvik::platform
