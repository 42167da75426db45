// How the download path is kept in config.ini. The file's text is in the ANSI code page, which
// cannot hold every file name: a name with a character outside it (on Windows), or with bytes
// that are not UTF-8 (on Linux), would come back with '?' in it and name no file, or another
// one. Such a path is kept escaped under a key of its own, byte for byte, and the plain key is
// left empty, so that no reader takes a wrong name from it.
#pragma once

#include <string>
#include <string_view>

namespace trelvik {

inline constexpr char kDownloadFileKey[] = "Download File";
inline constexpr char kDownloadFileEscapedKey[] = "Download File (escaped)";

struct RememberedPathSetting {
    std::string ansi;     // the value of "Download File"
    std::string escaped;  // the value of "Download File (escaped)"; empty when not needed
    bool operator==(const RememberedPathSetting&) const = default;
};

// The two values that keep `path`: the ANSI text when it converts back to the same path and
// holds no control character (a line break in a Linux file name), else the path's native bytes
// with every byte outside printable ASCII, and '%', as %XX.
RememberedPathSetting EncodeRememberedPath(const std::wstring& path);
// The path the two values keep: the escaped one when it is there and well formed, else the
// ANSI one.
std::wstring DecodeRememberedPath(std::string_view ansi, std::string_view escaped);

}  // namespace trelvik
