/*
 * Formats trace messages as UTF-16LE lines and writes them to one log file shared by the threads
 * of the process. OpenTraceLog puts the file in place and then sets the category mask, scopes and
 * other callers send lines through TraceWrite, and CloseTraceLog clears the mask before it closes
 * the file. The mask is a quick filter read without the lock, while the file and its open flag are
 * touched only under it.
 */
#include "core/TraceLog.h"

#include <memory>
#include <mutex>
#include <span>

#include "core/FileFolders.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace trelvik {
namespace {

struct TraceLog {
    // Makes each line one write, so lines of different threads never interleave.
    std::mutex lock;
    bool opened = false;
    std::unique_ptr<trelvik::platform::WriteThroughFile> file;
};

// Made at first use, so it is ready for any caller, even another static object's constructor
// (std::mutex cannot be constant-initialised on every host's thread library).
TraceLog& TheTraceLog() {
    static TraceLog log;
    return log;
}

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

void AppendUtf16(std::u16string& out, std::wstring_view text) {
    for (wchar_t c : text) {
        if constexpr (sizeof(wchar_t) == 2) {
            out += static_cast<char16_t>(c);
        } else {
            auto codePoint = static_cast<uint32_t>(c);
            // Surrogate values and values above 0x10FFFF are not characters and have no UTF-16
            // form, so one replacement unit stands in for each.
            if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
                out += kReplacementCharacter;
            } else if (codePoint < 0x10000) {
                out += static_cast<char16_t>(codePoint);
            } else {
                // Splits the 20 bits left after the subtraction into two halves of ten: 0x1F600
                // leaves 0xF600, which gives 0xD83D and 0xDE00.
                codePoint -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
                out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
            }
        }
    }
}

std::string ToLittleEndianBytes(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

std::u16string FormatTraceLine(uint32_t threadId, std::wstring_view scopeName,
                               std::wstring_view message) {
    bool endsLine = message.ends_with(L'\n');
    if (endsLine) {
        message.remove_suffix(1);
    }
    std::u16string line;
    // The identifier is printed as signed, so 0xFFFFFFFF appears as (-1).
    AppendUtf16(line, L"(" + std::to_wstring(static_cast<int32_t>(threadId)) + L"):");
    AppendUtf16(line, scopeName);
    AppendUtf16(line, L":> ");
    AppendUtf16(line, message);

    const size_t room = kTraceLineCapacity - 1 - (endsLine ? 2 : 0);
    if (line.size() > room) {
        line.resize(room);
        // A high surrogate in last place has lost its partner to the cut. A low one there ends a
        // complete pair and stays.
        if (IsHighSurrogate(line.back())) {
            line.pop_back();
        }
    }
    if (endsLine) {
        line += u"\r\n";
    }
    return line;
}

void OpenTraceLog(uint32_t categoryMask) {
    // No separator is added, so the folder has to end in one.
    std::wstring path = trelvik::PrepareLogFolder() + L"Trelvik.log";
    trelvik::platform::ClearReadOnly(path);
    {
        TraceLog& log = TheTraceLog();
        std::lock_guard guard(log.lock);
        log.opened = true;
        // Closes the file of an earlier open before the same path is created again.
        log.file.reset();
        log.file = trelvik::platform::CreateWriteThroughFile(path);
    }
    // Set last, so lines start to pass the filter only once the file is in place.
    trace_internal::categoryMask.store(categoryMask, std::memory_order_relaxed);
}

void CloseTraceLog() {
    // Cleared first to turn new lines away early. A thread already past the filter waits for the
    // lock and then finds no file.
    trace_internal::categoryMask.store(0, std::memory_order_relaxed);
    TraceLog& log = TheTraceLog();
    std::lock_guard guard(log.lock);
    if (log.file) {
        log.file->Flush();
    }
    log.file.reset();
    log.opened = false;
}

void TraceWrite(const CTraceScope& scope, std::wstring_view message) noexcept {
    if (!TraceEnabled(scope.Category())) {
        return;
    }
    try {
        const wchar_t* name = scope.Name();
        // Assembled before the lock is taken, so other threads wait only for the write itself.
        std::string bytes = ToLittleEndianBytes(
            FormatTraceLine(trelvik::platform::CurrentThreadId(),
                            name ? std::wstring_view(name) : std::wstring_view(), message));
        TraceLog& log = TheTraceLog();
        std::lock_guard guard(log.lock);
        if (log.opened && log.file) {
            // A failed write is dropped: the log must never change what the traced code does.
            log.file->Write(
                std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
    } catch (...) {
        // Same reason: a line that cannot be assembled (out of memory) is lost, nothing else.
    }
}

}  // namespace trelvik

CTraceScope::CTraceScope(const wchar_t* name, uint32_t category)
    : name_(name), category_(category) {
    // The explicit view selects the noexcept overload. A bare literal would match the template
    // better, which builds a string first and could throw.
    trelvik::TraceWrite(*this, std::wstring_view(L"START --->>>\n"));
}

CTraceScope::~CTraceScope() {
    trelvik::TraceWrite(*this, std::wstring_view(L"EXIT <<<---\n"));
}
