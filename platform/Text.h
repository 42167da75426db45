// Wide text and its narrow forms: the ANSI code page and the host's native text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelvik::platform {

// Conversions between wide text and the system's single-byte ANSI code page (Windows-1252
// here). Every byte converts to a character and back to itself; characters the code page cannot
// hold become '?'. No length limit.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

// The host's native narrow form of arguments, file names and terminal output (UTF-8 on POSIX)
// to wide text and back, losing nothing: a byte that is not part of valid UTF-8 becomes U+DC80
// to U+DCFF and comes back as that byte. WideToNative writes '?' for a character no native text
// can carry; file names never take that way (such a name names no file).
std::string WideToNative(std::wstring_view text);
std::wstring NativeToWide(std::string_view text);

// The exact native form of a file name, for the host files: the bytes that name the file, UTF-8,
// with the escaped bytes of NativeToWide given back as they were. nullopt when the name holds a
// character no file name can carry; such a name names no file, since a '?' in its place would be
// read as a wildcard or name another file.
std::optional<std::string> NativeFileName(std::wstring_view name);

}  // namespace trelvik::platform
