// The target classes, one per storage kind and bus.
#pragma once

#include "targets/DevTypeInfo.h"
#include "targets/EepromInfo.h"
#include "targets/EfuseInfo.h"
#include "targets/FlashInfo.h"

// Serial Flash has no operation of its own: every device button answers "Not Support!".
class CSerialFlashInfo : public CDevTypeInfo {
  public:
    explicit CSerialFlashInfo(int32_t bus) : CDevTypeInfo(trelvik::kSerialFlash, bus) {}
};
class CSerialFlashInfo_USB : public CSerialFlashInfo {
  public:
    CSerialFlashInfo_USB() : CSerialFlashInfo(0) {}
};
class CSerialFlashInfo_PCIE : public CSerialFlashInfo {
  public:
    CSerialFlashInfo_PCIE() : CSerialFlashInfo(1) {}
};
