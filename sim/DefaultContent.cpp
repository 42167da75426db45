/*
 * Builds the bytes an emulated controller's flash, EEPROM and EFUSE hold before anything has been
 * written to them, plus the scenario text that describes such a controller. Flash and a non-PCIe
 * EEPROM share one configuration record, built by the same function and told apart by its two
 * leading format bytes and its size. The memories start as 0xFF, the erased state, and the content
 * is then laid over them. Nothing here is random, so the same setup gives the same bytes again.
 */
#include "sim/DefaultContent.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace trelvik::sim {

namespace {

// Serves both as the record's length byte and as the anchor of its fixed fields: the inquiry text
// ends just before offset 115 and the LUN bytes start there.
constexpr uint8_t kRecordLength = 115;
constexpr size_t kRecordBlock = 256;

void PutText(std::vector<uint8_t>& bytes, size_t offset, std::string_view text, size_t width) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), width, uint8_t{' '});
    std::copy_n(text.begin(), std::min(text.size(), width),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Writes the text without a terminator and returns the offset just behind it, so calls can be
// chained. The head passed in counts the two leading bytes as well: "Vostrel" gives 9, and an
// entry placed at 9 is followed by one at 18.
size_t PutEntry(std::vector<uint8_t>& bytes, size_t offset, uint8_t head, std::string_view text) {
    bytes[offset] = head;
    bytes[offset + 1] = 0x03;
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset + 2));
    return offset + 2 + text.size();
}

}  // namespace

std::string DefaultScenarioText() {
    return "# Made when the state folder was absent: one FLASH/USB controller, 64 KiB of code,\n"
           "# download mode 2, EEPROM of 128 bytes, EFUSE of 16 bytes.\n"
           "controller usb-stor vid=0xF7E1 pid=0x0C31 flash=64K mode=2 eeprom=128 efuse=16\n";
}

std::vector<uint8_t> ConfigurationRecord(uint8_t format0, uint8_t format1, uint16_t vendorId,
                                         uint16_t productId, size_t size) {
    // At least 126 bytes are allocated whatever size is asked for, because the last fixed write
    // goes to offset 115 + 10 = 125. The resize at the end then cuts or zero-pads to the requested
    // size.
    std::vector<uint8_t> record(std::max<size_t>(size, 126), 0x00);
    record[0] = format0;
    record[1] = format1;
    record[2] = static_cast<uint8_t>(vendorId >> 8);
    record[3] = static_cast<uint8_t>(vendorId);
    record[4] = static_cast<uint8_t>(productId >> 8);
    record[5] = static_cast<uint8_t>(productId);
    record[6] = 0x01;  // one LUN, inquiry strings chosen
    record[7] = 0x12;  // inquiry string mode 1
    record[8] = kRecordLength;
    size_t at = 9;
    at = PutEntry(record, at, static_cast<uint8_t>(std::strlen(kManufacturer) + 2), kManufacturer);
    at = PutEntry(record, at, static_cast<uint8_t>(std::strlen(kProduct) + 2), kProduct);
    at = PutEntry(record, at, static_cast<uint8_t>(std::strlen(kSerialNumber) + 2), kSerialNumber);
    constexpr std::string_view kLunText = "Vostrel SD";
    // The upper three bits carry the number 0 and the lower five the length, here 10 + 2 = 12; a
    // length above 31 would spill into the number. With the present strings the entries end before
    // offset 65, clear of the inquiry text that starts at 87.
    PutEntry(record, at, static_cast<uint8_t>((0 << 5) | (kLunText.size() + 2)), kLunText);
    PutText(record, kRecordLength - 28, "Vostrel", 8);
    PutText(record, kRecordLength - 20, "Card Reader", 16);
    PutText(record, kRecordLength - 4, "1.00", 4);
    record[kRecordLength + 0] = 0x1F;  // LUN 0 serves every slot
    record[kRecordLength + 1] = 0x00;  // LUNs 1 to 4 disabled
    record[kRecordLength + 2] = 0x00;
    record[kRecordLength + 6] = 0x00;
    record[kRecordLength + 10] = 0x00;
    record.resize(size);
    return record;
}

