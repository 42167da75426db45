// The operations shared by the targets whose image holds no record and no strings (EEPROM on
// PCIe, EFUSE): the identifiers are two bytes each at fixed places, and the settings are bit
// fields of single image bytes.
#pragma once

#include <cstdint>
#include <string>

#include "targets/ImageBytes.h"

template <class Base>
class ByteImageTarget : public Base {
  public:
    using Base::Base;
    using Bytes = typename Base::Bytes;
    using ConstBytes = typename Base::ConstBytes;

    uint16_t GetVid(ConstBytes buf) override { return trelvik::GetImageWord(buf, VidBytes()); }
    uint16_t GetPid(ConstBytes buf) override { return trelvik::GetImageWord(buf, PidBytes()); }
    void SetVid(Bytes buf, uint16_t value) override {
        trelvik::SetImageWord(buf, VidBytes(), value);
    }
    void SetPid(Bytes buf, uint16_t value) override {
        trelvik::SetImageWord(buf, PidBytes(), value);
    }
    // The image has no strings: nothing to refuse.
    bool SetDescriptorStrings(Bytes, const std::wstring&, const std::wstring&,
                              const std::wstring&) override {
        return true;
    }
    // The offset counts from the image's first byte.
    uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) override {
        return trelvik::GetImageBits(buf, offset, mask);
    }
    void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) override {
        trelvik::SetImageBits(buf, offset, mask, value);
    }

  protected:
    virtual trelvik::WordBytes VidBytes() const = 0;
    virtual trelvik::WordBytes PidBytes() const = 0;
};
