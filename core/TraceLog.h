// The trace log: Trelvik.log beside the executable, UTF-16LE lines "(<thread id>):<scope>:> <text>"
// that record the entry and exit of significant functions and a few values. A category mask from
// config.ini ("Trelvik Log", "LogCategory") chooses which lines are written.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Categories of the mask.
namespace trelvik {

inline constexpr uint32_t kTraceUi = 1;      // user interface and command line
inline constexpr uint32_t kTraceDevice = 2;  // device operations

// Longest line in UTF-16 units, counting its CR LF and the terminating zero of the buffer the
// line was assembled in.
inline constexpr size_t kTraceLineCapacity = 512;

// Creates Trelvik.log anew in the executable's folder (or the user's, see core/FileFolders.h) and
// writes the categories of the mask from then on. When the file cannot be created, tracing is
// silently off.
void OpenTraceLog(uint32_t categoryMask);
// Flushes and closes the log; later lines are dropped.
void CloseTraceLog();

namespace trace_internal {
// Set once when the log opens; read without the lock, so tracing an unused category costs one
// bit test.
inline std::atomic<uint32_t> categoryMask{0};
}  // namespace trace_internal

inline bool TraceEnabled(uint32_t category) {
    return (category & trace_internal::categoryMask.load(std::memory_order_relaxed)) != 0;
}

// Put on the stack of a traced function: writes "START --->>>" when made and "EXIT <<<---" when
// destroyed, also when the function is left by an exception. `name` must outlive the scope.
}  // namespace trelvik

class CTraceScope {
  public:
    CTraceScope(const wchar_t* name, uint32_t category);
    ~CTraceScope();

    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

    const wchar_t* Name() const { return name_; }
    uint32_t Category() const { return category_; }

  private:
    const wchar_t* name_;
    uint32_t category_;
};

// Writes one line when the scope's category is in the mask. Never throws; write errors are
// ignored and a line is never retried.
namespace trelvik {

void TraceWrite(const CTraceScope& scope, std::wstring_view message) noexcept;

namespace trace_internal {

template <typename T>
concept Number = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                 !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                 !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

template <typename T>
concept MessagePiece = std::convertible_to<const T&, std::wstring_view> || Number<T>;

inline void AppendPiece(std::wstring& message, std::wstring_view text) {
    message += text;
}

template <Number T>
void AppendPiece(std::wstring& message, T value) {
    message += std::to_wstring(value);
}

}  // namespace trace_internal

// Writes one line made of wide texts and integers (in decimal), for example
// TraceWrite(scope, L"g_dwErrorCode return : ", code, L"\n"). Nothing is assembled when the
// scope's category is off.
template <trace_internal::MessagePiece... Pieces>
void TraceWrite(const CTraceScope& scope, const Pieces&... pieces) {
    if (!TraceEnabled(scope.Category())) {
        return;
    }
    std::wstring message;
    (trace_internal::AppendPiece(message, pieces), ...);
    TraceWrite(scope, std::wstring_view(message));
}

// The UTF-16 units of one line as written to the file (without a terminator).
//
// Only the message's own final line feed is the line end: it is taken off before the line is cut
// and written back as CR LF after it, so a cut line still ends its line. The text before it,
// prefix and scope name included, is cut to what fits kTraceLineCapacity together with the CR LF
// and the terminator (509 units with a line end, 511 without). A cut that would split a surrogate
// pair drops the whole pair. A message without a final line feed gets no line end.
std::u16string FormatTraceLine(uint32_t threadId, std::wstring_view scopeName,
                               std::wstring_view message);

}  // namespace trelvik
