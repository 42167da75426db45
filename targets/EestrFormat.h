// The controller's configuration record and its string codec. Every operation takes the record
// as a span from its first byte to the end of the image that holds it, so the span's size is the
// room that really exists; an empty span means the image has no record.
//
// Nothing here reads or writes outside that span. Where a field computed from a damaged length
// byte, or cut off by a short image, does not lie wholly inside it:
// - getters answer their missing value (0xFFFF, 255, "NULL"; "" for a LUN string);
// - setters write nothing (the inquiry setters then answer 0, SetDescriptorStrings 0);
// - a string-area entry is read for the length it states, past the area's end too (so a set on
//   such a record finds the strings too long and leaves it as it was), and cut only where the
//   image ends;
// - the string setters refuse when the whole area does not lie inside the image.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The string codec's state, carried by the target object. The strings are a cache that every
// string operation rebuilds from the record before use.
class CEestrFormat {
  public:
    using Bytes = std::span<uint8_t>;
    using ConstBytes = std::span<const uint8_t>;

    static constexpr size_t kScratchSize = 128;  // also the most the entries may take together
    static constexpr size_t kDescriptorCount = 3;
    static constexpr size_t kLunCount = 8;

    std::array<uint8_t, kScratchSize> StringScratch{};
    std::array<std::wstring, kDescriptorCount> DescStrings;  // manufacturer, product, serial
    std::array<std::wstring, kLunCount> LunStrings;          // LUN 0 to 7

    // Fills the cached strings from the record's string area. False, with every string empty,
    // when the record is too short to hold its length byte.
    bool Decode(ConstBytes record);
    // Writes the cached strings into the string area. False, with the record unchanged, when
    // they do not fit or the area does not lie wholly inside the record span.
    bool Encode(Bytes record);

    uint16_t GetVid(ConstBytes record) const;
    uint16_t GetPid(ConstBytes record) const;
    void SetVid(Bytes record, uint16_t value) const;
    void SetPid(Bytes record, uint16_t value) const;

    std::wstring GetManufacturer(ConstBytes record);
    std::wstring GetProduct(ConstBytes record);
    std::wstring GetSerialNumber(ConstBytes record);
    // False when the three strings and the LUN strings already there do not fit.
    bool SetDescriptorStrings(Bytes record, const std::wstring& manufacturer,
                              const std::wstring& product, const std::wstring& serial);

    std::wstring GetInquiryVendor(ConstBytes record) const;
    std::wstring GetInquiryProduct(ConstBytes record) const;
    std::wstring GetInquiryRevision(ConstBytes record) const;
    // Blank-padded, a longer text cut to the field; false only when the field is not there.
    bool SetInquiryVendor(Bytes record, const std::wstring& text) const;
    bool SetInquiryProduct(Bytes record, const std::wstring& text) const;
    bool SetInquiryRevision(Bytes record, const std::wstring& text) const;

    std::wstring GetLunString(ConstBytes record, uint32_t index);
    // Always true, as callers ignore it; a string that does not fit leaves the record unchanged.
    bool SetLunString(Bytes record, uint32_t index, const std::wstring& text);

    uint8_t GetConfigLength(ConstBytes record) const;
    void SetConfigLength(Bytes record, uint8_t value) const;

    // Bit field of the record byte at offset.
    uint8_t GetBits(ConstBytes record, uint32_t offset, uint8_t mask) const;
    void SetBits(Bytes record, uint32_t offset, uint8_t mask, uint8_t value) const;

    // The high nibble of byte 7.
    uint8_t GetInquiryMode(ConstBytes record) const;
    void SetInquiryMode(Bytes record, uint8_t value) const;

    // Bit field of the card byte of LUN 0 to 4; 255 / nothing for any other LUN.
    uint8_t GetLunCardBits(ConstBytes record, uint32_t lun, uint8_t mask) const;
    void SetLunCardBits(Bytes record, uint32_t lun, uint8_t mask, uint8_t value) const;
};
