// The line on the command line: the station of config.ini's [Trelvik Line] for every recorded
// operation, and the commands of the line itself (--line-init, --line-sync).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "line/LineAttach.h"
#include "line/LineSettings.h"
#include "line/LineStation.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"

namespace trelvik {

// "--line-init", "--line-sync", "--line-load-list <file>", "--line-approve <image> <job>" and
// "--line-report [--since <date>]" as the first word.
std::optional<ParsedCommand> ParseLineGrammar(std::wstring_view workString);
inline constexpr uint8_t kLineInitLetter = 'i';
inline constexpr uint8_t kLineSyncLetter = 's';
inline constexpr uint8_t kLineLoadListLetter = 'l';
inline constexpr uint8_t kLineApproveLetter = 'a';
inline constexpr uint8_t kLineReportLetter = 'r';

// Runs one of them; the failure goes to g_dwErrorCode as every command's does. 1 on success.
uint32_t RunLineCommand(uint8_t letter, const std::wstring& argument);

}  // namespace trelvik
