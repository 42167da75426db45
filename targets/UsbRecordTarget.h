// The record operations shared by the USB targets that carry a configuration record: each
// locates the record in the image it is given and hands it to the string codec, so nothing is
// remembered between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Adds the record accessors to a Base that supplies the Bytes and ConstBytes span types and an
// EestrFormat member. A derived class only has to answer RecordOffset. Each accessor passes its
// whole image to Record, which asks RecordOffset and cuts the span there, and the EestrFormat
// method of the same name gets the result. The cut span still points into the caller's buffer, so
// what a setter changes is changed in the image itself. As the search is repeated on each call, an
// edit to the bytes RecordOffset looks for affects the next call.
template <class Base>
class UsbRecordTarget : public Base {
  public:
    using Base::Base;
    using Bytes = typename Base::Bytes;
    using ConstBytes = typename Base::ConstBytes;

    // EestrFormat needs this-> because it belongs to a base that depends on the template
    // parameter; the bare name would not be looked up there.
    uint16_t GetVid(ConstBytes buf) override { return this->EestrFormat.GetVid(Record(buf)); }
    uint16_t GetPid(ConstBytes buf) override { return this->EestrFormat.GetPid(Record(buf)); }
    // A void setter has no way to tell its caller that the image has no record; the codec then
    // simply receives an empty span.
    void SetVid(Bytes buf, uint16_t value) override {
        this->EestrFormat.SetVid(Record(buf), value);
    }
    void SetPid(Bytes buf, uint16_t value) override {
        this->EestrFormat.SetPid(Record(buf), value);
    }
    std::wstring GetManufacturer(ConstBytes buf) override {
        return this->EestrFormat.GetManufacturer(Record(buf));
    }
    std::wstring GetProduct(ConstBytes buf) override {
        return this->EestrFormat.GetProduct(Record(buf));
    }
    std::wstring GetSerialNumber(ConstBytes buf) override {
        return this->EestrFormat.GetSerialNumber(Record(buf));
    }
    // The codec's answer goes back unchanged, also for the empty span of an image without a
    // record.
    bool SetDescriptorStrings(Bytes buf, const std::wstring& manufacturer,
                              const std::wstring& product, const std::wstring& serial) override {
        return this->EestrFormat.SetDescriptorStrings(Record(buf), manufacturer, product, serial);
    }
    std::wstring GetInquiryVendor(ConstBytes buf) override {
        return this->EestrFormat.GetInquiryVendor(Record(buf));
    }
    std::wstring GetInquiryProduct(ConstBytes buf) override {
        return this->EestrFormat.GetInquiryProduct(Record(buf));
    }
    std::wstring GetInquiryRevision(ConstBytes buf) override {
        return this->EestrFormat.GetInquiryRevision(Record(buf));
    }
    bool SetInquiryVendor(Bytes buf, const std::wstring& text) override {
        return this->EestrFormat.SetInquiryVendor(Record(buf), text);
    }
    bool SetInquiryProduct(Bytes buf, const std::wstring& text) override {
        return this->EestrFormat.SetInquiryProduct(Record(buf), text);
    }
    bool SetInquiryRevision(Bytes buf, const std::wstring& text) override {
        return this->EestrFormat.SetInquiryRevision(Record(buf), text);
    }
    // The index is not checked here; its range is left to the codec.
    std::wstring GetLunString(ConstBytes buf, uint32_t index) override {
        return this->EestrFormat.GetLunString(Record(buf), index);
    }
    bool SetLunString(Bytes buf, uint32_t index, const std::wstring& text) override {
        return this->EestrFormat.SetLunString(Record(buf), index, text);
    }
    uint8_t GetConfigLength(ConstBytes buf) override {
        return this->EestrFormat.GetConfigLength(Record(buf));
    }
    void SetConfigLength(Bytes buf, uint8_t value) override {
        this->EestrFormat.SetConfigLength(Record(buf), value);
    }
    // The offset counts from the record's first byte.
    uint8_t GetBits(ConstBytes buf, uint32_t offset, uint8_t mask) override {
        return this->EestrFormat.GetBits(Record(buf), offset, mask);
    }
    // With a record at 0x300, offset 0x10 means byte 0x310 of the image.
    void SetBits(Bytes buf, uint32_t offset, uint8_t mask, uint8_t value) override {
        this->EestrFormat.SetBits(Record(buf), offset, mask, value);
    }
    uint8_t GetInquiryMode(ConstBytes buf) override {
        return this->EestrFormat.GetInquiryMode(Record(buf));
    }
    void SetInquiryMode(Bytes buf, uint8_t value) override {
        this->EestrFormat.SetInquiryMode(Record(buf), value);
    }
    uint8_t GetLunCardBits(ConstBytes buf, uint32_t lun, uint8_t mask) override {
        return this->EestrFormat.GetLunCardBits(Record(buf), lun, mask);
    }
    void SetLunCardBits(Bytes buf, uint32_t lun, uint8_t mask, uint8_t value) override {
        this->EestrFormat.SetLunCardBits(Record(buf), lun, mask, value);
    }

  protected:
    // Where the record starts in the image; nullopt when the image has none.
    virtual std::optional<uint32_t> RecordOffset(ConstBytes image) = 0;

    // The record and the rest of the image behind it; empty (no record) when there is none.
    template <class Span>
    Span Record(Span image) {
        // Tests whether there is an offset, not its value: 0 is a record at the very start. The
        // offset must not exceed the image's size, which subspan requires. For a 1024-byte image
        // and offset 512, the last 512 bytes are returned.
        std::optional<uint32_t> offset = RecordOffset(image);
        return offset ? image.subspan(*offset) : Span();
    }
};
