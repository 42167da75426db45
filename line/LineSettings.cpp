/*
 * Turns the line's section of the configuration into settings, a refusal or the answer that there
 * is no line, then builds the connection string to connect with. ReadLineSettings comes first and
 * lets no string through that names a password; CredentialsFor takes its settings and joins the
 * password to them, listing the spellings to keep out of messages. ParseConnectionString serves
 * both the refusal and MaskedConnectionString, so the two agree on what counts as a password. No
 * state is kept between calls.
 */
#include "line/LineSettings.h"

#include <array>

#include "core/IniFile.h"
#include "core/StringTable.h"
#include "platform/Credentials.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "production/SerialScheme.h"

namespace trelvik {

namespace {

// A setting read below must stand in this list too, or ReadLineSettings refuses the section for
// holding it.
constexpr std::array<std::string_view, 4> kLineSettings{kLineDatabaseKey, kLineStationKey,
                                                        kLineJobKey, kLineSerialBlockKey};

// Cuts blanks and tabs only, at both ends: " a b " has first 1 and last 3, so three characters
// stay. Text of nothing but blanks returns early, because substr would throw on npos.
std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Folds ASCII letters only, whatever the locale; bytes of the code page above them pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value in braces when it holds what would end it otherwise.
std::string Braced(std::string_view value) {
    // Only '}' is doubled, as ParseConnectionString expects when it reads the value back: a}b
    // becomes {a}}b}.
    std::string braced = "{";
    for (char c : value) {
        braced += c;
        if (c == '}') {
            braced += '}';
        }
    }
    return braced + "}";
}

}  // namespace

// Reports no error: repeated keys stay as separate entries and a brace left open runs to the end
// of the text. Each round moves `at` forward, so the loop ends.
std::vector<ConnectionAttribute> ParseConnectionString(std::string_view text) {
    std::vector<ConnectionAttribute> attributes;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        const size_t semicolon = text.find(';', at);
        // The next ';' comes before the next '=', so this part has none of its own. In
        // "DSN=x;Trusted;UID=y" the second round starts at 6 and finds ';' at 13 but '=' at 17:
        // "Trusted" becomes a key alone. Empty parts, as in ";;", add nothing.
        if (equals == std::string_view::npos ||
            (semicolon != std::string_view::npos && semicolon < equals)) {
            const size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
            if (std::string key = Trimmed(text.substr(at, end - at)); !key.empty()) {
                attributes.push_back({std::move(key), {}});
            }
            at = end + 1;
            continue;
        }
        ConnectionAttribute attribute{Trimmed(text.substr(at, equals - at)), {}};
        size_t value = equals + 1;
        // Blanks are skipped before the test for '{', or a braced value after a blank would be cut
        // at its first ';'.
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) {
            ++value;
        }
        if (value < text.size() && text[value] == '{') {
            // Braces hold anything, a ';' too; "}}" is one '}'.
            size_t i = value + 1;
            for (; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        attribute.value += '}';
                        ++i;
                        continue;
                    }
                    break;
                }
                attribute.value += text[i];
            }
            // The search starts at the closing brace, so a ';' inside the value does not end the
            // attribute. Text between that brace and the next ';' is dropped.
            const size_t end = text.find(';', i);
            at = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            const size_t end = text.find(';', value);
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            attribute.value = Trimmed(text.substr(value, stop - value));
            // May be one past the size when no ';' follows; the loop's test then ends it before
            // substr could throw.
            at = stop + 1;
        }
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

// The whole key must match once trimmed and folded: " Pwd " does, "PWD2" does not.
bool IsPasswordKey(std::string_view key) {
    std::string folded;
    for (char c : Trimmed(key)) {
        folded += Lower(c);
    }
    return folded == "pwd" || folded == "password";
}

// Rebuilds the text from its attributes instead of cutting it, so a password in braces with a ';'
// inside is masked whole: "Server = a; Pwd={x;y}" gives "Server=a;Pwd=***".
std::string MaskedConnectionString(std::string_view text) {
    std::string masked;
    for (const ConnectionAttribute& attribute : ParseConnectionString(text)) {
        if (!masked.empty()) {
            masked += ';';
        }
        masked += attribute.key;
        if (IsPasswordKey(attribute.key)) {
            masked += "=***";
        } else if (!attribute.value.empty()) {
            masked += '=';
            masked += attribute.value.find_first_of(";{}") != std::string::npos
                          ? Braced(attribute.value)
                          : attribute.value;
        }
    }
    return masked;
}

