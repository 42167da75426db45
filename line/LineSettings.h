// The line's settings, section "Trelvik Line" of config.ini: the database's ODBC connection
// string (never with its password), the station's name, the approved job and the serial block.
// The password comes from the environment, the driver's own store or the host's credential
// store, and only ever joins the connection string in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class CIniFile;

namespace trelvik {

inline constexpr std::string_view kLineSection = "Trelvik Line";
inline constexpr std::string_view kLineDatabaseKey = "Database";
inline constexpr std::string_view kLineStationKey = "Station";
inline constexpr std::string_view kLineJobKey = "Job";
inline constexpr std::string_view kLineSerialBlockKey = "Serial Block";
// Where a station finds the password when the driver keeps none.
inline constexpr std::wstring_view kLinePasswordVariable = L"TRELVIK_LINE_PASSWORD";
inline constexpr std::wstring_view kLineCredentialName = L"Trelvik Line";

struct LineSettings {
    std::string database;  // the connection string as written, in the code page of config.ini
    std::wstring station;  // the host name unless set
    std::wstring job;      // empty: no approved job is asked for
    uint64_t serialBlock = 0;
};

// Why the section was refused: the identifier to report and the words for the operator.
struct LineSettingsRefusal {
    uint32_t id;
    std::wstring detail;
};

// No section, or no "Database" in it: the station runs on its local files as it always did.
struct NoLine {};

using LineSettingsRead = std::variant<NoLine, LineSettings, LineSettingsRefusal>;

// Reads the section. A password in "Database" (Pwd= or Password=, in any case) is refused with
// 43051; a line of the section that is none of its settings, or a "Serial Block" that is no
// number, with 43050.
LineSettingsRead ReadLineSettings(const CIniFile& configuration, std::wstring hostName);

// One attribute of an ODBC connection string: "key=value" or "key={value}" with "}}" inside.
struct ConnectionAttribute {
    std::string key;    // as written, blanks around it removed
    std::string value;  // without the braces, "}}" as "}"
};
// The attributes in order; a part without "=" is kept as a key with an empty value.
std::vector<ConnectionAttribute> ParseConnectionString(std::string_view text);
// Whether an attribute names a password (PWD or PASSWORD in any case).
bool IsPasswordKey(std::string_view key);
// The connection string for the trace and for messages: each password's value as "***".
std::string MaskedConnectionString(std::string_view text);

// The connection string to connect with and the secrets to keep out of every message.
struct LineCredentials {
    std::string connectionString;
    std::vector<std::string> secrets;
    std::wstring passwordSource;  // for the trace: where the password came from, never what
};
// `password` from TRELVIK_LINE_PASSWORD or the credential store, appended as PWD; nothing
// appended without one (a DSN or the driver's password file supplies it).
LineCredentials CredentialsFor(const LineSettings& settings,
                               const std::optional<std::wstring>& password,
                               std::wstring passwordSource);
// The host's password for the line: the environment first, then (Windows) the credential store.
LineCredentials LineCredentialsFromHost(const LineSettings& settings);

}  // namespace trelvik
