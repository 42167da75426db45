// The production station without the toolkit: the loop that waits for exactly one controller,
// programs it with the next serial, shows PASS or FAIL, waits for its removal and goes on; the
// counts, the texts of the window and what its buttons allow. The window (StationDlg) shows
// a StationScreen and turns clicks, keys and its timer into the handlers below.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "operations/KxThread.h"
#include "operations/ProgramUnit.h"
#include "production/SerialScheme.h"
#include "targets/Production.h"
#include "ui/OperatorPrompts.h"
#include "ui/StationTexts.h"
#include "ui/WindowChannel.h"

namespace trelvik {

// What the station asks of the main dialog, which owns the worker.
class StationHost {
  public:
    virtual ~StationHost() = default;
    // True when the worker is ready and runs no request of the main window.
    virtual bool StationCanRun() const = 0;
    // The main window's own buttons are disabled while the station runs.
    virtual void SetStationRunning(bool running) = 0;
    // Queues a request of the station to the worker, which answers to `replyTo`: a count of the
    // attached controllers (WM_DEVICE_COUNT), a unit (WM_UNIT_PROGRAMMED with its UnitResult),
    // or a peek of the serial the next unit would get, which walks the whole log
    // (WM_NEXT_SERIAL_PEEKED with its SerialPeek). False when nothing could be queued (the
    // window closes).
    virtual bool PostStationRequest(uint32_t request, WorkerJob job,
                                    std::shared_ptr<WorkerClient> replyTo) = 0;
    // The answer of a count or a unit has come: the worker is free of the station again.
    virtual void StationRequestEnded(uint32_t request) = 0;
    // A peek's answer has come: true when it is the newest peek's, the only one worth showing.
    virtual bool StationPeekAnswered() = 0;
    // Where the station's answers go once its window has closed.
    virtual ChannelEnd* StationHeir() = 0;
    // Asks the running unit to stop (the operator's stop flag), and reads that flag.
    virtual void RequestStop() = 0;
    virtual bool ReadStopFlag() = 0;
    // Why these bytes of a file cannot be programmed by this program (not the memory's size, no
    // configuration record), in the download file's own words; empty when they can.
    virtual std::wstring ImageProblem(std::span<const uint8_t> bytes) const = 0;
    // The main window's download file when it is loaded and accepted; empty otherwise. Offered
    // to a station that has no image of its own.
    virtual std::wstring AcceptedDownloadFile() const = 0;
};

enum class StationPhase {
    Stopped,
    WaitingForOne,      // until exactly one controller is attached
    Programming,        // the worker programs the unit
    Stopping,           // Stop was pressed while a unit was programmed
    WaitingForRemoval,  // the result is shown until the unit is removed
};

// Warning: the operator stopped a unit; it neither passed nor failed.
enum class PanelTone { Neutral, Busy, Pass, Fail, Warning };

struct StationPanel {
    PanelTone tone = PanelTone::Neutral;
    std::wstring headline;  // WAITING, PROGRAMMING, PASS, FAIL, STOPPED
    std::wstring detail;    // the serial, the failure, or what the operator does next
    bool operator==(const StationPanel&) const = default;
};

// One line of the log list.
struct StationLogLine {
    std::wstring time;
    std::wstring serial;
    std::wstring operation;
    std::wstring outcome;
    std::wstring result;
    bool operator==(const StationLogLine&) const = default;
};

// Everything the window shows.
struct StationScreen {
    std::wstring imagePath;
    std::wstring imageInfo;   // size and CRC-32, or why the file cannot be read
    std::wstring schemeText;  // the serial scheme, or why the settings are invalid
    bool schemeValid = false;
    // The serial the next unit gets, as the log and the scheme say; kReadingTheLog until the
    // worker has found it.
    std::wstring nextSerial;
    // Why the next unit does not take the counter's "Next Serial" (the log has reserved past
    // it); empty when it does.
    std::wstring nextSerialNote;
    std::wstring counterNext;  // "Next Serial" of a counter; empty for a list
    StationPanel panel;
    int passed = 0;
    int failed = 0;
    std::vector<StationLogLine> log;
    // What the controls allow.
    bool startEnabled = false;
    bool stopEnabled = false;
    bool browseEnabled = false;
    bool counterEditable = false;
};

class StationView : public PromptOwner {
  public:
    virtual ~StationView() = default;
    virtual void ShowScreen(const StationScreen& screen) = 0;
    // The loop ended because the main window is closing: the station window goes too.
    virtual void CloseStation() = 0;
    // Says, in the window, that it closes once the unit being programmed has stopped.
    virtual void ShowClosing() = 0;
    // Queues a message to the station window itself, from any thread; never waits.
    virtual void Queue(WindowMessage message) = 0;
};

// Where the configuration and the log live this run.
struct StationFolders {
    std::wstring configuration;  // ends in a separator
    std::wstring log;            // ends in a separator
};

class StationModel final : public ChannelEnd {
  public:
    static constexpr size_t kLogLines = 10;
    static constexpr std::wstring_view kReadingTheLog = kReadingTheLogText;

