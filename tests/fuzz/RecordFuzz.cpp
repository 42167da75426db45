// The record codec on arbitrary records: the input's first bytes choose the strings and values
// to set, the rest is the record, copied into a buffer of exactly its size so that AddressSanitizer
// sees any byte touched outside it. Properties: nothing crashes or reads past the record, and
// strings that Encode accepted decode again as they were, up to the first empty descriptor,
// which ends the list (nothing after it is written, LUN strings included).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "targets/EestrFormat.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using trelvik::fuzz::Check;
using trelvik::fuzz::Reader;

// A short text of printable ASCII, as the operator types it.
std::wstring Text(Reader& input) {
    const size_t length = input.Byte() % 80;
    std::wstring text;
    for (size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<wchar_t>(0x20 + input.Byte() % 0x5F));
    }
    return text;
}

using Descriptors = std::array<std::wstring, CEestrFormat::kDescriptorCount>;
using LunStrings = std::array<std::wstring, CEestrFormat::kLunCount>;

// The strings as an encoded area holds them.
std::pair<Descriptors, LunStrings> AsEncoded(Descriptors descriptors, LunStrings luns) {
    for (size_t i = 0; i < descriptors.size(); ++i) {
        if (descriptors[i].empty()) {
            std::fill(descriptors.begin() + i, descriptors.end(), std::wstring());
            luns.fill(std::wstring());
            break;
        }
    }
    return {descriptors, luns};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader input(data, size);
    const std::wstring manufacturer = Text(input);
    const std::wstring product = Text(input);
    const std::wstring serial = Text(input);
    const std::wstring lunText = Text(input);
    const uint8_t lun = input.Byte();
    const uint8_t offset = input.Byte();
    const uint8_t mask = input.Byte();
    const uint8_t value = input.Byte();
    std::vector<uint8_t> record = input.Rest();

    CEestrFormat codec;
    const CEestrFormat::ConstBytes view(record);
    codec.GetVid(view);
    codec.GetPid(view);
    codec.GetManufacturer(view);
    codec.GetProduct(view);
    codec.GetSerialNumber(view);
    codec.GetInquiryVendor(view);
    codec.GetInquiryProduct(view);
    codec.GetInquiryRevision(view);
    codec.GetConfigLength(view);
    codec.GetInquiryMode(view);
    for (uint32_t i = 0; i < 9; ++i) {
        codec.GetLunString(view, i);
        codec.GetLunCardBits(view, i, mask);
    }
    codec.GetBits(view, offset, mask);

    codec.Decode(record);
    const LunStrings lunsBefore = codec.LunStrings;
    if (!record.empty() && codec.SetDescriptorStrings(record, manufacturer, product, serial)) {
        const auto [descriptors, luns] = AsEncoded({manufacturer, product, serial}, lunsBefore);
        Check(codec.Decode(record) && codec.DescStrings == descriptors && codec.LunStrings == luns,
              "descriptor strings that were stored read back as stored");
    }
    codec.SetLunString(record, lun % 9, lunText);
    codec.SetInquiryVendor(record, manufacturer);
    codec.SetInquiryProduct(record, product);
    codec.SetInquiryRevision(record, serial);
    codec.SetVid(record, static_cast<uint16_t>(offset << 8 | value));
    codec.SetPid(record, static_cast<uint16_t>(mask << 8 | value));
    codec.SetBits(record, offset, mask, value);
    codec.SetInquiryMode(record, value);
    codec.SetLunCardBits(record, lun % 6, mask, value);
    codec.SetConfigLength(record, value);

    // What Encode writes, Decode reads back.
    if (codec.Decode(record)) {
        const auto [descriptors, luns] = AsEncoded(codec.DescStrings, codec.LunStrings);
        if (codec.Encode(record)) {
            Check(codec.Decode(record) && codec.DescStrings == descriptors &&
                      codec.LunStrings == luns,
                  "an encoded string area decodes to the same strings");
        }
    }
    return 0;
}
