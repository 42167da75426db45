#include "ui/StationModel.h"

#include <algorithm>

#include "core/Configuration.h"
#include "core/Crc32.h"
#include "core/FileFingerprint.h"
#include "core/FileFolders.h"
#include "core/StringTable.h"
#include "line/LineSettings.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "targets/ImageFiles.h"
#include "ui/OperatorPrompts.h"
#include "ui/OperatorTexts.h"
#include "ui/RememberedPath.h"
#include "ui/StationTexts.h"

namespace trelvik {

namespace {

// The scheme the unit ran with, as the settings read once its "Next Serial" is saved.
std::optional<SerialScheme> SchemeAfterUnit(std::optional<SerialScheme> scheme,
                                            const UnitResult& unit) {
    if (scheme && unit.nextSerialNumber) {
        if (auto* counter = std::get_if<SerialCounter>(&*scheme)) {
            counter->next = *unit.nextSerialNumber;
        }
    }
    return scheme;
}

}  // namespace

StationModel::StationModel(StationView& view, StationHost& host, StationFolders folders)
    : view_(view),
      host_(host),
      folders_(std::move(folders)),
      channel_(std::make_shared<WindowChannel>(*this)) {}

StationModel::~StationModel() {
    // A request still queued or running answers the main window, which accounts for a unit.
    channel_->Close(host_.StationHeir());
    if (holdingHost_) {
        host_.SetStationRunning(false);
    }
}

void StationModel::OnMessage(uint32_t message, uint32_t wParam, const WorkerReply& reply) {
    switch (message) {
        case WM_DEVICE_COUNT:
            host_.StationRequestEnded(WM_THREAD_COUNT_DEVICES);
            return OnDeviceCount(wParam);
        case WM_UNIT_PROGRAMMED:
            host_.StationRequestEnded(WM_THREAD_PROGRAM_UNIT);
            if (const auto* unit = std::get_if<UnitResult>(&reply)) {
                OnUnitProgrammed(*unit);
            }
            return;
        case WM_NEXT_SERIAL_PEEKED:
            if (const auto* peek = std::get_if<SerialPeek>(&reply);
                host_.StationPeekAnswered() && peek != nullptr) {
                OnNextSerialPeeked(*peek);
            }
            return;
        case WM_PROGRESS:
            return OnProgress(wParam);
        default:
            return;  // the unit's own result: its panel shows the unit's result instead
    }
}

std::wstring StationModel::LogPath() const {
    return ProductionLogPath(g_pIniFile.get(), folders_.log);
}

void StationModel::OnOpen() {
    if (g_pIniFile) {
        const std::string section(kProductionSection);
        screen_.imagePath =
            DecodeRememberedPath(g_pIniFile->GetEntry(section, kStationImageFileKey, ""),
                                 g_pIniFile->GetEntry(section, kStationImageFileEscapedKey, ""));
    }
    if (screen_.imagePath.empty()) {
        screen_.imagePath = host_.AcceptedDownloadFile();
    }
    LoadSettings();
    LoadImageInfo();
    // The last records are read under the log's lock, which the peek then holds for its whole
    // walk: they are read first, so that the window never waits for its own peek.
    LoadLog();
    RequestPeek();
    SetPanel(PanelTone::Neutral, kStoppedHeadline, kStartFirstUnitText);
    Refresh();
}

void StationModel::LoadSettings() {
    scheme_.reset();
    screen_.counterNext.clear();
    if (!g_pIniFile) {
        screen_.schemeValid = false;
        screen_.schemeText = kNoConfigurationText;
        screen_.nextSerial.clear();
        screen_.nextSerialNote.clear();
        return;
    }
    // On a line the serials are the line's: a station that took them from its own log could
    // hand out one that another station has used.
    if (!std::holds_alternative<NoLine>(ReadLineSettings(*g_pIniFile, platform::HostName()))) {
        screen_.schemeValid = false;
        screen_.schemeText = std::wstring(kOnALineText);
        screen_.nextSerial.clear();
        screen_.nextSerialNote.clear();
        return;
    }
    std::variant<SerialScheme, std::wstring> read =
        ReadSerialScheme(*g_pIniFile, folders_.configuration);
    if (const auto* problem = std::get_if<std::wstring>(&read)) {
        screen_.schemeValid = false;
        screen_.schemeText = *problem;
        screen_.nextSerial.clear();
        screen_.nextSerialNote.clear();
        return;
    }
    scheme_ = std::get<SerialScheme>(std::move(read));
    screen_.schemeValid = true;
    screen_.schemeText = DescribeSerialScheme(*scheme_);
    if (const auto* counter = std::get_if<SerialCounter>(&*scheme_)) {
        screen_.counterNext = std::to_wstring(counter->next);
    }
}

void StationModel::RequestPeek() {
    // The peek walks the whole log, seconds for a large one: never on the window's thread.
    peekPending_ = scheme_ && !hostClosing_ &&
                   host_.PostStationRequest(WM_THREAD_PEEK_NEXT_SERIAL,
                                            SerialPeekJob{*scheme_, LogPath()}, channel_);
    screen_.nextSerial = peekPending_ ? std::wstring(kReadingTheLog) : std::wstring();
    screen_.nextSerialNote.clear();
}

void StationModel::ShowPeek(const SerialPeek& peek) {
    screen_.nextSerial = peek.next ? *peek.next : std::wstring(kNoSerialLeftText);
    screen_.nextSerialNote.clear();
    // A saved "Next Serial" at or below what the log has reserved cannot bring a serial back:
    // the counter goes on from the log, and the operator is told why the two differ.
    const auto* counter = scheme_ ? std::get_if<SerialCounter>(&*scheme_) : nullptr;
    if (counter != nullptr && peek.next && !peek.highestReserved.empty() &&
        FormatSerial(*counter, counter->next) != peek.next) {
        screen_.nextSerialNote = SerialInLogNote(peek.highestReserved, *peek.next);
    }
}

void StationModel::OnNextSerialPeeked(const SerialPeek& peek) {
    if (!peekPending_) {
        return;  // asked for settings that have since become invalid
    }
    peekPending_ = false;
    ShowPeek(peek);
    Refresh();
}

void StationModel::LoadImageInfo() {
    imageUsable_ = false;
    if (screen_.imagePath.empty()) {
        screen_.imageInfo = kNoImageFileText;
        return;
    }
    std::wstring why;
    const std::optional<std::string> bytes =
        platform::ReadWholeFile(screen_.imagePath, kLargestImageFile, &why);
    if (!bytes) {
        screen_.imageInfo = UnreadableImageText(why);
        return;
    }
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()),
                                        bytes->size());
    screen_.imageInfo = DescribeSize(data.size(), Crc32(data));
    // Checked as the download file is: a file every Start would refuse never enables it.
    if (const std::wstring problem = host_.ImageProblem(data); !problem.empty()) {
        screen_.imageInfo = UnprogrammableImageText(screen_.imageInfo, problem);
        imageUsable_ = false;
        return;
    }
    imageUsable_ = true;
}

