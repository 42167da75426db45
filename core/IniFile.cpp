#include "core/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "platform/Files.h"

namespace {

constexpr std::string_view kMarkerCharacters = ";#[=";

bool IsPrintableAscii(char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Drops the line ends the way the Windows program saw them: text mode turns CR LF into LF, and
// the reader then drops one more CR left at the end of the line.
std::string_view StripLineEnd(std::string_view line, bool endedByLineFeed) {
    if (endedByLineFeed && line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// The standard decimal conversion: leading white space, an optional sign, digits up to the
// first other character. Out-of-range values stop at the int limits instead of wrapping.
int ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), kLimit);
    }
    int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Text mode on write: every line feed becomes CR LF, also one inside a value.
void AppendTextMode(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
}

void AppendLine(std::string& out, std::string_view text) {
    AppendTextMode(out, text);
    // Reading drops one carriage return more than the line end brings, so a line that ends in
    // one gets another: the next run reads back what this one held.
    if (text.ends_with('\r')) {
        out += '\r';
    }
    out += "\r\n";
}

}  // namespace

CIniFile::CIniFile(std::wstring path) : path_(std::move(path)) {}

CIniFile::~CIniFile() = default;

bool CIniFile::Load() {
    // A FIFO or a device in its place is never waited on or read; a file larger than this is
    // no configuration of ours.
    constexpr uint64_t kLargestConfiguration = 512 * 1024 * 1024;
    std::optional<std::string> bytes =
        trelvik::platform::ReadWholeFile(path_, kLargestConfiguration);
    if (!bytes) {
        fileUnreadable_ =
            trelvik::platform::Inspect(path_) != trelvik::platform::EntryKind::Missing;
        return false;
    }
    fileUnreadable_ = false;
    return LoadFromText(*bytes);
}

bool CIniFile::Save() {
    if (fileUnreadable_) {
        return false;
    }
    std::string text = SaveToText();
    // Replaced, never rewritten in place: a kill or a full disk half-way keeps the old file.
    return trelvik::platform::ReplaceFileAtomically(
        path_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool CIniFile::LoadFromText(std::string_view bytes) {
    unreadText_.clear();
    loadedEntries_.clear();
    std::string currentSection;
    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < bytes.size()) {
        ++lineNumber;
        size_t lineFeed = bytes.find('\n', lineStart);
        bool endedByLineFeed = lineFeed != std::string_view::npos;
        size_t lineEnd = endedByLineFeed ? lineFeed : bytes.size();
        std::string_view line =
            StripLineEnd(bytes.substr(lineStart, lineEnd - lineStart), endedByLineFeed);
        size_t nextLine = endedByLineFeed ? lineFeed + 1 : bytes.size();

        if (line.empty()) {
            lineStart = nextLine;
            continue;
        }
        if (!IsPrintableAscii(line.front())) {
            // The rest stays as it was in the file; Save writes it back after the normal form.
            // Nothing is printed: production scripts read standard output, and the trace log is
            // not open yet while the configuration is read.
            unreadText_ = bytes.substr(lineStart);
            return false;
        }

        size_t marker = line.find_first_of(kMarkerCharacters);
        if (marker == std::string_view::npos) {
            SetEntry(currentSection, line, "", true);
            loadedEntries_[FoldCase(currentSection)].push_back({std::string(line), lineNumber});
        } else if (line[marker] == ';' || line[marker] == '#') {
            std::string_view comment = line.substr(marker + 1);
            if (currentSection.empty()) {
                AddHeaderComment(comment);
            } else {
                AddSectionComment(currentSection, comment);
            }
        } else if (line[marker] == '[') {
            size_t close = line.rfind(']');
            if (close != std::string_view::npos && close > marker) {
                currentSection = line.substr(marker + 1, close - marker - 1);
                AddSection(currentSection);
            }
        } else {
            SetEntry(currentSection, line.substr(0, marker), line.substr(marker + 1), true);
            loadedEntries_[FoldCase(currentSection)].push_back(
                {std::string(line.substr(0, marker)), lineNumber});
        }
        lineStart = nextLine;
    }
    return !sectionNames_.empty();
}

std::string CIniFile::SaveToText() const {
    std::string out;
    for (const std::string& comment : headerComments_) {
        AppendLine(out, ";" + comment);
    }
    if (!headerComments_.empty()) {
        AppendLine(out, "");
    }
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& section = sections_[i];
        AppendLine(out, "[" + sectionNames_[i] + "]");
        for (const std::string& comment : section.comments) {
            AppendLine(out, ";" + comment);
        }
        for (size_t j = 0; j < section.names.size(); ++j) {
            AppendLine(out, section.names[j] + "=" + section.values[j]);
        }
        AppendLine(out, "");
    }
    out += unreadText_;
    return out;
}

