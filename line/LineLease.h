// The serials a station leased ahead ("Serial Block"), kept beside the production log so that
// the station's runs go on through an outage of the line database until the lease is used up.
// Each serial is in the database as "leased" to the station; it leaves the file when a unit
// takes it, and the file is emptied (its serials made void) when the station ends its shift.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace trelvik {

class LineLease {
  public:
    // Locks the lease of the station's folder for the life of the object.
    static std::unique_ptr<LineLease> Open(const std::wstring& path, std::wstring* reason);

    // The serials of `scheme` in the lease, oldest first.
    std::vector<std::wstring> Serials(const std::wstring& scheme) const;
    // Replaces the scheme's serials; false when the file cannot be written.
    bool Keep(const std::wstring& scheme, const std::vector<std::wstring>& serials);

    // Open makes it, holding the lock.
    LineLease(std::wstring path, std::unique_ptr<platform::LockedAppendFile> lock);

  private:
    struct Entry {
        std::wstring scheme;
        std::wstring serial;
    };
    std::wstring path_;
    std::unique_ptr<platform::LockedAppendFile> lock_;
    std::vector<Entry> entries_;
};

// The lease's file beside the production log.
std::wstring LineLeasePathFor(const std::wstring& productionLogPath);

}  // namespace trelvik