void StationModel::LoadLog() {
    screen_.log.clear();
    // NewestRecords must deliver its records oldest first, since inserting each one at the front
    // reverses their order.
    for (const ProductionRecord& record : ProductionLog(LogPath()).NewestRecords(kLogLines)) {
        // The newest first: that is the line the operator looks for.
        screen_.log.insert(screen_.log.begin(),
                           StationLogLine{record.time, record.serial, record.operation,
                                          record.outcome, record.result});
    }
}

void StationModel::SetPanel(PanelTone tone, std::wstring_view headline, std::wstring_view detail) {
    screen_.panel = {tone, std::wstring(headline), std::wstring(detail)};
}

void StationModel::Refresh() {
    const bool stopped = phase_ == StationPhase::Stopped;
    const bool closing = Closing();
    const bool ready =
        scheme_.has_value() && !screen_.imagePath.empty() && imageUsable_ && !closing;
    screen_.startEnabled =
        stopped && ready && !requestInFlight_ && !peekPending_ && host_.StationCanRun();
    screen_.stopEnabled = !stopped && phase_ != StationPhase::Stopping;
    screen_.browseEnabled = stopped && !closing;
    // Its save waits for the log's lock, which the peek holds while it walks the log: the window
    // would freeze meanwhile.
    screen_.counterEditable = stopped && !closing && !peekPending_ && scheme_ &&
                              std::holds_alternative<SerialCounter>(*scheme_);
    view_.ShowScreen(screen_);
}

