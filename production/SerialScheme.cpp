#include "production/SerialScheme.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/IniFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace trelvik {

namespace {

std::wstring_view TrimBlanks(std::wstring_view text) {
    const size_t first = text.find_first_not_of(L" \t\r");
    if (first == std::wstring_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

// Digits only: a value is data, never a format or an expression.
std::optional<uint64_t> ParseDecimalDigits(std::wstring_view text) {
    text = TrimBlanks(text);
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        const uint64_t digit = static_cast<uint64_t>(c - L'0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::wstring> Entry(const CIniFile& configuration, std::string_view key) {
    const int section = configuration.FindSection(kProductionSection);
    if (section < 0 || configuration.FindEntry(section, key) < 0) {
        return std::nullopt;
    }
    return platform::AnsiToWide(configuration.GetEntry(kProductionSection, key, ""));
}

// NativeToWide keeps a byte that is not part of valid UTF-8 as U+DC80 to U+DCFF.
bool HasInvalidText(std::wstring_view text) {
    for (wchar_t c : text) {
        if (c >= 0xDC80 && c <= 0xDCFF) {
            return true;
        }
    }
    return false;
}

// C0, DEL and C1: none of them prints, and a serial holding one is not the text it shows.
bool HasControlCharacter(std::wstring_view text) {
    for (wchar_t c : text) {
        if (c < L' ' || (c >= 0x7F && c <= 0x9F)) {
            return true;
        }
    }
    return false;
}

std::wstring KeyName(std::string_view key) {
    return L"\"" + platform::AnsiToWide(key) + L"\"";
}

std::variant<SerialScheme, std::wstring> ReadList(const std::wstring& value,
                                                  const std::wstring& configurationFolder) {
    std::wstring path(TrimBlanks(value));
    platform::NormalizeSeparators(path);
    if (path.empty()) {
        return L"the setting " + KeyName(kSerialListKey) + L" names no file";
    }
    if (!platform::IsAbsolutePath(path)) {
        path = configurationFolder + path;
    }
    std::wstring why;
    std::optional<std::string> text = platform::ReadWholeFile(path, kLargestSerialList, &why);
    if (!text) {
        return L"the serial list " + path + L" cannot be read: " + why;
    }
    SerialList list{path, {}};
    // A byte-order mark, as editors save UTF-8, is no part of the first serial.
    std::string_view bytes = *text;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const std::wstring wide = platform::NativeToWide(bytes);
    size_t start = 0;
    int lineNumber = 0;
    while (start < wide.size()) {
        ++lineNumber;
        size_t end = wide.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = wide.size();
        }
        std::wstring_view line = TrimBlanks(std::wstring_view(wide).substr(start, end - start));
        if (!line.empty()) {
            if (HasControlCharacter(line)) {
                return L"the serial list " + path + L" holds a line with a control character";
            }
            // Such a serial could not be logged as it is, so the log would never show it used.
            if (HasInvalidText(line)) {
                return L"the serial list " + path + L" is not UTF-8 text at line " +
                       std::to_wstring(lineNumber);
            }
            list.serials.emplace_back(line);
        }
        start = end + 1;
    }
    return SerialScheme(std::move(list));
}

// What a walk of the log found reserved, as far as the scheme needs it: a counter's highest
// number of its own shape, a list's every reserved text.
struct ReservedSerials {
    std::optional<uint64_t> highestNumber;
    std::wstring highestSerial;  // the text of the highest number
    std::unordered_set<std::wstring> serials;
    bool readable = true;
    std::wstring problem;  // why it is not readable, when the log says more than that
};

// The highest, not the newest number: a record of another scheme in between (other digits,
// another station's shape) must not bring an older number back. Every serial a counter hands
// out is then above every reserved text it can read as one of its own, so none is ever handed
// out twice, whatever else the log holds.
ReservedSerials WalkReserved(ProductionLogSession& session, const SerialScheme& scheme) {
    ReservedSerials reserved;
    const auto* counter = std::get_if<SerialCounter>(&scheme);
    reserved.readable = session.VisitNewestFirst([&](const ProductionRecord& record) {
        if (record.outcome != outcome::kStarted) {
            return true;
        }
        if (counter == nullptr) {
            reserved.serials.insert(record.serial);
        } else if (const std::optional<uint64_t> number =
                       CounterNumberOf(*counter, record.serial)) {
            if (!reserved.highestNumber || *number > *reserved.highestNumber) {
                reserved.highestNumber = *number;
                reserved.highestSerial = record.serial;
            }
        }
        return true;
    });
    // A log read to its start that holds content but no record of ours is no empty log.
    if (std::wstring problem = session.UnreadableContent(); reserved.readable && !problem.empty()) {
        reserved.readable = false;
        reserved.problem = std::move(problem);
    }
    return reserved;
}

struct Candidate {
    std::optional<std::wstring> serial;
    std::optional<uint64_t> number;      // a counter's, of that serial
    std::optional<uint64_t> nextNumber;  // the number after it, for "Next Serial"
};

// The serial to hand out next, from what is reserved; none when none is left.
Candidate NextCandidate(const ReservedSerials& reserved, const SerialScheme& scheme) {
    Candidate candidate;
    if (const auto* counter = std::get_if<SerialCounter>(&scheme)) {
        uint64_t number = counter->next;
        if (reserved.highestNumber) {
            if (*reserved.highestNumber > std::numeric_limits<uint64_t>::max() - counter->step) {
                return candidate;  // no number is left after it
            }
            number = std::max(number, *reserved.highestNumber + counter->step);
        }
        if (counter->last && number > *counter->last) {
            return candidate;
        }
        candidate.serial = FormatSerial(*counter, number);
        candidate.number = number;
        if (number <= std::numeric_limits<uint64_t>::max() - counter->step) {
            candidate.nextNumber = number + counter->step;
        }
        return candidate;
    }
    for (const std::wstring& serial : std::get<SerialList>(scheme).serials) {
        if (!reserved.serials.contains(serial)) {
            candidate.serial = serial;
            break;
        }
    }
    return candidate;
}

// What the walk knows once the candidate is reserved too, so that the serial after it needs no
// second walk.
void AddReserved(ReservedSerials& reserved, const Candidate& candidate) {
    if (candidate.number &&
        (!reserved.highestNumber || *candidate.number > *reserved.highestNumber)) {
        reserved.highestNumber = *candidate.number;
        reserved.highestSerial = candidate.serial.value_or(L"");
    } else if (!candidate.number && candidate.serial) {
        reserved.serials.insert(*candidate.serial);
    }
}

}  // namespace

std::variant<SerialScheme, std::wstring> ReadSerialScheme(const CIniFile& configuration,
                                                          const std::wstring& configurationFolder) {
    constexpr std::string_view kSettings[] = {
        kSerialPrefixKey,  kSerialDigitsKey,     kNextSerialKey,
        kSerialStepKey,    kLastSerialKey,       kSerialListKey,
        kProductionLogKey, kStationImageFileKey, kStationImageFileEscapedKey};
    if (std::optional<std::wstring> stray =
            LineOfNoSetting(configuration, kProductionSection, kSettings)) {
        return *stray;
    }
    const std::optional<std::wstring> list = Entry(configuration, kSerialListKey);
    const std::optional<std::wstring> next = Entry(configuration, kNextSerialKey);
    if (list && next) {
        return L"both " + KeyName(kSerialListKey) + L" and " + KeyName(kNextSerialKey) +
               L" are set; keep one";
    }
    if (list) {
        return ReadList(*list, configurationFolder);
    }
    if (!next) {
        return L"the section [" + platform::AnsiToWide(kProductionSection) + L"] has neither " +
               KeyName(kNextSerialKey) + L" nor " + KeyName(kSerialListKey);
    }
    SerialCounter counter;
    std::optional<uint64_t> number = ParseDecimalDigits(*next);
    if (!number) {
        return KeyName(kNextSerialKey) + L" is not a decimal number: " + *next;
    }
    counter.next = *number;
    const std::string prefix = configuration.GetEntry(kProductionSection, kSerialPrefixKey, "");
    // Editors save UTF-8 today; read in the code page, "ÄB" would be printed and logged as
    // "Ã„B" while the controller shows "ÄB". Text that is not UTF-8 is the code page's.
    counter.prefix = platform::NativeToWide(prefix);
    bool c1Byte = false;
    if (HasInvalidText(counter.prefix)) {
        counter.prefix = platform::AnsiToWide(prefix);
        // The code page shows most of 0x80 to 0x9F as letters, where other hosts and tools
        // see C1 controls.
        c1Byte = std::any_of(prefix.begin(), prefix.end(), [](char c) {
            return static_cast<uint8_t>(c) >= 0x80 && static_cast<uint8_t>(c) <= 0x9F;
        });
    }
    if (c1Byte || HasControlCharacter(counter.prefix)) {
        return KeyName(kSerialPrefixKey) +
               L" holds a control character (0x00 to 0x1F, 0x7F, or 0x80 to 0x9F)";
    }
    if (std::optional<std::wstring> digits = Entry(configuration, kSerialDigitsKey)) {
        std::optional<uint64_t> value = ParseDecimalDigits(*digits);
        if (!value || *value < 1 || *value > kMaxSerialDigits) {
            return KeyName(kSerialDigitsKey) + L" must be a number from 1 to 20: " + *digits;
        }
        counter.digits = static_cast<int>(*value);
    }
    if (std::optional<std::wstring> step = Entry(configuration, kSerialStepKey)) {
        std::optional<uint64_t> value = ParseDecimalDigits(*step);
        if (!value || *value == 0) {
            return KeyName(kSerialStepKey) + L" must be a number of 1 or more: " + *step;
        }
        counter.step = *value;
    }
    if (std::optional<std::wstring> last = Entry(configuration, kLastSerialKey)) {
        std::optional<uint64_t> value = ParseDecimalDigits(*last);
        if (!value) {
            return KeyName(kLastSerialKey) + L" is not a decimal number: " + *last;
        }
        counter.last = *value;
    }
    return SerialScheme(std::move(counter));
}

std::optional<std::wstring> FormatSerial(const SerialCounter& counter, uint64_t number) {
    std::wstring digits = std::to_wstring(number);
    if (counter.digits > 0) {
        if (digits.size() > static_cast<size_t>(counter.digits)) {
            return std::nullopt;
        }
        digits.insert(0, static_cast<size_t>(counter.digits) - digits.size(), L'0');
    }
    return counter.prefix + digits;
}

std::optional<uint64_t> CounterNumberOf(const SerialCounter& counter, std::wstring_view serial) {
    if (!serial.starts_with(counter.prefix)) {
        return std::nullopt;
    }
    std::wstring_view digits = serial.substr(counter.prefix.size());
    if (digits.empty() ||
        (counter.digits > 0 && digits.size() != static_cast<size_t>(counter.digits))) {
        return std::nullopt;
    }
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
    }
    return ParseDecimalDigits(digits);
}

namespace {

std::optional<uint64_t> NextSerialOf(const CIniFile& configuration) {
    const std::optional<std::wstring> text = Entry(configuration, kNextSerialKey);
    return text ? ParseDecimalDigits(*text) : std::nullopt;
}

// The "Next Serial" of config.ini as it is on the disk now.
std::optional<uint64_t> NextSerialOnDisk(const CIniFile& configuration) {
    if (configuration.Path().empty()) {
        return std::nullopt;
    }
    CIniFile disk(configuration.Path());
    return disk.Load() ? NextSerialOf(disk) : std::nullopt;
}

}  // namespace

bool SaveNextSerial(CIniFile& configuration, uint64_t next) {
    const uint64_t larger = std::max(next, NextSerialOnDisk(configuration).value_or(0));
    configuration.SetEntry(kProductionSection, kNextSerialKey, std::to_string(larger), true);
    return configuration.Save();
}

bool SaveNextSerialUnderLock(CIniFile& configuration, uint64_t next, const std::wstring& logPath) {
    // The lock of the reservations: no program writes "Next Serial" between this read and the
    // write that follows it. A log that cannot be opened takes no reservation either, so the
    // number is saved all the same.
    std::unique_ptr<ProductionLogSession> session;
    if (!logPath.empty()) {
        session = ProductionLog(logPath).Open();
    }
    return SaveNextSerial(configuration, next);
}

bool SaveKeepingLargerNextSerial(CIniFile& configuration, const std::wstring& logPath) {
    const std::optional<uint64_t> mine = NextSerialOf(configuration);
    if (!mine || logPath.empty()) {
        return configuration.Save();
    }
    return SaveNextSerialUnderLock(configuration, *mine, logPath);
}

ReserveProblem ReserveNextSerial(const ProductionLog& log, const SerialScheme& scheme,
                                 const ProductionRecord& started,
                                 const std::function<bool(const std::wstring&)>& stamp,
                                 Reservation& reservation, std::wstring* reason,
                                 const std::function<void(const Reservation&)>& whileLocked) {
    reservation.peekAfter = {};
    std::unique_ptr<ProductionLogSession> session = log.Open(reason);
    if (!session) {
        return ReserveProblem::LogNotWritable;
    }
    ReservedSerials reserved = WalkReserved(*session, scheme);
    if (!reserved.readable) {
        if (reason != nullptr) {
            *reason = reserved.problem.empty() ? L"the log cannot be read" : reserved.problem;
        }
        return ReserveProblem::LogNotWritable;
    }
    reservation.peekAfter.highestReserved = reserved.highestSerial;
    const Candidate candidate = NextCandidate(reserved, scheme);
    if (!candidate.serial) {
        return ReserveProblem::RangeUsedUp;
    }
    // Nothing is reserved on the ways out below: the candidate stays the next serial.
    reservation.peekAfter.next = candidate.serial;
    if (!stamp(*candidate.serial)) {
        return ReserveProblem::DoesNotFit;
    }
    ProductionRecord record = started;
    record.serial = *candidate.serial;
    record.outcome = outcome::kStarted;
    if (!session->Append(record)) {
        if (reason != nullptr) {
            *reason = L"the record could not be written";
        }
        return ReserveProblem::LogNotWritable;
    }
    reservation.serial = *candidate.serial;
    reservation.nextNumber = candidate.nextNumber;
    AddReserved(reserved, candidate);
    reservation.peekAfter = {NextCandidate(reserved, scheme).serial, reserved.highestSerial};
    if (whileLocked) {
        whileLocked(reservation);
    }
    return ReserveProblem::None;
}

SerialPeek PeekNextSerial(const ProductionLog& log, const SerialScheme& scheme) {
    std::unique_ptr<ProductionLogSession> session = log.Open();
    if (!session) {
        return {};
    }
    const ReservedSerials reserved = WalkReserved(*session, scheme);
    if (!reserved.readable) {
        return {};
    }
    return {NextCandidate(reserved, scheme).serial, reserved.highestSerial};
}

std::optional<uint64_t> ParseSettingNumber(std::wstring_view text) {
    return ParseDecimalDigits(text);
}

std::variant<SerialScheme, std::wstring> ReadSerialListFile(const std::wstring& path) {
    return ReadList(path, L"");
}

std::optional<std::wstring> LineOfNoSetting(const CIniFile& configuration, std::string_view section,
                                            std::span<const std::string_view> settings) {
    for (const CIniFile::LoadedEntry& entry : configuration.LoadedEntries(section)) {
        const std::string name = configuration.FoldCase(entry.name);
        if (std::none_of(settings.begin(), settings.end(), [&](std::string_view key) {
                return configuration.FoldCase(key) == name;
            })) {
            return L"line " + std::to_wstring(entry.line) + L" of the section [" +
                   platform::AnsiToWide(section) + L"], \"" + platform::AnsiToWide(entry.name) +
                   L"\", is none of its settings (a misspelt name, or no \"=\")";
        }
    }
    return std::nullopt;
}

}  // namespace trelvik
