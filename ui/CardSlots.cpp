/*
 * Translates between the LUNs' card bits and a table of check boxes without touching the image
 * itself. Bits come in through the caller's CardBitReader, and changes go out as ordered lists of
 * writes for the caller to apply. ReadCardSlots fills the table, ApplyCardOwnership settles it
 * after a box was checked, and CardSlotWrites turns it back into bits. Bit 0x80 of LUN 1 to 4 has
 * its own pair, ReadMaxLun and MaxLunWrites.
 */
#include "ui/CardSlots.h"

namespace trelvik {

namespace {

constexpr std::array<uint32_t, kLunCount> kCardByteDistances{0, 1, 2, 6, 10};
constexpr uint8_t kLunEnable = 0x80;

uint32_t IsSet(uint8_t value) {
    return value != 0 ? 1 : 0;
}

}  // namespace

CardStates ReadCardSlots(const CardBitReader& read) {
    CardStates states{};
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        states[lun][kCardCf] = IsSet(read(lun, 0x01));
        states[lun][kCardSm] = IsSet(read(lun, 0x02));
        states[lun][kCardSd] = IsSet(read(lun, 0x04)) | IsSet(read(lun, 0x10));
        states[lun][kCardMs] = IsSet(read(lun, 0x08)) | IsSet(read(lun, 0x20));
    }
    return states;
}

uint32_t ReadMaxLun(const CardBitReader& read) {
    // Only 1 counts: 255 is what a missing record reads.
    for (uint32_t lun = kLunCount - 1; lun >= 1; --lun) {
        // The scan runs downwards, so gaps do not matter: with only LUN 3 enabled the answer is 3.
        if (read(lun, kLunEnable) == 1) {
            return lun;
        }
    }
    return 0;
}

void ApplyCardOwnership(CardStates& states, uint32_t lun, uint32_t column) {
    if (lun >= kLunCount || column >= kCardColumns || states[lun][column] == 0) {
        return;
    }
    // CF and SM/xD have one owner; SD/MMC and MS/MSPRO may be shared by two LUNs.
    bool keepOne = column == kCardSd || column == kCardMs;
    for (uint32_t other = 0; other < kLunCount; ++other) {
        if (other == lun || states[other][column] == 0) {
            continue;
        }
        // With SD checked on LUN 3 while LUN 0 and 2 have it, LUN 0 uses up keepOne and LUN 2 is
        // cleared.
        if (keepOne) {
            keepOne = false;  // the lowest other LUN keeps it
            continue;
        }
        states[other][column] = 0;
    }
}

std::vector<CardBitWrite> CardSlotWrites(const CardStates& states) {
    std::vector<CardBitWrite> writes;
    bool sdBelow = false;
    bool msBelow = false;
    bool multi = false;
    for (uint32_t lun = 0; lun < kLunCount; ++lun) {
        const bool cf = states[lun][kCardCf] != 0;
        const bool sm = states[lun][kCardSm] != 0;
        const bool sd = states[lun][kCardSd] != 0;
        const bool ms = states[lun][kCardMs] != 0;
        const int count = int{cf} + int{sm} + int{sd} + int{ms};
        writes.push_back({lun, 0x01, cf});
        writes.push_back({lun, 0x02, sm});
        writes.push_back({lun, 0x04, sd && !sdBelow});
        writes.push_back({lun, 0x08, ms && !msBelow});
        writes.push_back({lun, 0x10, sd && sdBelow});
        writes.push_back({lun, 0x20, ms && msBelow});
        writes.push_back({lun, 0x40, count > 1});
        // Updated after this LUN's writes, so a LUN never counts as its own lower one: SD on LUN 0
        // and 2 gives 0x04 on LUN 0 and 0x10 on LUN 2.
        sdBelow = sdBelow || sd;
        msBelow = msBelow || ms;
        multi = multi || count > 1;
    }
    writes.push_back({0, kLunEnable, multi});
    return writes;
}

std::vector<CardBitWrite> MaxLunWrites(uint32_t maxLunIndex) {
    std::vector<CardBitWrite> writes;
    if (maxLunIndex >= kLunCount) {
        return writes;
    }
    // Starts at 1 because LUN 0 uses this bit for the multi-slot flag. Index 2 writes 1, 1, 0, 0.
    for (uint32_t lun = 1; lun < kLunCount; ++lun) {
        writes.push_back({lun, kLunEnable, lun <= maxLunIndex});
    }
    return writes;
}

bool LunRowShown(uint32_t row, uint32_t maxLunIndex) {
    return row == 0 || row <= maxLunIndex;
}

uint32_t CardByteDistance(uint32_t lun) {
    return lun < kLunCount ? kCardByteDistances[lun] : 0;
}

}  // namespace trelvik
