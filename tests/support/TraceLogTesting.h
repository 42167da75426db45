// Opens the trace log in a temporary folder the way start-up does (executable folder, mask from
// the configuration) and reads it back as UTF-16 text.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Configuration.h"
#include "core/TraceLog.h"
#include "platform/Seams.h"
#include "tests/support/TempFolder.h"

namespace trelvik::testing {

inline std::u16string DecodeUtf16Le(const std::string& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                      (static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return text;
}

// While it lives, the executable folder is `folder`, g_pIniFile holds only the given
// LogCategory, and the log is open. Afterwards the log is closed, the previous configuration
// object is back and the executable folder is the real one again.
class ScopedTraceLog {
  public:
    ScopedTraceLog(const TempFolder& folder, int mask) : folder_(folder) {
        platform::SetExecutableFolderForTesting(folder.WideFolder());
        savedConfiguration_ = std::move(g_pIniFile);
        g_pIniFile = std::make_unique<CIniFile>(folder.WideFolder() + L"config.ini");
        g_pIniFile->SetEntry("Trelvik Log", "LogCategory", std::to_string(mask), true);
        OpenTraceLog(ConfiguredTraceCategories());
    }
    ScopedTraceLog(const ScopedTraceLog&) = delete;
    ScopedTraceLog& operator=(const ScopedTraceLog&) = delete;
    ~ScopedTraceLog() {
        CloseTraceLog();
        g_pIniFile = std::move(savedConfiguration_);
        platform::SetExecutableFolderForTesting(std::nullopt);
    }

    std::string Bytes() const { return folder_.Read("Trelvik.log"); }
    std::u16string Text() const { return DecodeUtf16Le(Bytes()); }
    // The lines of the log, each with its CR LF.
    std::vector<std::u16string> Lines() const {
        std::vector<std::u16string> lines;
        std::u16string text = Text();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(u"\r\n", start);
            end = end == std::u16string::npos ? text.size() : end + 2;
            lines.push_back(text.substr(start, end - start));
            start = end;
        }
        return lines;
    }
    // The lines whose scope starts with one of `prefixes`, each as "<scope>:> <message>", without
    // the thread in front and the CR LF (the log's text is ASCII).
    std::vector<std::string> ScopeLines(std::initializer_list<std::string_view> prefixes) const {
        std::vector<std::string> lines;
        for (const std::u16string& line : Lines()) {
            std::string narrow(line.begin(), line.end());
            narrow = narrow.substr(narrow.find(':') + 1);
            if (std::ranges::any_of(prefixes,
                                    [&](std::string_view p) { return narrow.starts_with(p); })) {
                lines.push_back(narrow.substr(0, narrow.size() - 2));
            }
        }
        return lines;
    }

  private:
    const TempFolder& folder_;
    std::unique_ptr<CIniFile> savedConfiguration_;
};

}  // namespace trelvik::testing
