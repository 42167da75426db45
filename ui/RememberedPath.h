// How the download path is kept in config.ini. The file's text is in the ANSI code page, which
// cannot hold every file name: a name with a character outside it (on Windows), or with bytes
// that are not UTF-8 (on Linux), would come back with '?' in it and name no file, or another
// one. Such a path is kept escaped under a key of its own, byte for byte, and the plain key is
// left empty, so that no reader takes a wrong name from it.
#pragma once

#include <string>
#include <string_view>

class CIniFile;

namespace trelvik {

inline constexpr char kDownloadFileKey[] = "Download File";
inline constexpr char kDownloadFileEscapedKey[] = "Download File (escaped)";
// The folder the file dialogs opened in last, for the next run's first one.
inline constexpr char kLastFolderKey[] = "Last Folder";
inline constexpr char kLastFolderEscapedKey[] = "Last Folder (escaped)";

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

// The path kept under a key and its escaped key in a section of config.ini.
std::wstring ReadRememberedPath(const CIniFile& file, std::string_view section,
                                std::string_view key, std::string_view escapedKey);
// Keeps the path there: the plain key always, the escaped one only when needed and emptied when
// no longer, so that an older escaped path never outlives the plain one that replaced it.
void WriteRememberedPath(CIniFile& file, std::string_view section, std::string_view key,
                         std::string_view escapedKey, const std::wstring& path);

}  // namespace trelvik
