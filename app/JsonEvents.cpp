#include "app/JsonEvents.h"

#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "core/Reports.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace trelvik::json {

namespace {

void AppendEscape(std::string& out, uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kHex[(unit >> shift) & 0xF]);
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::string Quote(std::wstring_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, c);
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (IsHighSurrogate(c) && i + 1 < text.size() &&
                   IsLowSurrogate(static_cast<uint32_t>(text[i + 1]))) {
            // UTF-16 text (Windows) holds characters beyond U+FFFF as such a pair already.
            AppendEscape(out, c);
            AppendEscape(out, static_cast<uint32_t>(text[++i]));
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
            AppendEscape(out, kReplacement);
        } else if (c > 0xFFFF) {
            c -= 0x10000;
            AppendEscape(out, 0xD800 + (c >> 10));
            AppendEscape(out, 0xDC00 + (c & 0x3FF));
        } else {
            AppendEscape(out, c);
        }
    }
    out.push_back('"');
    return out;
}

Event::Event(std::string_view name) : text_("{\"event\":") {
    text_ += Quote(platform::NativeToWide(name));
}

void Event::Key(std::string_view key) {
    text_ += ',';
    text_ += Quote(platform::NativeToWide(key));
    text_ += ':';
}

Event& Event::Text(std::string_view key, std::wstring_view value) {
    Key(key);
    text_ += Quote(value);
    return *this;
}

Event& Event::TextOrNull(std::string_view key, const std::optional<std::wstring>& value) {
    if (!value) {
        Key(key);
        text_ += "null";
        return *this;
    }
    return Text(key, std::wstring_view(*value));
}

Event& Event::Number(std::string_view key, uint64_t value) {
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

Event& Event::NumberOrNull(std::string_view key, const std::optional<uint64_t>& value) {
    if (!value) {
        Key(key);
        text_ += "null";
        return *this;
    }
    return Number(key, *value);
}

Event& Event::Flag(std::string_view key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
}

void Write(const Event& event) {
    // ASCII only, so the host's narrow form is these very bytes.
    platform::WriteOutputLine(platform::NativeToWide(event.Finish()));
}

const std::atomic<bool>& ListenForStop() {
    // Trivially destructible, so the thread may still read it while the process ends.
    static std::atomic<bool> stop{false};
    static std::once_flag listening;
    std::call_once(listening, [] {
        const bool endStops = platform::StandardInputIsPipe();
        // Detached: it waits in a read that only the process's end interrupts.
        std::thread([endStops] {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (line.ends_with('\r')) {
                    line.pop_back();
                }
                if (line == "stop") {
                    stop = true;
                    return;
                }
            }
            if (endStops) {
                stop = true;
            }
        }).detach();
    });
    return stop;
}

void ProgressEvents::Post(uint32_t message, uint32_t wParam) {
    rule_.Post(message, wParam);
    if (!events_ || message != WM_PROGRESS || wParam == lastPercent_) {
        return;
    }
    lastPercent_ = wParam;
    Write(Event("progress").Number("percent", wParam));
}

}  // namespace trelvik::json