LineSettingsRead ReadLineSettings(const CIniFile& configuration, std::wstring hostName) {
    const int section = configuration.FindSection(kLineSection);
    if (section < 0) {
        return NoLine{};
    }
    // Checked before an empty database means no line, so that a misspelt "Database" is refused and
    // not taken for a station without one.
    if (std::optional<std::wstring> stray =
            LineOfNoSetting(configuration, kLineSection, kLineSettings)) {
        return LineSettingsRefusal{ids::kLineSettingsInvalid, *stray};
    }
    LineSettings settings;
    settings.database = Trimmed(configuration.GetEntry(kLineSection, kLineDatabaseKey, ""));
    // The password is refused before anything else is looked at: nothing is connected to, and
    // the value is not repeated in the words that say why.
    for (const ConnectionAttribute& attribute : ParseConnectionString(settings.database)) {
        if (IsPasswordKey(attribute.key)) {
            return LineSettingsRefusal{
                ids::kLinePasswordInConfiguration,
                L"\"" + platform::AnsiToWide(kLineDatabaseKey) + L"\" of [" +
                    platform::AnsiToWide(kLineSection) + L"] holds a password (" +
                    platform::AnsiToWide(attribute.key) + L"=); give it in " +
                    std::wstring(kLinePasswordVariable) + L" or the driver's own store instead"};
        }
    }
    if (settings.database.empty()) {
        return NoLine{};
    }
    const std::string station = Trimmed(configuration.GetEntry(kLineSection, kLineStationKey, ""));
    settings.station = station.empty() ? std::move(hostName) : platform::AnsiToWide(station);
    settings.job =
        platform::AnsiToWide(Trimmed(configuration.GetEntry(kLineSection, kLineJobKey, "")));
    // An absent key leaves 0, with which LineStation reserves each serial in the database directly
    // and uses no lease.
    if (configuration.FindEntry(section, kLineSerialBlockKey) >= 0) {
        const std::optional<uint64_t> block = ParseSettingNumber(
            platform::AnsiToWide(configuration.GetEntry(kLineSection, kLineSerialBlockKey, "")));
        if (!block) {
            return LineSettingsRefusal{ids::kLineSettingsInvalid,
                                       L"\"" + platform::AnsiToWide(kLineSerialBlockKey) +
                                           L"\" of [" + platform::AnsiToWide(kLineSection) +
                                           L"] is not a number"};
        }
        settings.serialBlock = *block;
    }
    return settings;
}

// A missing or empty password leaves the connection string as configured and the secrets empty;
// the source is passed on either way.
LineCredentials CredentialsFor(const LineSettings& settings,
                               const std::optional<std::wstring>& password,
                               std::wstring passwordSource) {
    LineCredentials credentials{settings.database, {}, std::move(passwordSource)};
    if (password && !password->empty()) {
        const std::string secret = platform::WideToNative(*password);
        if (!credentials.connectionString.empty() && credentials.connectionString.back() != ';') {
            credentials.connectionString += ';';
        }
        // Braced whatever it holds, so a ';' in the password cannot begin another attribute:
        // "DSN=line" with p}w becomes "DSN=line;PWD={p}}w}".
        credentials.connectionString += "PWD=" + Braced(secret);
        // The driver may give it back in braces, escaped, or as it is: the longest form first,
        // so that no piece of it is left beside a mask.
        const std::string braced = Braced(secret);
        // For p}w these are {p}}w}, p}}w and p}w; the substr takes one brace off each end.
        credentials.secrets = {braced, braced.substr(1, braced.size() - 2), secret};
    }
    return credentials;
}

// The first source to return a value ends the search, and its name, not the value, becomes the
// password source.
LineCredentials LineCredentialsFromHost(const LineSettings& settings) {
    if (std::optional<std::wstring> password =
            platform::EnvironmentVariable(std::wstring(kLinePasswordVariable))) {
        return CredentialsFor(settings, password, std::wstring(kLinePasswordVariable));
    }
    if (std::optional<std::wstring> stored =
            platform::GenericCredentialSecret(std::wstring(kLineCredentialName))) {
        return CredentialsFor(settings, stored,
                              L"the credential \"" + std::wstring(kLineCredentialName) + L"\"");
    }
    return CredentialsFor(settings, std::nullopt, L"the driver's own store");
}

}  // namespace trelvik