// ---- The loop -------------------------------------------------------------------------------

void StationModel::OnStart() {
    // The button may show an older state: the main window may have started something since.
    if (phase_ != StationPhase::Stopped || !scheme_ || screen_.imagePath.empty() || !imageUsable_ ||
        Closing() || requestInFlight_ || peekPending_ || !host_.StationCanRun()) {
        return;
    }
    holdingHost_ = true;
    host_.SetStationRunning(true);
    if (!unitToRemove_.empty()) {
        // Stop did not remove it: programmed again it would get a new serial, and its label
        // would be wrong.
        phase_ = StationPhase::WaitingForRemoval;
        SetPanel(PanelTone::Neutral, kWaitingHeadline, RemovePassedUnitFirstText(unitToRemove_));
    } else {
        phase_ = StationPhase::WaitingForOne;
        SetPanel(PanelTone::Neutral, kWaitingHeadline, kAttachOneText);
    }
    RequestCount();
    Refresh();
}

void StationModel::OnStop() {
    switch (phase_) {
        case StationPhase::Stopped:
        case StationPhase::Stopping:
            return;
        case StationPhase::Programming:
            // The unit ends early and is recorded as stopped; the loop ends with its result.
            phase_ = StationPhase::Stopping;
            host_.RequestStop();
            SetPanel(PanelTone::Busy, kStoppingHeadline, kStoppingUnitText);
            Refresh();
            return;
        case StationPhase::WaitingForOne:
        case StationPhase::WaitingForRemoval:
            EndLoop();
            SetPanel(PanelTone::Neutral, kStoppedHeadline, kStartAgainText);
            Refresh();
            return;
    }
}

void StationModel::EndLoop() {
    phase_ = StationPhase::Stopped;
    // A count still queued keeps the worker busy: the main window gets its buttons back when it
    // has reported.
    if (!requestInFlight_ && holdingHost_) {
        holdingHost_ = false;
        host_.SetStationRunning(false);
    }
}

void StationModel::OnTimer() {
    // Without the check for a pending request, a slow count would let the timer queue one after
    // another.
    if ((phase_ == StationPhase::WaitingForOne || phase_ == StationPhase::WaitingForRemoval) &&
        !requestInFlight_) {
        RequestCount();
    }
}

void StationModel::RequestCount() {
    if (hostClosing_) {
        return;
    }
    requestInFlight_ = host_.PostStationRequest(WM_THREAD_COUNT_DEVICES, {}, channel_);
}

void StationModel::OnDeviceCount(uint32_t count) {
    requestInFlight_ = false;
    switch (phase_) {
        case StationPhase::Stopped:
            EndLoop();  // gives the main window back, now that the worker is free
            Refresh();
            return;
        case StationPhase::WaitingForOne:
            if (count == 1 && peekPending_) {
                // The panel would name no serial; a count after the answer programs the unit.
                SetPanel(PanelTone::Neutral, kWaitingHeadline, kSerialBeingReadText);
            } else if (count == 1) {
                PostProgram(/*reprogramPassed=*/false);
            } else if (count >= 2) {
                SetPanel(PanelTone::Neutral, kWaitingHeadline, kRemoveAllButOneText);
            } else {
                SetPanel(PanelTone::Neutral, kWaitingHeadline, kAttachOneText);
            }
            break;
        case StationPhase::WaitingForRemoval:
            if (count == 0) {
                unitToRemove_.clear();
                phase_ = StationPhase::WaitingForOne;
                SetPanel(PanelTone::Neutral, kWaitingHeadline, kAttachNextText);
            }
            break;
        case StationPhase::Programming:
        case StationPhase::Stopping:
            break;  // not a report of this phase's request
    }
    Refresh();
}

void StationModel::PostProgram(bool reprogramPassed) {
    StationJob job{screen_.imagePath, *scheme_, LogPath(), reprogramPassed};
    if (host_.PostStationRequest(WM_THREAD_PROGRAM_UNIT, std::move(job), channel_)) {
        requestInFlight_ = true;
        phase_ = StationPhase::Programming;
        unitSerial_ = screen_.nextSerial;
        unitStarted_ = std::chrono::steady_clock::now();
        SetPanel(PanelTone::Busy, kProgrammingHeadline, ProgrammingText(unitSerial_));
    }
}

