#include "ui/UnitEvents.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/Text.h"

namespace trelvik {

namespace {

// UTF-16 units as this host's wide text: Windows keeps them, elsewhere a pair becomes one
// character (a lone surrogate, which the program never writes, stays as it is).
std::wstring WideFromUtf16(const std::u16string& units) {
    std::wstring text;
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if constexpr (sizeof(wchar_t) == 4) {
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) +
                                                    (units[i + 1] - 0xDC00)));
                ++i;
                continue;
            }
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

// A value of a flat JSON object: a string, a number, true/false or null.
struct JsonValue {
    enum class Kind { String, Number, Boolean, Null } kind = Kind::Null;
    std::wstring text;
    unsigned long long number = 0;
    bool flag = false;
};

class FlatObjectReader {
  public:
    explicit FlatObjectReader(std::string_view text) : text_(text) {}

    // The members of one object of strings, numbers, booleans and nulls; nullopt for anything
    // else, nested objects and arrays included (the program writes none).
    std::optional<std::map<std::string, JsonValue>> Read() {
        std::map<std::string, JsonValue> members;
        if (!Take('{')) {
            return std::nullopt;
        }
        if (Take('}')) {
            return members;
        }
        do {
            std::wstring key;
            if (!ReadString(key) || !Take(':')) {
                return std::nullopt;
            }
            JsonValue value;
            if (!ReadValue(value)) {
                return std::nullopt;
            }
            members[platform::WideToNative(key)] = std::move(value);
        } while (Take(','));
        if (!Take('}')) {
            return std::nullopt;
        }
        SkipBlanks();
        return at_ == text_.size() ? std::optional(std::move(members)) : std::nullopt;
    }

  private:
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    std::optional<uint32_t> ReadHex4() {
        if (at_ + 4 > text_.size()) {
            return std::nullopt;
        }
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return unit;
    }
    // The program writes ASCII only: everything else comes as \uXXXX, UTF-16 units.
    bool ReadString(std::wstring& out) {
        if (!Take('"')) {
            return false;
        }
        std::u16string units;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                out = WideFromUtf16(units);
                return true;
            }
            if (c != '\\') {
                units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char escape = text_[at_++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    units.push_back(static_cast<char16_t>(escape));
                    break;
                case 'b':
                    units.push_back(u'\b');
                    break;
                case 'f':
                    units.push_back(u'\f');
                    break;
                case 'n':
                    units.push_back(u'\n');
                    break;
                case 'r':
                    units.push_back(u'\r');
                    break;
                case 't':
                    units.push_back(u'\t');
                    break;
                case 'u': {
                    const std::optional<uint32_t> unit = ReadHex4();
                    if (!unit) {
                        return false;
                    }
                    units.push_back(static_cast<char16_t>(*unit));
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    bool ReadValue(JsonValue& value) {
        SkipBlanks();
        if (at_ >= text_.size()) {
            return false;
        }
        if (text_[at_] == '"') {
            value.kind = JsonValue::Kind::String;
            return ReadString(value.text);
        }
        if (TakeWord("true") || TakeWord("false")) {
            value.kind = JsonValue::Kind::Boolean;
            value.flag = text_[at_ - 4] == 't';
            return true;
        }
        if (TakeWord("null")) {
            value.kind = JsonValue::Kind::Null;
            return true;
        }
        const size_t start = at_;
        unsigned long long number = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            number = number * 10 + static_cast<unsigned long long>(text_[at_] - '0');
            ++at_;
        }
        value.kind = JsonValue::Kind::Number;
        value.number = number;
        return at_ > start;
    }

    std::string_view text_;
    size_t at_ = 0;
};

std::wstring TextOf(const std::map<std::string, JsonValue>& members, const std::string& key) {
    const auto found = members.find(key);
    return found != members.end() && found->second.kind == JsonValue::Kind::String
               ? found->second.text
               : std::wstring();
}

constexpr std::string_view kRemarkPrefix = "trelvik: ";

}  // namespace

UnitLine ReadUnitLine(std::string_view line) {
    if (line.starts_with(kRemarkPrefix)) {
        line.remove_prefix(kRemarkPrefix.size());
        return UnitRemark{platform::NativeToWide(std::string(line))};
    }
    const std::optional<std::map<std::string, JsonValue>> members = FlatObjectReader(line).Read();
    if (!members) {
        return {};
    }
    const std::wstring event = TextOf(*members, "event");
    if (event == L"progress") {
        const auto percent = members->find("percent");
        if (percent == members->end() || percent->second.kind != JsonValue::Kind::Number) {
            return {};
        }
        return UnitProgress{
            static_cast<int>(std::min<unsigned long long>(percent->second.number, 100))};
    }
    if (event == L"result") {
        UnitOutcome result;
        const auto passed = members->find("passed");
        result.passed = passed != members->end() &&
                        passed->second.kind == JsonValue::Kind::Boolean && passed->second.flag;
        result.outcome = TextOf(*members, "outcome");
        result.serial = TextOf(*members, "serial");
        result.text = TextOf(*members, "text");
        if (const auto id = members->find("id"); id != members->end()) {
            result.id = id->second.number;
        }
        return result;
    }
    return {};
}

std::vector<ListedController> ReadControllerList(const std::vector<std::string>& lines) {
    std::vector<ListedController> controllers;
    for (const std::string& line : lines) {
        const size_t tab = line.find('\t');
        const std::string location = line.substr(0, tab);
        if (location.empty() || location == "-") {
            continue;
        }
        controllers.push_back(
            {platform::NativeToWide(location),
             tab == std::string::npos ? L"-" : platform::NativeToWide(line.substr(tab + 1))});
    }
    return controllers;
}

}  // namespace trelvik