    StationModel(StationView& view, StationHost& host, StationFolders folders);
    ~StationModel() override;
    StationModel(const StationModel&) = delete;
    StationModel& operator=(const StationModel&) = delete;

    // Reads the settings, the image and the log, and shows them.
    void OnOpen();
    void OnStart();
    void OnStop();
    // The polling timer: asks for a count while the loop waits for a unit or its removal.
    void OnTimer();
    // "..." : chooses the image file and remembers it.
    void OnBrowse();
    // The operator's "Next Serial" of a counter; false (and nothing saved) when the text is not
    // a number, or while the next serial is being read.
    bool OnSaveNextSerial(const std::wstring& text);
    // Every message of the station's channel, on the window's thread, in the order posted.
    void OnMessage(uint32_t message, uint32_t wParam, const WorkerReply& reply);
    // The worker's answers and the unit's reports.
    void OnDeviceCount(uint32_t count);
    void OnUnitProgrammed(const UnitResult& unit);
    // The unit's progress in percent, as the main window's gauge would show it.
    void OnProgress(uint32_t percent);
    void OnNextSerialPeeked(const SerialPeek& peek);

    // The station window's end of its channel.
    void Queue(WindowMessage message) override { view_.Queue(std::move(message)); }
    bool ReadStopFlag() override { return host_.ReadStopFlag(); }
    // The main window is about to close: true when the loop is stopped, or the operator agrees
    // to stop it (the unit being programmed with it).
    bool ConfirmHostClosing();
    // The station window's own close box (or Escape once stopped): while the loop runs the
    // operator is asked first. The window then closes at once, or, with a unit in flight, is
    // shown stopping and closes once the unit's result (and its record) is in.
    void OnCloseRequested();
    // The main window closes: no more requests. A unit in flight is stopped and shown stopping;
    // the station window closes once its result has come, else at once.
    void OnHostClosing();
    // The station window closes: the loop stops.
    void OnClose();

    StationPhase Phase() const { return phase_; }
    const StationScreen& Screen() const { return screen_; }

  private:
    void LoadSettings();
    // Asks the worker for the next serial; the window shows kReadingTheLog meanwhile.
    void RequestPeek();
    void ShowPeek(const SerialPeek& peek);
    // Asks whether to stop the loop and close; `closesWhen` says when the windows go.
    bool AskToStopAndClose(std::wstring_view closesWhen) const;
    void LoadImageInfo();
    void LoadLog();
    void Refresh();
    // The main window or the station's own close is ending the station.
    bool Closing() const { return hostClosing_ || closingAfterUnit_; }
    void RequestCount();
    void SetPanel(PanelTone tone, std::wstring_view headline, std::wstring_view detail);
    void EndLoop();
    // The controller holds a serial that passed: programmed again only if the operator says so.
    void OnAlreadyPassed(const std::wstring& serial);
    void PostProgram(bool reprogramPassed);
    std::wstring LogPath() const;

    StationView& view_;
    // The image file was read and passes the download file's checks.
    bool imageUsable_ = false;
    // The unit being programmed: its serial, and when it began, for its progress line.
    std::wstring unitSerial_;
    std::chrono::steady_clock::time_point unitStarted_{};
    StationHost& host_;
    StationFolders folders_;
    StationScreen screen_;
    StationPhase phase_ = StationPhase::Stopped;
    std::optional<SerialScheme> scheme_;
    // A request of the station is queued or running; the loop posts no second one.
    bool requestInFlight_ = false;
    // The next serial is being read; Start waits for it.
    bool peekPending_ = false;
    bool hostClosing_ = false;
    // The operator closed the station window during a unit: it goes when the unit has ended.
    bool closingAfterUnit_ = false;
    // True while the main window's buttons are held disabled for the station.
    bool holdingHost_ = false;
    // The serial of a unit that passed (or that the operator chose not to program again) and
    // has not been seen removed since: a new Start waits for its removal first.
    std::wstring unitToRemove_;
    // The station's requests answer here; the worker keeps it while one of them runs.
    std::shared_ptr<WindowChannel> channel_;
};

}  // namespace trelvik