void StationModel::OnProgress(uint32_t percent) {
    if (phase_ != StationPhase::Programming) {
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - unitStarted_);
    SetPanel(PanelTone::Busy, kProgrammingHeadline,
             ProgressText(unitSerial_, percent, elapsed.count()));
    Refresh();
}

void StationModel::OnAlreadyPassed(const std::wstring& serial) {
    if (phase_ == StationPhase::Programming && !hostClosing_) {
        const BoxAnswer answer =
            ShowMessageBox({ReprogramPassedQuestion(serial), std::wstring(kStationCaption),
                            BoxIcon::Warning, BoxButtons::YesNo, &view_});
        // Stop or the main window's closing may have come while the box was open.
        if (answer == BoxAnswer::Yes && phase_ == StationPhase::Programming && !hostClosing_) {
            PostProgram(/*reprogramPassed=*/true);
            Refresh();
            return;
        }
    }
    unitToRemove_ = serial;
    if (phase_ == StationPhase::Programming && !hostClosing_) {
        phase_ = StationPhase::WaitingForRemoval;
        SetPanel(PanelTone::Neutral, kWaitingHeadline,
                 NotProgrammedPassedText(serial) + std::wstring(kRemoveControllerLine));
        RequestCount();
    } else {
        EndLoop();
        SetPanel(PanelTone::Neutral, kStoppedHeadline, NotProgrammedPassedText(serial));
    }
    Refresh();
    if (Closing()) {
        view_.CloseStation();
    }
}

void StationModel::OnUnitProgrammed(const UnitResult& unit) {
    requestInFlight_ = false;
    if (!unit.alreadyPassed.empty()) {
        return OnAlreadyPassed(unit.alreadyPassed);
    }
    // The log has the serial reserved already; config.ini follows so that it reads well too,
    // under the log's lock, which another program may hold between its reservation and its save.
    if (unit.nextSerialNumber && g_pIniFile) {
        SaveNextSerialUnderLock(*g_pIniFile, *unit.nextSerialNumber, LogPath());
    }
    if (unit.passed) {
        ++screen_.passed;
        unitToRemove_ = unit.serial;
        SetPanel(PanelTone::Pass, kPassHeadline, unit.serial);
    } else if (unit.stopped) {
        // Not a failure of the unit: the step that noticed the stop reported one, which is
        // not what went wrong.
        SetPanel(PanelTone::Warning, kStoppedHeadline, StoppedUnitText(unit));
    } else {
        ++screen_.failed;
        SetPanel(PanelTone::Fail, kFailHeadline, FailedUnitText(unit));
    }
    if (!unit.logWritten) {
        screen_.panel.detail += kLogNotWrittenLine;
    }
    const std::optional<SerialScheme> unitLeft = SchemeAfterUnit(scheme_, unit);
    LoadSettings();
    LoadLog();  // before a peek, as at the opening
    if (scheme_ != unitLeft) {
        RequestPeek();  // config.ini or the list changed meanwhile
    } else if (scheme_ && unit.peekAfter && !peekPending_) {
        // The unit's own walk of the log tells the next serial; a unit refused before that
        // reserved nothing, so the serial shown still stands.
        ShowPeek(*unit.peekAfter);
    }
    if (phase_ == StationPhase::Stopping || hostClosing_) {
        EndLoop();
        if (Closing()) {
            Refresh();
            view_.CloseStation();
            return;
        }
    } else if (phase_ == StationPhase::Programming) {
        phase_ = StationPhase::WaitingForRemoval;
        // A failure's own last line says what to do with the unit.
        if (unit.passed || unit.stopped) {
            screen_.panel.detail += kRemoveControllerLine;
        }
        RequestCount();
    }
    Refresh();
}

// ---- Settings -------------------------------------------------------------------------------

