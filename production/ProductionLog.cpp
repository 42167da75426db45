#include "production/ProductionLog.h"

#include <algorithm>
#include <cstdio>

#include "core/IniFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace trelvik {

namespace {

constexpr size_t kBackwardBlock = 64 * 1024;

std::string JoinLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += fields[i];
    }
    line += "\r\n";
    return line;
}

std::string FlattenBreaks(std::wstring_view text) {
    std::wstring flat;
    bool lastWasBreak = false;
    for (wchar_t c : text) {
        const bool isBreak = c == L'\r' || c == L'\n';
        if (!isBreak) {
            flat.push_back(c);
        } else if (!lastWasBreak) {
            flat.push_back(L' ');
        }
        lastWasBreak = isBreak;
    }
    return CsvField(SpreadsheetSafe(flat));
}

// The control pictures (U+2400 to U+241F, and U+2421 for DEL) stand for the control characters;
// a picture that was in the value itself is kept apart by a mark before it, so that every value
// reads back exactly.
constexpr wchar_t kControlPictures = 0x2400;
constexpr wchar_t kDeletePicture = 0x2421;
constexpr wchar_t kLiteralMark = 0x2426;

bool IsPictureOrMark(wchar_t c) {
    return (c >= kControlPictures && c < kControlPictures + 0x20) || c == kDeletePicture ||
           c == kLiteralMark;
}
// What spreadsheets take for the start of a formula (OWASP's list; tab and CR are shown as
// pictures before this is asked), and the quote that marks a field as text.
constexpr std::wstring_view kFormulaStarts = L"=+-@";
constexpr wchar_t kTextMark = L'\'';

}  // namespace

std::string Utf8Of(std::wstring_view text) {
    std::string bytes = platform::WideToNative(text);
    std::string valid;
    valid.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[at]);
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        bool whole = length > 0 && at + length <= bytes.size();
        for (size_t i = 1; whole && i < length; ++i) {
            whole = (static_cast<uint8_t>(bytes[at + i]) & 0xC0) == 0x80;
        }
        // The second byte's narrower ranges (RFC 3629): no overlong form, no surrogate, nothing
        // past U+10FFFF, which a reader of UTF-8 would not take back as written.
        if (whole && length > 2) {
            const auto second = static_cast<uint8_t>(bytes[at + 1]);
            whole = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
                    !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
        }
        if (whole) {
            valid.append(bytes, at, length);
            at += length;
        } else {
            valid += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return valid;
}

std::wstring FormatIsoTime(const platform::LocalTime& time) {
    const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", time.year,
                  time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                  time.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return platform::NativeToWide(text);
}

std::wstring SpreadsheetSafe(std::wstring_view text) {
    std::wstring safe;
    safe.reserve(text.size() + 1);
    for (wchar_t c : text) {
        if (IsPictureOrMark(c)) {
            safe.push_back(kLiteralMark);
        }
        safe.push_back(c < 0x20    ? static_cast<wchar_t>(kControlPictures + c)
                       : c == 0x7F ? kDeletePicture
                                   : c);
    }
    if (!safe.empty() && (kFormulaStarts.find(safe.front()) != std::wstring_view::npos ||
                          safe.front() == kTextMark)) {
        safe.insert(safe.begin(), kTextMark);
    }
    return safe;
}

std::wstring OriginalOf(std::wstring_view field) {
    if (!field.empty() && field.front() == kTextMark) {
        field.remove_prefix(1);
    }
    std::wstring original;
    original.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const wchar_t c = field[i];
        if (c == kLiteralMark && i + 1 < field.size() && IsPictureOrMark(field[i + 1])) {
            original.push_back(field[++i]);
        } else if (c >= kControlPictures && c < kControlPictures + 0x20) {
            original.push_back(static_cast<wchar_t>(c - kControlPictures));
        } else {
            original.push_back(c == kDeletePicture ? wchar_t{0x7F} : c);
        }
    }
    return original;
}

