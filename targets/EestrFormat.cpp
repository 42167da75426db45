#include "targets/EestrFormat.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/Text.h"
#include "targets/BitField.h"

namespace {

using Bytes = CEestrFormat::Bytes;
using ConstBytes = CEestrFormat::ConstBytes;

constexpr size_t kVidOffset = 2;
constexpr size_t kPidOffset = 4;
constexpr size_t kModeOffset = 7;
constexpr size_t kLengthOffset = 8;
constexpr size_t kAreaOffset = 9;
// The header before the area plus the 28 bytes of inquiry fields after it.
constexpr uint8_t kAreaOverhead = 37;
constexpr size_t kEntryHeaderSize = 2;
constexpr uint8_t kDescriptorType = 0x03;
// A descriptor's length byte counts at most 64 when read, whatever is stored.
constexpr size_t kDescriptorEntryLimit = 64;
constexpr size_t kDescriptorTextLimit = 62;
constexpr size_t kLunTextLimit = 29;  // the LUN entry's length has only 5 bits
constexpr uint8_t kLunLengthMask = 0x1F;
constexpr unsigned kLunIndexShift = 5;

constexpr uint16_t kMissingId = 0xFFFF;
constexpr uint8_t kMissingByte = 255;
constexpr const wchar_t* kMissingText = L"NULL";

// An inquiry field lies `distance` bytes before the byte at offset L.
struct InquiryField {
    uint8_t distance;
    size_t width;
};
constexpr InquiryField kInquiryVendor{28, 8};
constexpr InquiryField kInquiryProduct{20, 16};
constexpr InquiryField kInquiryRevision{4, 4};

// Card bytes of LUN 0 to 4, counted from offset L.
constexpr std::array<uint8_t, 5> kLunCardDistances{0, 1, 2, 6, 10};

std::optional<uint8_t> LengthByte(ConstBytes record) {
    if (record.size() <= kLengthOffset) {
        return std::nullopt;
    }
    return record[kLengthOffset];
}

size_t AreaSize(uint8_t length) {
    return length < kAreaOverhead ? 0 : length - kAreaOverhead;
}

// The record works in one-byte arithmetic, so offsets derived from L wrap at 256.
size_t OffsetFromLength(uint8_t length, int delta) {
    return static_cast<uint8_t>(length + delta);
}

std::string_view AsText(ConstBytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view UpToFirstZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The text of the entry whose header starts at `entry` (an offset in the record): its length - 2
// bytes, also where they run on past the string area, since that is what the entry says it
// holds. Only bytes inside the image are read; an entry cut by the image's end keeps what is
// there.
std::wstring EntryText(std::span<uint8_t, CEestrFormat::kScratchSize> scratch, ConstBytes record,
                       size_t entry, size_t length) {
    std::ranges::fill(scratch, 0);
    size_t start = entry + kEntryHeaderSize;
    size_t count =
        start < record.size() ? std::min(length - kEntryHeaderSize, record.size() - start) : 0;
    std::ranges::copy(record.subspan(start, count), scratch.begin());
    return trelvik::platform::AnsiToWide(UpToFirstZero(AsText(ConstBytes(scratch).first(count))));
}

uint16_t ReadWord(ConstBytes record, size_t offset) {
    if (offset + 2 > record.size()) {
        return kMissingId;
    }
    return static_cast<uint16_t>((record[offset] << 8) | record[offset + 1]);
}

void WriteWord(Bytes record, size_t offset, uint16_t value) {
    if (offset + 2 > record.size()) {
        return;
    }
    record[offset] = static_cast<uint8_t>(value >> 8);
    record[offset + 1] = static_cast<uint8_t>(value);
}

uint8_t ReadBits(ConstBytes record, size_t offset, uint8_t mask) {
    return offset < record.size() ? trelvik::GetBitField(record[offset], mask) : kMissingByte;
}

void WriteBits(Bytes record, size_t offset, uint8_t mask, uint8_t value) {
    if (offset < record.size()) {
        record[offset] = trelvik::SetBitField(record[offset], mask, value);
    }
}

// The field's bytes, or nothing when the record has no length byte or the field does not lie
// wholly inside the image.
template <class Byte>
std::optional<std::span<Byte>> InquiryBytes(std::span<Byte> record, InquiryField field) {
    std::optional<uint8_t> length = LengthByte(record);
    if (!length) {
        return std::nullopt;
    }
    size_t offset = OffsetFromLength(*length, -field.distance);
    if (offset + field.width > record.size()) {
        return std::nullopt;
    }
    return record.subspan(offset, field.width);
}

std::wstring ReadInquiry(ConstBytes record, InquiryField field) {
    std::optional<ConstBytes> bytes = InquiryBytes(record, field);
    if (!bytes) {
        return kMissingText;
    }
    std::string_view text = AsText(*bytes);
    size_t last = text.find_last_not_of(' ');
    text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    return trelvik::platform::AnsiToWide(UpToFirstZero(text));
}

bool WriteInquiry(Bytes record, InquiryField field, const std::wstring& text) {
    std::optional<Bytes> bytes = InquiryBytes(record, field);
    if (!bytes) {
        return false;
    }
    std::string ansi = trelvik::platform::WideToAnsi(text);
    std::ranges::fill(*bytes, ' ');
    std::ranges::copy(std::string_view(ansi).substr(0, field.width), bytes->begin());
    return true;
}

std::optional<size_t> LunCardOffset(ConstBytes record, uint32_t lun) {
    std::optional<uint8_t> length = LengthByte(record);
    if (lun >= kLunCardDistances.size() || !length) {
        return std::nullopt;
    }
    return OffsetFromLength(*length, kLunCardDistances[lun]);
}

}  // namespace

bool CEestrFormat::Decode(ConstBytes record) {
    std::ranges::for_each(DescStrings, &std::wstring::clear);
    std::ranges::for_each(LunStrings, &std::wstring::clear);
    std::optional<uint8_t> length = LengthByte(record);
    if (!length) {
        return false;
    }
    // Entries start inside the area; one whose header lies past the image's end is not there.
    const size_t areaSize = AreaSize(*length);
    auto header = [&](size_t pos) -> std::optional<uint8_t> {
        size_t at = kAreaOffset + pos;
        return pos < areaSize && at < record.size() ? std::optional<uint8_t>(record[at])
                                                    : std::nullopt;
    };

    // Descriptors are positional: the first three entries, whatever their contents.
    size_t pos = 0;
    for (size_t i = 0; i < kDescriptorCount; ++i) {
        std::optional<uint8_t> head = header(pos);
        if (!head) {
            break;
        }
        size_t entryLength = std::min<size_t>(*head, kDescriptorEntryLimit);
        if (entryLength < kEntryHeaderSize) {
            break;
        }
        DescStrings[i] = EntryText(StringScratch, record, kAreaOffset + pos, entryLength);
        pos += entryLength;
    }
    for (size_t count = 0; count < kLunCount; ++count) {
        std::optional<uint8_t> head = header(pos);
        if (!head) {
            break;
        }
        size_t entryLength = *head & kLunLengthMask;
        if (entryLength < kEntryHeaderSize) {
            break;
        }
        // A later entry for the same LUN replaces an earlier one.
        LunStrings[*head >> kLunIndexShift] =
            EntryText(StringScratch, record, kAreaOffset + pos, entryLength);
        pos += entryLength;
    }
    return true;
}

bool CEestrFormat::Encode(Bytes record) {
    std::optional<uint8_t> length = LengthByte(record);
    if (!length) {
        return false;
    }
    size_t areaSize = AreaSize(*length);
    // A half-written area would be worse than none: refuse when it does not fit in the image.
    if (kAreaOffset + areaSize > record.size()) {
        return false;
    }

    std::array<std::string, kDescriptorCount> descriptors;
    std::array<std::string, kLunCount> luns;
    size_t total = 0;
    for (size_t i = 0; i < kDescriptorCount; ++i) {
        descriptors[i] = trelvik::platform::WideToAnsi(DescStrings[i]);
        if (descriptors[i].size() > kDescriptorTextLimit) {
            return false;
        }
        total += descriptors[i].empty() ? 0 : descriptors[i].size() + kEntryHeaderSize;
    }
    for (size_t lun = 0; lun < kLunCount; ++lun) {
        luns[lun] = trelvik::platform::WideToAnsi(LunStrings[lun]);
        if (luns[lun].size() > kLunTextLimit) {
            return false;
        }
        total += luns[lun].empty() ? 0 : luns[lun].size() + kEntryHeaderSize;
    }
    if (total > areaSize || total > kScratchSize) {
        return false;
    }

    std::ranges::fill(StringScratch, 0);
    size_t out = 0;
    auto put = [&](uint8_t head, const std::string& text) {
        StringScratch[out++] = head;
        StringScratch[out++] = kDescriptorType;
        std::ranges::copy(text, StringScratch.begin() + out);
        out += text.size();
    };
    bool listEnded = false;
    for (const std::string& text : descriptors) {
        // An empty descriptor ends the list: what follows it could not be told apart on reading.
        if (text.empty()) {
            listEnded = true;
            break;
        }
        put(static_cast<uint8_t>(text.size() + kEntryHeaderSize), text);
    }
    for (size_t lun = 0; lun < kLunCount && !listEnded; ++lun) {
        if (!luns[lun].empty()) {
            put(static_cast<uint8_t>((lun << kLunIndexShift) |
                                     ((luns[lun].size() + kEntryHeaderSize) & kLunLengthMask)),
                luns[lun]);
        }
    }

    // An area larger than the work area gets zeros beyond it, like any byte after the entries.
    Bytes area = record.subspan(kAreaOffset, areaSize);
    size_t copied = std::min(areaSize, kScratchSize);
    std::ranges::copy(std::span(StringScratch).first(copied), area.begin());
    std::ranges::fill(area.subspan(copied), 0);
    return true;
}

uint16_t CEestrFormat::GetVid(ConstBytes record) const {
    return ReadWord(record, kVidOffset);
}
uint16_t CEestrFormat::GetPid(ConstBytes record) const {
    return ReadWord(record, kPidOffset);
}
void CEestrFormat::SetVid(Bytes record, uint16_t value) const {
    WriteWord(record, kVidOffset, value);
}
void CEestrFormat::SetPid(Bytes record, uint16_t value) const {
    WriteWord(record, kPidOffset, value);
}

std::wstring CEestrFormat::GetManufacturer(ConstBytes record) {
    return Decode(record) ? DescStrings[0] : kMissingText;
}
std::wstring CEestrFormat::GetProduct(ConstBytes record) {
    return Decode(record) ? DescStrings[1] : kMissingText;
}
std::wstring CEestrFormat::GetSerialNumber(ConstBytes record) {
    return Decode(record) ? DescStrings[2] : kMissingText;
}

bool CEestrFormat::SetDescriptorStrings(Bytes record, const std::wstring& manufacturer,
                                        const std::wstring& product, const std::wstring& serial) {
    // Without a record there is nothing to refuse; callers treat it as done.
    if (record.empty()) {
        return true;
    }
    if (!Decode(record)) {
        return false;
    }
    DescStrings = {manufacturer, product, serial};
    return Encode(record);
}

std::wstring CEestrFormat::GetInquiryVendor(ConstBytes record) const {
    return ReadInquiry(record, kInquiryVendor);
}
std::wstring CEestrFormat::GetInquiryProduct(ConstBytes record) const {
    return ReadInquiry(record, kInquiryProduct);
}
std::wstring CEestrFormat::GetInquiryRevision(ConstBytes record) const {
    return ReadInquiry(record, kInquiryRevision);
}
bool CEestrFormat::SetInquiryVendor(Bytes record, const std::wstring& text) const {
    return WriteInquiry(record, kInquiryVendor, text);
}
bool CEestrFormat::SetInquiryProduct(Bytes record, const std::wstring& text) const {
    return WriteInquiry(record, kInquiryProduct, text);
}
bool CEestrFormat::SetInquiryRevision(Bytes record, const std::wstring& text) const {
    return WriteInquiry(record, kInquiryRevision, text);
}

std::wstring CEestrFormat::GetLunString(ConstBytes record, uint32_t index) {
    if (index >= kLunCount || !Decode(record)) {
        return {};
    }
    return LunStrings[index];
}

bool CEestrFormat::SetLunString(Bytes record, uint32_t index, const std::wstring& text) {
    // The result is 1 whatever happens: the LUN page never looks at it, and a string that does
    // not fit is simply not stored.
    if (index < kLunCount && Decode(record)) {
        LunStrings[index] = text;
        Encode(record);
    }
    return true;
}

uint8_t CEestrFormat::GetConfigLength(ConstBytes record) const {
    return LengthByte(record).value_or(kMissingByte);
}
void CEestrFormat::SetConfigLength(Bytes record, uint8_t value) const {
    if (record.size() > kLengthOffset) {
        record[kLengthOffset] = value;
    }
}

uint8_t CEestrFormat::GetBits(ConstBytes record, uint32_t offset, uint8_t mask) const {
    return ReadBits(record, offset, mask);
}
void CEestrFormat::SetBits(Bytes record, uint32_t offset, uint8_t mask, uint8_t value) const {
    WriteBits(record, offset, mask, value);
}

uint8_t CEestrFormat::GetInquiryMode(ConstBytes record) const {
    return record.size() > kModeOffset ? static_cast<uint8_t>((record[kModeOffset] & 0xF0) >> 4)
                                       : kMissingByte;
}
void CEestrFormat::SetInquiryMode(Bytes record, uint8_t value) const {
    if (record.size() > kModeOffset) {
        record[kModeOffset] =
            static_cast<uint8_t>(((value << 4) & 0xF0) | (record[kModeOffset] & 0x0F));
    }
}

uint8_t CEestrFormat::GetLunCardBits(ConstBytes record, uint32_t lun, uint8_t mask) const {
    std::optional<size_t> offset = LunCardOffset(record, lun);
    return offset ? ReadBits(record, *offset, mask) : kMissingByte;
}
void CEestrFormat::SetLunCardBits(Bytes record, uint32_t lun, uint8_t mask, uint8_t value) const {
    if (std::optional<size_t> offset = LunCardOffset(record, lun)) {
        WriteBits(record, *offset, mask, value);
    }
}