std::vector<CIniFile::LoadedEntry> CIniFile::LoadedEntries(std::string_view section) const {
    const auto found = loadedEntries_.find(FoldCase(section));
    return found == loadedEntries_.end() ? std::vector<LoadedEntry>{} : found->second;
}

int CIniFile::FindSection(std::string_view section) const {
    auto found = firstSection_.find(FoldCase(section));
    return found == firstSection_.end() ? -1 : found->second;
}

int CIniFile::FindEntry(int section, std::string_view name) const {
    if (section < 0 || static_cast<size_t>(section) >= sections_.size()) {
        return -1;
    }
    const Section& held = sections_[static_cast<size_t>(section)];
    auto found = held.firstEntry.find(FoldCase(name));
    return found == held.firstEntry.end() ? -1 : found->second;
}

int CIniFile::AddSection(std::string_view section) {
    const int index = static_cast<int>(sections_.size());
    sections_.emplace_back();
    sectionNames_.emplace_back(section);
    // A repeated name keeps pointing at the first section of that name.
    firstSection_.try_emplace(FoldCase(section), index);
    return index;
}

bool CIniFile::SetEntry(std::string_view section, std::string_view name, std::string_view value,
                        bool create) {
    int sectionIndex = FindSection(section);
    if (sectionIndex < 0) {
        if (!create) {
            return false;
        }
        sectionIndex = AddSection(section);
    }
    Section& target = sections_[static_cast<size_t>(sectionIndex)];
    int valueIndex = FindEntry(sectionIndex, name);
    if (valueIndex < 0) {
        if (!create) {
            return false;
        }
        target.firstEntry.try_emplace(FoldCase(name), static_cast<int>(target.names.size()));
        target.names.emplace_back(name);
        target.values.emplace_back(value);
        return true;
    }
    target.values[static_cast<size_t>(valueIndex)] = value;
    return true;
}

std::string CIniFile::GetEntry(std::string_view section, std::string_view name,
                               std::string_view defaultValue) const {
    int sectionIndex = FindSection(section);
    int valueIndex = FindEntry(sectionIndex, name);
    if (valueIndex < 0) {
        return std::string(defaultValue);
    }
    return sections_[static_cast<size_t>(sectionIndex)].values[static_cast<size_t>(valueIndex)];
}

int CIniFile::GetEntryInt(std::string_view section, std::string_view name, int defaultValue) const {
    return ParseDecimal(GetEntry(section, name, std::to_string(defaultValue)));
}

bool CIniFile::AddSectionComment(std::string_view section, std::string_view comment) {
    int sectionIndex = FindSection(section);
    if (sectionIndex < 0) {
        return false;
    }
    sections_[static_cast<size_t>(sectionIndex)].comments.emplace_back(comment);
    return true;
}

void CIniFile::AddHeaderComment(std::string_view comment) {
    headerComments_.emplace_back(comment);
}

std::string CIniFile::FoldCase(std::string_view text) const {
    std::string folded(text);
    if (caseInsensitive_) {
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
    }
    return folded;
}