std::string CsvField(std::wstring_view text) {
    std::string bytes = Utf8Of(text);
    if (bytes.find_first_of(",\"\r\n") == std::string::npos) {
        return bytes;
    }
    std::string quoted = "\"";
    for (char c : bytes) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string FormatRecordLine(const ProductionRecord& record) {
    std::vector<std::string> fields;
    for (auto member : kRecordFields) {
        fields.push_back(FlattenBreaks(record.*member));
    }
    return JoinLine(fields);
}

const std::vector<std::string>& HeaderFields() {
    static const std::vector<std::string> fields(kProductionColumns.begin(),
                                                 kProductionColumns.end());
    return fields;
}

std::string HeaderLine() {
    return JoinLine(HeaderFields());
}

std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            fieldStarted = false;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') {
                ++i;
            }
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    return rows;
}

bool IsHeader(const std::vector<std::string>& fields) {
    const std::vector<std::string>& header = HeaderFields();
    return fields == header || (fields.size() == kColumnsBeforeLocation &&
                                std::equal(fields.begin(), fields.end(), header.begin()));
}

std::optional<ProductionRecord> RecordFromFields(const std::vector<std::string>& fields) {
    if ((fields.size() != kProductionColumns.size() && fields.size() != kColumnsBeforeLocation) ||
        fields.front() == kProductionColumns.front() || fields.back() == kCutRecordMark) {
        return std::nullopt;
    }
    ProductionRecord record;
    for (size_t i = 0; i < fields.size(); ++i) {
        record.*kRecordFields[i] = OriginalOf(platform::NativeToWide(fields[i]));
    }
    return record;
}

ProductionLogSession::ProductionLogSession(std::unique_ptr<platform::LockedAppendFile> file)
    : file_(std::move(file)) {}

// What ends a line that was cut short, so that no CSV reader takes the next record into it: the
// quote of a field cut open is closed, and the cut record is marked as such in a field of its own.
std::string ProductionLogSession::EndOfCutLine(uint64_t size) {
    // The cut line's quotes, counted back to the end of the line before it.
    size_t quotes = 0;
    uint64_t end = size;
    while (end > 0) {
        const uint64_t start = end > kBackwardBlock ? end - kBackwardBlock : 0;
        std::optional<std::string> block =
            file_->ReadRange(start, static_cast<size_t>(end - start));
        if (!block) {
            break;
        }
        const size_t lineStart = block->rfind('\n');
        const std::string_view line = lineStart == std::string::npos
                                          ? std::string_view(*block)
                                          : std::string_view(*block).substr(lineStart + 1);
        quotes += static_cast<size_t>(std::count(line.begin(), line.end(), '"'));
        if (lineStart != std::string::npos) {
            break;
        }
        end = start;
    }
    std::string ending;
    if (quotes % 2 == 1) {
        ending.push_back('"');
    }
    ending.push_back(',');
    ending.append(kCutRecordMark);
    ending.append("\r\n");
    return ending;
}

