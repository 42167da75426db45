// The EEPROM and EFUSE transfers: single library calls retried a fixed number of times, and the
// write-then-verify updates built on them. The device is open when any of them is called.
#pragma once

#include <cstdint>
#include <span>

#include "device/KxFun.h"

class CTraceScope;

// The targets' erase step writes this many bytes whatever the part's size.
inline constexpr uint32_t kEepromBlockSize = 511;

class CMpFlow2 : public CKxFun {
  public:
    using CKxFun::CKxFun;

    // EEPROM transfers from byte 0; the length is the buffer's size taken as 16 bits.
    // Reads: 3 attempts, 128 ms after a failed one. Writes: 3 attempts, 128 ms after every one.
    // 1 = done; otherwise the last attempt's raw value (0 after a stop).
    uint32_t MP_ReadEeprom(std::span<uint8_t> buffer);
    uint32_t MP_WriteEeprom(std::span<const uint8_t> data);
    // One 511-byte write: the first bytes of data (at most 511) followed by zeros.
    uint32_t MP_WriteEepromBlock(std::span<const uint8_t> data);

    // EFUSE transfers; the length is the buffer's size taken as 8 bits. Attempts and waits as
    // for the EEPROM.
    uint32_t MP_ReadEfuse(std::span<uint8_t> buffer);
    uint32_t MP_WriteEfuse(std::span<const uint8_t> data);

    // Write, read back into a zeroed buffer, compare. The read's result, or 0 when any step
    // failed or a byte differs.
    uint32_t MP_UpdateEeprom(std::span<const uint8_t> data);
    uint32_t MP_UpdateEfuse(std::span<const uint8_t> data);

  private:
    // One memory's write and read, with the trace line of each failure; no compare line when
    // compareFailLine is null.
    struct VerifiedTransfer {
        uint32_t (CMpFlow2::*write)(std::span<const uint8_t>);
        uint32_t (CMpFlow2::*read)(std::span<uint8_t>);
        const wchar_t* writeFailLine;
        const wchar_t* readFailLine;
        const wchar_t* compareFailLine;
    };
    uint32_t WriteThenVerify(CTraceScope& scope, std::span<const uint8_t> written,
                             const VerifiedTransfer& transfer);
};
