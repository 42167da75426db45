/*
 * Keeps leased serials in a CSV file of scheme and serial pairs, with a copy in memory that
 * answers the queries. Open takes the lock before the constructor reads the file, and the object
 * holds it until it is destroyed, so the copy stays current among users of the same lock. Keep
 * rewrites the whole file each time.
 */
#include "line/LineLease.h"

#include <span>

#include "platform/Text.h"
#include "production/ProductionLog.h"

namespace trelvik {

std::wstring LineLeasePathFor(const std::wstring& productionLogPath) {
    return productionLogPath + L".line-lease";
}

LineLease::LineLease(std::wstring path, std::unique_ptr<platform::LockedAppendFile> lock)
    : path_(std::move(path)), lock_(std::move(lock)) {
    // A file that is missing or cannot be read gives an empty lease. Rows without exactly two
    // fields are passed over, and the next Keep writes the file without them.
    const std::optional<std::string> text = platform::ReadWholeFile(path_);
    for (const std::vector<std::string>& fields : ParseCsv(text.value_or(""))) {
        if (fields.size() == 2) {
            entries_.push_back(
                {platform::NativeToWide(fields[0]), platform::NativeToWide(fields[1])});
        }
    }
}

std::unique_ptr<LineLease> LineLease::Open(const std::wstring& path, std::wstring* reason) {
    // The lock is on a file of its own because Keep replaces the lease file, and a lock on the
    // replaced file would not cover the new one.
    std::unique_ptr<platform::LockedAppendFile> lock =
        platform::OpenLockedAppendFile(path + L".lock", reason);
    if (!lock) {
        return nullptr;
    }
    return std::make_unique<LineLease>(path, std::move(lock));
}

std::vector<std::wstring> LineLease::Serials(const std::wstring& scheme) const {
    std::vector<std::wstring> serials;
    for (const Entry& entry : entries_) {
        if (entry.scheme == scheme) {
            serials.push_back(entry.serial);
        }
    }
    return serials;
}

// Entries of other schemes are carried over ahead of the new ones. An empty `serials` removes the
// scheme from the lease.
bool LineLease::Keep(const std::wstring& scheme, const std::vector<std::wstring>& serials) {
    std::vector<Entry> kept;
    for (Entry& entry : entries_) {
        if (entry.scheme != scheme) {
            kept.push_back(std::move(entry));
        }
    }
    for (const std::wstring& serial : serials) {
        kept.push_back({scheme, serial});
    }
    std::string text;
    for (const Entry& entry : kept) {
        text += CsvField(entry.scheme) + "," + CsvField(entry.serial) + "\r\n";
    }
    entries_ = std::move(kept);
    // Whole or not at all: a kill leaves the old lease or the new one, never half of it.
    return platform::ReplaceFileAtomically(
        path_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace trelvik