bool ProductionLogSession::Append(const ProductionRecord& record, uint64_t* offset) {
    std::string bytes;
    const uint64_t size = file_->Size();
    if (size == 0) {
        bytes = HeaderLine();
    } else {
        // A line cut short (a power loss half-way through a write) must not swallow the next one.
        std::optional<std::string> last = file_->ReadRange(size - 1, 1);
        if (last && *last == "\r") {
            bytes.push_back('\n');
        } else if (last && *last != "\n") {
            bytes = EndOfCutLine(size);
        }
    }
    if (offset != nullptr) {
        *offset = size + bytes.size();
    }
    bytes += FormatRecordLine(record);
    return file_->Append(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::wstring ProductionLogSession::UnreadableContent() const {
    if (!lastWalk_.completed || lastWalk_.records > 0 ||
        (lastWalk_.foreignLines == 0 && !lastWalk_.foreignTail)) {
        return {};
    }
    return L"it has content but no record this program can read (saved again with other line "
           L"ends or separators, as a spreadsheet saves it, or no production log at all)";
}

std::unique_ptr<ProductionLogSession> ProductionLog::Open(std::wstring* reason) const {
    std::unique_ptr<platform::LockedAppendFile> file =
        platform::OpenLockedAppendFile(path_, reason);
    if (!file) {
        return nullptr;
    }
    return std::make_unique<ProductionLogSession>(std::move(file));
}

bool ProductionLog::Append(const ProductionRecord& record, std::wstring* reason,
                           uint64_t* offset) const {
    std::unique_ptr<ProductionLogSession> session = Open(reason);
    if (!session) {
        return false;
    }
    if (!session->Append(record, offset)) {
        if (reason != nullptr) {
            *reason = L"the record could not be written";
        }
        return false;
    }
    session.reset();
    // Outside the log's lock: the mirror may wait for a database.
    if (mirror_) {
        mirror_->Mirror(record);
    }
    return true;
}

std::vector<ProductionRecord> ProductionLog::NewestRecords(size_t count) const {
    std::vector<ProductionRecord> records;
    if (count == 0 || platform::Inspect(path_) != platform::EntryKind::File) {
        return records;
    }
    std::unique_ptr<ProductionLogSession> session = Open();
    if (!session) {
        return records;
    }
    session->VisitNewestFirst([&](const ProductionRecord& record) {
        records.insert(records.begin(), record);
        return records.size() < count;
    });
    return records;
}

std::wstring ProductionLogPath(const CIniFile* configuration, const std::wstring& logFolder) {
    if (configuration == nullptr) {
        return {};
    }
    std::wstring name = platform::AnsiToWide(configuration->GetEntry(
        kProductionSection, kProductionLogKey, platform::WideToAnsi(kDefaultProductionLogName)));
    if (name.empty()) {
        name = kDefaultProductionLogName;
    }
    platform::NormalizeSeparators(name);
    return platform::IsAbsolutePath(name) ? name : logFolder + name;
}

namespace detail {

LineWalk VisitLinesBackwards(platform::LockedAppendFile& file,
                             const std::function<bool(std::string_view)>& visit) {
    LineWalk walk;
    uint64_t end = file.Size();
    // The text after the last line end is a line still being written, or one cut short: not
    // whole, so not a record. A CR in it, or its length, says it is more than that.
    std::string carry;
    bool seenEnd = false;
    bool skipping = false;  // inside a line longer than any record
    auto noteTail = [&](std::string_view tail, bool overlong) {
        walk.foreignTail = overlong || tail.find('\r') != std::string_view::npos;
    };
    while (end > 0) {
        const uint64_t start = end > kBackwardBlock ? end - kBackwardBlock : 0;
        std::optional<std::string> block = file.ReadRange(start, static_cast<size_t>(end - start));
        if (!block) {
            walk.readable = false;
            return walk;
        }
        std::string text;
        if (skipping) {
            const size_t feed = block->rfind('\n');
            if (feed == std::string::npos) {
                end = start;
                continue;
            }
            // The long line began after this line end.
            skipping = false;
            if (!seenEnd) {
                noteTail({}, /*overlong=*/true);
                seenEnd = true;
            }
            text = block->substr(0, feed + 1);
        } else {
            text = *block + carry;
        }
        size_t lineEnd = text.size();
        for (;;) {
            const size_t feed = lineEnd == 0 ? std::string::npos : text.rfind('\n', lineEnd - 1);
            if (feed == std::string::npos) {
                break;
            }
            std::string_view line(text.data() + feed + 1, lineEnd - feed - 1);
            if (seenEnd) {
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                if (!line.empty() && !visit(line)) {
                    walk.stopped = true;
                    return walk;
                }
            } else {
                noteTail(line, /*overlong=*/false);
            }
            seenEnd = true;
            lineEnd = feed;
        }
        carry = text.substr(0, lineEnd);
        if (carry.size() > kLongestRecordLine) {
            if (seenEnd) {
                ++walk.overlongLines;
            }
            carry.clear();
            carry.shrink_to_fit();
            skipping = true;
        }
        end = start;
    }
    if (!seenEnd) {
        noteTail(carry, skipping);             // no line end at all: the whole file
    } else if (!skipping && !carry.empty()) {  // a long first line was counted when met
        std::string_view line(carry);
        if (line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!visit(line)) {
            walk.stopped = true;
        }
    }
    return walk;
}

}  // namespace detail

}  // namespace trelvik
