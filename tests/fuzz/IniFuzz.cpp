// The INI reader on arbitrary bytes. Properties:
// - the normal form is stable: loading what Save wrote and saving again gives the same bytes;
// - nothing read is lost: every value line before the first unreadable line is found by a lookup
//   with the last value given to that name, and everything from the first unreadable line on
//   comes back byte for byte at the end of the saved file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/IniFile.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using trelvik::fuzz::AsText;
using trelvik::fuzz::Check;

std::string Fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

struct Value {
    std::string section;
    std::string name;
    std::string value;  // the last one given
};

struct ReadLines {
    // Keyed by the folded section and name: letter case does not tell names apart.
    std::map<std::pair<std::string, std::string>, Value> values;
    std::optional<std::string_view> unread;  // from the first line the reader cannot read
};

// The reading rules, written out independently of the reader: lines end at a line feed, one
// carriage return before it and one more at the end are dropped, empty lines are skipped, and
// the first of ";#[=" decides what a line is.
ReadLines Expected(std::string_view text) {
    ReadLines read;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view line = text.substr(start, end - start);
        if (feed != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
        if (!line.empty()) {
            const auto first = static_cast<unsigned char>(line.front());
            if (first < 0x20 || first > 0x7E) {
                read.unread = text.substr(start);
                return read;
            }
            const size_t marker = line.find_first_of(";#[=");
            if (marker == std::string_view::npos || line[marker] == '=') {
                const std::string_view name = line.substr(0, marker);
                const std::string_view value =
                    marker == std::string_view::npos ? "" : line.substr(marker + 1);
                read.values[{Fold(section), Fold(name)}] = {section, std::string(name),
                                                            std::string(value)};
            } else if (line[marker] == '[') {
                const size_t close = line.rfind(']');
                if (close != std::string_view::npos && close > marker) {
                    section = std::string(line.substr(marker + 1, close - marker - 1));
                }
            }
        }
        start = next;
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = AsText(data, size);
    CIniFile first(L"");
    first.LoadFromText(text);
    const std::string saved = first.SaveToText();

    CIniFile second(L"");
    second.LoadFromText(saved);
    Check(second.SaveToText() == saved, "the normal form is stable");

    const ReadLines expected = Expected(text);
    for (const auto& [key, read] : expected.values) {
        // No value holds a line feed, so the default cannot pass for one.
        Check(first.GetEntry(read.section, read.name, "\n") == read.value,
              "every value read is found with the last value given");
    }
    if (expected.unread) {
        Check(saved.ends_with(*expected.unread), "the unread lines come back unchanged");
    }
    return 0;
}
