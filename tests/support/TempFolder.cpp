/*
 * Creates a randomly named folder below the system's temporary folder and reads and writes files
 * in it until the destructor removes the tree. The constructor either sets path_ or throws, so the
 * other methods join names to it without checking. Relative names go through NamePath first, which
 * gives them the host's own character form.
 */
#include "tests/support/TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <type_traits>

#include "platform/Text.h"

namespace trelvik::testing {

std::filesystem::path NamePath(const std::string& name) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
        return std::filesystem::path(platform::NativeToWide(name));
    } else {
        return std::filesystem::path(name);
    }
}

TempFolder::TempFolder() {
    std::random_device random;
    // create_directory answers false when the folder already exists, so a name in use costs one
    // attempt and a new number is drawn; other errors throw at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() / ("trelvik-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests make folders read-only to provoke failures; give the owner back the right to clean up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The rights are added before increment descends, so a locked subfolder can still be
        // entered.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    // The iteration visits only what is below path_, and removing entries needs write permission
    // on path_ itself.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::wstring TempFolder::WideFolder() const {
    return path_.wstring() + static_cast<wchar_t>(std::filesystem::path::preferred_separator);
}

std::wstring TempFolder::WidePath(const std::string& relative) const {
    // An empty name gives the folder with a trailing separator.
    return (path_ / NamePath(relative).make_preferred()).wstring();
}

std::filesystem::path TempFolder::Write(const std::string& relative,
                                        const std::string& content) const {
    auto file = path_ / NamePath(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

std::string TempFolder::Read(const std::string& relative) const {
    std::ifstream in(path_ / NamePath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace trelvik::testing
