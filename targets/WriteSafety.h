// What keeps a bench engineer's controller safe around a write: a backup of its content before,
// and after a write that failed or was stopped, a read-back that tells what it now holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "production/Backups.h"
#include "targets/TargetTable.h"

namespace trelvik {

// Reads the whole controller with every report kept from the operator and the exit status; the
// device image stays as it was. nullopt when the read failed (failureId then says how, 0 when
// it was stopped). With ignoreStop the operator's stop does not cut it short.
std::optional<std::vector<uint8_t>> ReadControllerQuietly(trelvik::TargetTable& target,
                                                          bool ignoreStop,
                                                          uint32_t* failureId = nullptr);

// The kind and bus a backup of this target is named after ("FLASH", "USB").
struct BackupKind {
    std::wstring kind;
    std::wstring bus;
    std::wstring Joined() const { return kind + L"-" + bus; }  // as ListBackups filters
};
BackupKind BackupKindOf(trelvik::TargetTable& target);

struct BackupAttempt {
    std::optional<std::vector<uint8_t>> content;  // what the controller held, when it was read
    std::optional<std::wstring> path;             // the saved backup
    std::wstring problem;                         // why there is no backup
    uint32_t failureId = 0;                       // its identifier: the read's, or the save's
    bool stopped = false;                         // the operator stopped the read
};

// Reads the controller and saves its content under folder (see core/Backups.h).
BackupAttempt MakeBackup(trelvik::TargetTable& target, const std::wstring& folder, uint32_t keep);

// Whether content would bring a controller back: it holds the target's configuration record and
// is not the erased state. A backup taken from a controller that a failed write left half
// written has neither, and restoring it writes the wreck back.
bool HoldsValidRecord(trelvik::TargetTable& target, std::span<const uint8_t> content);

struct RestorableBackup {
    BackupEntry entry;
    bool validRecord = false;
};
// The target's backups in the folder, newest first, each read to tell whether it holds a valid
// record (a file that cannot be read does not).
std::vector<RestorableBackup> ListRestorableBackups(trelvik::TargetTable& target,
                                                    const std::wstring& folder);

// What to restore after a failed write whose own backup is `made`: that one when it holds a
// valid record, else the newest of the folder that does. `broken` then names the newer ones
// that do not, which must not be restored.
struct RestoreChoice {
    std::optional<BackupEntry> restore;
    std::vector<BackupEntry> broken;
};
RestoreChoice ChooseBackupToRestore(trelvik::TargetTable& target, const std::wstring& folder,
                                    const BackupAttempt& made);

enum class WriteOutcome {
    Unchanged,      // holds what it held before
    Written,        // holds the image meant to be written, read back
    Erased,         // every byte 0xFF
    PartlyWritten,  // neither: [first, last] differ from the image
    Unreadable,     // could not be read back
    NotTheImage,    // not the image, and what it held before is not known
    NotOpened,      // the operation failed before it opened a controller: nothing to read back
};

struct WriteOutcomeReport {
    WriteOutcome outcome = WriteOutcome::Unreadable;
    uint32_t first = 0;  // first and last address that differ from the image (erase: not 0xFF)
    uint32_t last = 0;
};

// before: the content before the write, when known; intended: the image meant to be written
// (empty for an erase); after: what was read back.
WriteOutcomeReport ClassifyWriteOutcome(const std::optional<std::vector<uint8_t>>& before,
                                        std::span<const uint8_t> intended,
                                        const std::optional<std::vector<uint8_t>>& after);

// True for the failures of an operation's first step, before any controller was opened (none
// answered, or more than one is attached): nothing on a controller changed.
bool NoControllerWasOpened(uint32_t resultId);

// After a write that failed with `resultId`: reads the controller back (not stoppable) and
// classifies it; NotOpened without a read when no controller was opened.
WriteOutcomeReport ReadBackOutcome(trelvik::TargetTable& target, uint32_t resultId,
                                   const std::optional<std::vector<uint8_t>>& before,
                                   std::span<const uint8_t> intended);

// "partly written, 0x0100 to 0x3FFF differ from the image": for the log and the command line.
std::wstring OutcomeWords(const WriteOutcomeReport& report);
// "the controller is partly written, ..." or "the controller cannot be read back": the outcome as
// a sentence's start, for the command line and the station.
std::wstring ControllerOutcome(const WriteOutcomeReport& report);
// For the window: the outcome and what to do next, which names the backup to restore when there
// is one, and warns of a newer one that holds no valid record.
std::wstring OutcomeAdvice(const WriteOutcomeReport& report, const RestoreChoice& restore);

}  // namespace trelvik
