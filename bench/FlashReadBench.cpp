// The program's own cost on a 64 KiB mode-2 flash read against the simulated card reader with
// no latency: count, open, status reads, 16 block reads with progress, close.
#include <benchmark/benchmark.h>

#include "app/Notify.h"
#include "platform/Platform.h"
#include "target/Targets.h"
#include "tests/support/SimFixture.h"

namespace {

class InstantSleeper final : public platform::Sleeper {
  public:
    void Sleep(std::chrono::milliseconds) override {}
};

void BM_FlashReadMode2(benchmark::State& state) {
    trelvik::testing::SimFixture sim;  // the default bench: one 64 KiB controller in mode 2
    InstantSleeper sleeper;
    platform::SetSleeper(&sleeper);
    platform::SetExecutableFolderForTesting(trelvik::testing::SimFixture::BinFolder().wstring() +
                                            L"/");
    CFlashInfo_USB target;
    if (!target.LoadKxLib() || !target.LoadKxFun()) {
        state.SkipWithError("the simulated card reader cannot be bound");
        return;
    }
    for (auto _ : state) {
        uint32_t result = target.Read();
        if (result != 1 || target.ImageSize() != 0x10000) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(target.ImageData.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x10000);
    target.FreeKxLib();
    platform::SetExecutableFolderForTesting(std::nullopt);
    platform::SetSleeper(nullptr);
}
BENCHMARK(BM_FlashReadMode2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