std::vector<uint8_t> DefaultFlash(const ControllerSpec& setup) {
    std::vector<uint8_t> flash(setup.codeSize, 0xFF);
    // A reset vector jumping over the interrupt table, then deterministic pseudo-code that
    // fills all but the last 4 KiB, where only the record lives.
    const uint8_t vector[] = {0x02, 0x00, 0x30};
    std::copy(std::begin(vector), std::end(vector), flash.begin());
    uint32_t seed = 0x5EED1234u ^ setup.productId;
    // Starts at 0x30, the target of the jump above. The bound is a sum because subtracting 4 KiB
    // from a smaller size would wrap around. With 64 KiB the last byte filled is 0xEFFF.
    for (size_t i = 0x30; i + 0x1000 < flash.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        flash[i] = static_cast<uint8_t>(seed >> 24);
    }
    // Keep code blocks from looking signed, so only the real record is found from the end.
    for (size_t block = 0; block + kRecordBlock < flash.size(); block += kRecordBlock) {
        // Either byte order counts as a signature, and clearing the first byte breaks both. The
        // loop stops short of the last block, which the record fills.
        if ((flash[block] == 0x55 && flash[block + 1] == 0xAA) ||
            (flash[block] == 0xAA && flash[block + 1] == 0x55)) {
            flash[block] = 0x00;
        }
    }
    std::vector<uint8_t> record =
        ConfigurationRecord(0x55, 0xAA, setup.vendorId, setup.productId, kRecordBlock);
    std::copy(record.begin(), record.end(), flash.end() - kRecordBlock);
    return flash;
}

std::vector<uint8_t> DefaultEeprom(const ControllerSpec& setup) {
    std::vector<uint8_t> eeprom(setup.eepromSize, 0xFF);
    if (setup.AppearsAs(Appearance::Pcie)) {
        // Four-byte entries; the identifiers are split over entries 1 to 4.
        const uint8_t entries[] = {0x0C,
                                   0x00,
                                   0x0C,
                                   0xAA,
                                   static_cast<uint8_t>(setup.vendorId),
                                   0x00,
                                   0x10,
                                   0x00,
                                   static_cast<uint8_t>(setup.vendorId >> 8),
                                   0x01,
                                   0x10,
                                   0x00,
                                   static_cast<uint8_t>(setup.productId),
                                   0x02,
                                   0x10,
                                   0x00,
                                   static_cast<uint8_t>(setup.productId >> 8),
                                   0x03,
                                   0x10,
                                   0x00};
        std::copy_n(std::begin(entries), std::min(sizeof entries, eeprom.size()), eeprom.begin());
        return eeprom;
    }
    std::vector<uint8_t> record =
        ConfigurationRecord(0x10, 0x0A, setup.vendorId, setup.productId, 126);
    // A 128-byte part takes the whole record and keeps 0xFF in its last two bytes; a part smaller
    // than 126 bytes gets just the beginning.
    std::copy_n(record.begin(), std::min(record.size(), eeprom.size()), eeprom.begin());
    return eeprom;
}

std::vector<uint8_t> DefaultEfuse(const ControllerSpec& setup) {
    std::vector<uint8_t> efuse(setup.efuseSize, 0xFF);
    // An 8-byte EFUSE holds the identifiers one byte later. With vendor 0xF7E1 and product 0x0C31,
    // a 16-byte part starts E1 F7 31 0C and an 8-byte part has the same bytes from offset 1.
    const size_t at = setup.efuseSize == 8 ? 1 : 0;
    if (efuse.size() >= at + 4) {
        efuse[at + 0] = static_cast<uint8_t>(setup.vendorId);
        efuse[at + 1] = static_cast<uint8_t>(setup.vendorId >> 8);
        efuse[at + 2] = static_cast<uint8_t>(setup.productId);
        efuse[at + 3] = static_cast<uint8_t>(setup.productId >> 8);
    }
    if (efuse.size() == 16) {
        efuse[4] = 0xFE;  // one configuration fuse burnt at the factory
    }
    return efuse;
}

}  // namespace trelvik::sim
