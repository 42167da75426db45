// Message numbers of the program. Every message is posted (never sent) and carries one 32-bit
// parameter; the window layer maps them onto its own events.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Messages to the main dialog.
inline constexpr uint32_t WM_WORKER_READY = 1041;
inline constexpr uint32_t WM_WORKER_EXITED = 1042;
inline constexpr uint32_t WM_PROGRESS = 1043;
inline constexpr uint32_t WM_OP_FAILED = 1044;
inline constexpr uint32_t WM_OP_FATAL = 1045;
inline constexpr uint32_t WM_OP_SUCCEEDED = 1046;
inline constexpr uint32_t WM_FILE_IMAGE_LOADED = 1050;
inline constexpr uint32_t WM_DEVICE_IMAGE_CHANGED = 1051;
// The production station's reports: how many controllers are attached (wParam), and that the
// unit's programming has ended (its result is read from the worker).
inline constexpr uint32_t WM_DEVICE_COUNT = 1052;
inline constexpr uint32_t WM_UNIT_PROGRAMMED = 1053;
// The production log could not take the record of the operation whose result follows.
inline constexpr uint32_t WM_PRODUCTION_LOG_FAILED = 1054;
// The backup before a write has ended (wParam 1: saved); what it gave is read from the worker.
inline constexpr uint32_t WM_BACKUP_MADE = 1055;
// A failed or stopped write's read-back: what the controller now holds comes before the result.
inline constexpr uint32_t WM_WRITE_OUTCOME = 1056;
// The station's peek of the next serial has ended; its answer is read from the worker.
inline constexpr uint32_t WM_NEXT_SERIAL_PEEKED = 1057;
// The download file on disk is no longer the one loaded (wParam: trelvik::FileChange); the
// Download request ended without touching the controller.
inline constexpr uint32_t WM_DOWNLOAD_FILE_CHANGED = 1058;
// Requests to the worker thread.
inline constexpr uint32_t WM_THREAD_DOWNLOAD = 1073;
inline constexpr uint32_t WM_THREAD_ERASE = 1074;
inline constexpr uint32_t WM_THREAD_UPDATE = 1075;
inline constexpr uint32_t WM_THREAD_READ = 1076;
inline constexpr uint32_t WM_THREAD_LOAD_FILE = 1083;
// The production station's requests: count the attached controllers; program the next unit.
inline constexpr uint32_t WM_THREAD_COUNT_DEVICES = 1084;
inline constexpr uint32_t WM_THREAD_PROGRAM_UNIT = 1085;
// Read the controller and keep its content as a backup before the next write.
inline constexpr uint32_t WM_THREAD_BACKUP = 1086;
// The production station's: find the serial its next unit would get (a walk of the whole log).
inline constexpr uint32_t WM_THREAD_PEEK_NEXT_SERIAL = 1087;
// Messages to the detail dialog.
inline constexpr uint32_t WM_DETAIL_SHOW = 1104;
inline constexpr uint32_t WM_HEX_SCROLL_TO = 1115;
inline constexpr uint32_t WM_HEX_SCROLL_BELOW_BASE = 1116;
inline constexpr uint32_t WM_HEX_SCROLL_ABOVE_BASE = 1117;
inline constexpr uint32_t WM_HEX_REFRESH = 1119;
// Between skinned buttons of one group.
inline constexpr uint32_t WM_SKIN_UNCHECK = 1280;
// The system's command message (WM_COMMAND, wParam = the command id), which the detail dialog
// posts to the main dialog when it is closed. Named apart from the system header's macro.
inline constexpr uint32_t WM_DIALOG_COMMAND = 0x0111;

namespace trelvik {

struct MessageName {
    uint32_t number;
    std::string_view name;
};

// Every message of the program, for traces and for the registry self-check.
inline constexpr std::array kMessages{
    MessageName{WM_WORKER_READY, "WM_WORKER_READY"},
    MessageName{WM_WORKER_EXITED, "WM_WORKER_EXITED"},
    MessageName{WM_PROGRESS, "WM_PROGRESS"},
    MessageName{WM_OP_FAILED, "WM_OP_FAILED"},
    MessageName{WM_OP_FATAL, "WM_OP_FATAL"},
    MessageName{WM_OP_SUCCEEDED, "WM_OP_SUCCEEDED"},
    MessageName{WM_FILE_IMAGE_LOADED, "WM_FILE_IMAGE_LOADED"},
    MessageName{WM_DEVICE_IMAGE_CHANGED, "WM_DEVICE_IMAGE_CHANGED"},
    MessageName{WM_DEVICE_COUNT, "WM_DEVICE_COUNT"},
    MessageName{WM_UNIT_PROGRAMMED, "WM_UNIT_PROGRAMMED"},
    MessageName{WM_PRODUCTION_LOG_FAILED, "WM_PRODUCTION_LOG_FAILED"},
    MessageName{WM_BACKUP_MADE, "WM_BACKUP_MADE"},
    MessageName{WM_WRITE_OUTCOME, "WM_WRITE_OUTCOME"},
    MessageName{WM_NEXT_SERIAL_PEEKED, "WM_NEXT_SERIAL_PEEKED"},
    MessageName{WM_DOWNLOAD_FILE_CHANGED, "WM_DOWNLOAD_FILE_CHANGED"},
    MessageName{WM_THREAD_DOWNLOAD, "WM_THREAD_DOWNLOAD"},
    MessageName{WM_THREAD_ERASE, "WM_THREAD_ERASE"},
    MessageName{WM_THREAD_UPDATE, "WM_THREAD_UPDATE"},
    MessageName{WM_THREAD_READ, "WM_THREAD_READ"},
    MessageName{WM_THREAD_LOAD_FILE, "WM_THREAD_LOAD_FILE"},
    MessageName{WM_THREAD_COUNT_DEVICES, "WM_THREAD_COUNT_DEVICES"},
    MessageName{WM_THREAD_PROGRAM_UNIT, "WM_THREAD_PROGRAM_UNIT"},
    MessageName{WM_THREAD_BACKUP, "WM_THREAD_BACKUP"},
    MessageName{WM_THREAD_PEEK_NEXT_SERIAL, "WM_THREAD_PEEK_NEXT_SERIAL"},
    MessageName{WM_DETAIL_SHOW, "WM_DETAIL_SHOW"},
    MessageName{WM_HEX_SCROLL_TO, "WM_HEX_SCROLL_TO"},
    MessageName{WM_HEX_SCROLL_BELOW_BASE, "WM_HEX_SCROLL_BELOW_BASE"},
    MessageName{WM_HEX_SCROLL_ABOVE_BASE, "WM_HEX_SCROLL_ABOVE_BASE"},
    MessageName{WM_HEX_REFRESH, "WM_HEX_REFRESH"},
    MessageName{WM_SKIN_UNCHECK, "WM_SKIN_UNCHECK"},
};

}  // namespace trelvik
