// The log's part of the next -P: the walk back through production.csv under its lock that finds
// the serials already reserved, for logs of 10, 100 and 200 MB, as written (records only) and
// with one line of a quarter of the file that is no record. A list scheme walks the whole file
// every time, so this is the longest such a walk takes. The time should grow with the size
// alone, and not with the long line.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "production/ProductionLog.h"
#include "production/SerialScheme.h"
#include "tests/support/TempFolder.h"

namespace {

using trelvik::ProductionLog;
using trelvik::ProductionRecord;

// A log of about `megabytes` MB; with a long line, a quarter of it is one line in the middle.
void WriteLog(const std::filesystem::path& path, int64_t megabytes, bool longLine) {
    std::ofstream log(path, std::ios::binary);
    log << trelvik::HeaderLine();
    const int64_t bytes = megabytes * 1000 * 1000;
    const int64_t recordBytes = longLine ? bytes * 3 / 4 : bytes;
    int64_t written = 0;
    for (int n = 0; written < recordBytes; ++n) {
        if (longLine && written >= recordBytes / 2 && written - 200 < recordBytes / 2) {
            log << std::string(static_cast<size_t>(bytes / 4), 'x') << "\r\n";
        }
        ProductionRecord record;
        record.time = L"2026-12-16T09:05:03.042+01:00";
        record.station = L"line-3";
        record.operation = L"program";
        record.serial = L"B" + std::to_wstring(n);
        record.outcome = L"started";
        const std::string line = trelvik::FormatRecordLine(record);
        log << line;
        written += static_cast<int64_t>(line.size());
    }
}

void BM_NextReservationWalk(benchmark::State& state) {
    trelvik::testing::TempFolder folder;
    const std::filesystem::path path = folder.path() / "production.csv";
    WriteLog(path, state.range(0), state.range(1) != 0);
    const ProductionLog log(folder.WidePath("production.csv"));
    const trelvik::SerialScheme list = trelvik::SerialList{L"", {L"B0", L"NEXT"}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(trelvik::PeekNextSerial(log, list));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    state.SetLabel(state.range(1) != 0 ? "one long line" : "records only");
}
BENCHMARK(BM_NextReservationWalk)
    ->ArgsProduct({{10, 100, 200}, {0, 1}})
    ->ArgNames({"MB", "long"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
