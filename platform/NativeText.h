// The exact native form of a file name, shared by the host files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelvik::platform {

// The bytes that name the file: UTF-8, with the escaped bytes of NativeToWide given back as they
// were. nullopt when the name holds a character no file name can carry; such a name names no
// file, since a '?' in its place would be read as a wildcard or name another file.
std::optional<std::string> NativeFileName(std::wstring_view name);

}  // namespace trelvik::platform
