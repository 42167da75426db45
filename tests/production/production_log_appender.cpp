// Appends records to a production log as fast as it can: two of these at once show whether the
// lines of two processes ever mix. With "reserve" it reserves counter serials instead, from a
// "Next Serial" that never moves, so only the log keeps two processes apart.
// Usage: production_log_appender <log> <count> <tag> [reserve]
#include <cstdlib>
#include <string>

#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "production/SerialScheme.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        return 2;
    }
    const trelvik::ProductionLog log(trelvik::platform::NativeToWide(argv[1]));
    const int count = std::atoi(argv[2]);
    const std::wstring tag = trelvik::platform::NativeToWide(argv[3]);
    if (argc == 5) {
        const trelvik::SerialScheme scheme = trelvik::SerialCounter{L"U", 6, 1, 1, std::nullopt};
        for (int i = 0; i < count; ++i) {
            trelvik::ProductionRecord started;
            started.station = tag;
            trelvik::Reservation reservation;
            if (trelvik::ReserveNextSerial(
                    log, scheme, started, [](const std::wstring&) { return true; }, reservation) !=
                trelvik::ReserveProblem::None) {
                return 1;
            }
        }
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        trelvik::ProductionRecord record;
        record.time = L"2026-12-16T00:00:00.000+00:00";
        record.station = tag;
        record.operation = L"program";
        // Long enough that a torn write would show, with a comma and a quote to be quoted.
        record.file = L"image, \"" + tag + L"\" " + std::wstring(200, L'x') + L".bin";
        record.serial = tag + std::to_wstring(i);
        record.outcome = L"passed";
        if (!log.Append(record)) {
            return 1;
        }
    }
    return 0;
}
