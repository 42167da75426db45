// The program's own cost on a 64 KiB mode-2 flash read against the simulated card reader with
// no latency: count, open, status reads, 16 block reads with progress, close.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/Reports.h"
#include "platform/Seams.h"
#include "targets/Targets.h"
#include "tests/support/SimFixture.h"

namespace {

class InstantSleeper final : public trelvik::platform::Sleeper {
  public:
    void Sleep(std::chrono::milliseconds) override {}
};

void BM_FlashReadMode2(benchmark::State& state) {
    trelvik::testing::SimFixture sim;  // the default bench: one 64 KiB controller in mode 2
    InstantSleeper sleeper;
    trelvik::platform::SetSleeper(&sleeper);
    trelvik::platform::SetExecutableFolderForTesting(
        trelvik::testing::SimFixture::BinFolder().wstring() + L"/");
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
    trelvik::platform::SetExecutableFolderForTesting(std::nullopt);
    trelvik::platform::SetSleeper(nullptr);
}
BENCHMARK(BM_FlashReadMode2)->Unit(benchmark::kMillisecond);

// The same read against an in-memory controller that answers at once: what is left is the
// program's own work (count, open, status, 16 block reads with progress, close).
namespace memory_device {

std::vector<uint8_t> g_flash(0x10000, 0x5A);
constexpr KxHandle kHandle = 1;

KxHandle OpenStor(uint32_t* index) {
    return *index == 0 ? kHandle : 0;
}
KxHandle OpenNone(uint32_t*) {
    return 0;
}
void Close(KxHandle) {}
uint32_t Instance(KxHandle) {
    return 0x1001;
}
uint32_t Status(KxHandle, uint8_t* buffer, uint32_t length) {
    std::fill(buffer, buffer + length, uint8_t{0});
    buffer[15] = 0x80;  // extended status present
    return 1;
}
uint32_t Extended(KxHandle, uint8_t* buffer, uint32_t length) {
    std::fill(buffer, buffer + length, uint8_t{0});
    buffer[29] = 0x42;  // mode 2, no reset asked
    return 1;
}
uint32_t ReadFlash(KxHandle, uint32_t address, uint32_t length, uint8_t* buffer, uint32_t) {
    std::copy_n(g_flash.begin() + address, length, buffer);
    return 1;
}

}  // namespace memory_device

void BM_FlashReadMode2InMemory(benchmark::State& state) {
    using namespace memory_device;
    KxEntryPoints entry;
    entry.VSOpenKxUsbStor = &OpenStor;
    entry.VSOpenKxUsbDisk = &OpenNone;
    entry.VSOpenKxUsbCdrom = &OpenNone;
    entry.VSOpenKxPcieStor = &OpenNone;
    entry.VSClose = &Close;
    entry.VSGetHandleInst = &Instance;
    entry.VSReadStatus = &Status;
    entry.VSPpStatus = &Extended;
    entry.VSReadFlash2 = &ReadFlash;
    CFlashInfo_USB target;
    trelvik::DeviceChainOf(target).SetEntryPointsForTesting(entry);
    for (auto _ : state) {
        if (target.Read() != 1 || target.ImageData != g_flash) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(target.ImageData.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x10000);
}
BENCHMARK(BM_FlashReadMode2InMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