void StationModel::OnBrowse() {
    if (phase_ != StationPhase::Stopped || hostClosing_) {
        return;
    }
    std::optional<std::wstring> chosen =
        ChooseOpenFile({.title = FileDialogTitle(FileDialogPurpose::StationImage),
                        .defaultExtension = L"bin",
                        .filter = kImageFileFilter,
                        .mustExist = true,
                        .owner = &view_});
    if (!chosen) {
        return;
    }
    screen_.imagePath = *chosen;
    if (g_pIniFile) {
        const std::string section(kProductionSection);
        const RememberedPathSetting setting = EncodeRememberedPath(screen_.imagePath);
        g_pIniFile->SetEntry(section, kStationImageFileKey, setting.ansi, true);
        if (!setting.escaped.empty() ||
            !g_pIniFile->GetEntry(section, kStationImageFileEscapedKey, "").empty()) {
            g_pIniFile->SetEntry(section, kStationImageFileEscapedKey, setting.escaped, true);
        }
    }
    LoadImageInfo();
    Refresh();
}

bool StationModel::OnSaveNextSerial(const std::wstring& text) {
    if (phase_ != StationPhase::Stopped || peekPending_ || !g_pIniFile || !scheme_ ||
        !std::holds_alternative<SerialCounter>(*scheme_)) {
        return false;
    }
    const std::optional<uint64_t> next = ParseSettingNumber(text);
    if (!next) {
        return false;
    }
    // A save that failed still changed the number in memory, which the settings now read.
    const bool saved = SaveNextSerialUnderLock(*g_pIniFile, *next, LogPath());
    LoadSettings();
    RequestPeek();
    Refresh();
    return saved;
}

// ---- Closing --------------------------------------------------------------------------------

bool StationModel::AskToStopAndClose(std::wstring_view closesWhen) const {
    const bool unitInFlight =
        phase_ == StationPhase::Programming || phase_ == StationPhase::Stopping;
    return ShowMessageBox({StopAndCloseQuestion(unitInFlight, closesWhen),
                           std::wstring(kStationCaption), BoxIcon::Warning, BoxButtons::YesNo,
                           &view_}) == BoxAnswer::Yes;
}

bool StationModel::ConfirmHostClosing() {
    // The operator has already agreed to stop the unit, when closing the station window.
    if (phase_ == StationPhase::Stopped || closingAfterUnit_) {
        return true;
    }
    return AskToStopAndClose(kWindowsCloseWhenStopped);
}

void StationModel::OnCloseRequested() {
    if (Closing()) {
        return;  // on its way already
    }
    if (phase_ != StationPhase::Stopped && !AskToStopAndClose(kWindowClosesWhenStopped)) {
        return;
    }
    // The unit may have ended while the question was open.
    if (phase_ == StationPhase::Programming || phase_ == StationPhase::Stopping) {
        // Its result, and the record the worker writes before it reports, come first: the
        // operator sees how it ended, and nothing is left for a window that has gone.
        closingAfterUnit_ = true;
        if (phase_ == StationPhase::Programming) {
            host_.RequestStop();
            phase_ = StationPhase::Stopping;
        }
        SetPanel(PanelTone::Busy, kStoppingHeadline, kStoppingThenWindowClosesText);
        view_.ShowClosing();
        Refresh();
        return;
    }
    EndLoop();
    view_.CloseStation();
}

void StationModel::OnHostClosing() {
    hostClosing_ = true;
    if (phase_ == StationPhase::Programming || phase_ == StationPhase::Stopping) {
        // The main window has set the stop flag; the unit's result, recorded by the worker
        // before it quits, is shown and then the window goes.
        phase_ = StationPhase::Stopping;
        SetPanel(PanelTone::Busy, kStoppingHeadline, kStoppingThenWindowsCloseText);
        view_.ShowClosing();
        Refresh();
        return;
    }
    EndLoop();
    Refresh();
    view_.CloseStation();
}

void StationModel::OnClose() {
    if (phase_ == StationPhase::Programming) {
        host_.RequestStop();
        // The loop is not ended here, because the worker still has the unit: its report runs
        // EndLoop and releases the main window. If the unit is already stopping, nothing more
        // needs to be asked.
        phase_ = StationPhase::Stopping;
    } else if (phase_ != StationPhase::Stopping) {
        EndLoop();
    }
}

}  // namespace trelvik
