// Serial numbers for a production line: a counter (prefix, zero-padded digits, step, optional
// last serial) or a list file used in order, both from the section "Trelvik Production" of
// config.ini. The production log is the record of every serial handed out: a serial with a
// "started" record there is never handed out again, whatever config.ini says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "production/ProductionLog.h"

class CIniFile;

namespace trelvik {

inline constexpr std::string_view kSerialPrefixKey = "Serial Prefix";
inline constexpr std::string_view kSerialDigitsKey = "Serial Digits";
inline constexpr std::string_view kNextSerialKey = "Next Serial";
inline constexpr std::string_view kSerialStepKey = "Serial Step";
inline constexpr std::string_view kLastSerialKey = "Last Serial";
inline constexpr std::string_view kSerialListKey = "Serial List";
// The station's image in the same section, as the operator window remembers its files.
inline constexpr std::string_view kStationImageFileKey = "Image File";
inline constexpr std::string_view kStationImageFileEscapedKey = "Image File (escaped)";
inline constexpr int kMaxSerialDigits = 20;
// A list file larger than this (a million serials of 60 characters) is refused unread.
inline constexpr uint64_t kLargestSerialList = 64 * 1024 * 1024;

struct SerialCounter {
    std::wstring prefix;
    int digits = 0;  // 0: as many as the number has
    uint64_t next = 0;
    uint64_t step = 1;
    std::optional<uint64_t> last;
    bool operator==(const SerialCounter&) const = default;
};

struct SerialList {
    std::wstring path;
    std::vector<std::wstring> serials;  // in file order, blank lines left out
    bool operator==(const SerialList&) const = default;
};

using SerialScheme = std::variant<SerialCounter, SerialList>;

// The scheme of the configuration, or why there is none (a text for the operator). A line of
// the section that is none of its settings (a misspelt name, no "=") is refused with its line
// number: read as a missing setting, it would change the serials silently. Numbers are
// read strictly: digits only, blanks around them allowed. A relative list path is taken from
// `configurationFolder`.
std::variant<SerialScheme, std::wstring> ReadSerialScheme(const CIniFile& configuration,
                                                          const std::wstring& configurationFolder);

// A list file read as "Serial List" reads it (UTF-8, a byte-order mark and blank lines passed
// over, a control character refused); a relative path is the current folder's.
std::variant<SerialScheme, std::wstring> ReadSerialListFile(const std::wstring& path);

// A number of the settings: digits only, blanks around them allowed, at most 64 bits.
std::optional<uint64_t> ParseSettingNumber(std::wstring_view text);

// For a section of our own whose every name the program knows: the first line that is none of
// `settings` (a misspelt name, a line without "="), as a text naming its line; nullopt when
// every line is one of them.
std::optional<std::wstring> LineOfNoSetting(const CIniFile& configuration, std::string_view section,
                                            std::span<const std::string_view> settings);

// The counter's serial of a number: prefix and the number, zero-padded to the digits; nullopt when
// the number has more digits than the scheme allows.
std::optional<std::wstring> FormatSerial(const SerialCounter& counter, uint64_t number);
// The number of a serial of this counter's shape (its prefix, then exactly its digits).
std::optional<uint64_t> CounterNumberOf(const SerialCounter& counter, std::wstring_view serial);

// Stores the counter's next number in the configuration and writes the file at once, unless the
// file on the disk already holds a larger one (another program's, sharing it): "Next Serial"
// only ever grows. Called under the log's lock, as ReserveNextSerial calls `whileLocked`, no two
// programs interleave their read and write.
bool SaveNextSerial(CIniFile& configuration, uint64_t next);
// SaveNextSerial under the log's lock, for a save outside a reservation (the station window's
// thread after its worker reserved, the operator's own number): it waits for a reservation of
// another program, which can then not slip in between its read and its write.
bool SaveNextSerialUnderLock(CIniFile& configuration, uint64_t next, const std::wstring& logPath);
// Writes the configuration for another reason (at exit), taking over a larger "Next Serial" from
// the disk first, so that a program that ran alongside others never writes back its own older
// one; under the log's lock when the configuration has a counter.
bool SaveKeepingLargerNextSerial(CIniFile& configuration, const std::wstring& logPath);

enum class ReserveProblem {
    None,
    LogNotWritable,  // the log cannot be opened, read or appended to
    RangeUsedUp,     // no serial is left
    DoesNotFit,      // `stamp` refused the serial
    Refused,         // a line's source refused: Reservation::refusalId says with what
};

// The serial a peek finds next, or nullopt when none is left or the log cannot be read.
using PeekedSerial = std::optional<std::wstring>;

// What PeekNextSerial answers.
struct SerialPeek {
    PeekedSerial next;
    // A counter's highest serial of its own shape that the log has reserved, as the log holds
    // it; empty for a list, or when there is none. A "Next Serial" at or below it is passed
    // over, which is what the operator is told.
    std::wstring highestReserved;
    bool operator==(const SerialPeek&) const = default;
};

struct Reservation {
    std::wstring serial;
    // For a counter: the number after the one reserved, for "Next Serial".
    std::optional<uint64_t> nextNumber;
    // What PeekNextSerial would answer right after the call, known from the call's own walk of
    // the log whatever its outcome, so that showing the next serial costs no second walk.
    SerialPeek peekAfter;
    // With ReserveProblem::Refused: the identifier to report.
    uint32_t refusalId = 0;
};

// Where a unit's serial comes from: ReserveNextSerial's shape, so that a line's database can
// stand in for the local log.
using SerialSource = std::function<ReserveProblem(
    const ProductionLog& log, const SerialScheme& scheme, const ProductionRecord& started,
    const std::function<bool(const std::wstring&)>& stamp, Reservation& reservation,
    std::wstring* reason, const std::function<void(const Reservation&)>& whileLocked)>;

// Under the log's lock: finds the next serial not yet reserved, lets `stamp` put it into the
// image (false: it does not fit, nothing is reserved), and appends `started` as it is after the
// stamp (which may describe the stamped image in it) with that serial and the outcome "started",
// on the disk before it answers.
// `whileLocked`, when given, runs once the serial is reserved, before the lock is let go (it
// saves "Next Serial").
ReserveProblem ReserveNextSerial(const ProductionLog& log, const SerialScheme& scheme,
                                 const ProductionRecord& started,
                                 const std::function<bool(const std::wstring&)>& stamp,
                                 Reservation& reservation, std::wstring* reason = nullptr,
                                 const std::function<void(const Reservation&)>& whileLocked = {});

// The serial that ReserveNextSerial would hand out now, for display. It walks the whole log
// under its lock (seconds for a log of 100 MB), so a window asks its worker for it.
SerialPeek PeekNextSerial(const ProductionLog& log, const SerialScheme& scheme);

}  // namespace trelvik
