// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace trelvik::testing {

// A name written in a test as a path: its bytes on POSIX; UTF-8 on Windows, whose names are wide
// (the C++ library there would read a narrow name byte by byte, not as UTF-8).
std::filesystem::path NamePath(const std::string& name);

class TempFolder {
  public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }
    // The folder as a wide string with a trailing separator, the form the program uses for
    // folders.
    std::wstring WideFolder() const;
    // A path below the folder, written with '/' and given in the host's form.
    std::wstring WidePath(const std::string& relative) const;
    // Writes a file (creating parent folders) and returns its full path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;
    // Reads a whole file as bytes; empty when missing.
    std::string Read(const std::string& relative) const;

  private:
    std::filesystem::path path_;
};

}  // namespace trelvik::testing
