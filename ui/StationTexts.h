// The production station's own words: its panel, its questions and the lines about its settings,
// image and serials. The main and detail dialogs' words are in ui/OperatorTexts.h; the string
// table says what failed, these say why and what to do next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "operations/ProgramUnit.h"
#include "production/SerialScheme.h"

namespace trelvik {

// ---- The panel's headline: the state of the loop in one word -----------------------------------
inline constexpr std::wstring_view kStoppedHeadline = L"STOPPED";
inline constexpr std::wstring_view kWaitingHeadline = L"WAITING";
inline constexpr std::wstring_view kStoppingHeadline = L"STOPPING";
inline constexpr std::wstring_view kProgrammingHeadline = L"PROGRAMMING";
inline constexpr std::wstring_view kPassHeadline = L"PASS";
inline constexpr std::wstring_view kFailHeadline = L"FAIL";

// ---- The panel's detail: what the operator does next ------------------------------------------

// Under STOPPED when the window opens.
inline constexpr std::wstring_view kStartFirstUnitText =
    L"Press Start (Enter) to program units one by one.";
// Under STOPPED after Stop while the loop waited for a unit.
inline constexpr std::wstring_view kStartAgainText = L"Press Start (Enter) to go on.";
// Under WAITING while no controller is attached.
inline constexpr std::wstring_view kAttachOneText = L"Attach one controller.";
// Under WAITING after a unit has been removed.
inline constexpr std::wstring_view kAttachNextText = L"Attach the next controller.";
// Under WAITING while more than one controller is attached; also the advice under a FAIL that
// found more than one.
inline constexpr std::wstring_view kRemoveAllButOneText = L"Remove all but one controller.";
// Under WAITING while one controller is attached but the next serial is not known yet.
inline constexpr std::wstring_view kSerialBeingReadText = L"The next serial is being read.";
// Under STOPPING after Stop during a unit.
inline constexpr std::wstring_view kStoppingUnitText = L"The unit's programming is being stopped.";
// Under STOPPING after the station window was closed during a unit.
inline constexpr std::wstring_view kStoppingThenWindowClosesText =
    L"The unit's programming is being stopped; the window closes then.";
// Under STOPPING after the main window was closed during a unit.
inline constexpr std::wstring_view kStoppingThenWindowsCloseText =
    L"The unit's programming is being stopped; the windows close then.";
// The last line under a PASS or a STOPPED unit, and under a unit that holds a passed serial.
inline constexpr std::wstring_view kRemoveControllerLine = L"\nRemove the controller.";
// The line added under a unit whose record the log did not take.
inline constexpr std::wstring_view kLogNotWrittenLine =
    L"\nThe production log could not be written.";

// Under WAITING when Start finds the unit that passed still attached.
std::wstring RemovePassedUnitFirstText(const std::wstring& serial);
// Under PROGRAMMING as the unit starts.
std::wstring ProgrammingText(const std::wstring& serial);
// Under PROGRAMMING as the write goes on: the serial, the percentage and the seconds so far.
std::wstring ProgressText(const std::wstring& serial, uint32_t percent, int64_t seconds);
// Under WAITING or STOPPED when the attached controller holds a serial that has passed and the
// operator did not program it again.
std::wstring NotProgrammedPassedText(const std::wstring& serial);
// The panel after a unit the operator stopped: the stop, the serial and what the controller
// holds.
std::wstring StoppedUnitText(const UnitResult& unit);
// The panel after a unit that failed: the serial, the failure, what the controller holds (or why
// nothing was written) and what to do, one short line each.
std::wstring FailedUnitText(const UnitResult& unit);

// ---- The settings, the image and the serials ---------------------------------------------------

// The scheme's line when there is no config.ini.
inline constexpr std::wstring_view kNoConfigurationText = L"There is no configuration file.";
// In place of the scheme when config.ini has a [Trelvik Line]: this window takes no serial then.
inline constexpr std::wstring_view kOnALineText =
    L"This station is on a line ([Trelvik Line] in config.ini): this window does not take the "
    L"line's serials, so it programs nothing. Program with the gang station or trelvik -P.";
// The next serial while the log is being walked for it.
inline constexpr std::wstring_view kReadingTheLogText = L"reading the log\u2026";
// The next serial when the scheme has none left.
inline constexpr std::wstring_view kNoSerialLeftText = L"none left";
// The image's line before a file is chosen.
inline constexpr std::wstring_view kNoImageFileText = L"No image file chosen.";

// The text of a scheme for the window: "VR2024{digits 6} from 000017, step 1, up to 999999" or
// "list.txt (120 serials)".
std::wstring DescribeSerialScheme(const SerialScheme& scheme);
// The note under the next serial when the saved "Next Serial" is behind what the log reserved.
std::wstring SerialInLogNote(const std::wstring& highestReserved, const std::wstring& next);
// The image's line when the file cannot be read, and why.
std::wstring UnreadableImageText(const std::wstring& why);
// The image's line for a file every Start would refuse: its size and checksum, and why.
std::wstring UnprogrammableImageText(const std::wstring& description, const std::wstring& problem);

// ---- The station's questions -------------------------------------------------------------------

// The caption of the station's boxes.
inline constexpr std::wstring_view kStationCaption = L"Production Station";
// Asked when the controller attached holds a serial the log shows as passed.
std::wstring ReprogramPassedQuestion(const std::wstring& serial);
// Asked when a window is closed while the loop runs; closesWhen says which windows close, and
// when, if a unit is in flight.
std::wstring StopAndCloseQuestion(bool unitInFlight, std::wstring_view closesWhen);
// The end of that question when the station window is closed.
inline constexpr std::wstring_view kWindowClosesWhenStopped =
    L"The window closes once it has stopped.";
// The end of that question when the main window is closed.
inline constexpr std::wstring_view kWindowsCloseWhenStopped =
    L"The windows close once it has stopped.";

}  // namespace trelvik
