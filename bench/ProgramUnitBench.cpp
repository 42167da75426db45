// What a serial number per unit costs: -P against -W of the same image on the simulated card
// reader, with the fixed waits replaced by an instant sleeper. Both record their operation in the
// production log; -P also reserves its serial (a locked read of the log and a flushed append) and
// writes "Next Serial" back. The counter extra_pct is the share -P takes beyond -W; the goal is at
// most 5.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/ProductionCommand.h"
#include "core/Configuration.h"
#include "core/Reports.h"
#include "platform/Seams.h"
#include "production/ConfigurationSave.h"
#include "targets/Targets.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace {

class InstantSleeper final : public trelvik::platform::Sleeper {
  public:
    void Sleep(std::chrono::milliseconds) override {}
};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_ProgramUnitAgainstDownload(benchmark::State& state) {
    trelvik::testing::SimFixture sim;
    trelvik::testing::TempFolder folder;
    InstantSleeper sleeper;
    trelvik::platform::SetSleeper(&sleeper);
    // The program's folder holds config.ini, the log and the image.
    trelvik::platform::SetExecutableFolderForTesting(folder.WideFolder());
    folder.Write("config.ini",
                 "[Trelvik Production]\r\nSerial Prefix=B\r\nSerial Digits=9\r\nNext Serial=1\r\n");
    trelvik::LoadConfiguration();
    trelvik::platform::SetExecutableFolderForTesting(
        trelvik::testing::SimFixture::BinFolder().wstring() + L"/");
    CFlashInfo_USB target;
    if (!target.LoadKxLib() || !target.LoadKxFun() || target.Read() != 1) {
        state.SkipWithError("the simulated card reader cannot be bound or read");
        return;
    }
    trelvik::platform::SetExecutableFolderForTesting(folder.WideFolder());
    const std::string image(target.ImageData.begin(), target.ImageData.end());
    const std::wstring path = folder.Write("image.bin", image).wstring();

    std::chrono::steady_clock::duration download{};
    std::chrono::steady_clock::duration program{};
    // The two take turns going first: the state one leaves the simulator in must not count
    // for the other.
    bool downloadFirst = true;
    auto timed = [](auto operation, std::chrono::steady_clock::duration& total) {
        const auto start = std::chrono::steady_clock::now();
        const uint32_t result = operation();
        total += std::chrono::steady_clock::now() - start;
        return result;
    };
    trelvik::CommandLineReports reports;
    auto runDownload = [&] {
        return timed([&] { return trelvik::RecordedDownload(target, path, reports); }, download);
    };
    auto runProgram = [&] {
        return timed([&] { return trelvik::ProgramFromCommandLine(target, path, reports); },
                     program);
    };
    for (auto _ : state) {
        g_dwErrorCode = 0;
        const uint32_t first = downloadFirst ? runDownload() : runProgram();
        const uint32_t second = downloadFirst ? runProgram() : runDownload();
        downloadFirst = !downloadFirst;
        if (first != 1 || second != 1 || g_dwErrorCode != 0) {
            state.SkipWithError("a download or a unit failed");
            break;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        state.counters["download_ms"] = Seconds(download) * 1000 / iterations;
        state.counters["program_ms"] = Seconds(program) * 1000 / iterations;
        state.counters["extra_pct"] = (Seconds(program) / Seconds(download) - 1) * 100;
    }
    target.FreeKxLib();
    trelvik::SaveConfiguration();
    trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
    trelvik::platform::SetSleeper(nullptr);
}
BENCHMARK(BM_ProgramUnitAgainstDownload)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
