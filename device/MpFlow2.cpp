#include "device/MpFlow2.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "core/Reports.h"
#include "core/TraceLog.h"
#include "platform/Seams.h"

namespace {

constexpr int kTransferAttempts = 3;
constexpr std::chrono::milliseconds kTransferWait{128};

// Reads pause only before another try, while writes pause even after success.
enum class WaitAfter { FailedAttempt, EveryAttempt };

// Only the value 1 ends the attempts; the parts need a pause after a write before they answer
// again, also when the write went through.
template <class Transfer>
uint32_t Retry(trelvik::Reports& reports, WaitAfter waitAfter, Transfer transfer) {
    uint32_t result = 0;
    for (int attempt = 0; attempt < kTransferAttempts; ++attempt) {
        if (reports.StopRequested()) {
            return 0;
        }
        result = transfer();
        if (result != 1 || waitAfter == WaitAfter::EveryAttempt) {
            trelvik::platform::SleepFor(kTransferWait);
        }
        if (result == 1) {
            return 1;
        }
    }
    return result;
}

}  // namespace

uint32_t CMpFlow2::MP_ReadEeprom(std::span<uint8_t> buffer) {
    const auto length = static_cast<uint16_t>(buffer.size());
    return Retry(Reporter(), WaitAfter::FailedAttempt, [&] {
        return Library().VSReadEeprom(DeviceHandle(), length, buffer.data(), length);
    });
}

uint32_t CMpFlow2::MP_WriteEeprom(std::span<const uint8_t> data) {
    const auto length = static_cast<uint16_t>(data.size());
    // The library takes a writable buffer; the caller's image stays untouched.
    std::vector<uint8_t> outgoing(data.begin(), data.begin() + length);
    return Retry(Reporter(), WaitAfter::EveryAttempt, [&] {
        return Library().VSWriteEeprom(DeviceHandle(), length, outgoing.data(), length);
    });
}

uint32_t CMpFlow2::MP_WriteEepromBlock(std::span<const uint8_t> data) {
    std::array<uint8_t, kEepromBlockSize + 1> block{};
    std::copy_n(data.begin(), std::min<size_t>(data.size(), kEepromBlockSize), block.begin());
    return Retry(Reporter(), WaitAfter::EveryAttempt, [&] {
        return Library().VSWriteEeprom(DeviceHandle(), kEepromBlockSize, block.data(),
                                       kEepromBlockSize);
    });
}

uint32_t CMpFlow2::MP_ReadEfuse(std::span<uint8_t> buffer) {
    const auto length = static_cast<uint8_t>(buffer.size());
    return Retry(Reporter(), WaitAfter::FailedAttempt,
                 [&] { return Library().VSReadEfuse(DeviceHandle(), 0, length, buffer.data()); });
}

uint32_t CMpFlow2::MP_WriteEfuse(std::span<const uint8_t> data) {
    const auto length = static_cast<uint8_t>(data.size());
    std::vector<uint8_t> outgoing(data.begin(), data.begin() + length);
    return Retry(Reporter(), WaitAfter::EveryAttempt, [&] {
        return Library().VSWriteEfuse(DeviceHandle(), 0, length, outgoing.data());
    });
}

uint32_t CMpFlow2::MP_UpdateEeprom(std::span<const uint8_t> data) {
    CTraceScope scope(L"CMpFlow2::MP_UpdateEeprom", trelvik::kTraceDevice);
    // The span is cut to the same 16-bit length the write uses, so the compare covers exactly the
    // bytes that were sent.
    return WriteThenVerify(scope, data.first(static_cast<uint16_t>(data.size())),
                           {&CMpFlow2::MP_WriteEeprom, &CMpFlow2::MP_ReadEeprom,
                            L"MP_WriteEeprom Fail!\n", L"MP_ReadEeprom Fail!\n",
                            // A failed read leaves zeros, so the compare logs its line too.
                            L"Memcmp Fail!\n"});
}

uint32_t CMpFlow2::MP_UpdateEfuse(std::span<const uint8_t> data) {
    CTraceScope scope(L"CMpFlow2::MP_UpdateEfuse", trelvik::kTraceDevice);
    // Same cut as for the EEPROM, here to the 8-bit length of the EFUSE calls.
    return WriteThenVerify(scope, data.first(static_cast<uint8_t>(data.size())),
                           {&CMpFlow2::MP_WriteEfuse, &CMpFlow2::MP_ReadEfuse,
                            L"MP_WriteEfuse Fail!\n", L"MP_ReadEfuse Fail!\n",
                            // A fuse that did not take is not worth a line of its own: the
                            // caller reports the failure.
                            nullptr});
}

uint32_t CMpFlow2::WriteThenVerify(CTraceScope& scope, std::span<const uint8_t> written,
                                   const VerifiedTransfer& transfer) {
    // Only 0 counts as a failed write here. Retry can also hand back another raw value, and then
    // the read-back decides.
    if ((this->*transfer.write)(written) == 0) {
        trelvik::TraceWrite(scope, transfer.writeFailLine);
        return 0;
    }
    std::vector<uint8_t> readBack(written.size(), 0);
    uint32_t result = (this->*transfer.read)(readBack);
    if (result == 0) {
        trelvik::TraceWrite(scope, transfer.readFailLine);
    }
    // The compare runs even after a failed read, but it can only turn the result into 0, never
    // raise it. If the data is all zeros and the failed read left the buffer untouched, the two
    // match, so only the read's line is traced and the result is still 0.
    if (!std::equal(readBack.begin(), readBack.end(), written.begin())) {
        if (transfer.compareFailLine != nullptr) {
            trelvik::TraceWrite(scope, transfer.compareFailLine);
        }
        result = 0;
    }
    return result;
}
