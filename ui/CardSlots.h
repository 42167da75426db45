// The LUN layout of the configuration record as the LUN page edits it: which of the four card
// slots each of the five LUNs serves, and how many LUNs the card reader reports. Each LUN has a
// card byte in the record (record offsets L + 0, 1, 2, 6, 10):
//   0x01 CF, 0x02 SM/xD, 0x04 SD/MMC and 0x08 MS/MSPRO when no lower LUN serves that slot,
//   0x10 SD/MMC and 0x20 MS/MSPRO when a lower LUN serves it too, 0x40 the LUN serves more than
//   one slot, 0x80 on LUN 0: some LUN serves more than one slot; on LUN 1 to 4: the LUN is
//   enabled (counts towards MAX LUN).
// A CF or SM/xD slot belongs to one LUN; an SD/MMC or MS/MSPRO slot to at most two.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace trelvik {

inline constexpr uint32_t kLunCount = 5;
inline constexpr uint32_t kCardColumns = 4;
enum CardColumn : uint32_t { kCardCf = 0, kCardSm = 1, kCardSd = 2, kCardMs = 3 };

// [LUN][column], each 0 or 1: the page's check boxes.
using CardStates = std::array<std::array<uint32_t, kCardColumns>, kLunCount>;

// One SetLunCardBits call.
struct CardBitWrite {
    uint32_t lun;
    uint8_t mask;
    uint8_t value;
    bool operator==(const CardBitWrite&) const = default;
};

// Reads a card bit field of the device image: GetLunCardBits (LUN, mask), 255 when none.
using CardBitReader = std::function<uint8_t(uint32_t lun, uint8_t mask)>;

// ReadCardSlots: CF = 0x01, SM/xD = 0x02, SD/MMC = 0x04 or 0x10, MS/MSPRO = 0x08 or 0x20, each
// as 0 or 1.
CardStates ReadCardSlots(const CardBitReader& read);
// ReadMaxLun: the highest LUN n of 4 to 1 whose enable bit (0x80) reads exactly 1, else 0.
uint32_t ReadMaxLun(const CardBitReader& read);

// The ownership rule after the operator checked box [lun][column] (states already hold the new
// check): CF and SM/xD are cleared in every other LUN; SD/MMC and MS/MSPRO stay in this LUN and
// in the lowest other LUN that has them, and are cleared everywhere else. Unchecking a box
// (the state 0) changes nothing else. A LUN or column out of range changes nothing.
void ApplyCardOwnership(CardStates& states, uint32_t lun, uint32_t column);

// WriteCardSlots: the writes, in order, that put the states into the card bytes (bit 7 of
// LUN 1 to 4 is not touched).
std::vector<CardBitWrite> CardSlotWrites(const CardStates& states);

// WriteMaxLun without its SetBits (6, 0x80, 1): the enable bits of LUN 1 to 4 for a MAX LUN
// index 0 to 4; nothing for an index out of range.
std::vector<CardBitWrite> MaxLunWrites(uint32_t maxLunIndex);

// ShowLunRows: row 0 always shows; row r shows when r <= index.
bool LunRowShown(uint32_t row, uint32_t maxLunIndex);

// Record offset of LUN n's card byte behind the record length byte: 0, 1, 2, 6, 10.
uint32_t CardByteDistance(uint32_t lun);

}  // namespace trelvik
