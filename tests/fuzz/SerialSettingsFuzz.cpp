// The production and backup settings on arbitrary configuration text, with a serial list file
// of arbitrary bytes. Properties:
// - the settings either give a scheme or say why not, and never crash or throw;
// - a counter reads back every serial it formats as the same number, and the serials of a
//   number and the next one differ;
// - a list holds only serials a log can keep as they are: trimmed, no control character, no byte
//   that is not UTF-8 text;
// - the backup settings are read whatever the text holds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "core/IniFile.h"
#include "platform/Text.h"
#include "production/Backups.h"
#include "production/SerialScheme.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using trelvik::fuzz::Check;
using trelvik::fuzz::Reader;

const std::filesystem::path& ListFolder() {
    static const std::filesystem::path folder = [] {
        // A folder of this process's own: libFuzzer's workers run side by side.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        std::filesystem::path made = std::filesystem::temp_directory_path() /
                                     ("trelvik-serial-settings-fuzz-" + std::to_string(stamp));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader input(data, size);
    const uint64_t number = static_cast<uint64_t>(input.Number(4)) << 32 | input.Number(4);
    const size_t split = input.Number(2);
    const std::vector<uint8_t> rest = input.Rest();
    const std::string text(rest.begin(), rest.end());
    const std::string settings = text.substr(0, std::min(split, text.size()));
    const std::string listBytes = text.substr(std::min(split, text.size()));
    {
        std::ofstream list(ListFolder() / "list.txt", std::ios::binary | std::ios::trunc);
        list << listBytes;
    }
    CIniFile ini(L"");
    ini.LoadFromText("[Trelvik Production]\r\nSerial List=list.txt\r\n" + settings);
    CIniFile counterIni(L"");
    counterIni.LoadFromText("[Trelvik Production]\r\n" + settings);

    const std::wstring folder = ListFolder().wstring() + L"/";
    for (const CIniFile* configuration : {&ini, &counterIni}) {
        const auto scheme = trelvik::ReadSerialScheme(*configuration, folder);
        if (const auto* problem = std::get_if<std::wstring>(&scheme)) {
            Check(!problem->empty(), "a refusal says why");
            continue;
        }
        const trelvik::SerialScheme& read = std::get<trelvik::SerialScheme>(scheme);
        if (const auto* counter = std::get_if<trelvik::SerialCounter>(&read)) {
            const std::optional<std::wstring> serial = trelvik::FormatSerial(*counter, number);
            if (serial) {
                Check(trelvik::CounterNumberOf(*counter, *serial) == number,
                      "a counter reads its own serial back as its number");
                if (number < std::numeric_limits<uint64_t>::max()) {
                    Check(trelvik::FormatSerial(*counter, number + 1) != serial,
                          "two numbers, two serials");
                }
            }
            continue;
        }
        for (const std::wstring& serial : std::get<trelvik::SerialList>(read).serials) {
            Check(!serial.empty() && serial.front() != L' ' && serial.back() != L' ',
                  "a list serial is trimmed");
            for (wchar_t c : serial) {
                Check(c >= L' ' && c != 0x7F && !(c >= 0xDC80 && c <= 0xDCFF),
                      "a list serial is text a log keeps as it is");
            }
        }
    }
    const auto backups = trelvik::ReadBackupSettings(&counterIni);
    if (const auto* settings = std::get_if<trelvik::BackupSettings>(&backups)) {
        // Read only when every value is exactly a number: never a default in place of a value.
        if (counterIni.FindSection(trelvik::kBackupSection) >= 0 &&
            counterIni.FindEntry(counterIni.FindSection(trelvik::kBackupSection),
                                 trelvik::kBackupsKeptKey) >= 0) {
            const std::string text =
                counterIni.GetEntry(trelvik::kBackupSection, trelvik::kBackupsKeptKey, "");
            Check(trelvik::ParseSettingNumber(trelvik::platform::AnsiToWide(text)) ==
                      std::optional<uint64_t>(settings->keep),
                  "Keep is the number written");
        }
    } else {
        Check(!std::get<std::wstring>(backups).empty(), "a refusal says why");
    }
    return 0;
}
