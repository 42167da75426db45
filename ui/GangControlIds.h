// The gang station window's control ids, apart from the other windows' (ui/ControlIds.h).
#pragma once

namespace trelvik::control {

// "Gang Station..." in the context menu and the system menu (a multiple of 16, as the system
// menu keeps the low four bits).
inline constexpr int kGangStationCommand = 48;

inline constexpr int kGangStart = 1901;
inline constexpr int kGangStop = 1902;
inline constexpr int kGangLearn = 1903;
inline constexpr int kGangCounts = 1904;
inline constexpr int kGangNotice = 1905;
inline constexpr int kGangImage = 1906;
// Slot i (from 0) has its panel at kGangSlotBase + kGangSlotStep * i, then its title, headline
// and detail.
inline constexpr int kGangSlotBase = 1920;
inline constexpr int kGangSlotStep = 4;
inline constexpr int kGangSlotTitle = 1;
inline constexpr int kGangSlotHeadline = 2;
inline constexpr int kGangSlotDetail = 3;

constexpr int GangSlotId(int slot, int part = 0) {
    return kGangSlotBase + kGangSlotStep * slot + part;
}

}  // namespace trelvik::control
