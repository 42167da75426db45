// Appends records to a production log as fast as it can: two of these at once show whether the
// lines of two processes ever mix. Usage: production_log_appender <log> <count> <tag>
#include <cstdlib>
#include <string>

#include "core/ProductionLog.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const trelvik::CProductionLog log(platform::NativeToWide(argv[1]));
    const int count = std::atoi(argv[2]);
    const std::wstring tag = platform::NativeToWide(argv[3]);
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
