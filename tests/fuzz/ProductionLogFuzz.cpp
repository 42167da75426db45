// The production log's reader on arbitrary file content, and its field codec on arbitrary text.
// Properties:
// - the walk back from the end finds exactly the records that a forward read of the whole lines
//   finds (every line ended by LF, parsed alone), newest first, and stops where it is asked to;
// - appending a record to any content leaves that record the newest one read back, whole, and
//   every record read before still read (a cut line never swallows the next);
// - a field written and read back is the original value, line breaks made blanks, and no field
//   as written starts a spreadsheet formula or holds a control character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using trelvik::fuzz::Check;
using trelvik::fuzz::Reader;

// The log's file in memory, read in the small blocks that make lines cross block ends.
class MemoryLog final : public trelvik::platform::LockedAppendFile {
  public:
    explicit MemoryLog(std::string content) : content_(std::move(content)) {}
    std::optional<std::string> ReadAll() override { return content_; }
    uint64_t Size() override { return content_.size(); }
    std::optional<std::string> ReadRange(uint64_t offset, size_t length) override {
        if (offset > content_.size()) {
            return std::nullopt;
        }
        return content_.substr(static_cast<size_t>(offset), length);
    }
    bool Append(std::span<const uint8_t> bytes) override {
        content_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }
    const std::string& Content() const { return content_; }

  private:
    std::string content_;
};

// The records of the whole lines, oldest first, read forward one line at a time.
std::vector<std::wstring> ForwardSerials(std::string_view text) {
    std::vector<std::wstring> serials;
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != std::string_view::npos;
         start = feed + 1, feed = text.find('\n', start)) {
        std::string_view line = text.substr(start, feed - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.size() > trelvik::detail::kLongestRecordLine) {
            continue;
        }
        const auto rows = trelvik::ParseCsv(std::string(line) + "\r\n");
        if (rows.size() == 1) {
            if (const auto record = trelvik::RecordFromFields(rows.front())) {
                serials.push_back(record->serial);
            }
        }
    }
    return serials;
}

std::vector<std::wstring> BackwardSerials(const std::string& text, size_t stopAfter) {
    trelvik::ProductionLogSession session(std::make_unique<MemoryLog>(text));
    std::vector<std::wstring> serials;
    session.VisitNewestFirst([&](const trelvik::ProductionRecord& record) {
        serials.push_back(record.serial);
        return serials.size() < stopAfter;
    });
    return serials;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader input(data, size);
    const size_t stopAfter = 1 + input.Byte() % 8;
    const std::vector<uint8_t> rest = input.Rest();
    const std::string text(rest.begin(), rest.end());

    // The walk against the forward read.
    const std::vector<std::wstring> forward = ForwardSerials(text);
    const std::vector<std::wstring> all = BackwardSerials(text, SIZE_MAX);
    Check(all.size() == forward.size(), "the walk finds every whole record");
    for (size_t i = 0; i < all.size(); ++i) {
        Check(all[i] == forward[forward.size() - 1 - i], "newest first");
    }
    Check(BackwardSerials(text, stopAfter).size() == std::min(stopAfter, all.size()),
          "it stops when asked");

    // A record appended to this content is read back whole and newest, and every record read
    // before is still read after it (a cut line swallows none; a line that lacked only its LF
    // may become whole).
    trelvik::ProductionRecord record;
    record.time = L"2026-12-16T09:05:03.042+01:00";
    record.operation = L"program";
    record.outcome = L"started";
    record.serial = trelvik::platform::NativeToWide(text.substr(0, 40));
    auto owned = std::make_unique<MemoryLog>(text);
    MemoryLog* file = owned.get();
    {
        trelvik::ProductionLogSession session(std::move(owned));
        Check(session.Append(record), "the append is written");
        const std::vector<std::wstring> after = BackwardSerials(file->Content(), SIZE_MAX);
        Check(after.size() >= all.size() + 1, "a cut line swallows no record");
        Check(std::equal(all.begin(), all.end(), after.end() - static_cast<ptrdiff_t>(all.size())),
              "the records before are all still read");
        // The serial as written and read back: the original, line breaks made blanks and bytes
        // that are no UTF-8 made U+FFFD.
        std::wstring expected;
        bool lastWasBreak = false;
        for (wchar_t c : record.serial) {
            const bool isBreak = c == L'\r' || c == L'\n';
            if (!isBreak) {
                expected.push_back(c >= 0xDC80 && c <= 0xDCFF ? wchar_t{0xFFFD} : c);
            } else if (!lastWasBreak) {
                expected.push_back(L' ');
            }
            lastWasBreak = isBreak;
        }
        Check(after.front() == expected, "the appended record is the newest, read back exactly");
    }

    // No field as written starts a formula or holds a control character.
    const auto rows = trelvik::ParseCsv(trelvik::FormatRecordLine(record));
    Check(rows.size() == 1, "one record, one line");
    for (const std::string& field : rows.front()) {
        if (!field.empty()) {
            Check(std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos,
                  "no field starts a formula");
        }
        for (char c : field) {
            Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control character");
        }
    }
    return 0;
}
