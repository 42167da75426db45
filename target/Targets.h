// The target classes, one per storage kind and bus.
#pragma once

#include "target/DevTypeInfo.h"
#include "target/FlashInfo.h"

class CEfuseInfo : public CDevTypeInfo {
  public:
    using CDevTypeInfo::CDevTypeInfo;
};
class CEfuseInfo_USB : public CEfuseInfo {
  public:
    CEfuseInfo_USB() : CEfuseInfo(0) {}
};
class CEfuseInfo_PCIE : public CEfuseInfo {
  public:
    CEfuseInfo_PCIE() : CEfuseInfo(1) {}
};

class CEepromInfo : public CDevTypeInfo {
  public:
    using CDevTypeInfo::CDevTypeInfo;
};
class CEepromInfo_USB : public CEepromInfo {
  public:
    CEepromInfo_USB() : CEepromInfo(0) {}
};
class CEepromInfo_PCIE : public CEepromInfo {
  public:
    CEepromInfo_PCIE() : CEepromInfo(1) {}
};

// Serial Flash has no operation of its own: every device button answers "Not Support!".
class CSerialFlashInfo : public CDevTypeInfo {
  public:
    using CDevTypeInfo::CDevTypeInfo;
};
class CSerialFlashInfo_USB : public CSerialFlashInfo {
  public:
    CSerialFlashInfo_USB() : CSerialFlashInfo(0) {}
};
class CSerialFlashInfo_PCIE : public CSerialFlashInfo {
  public:
    CSerialFlashInfo_PCIE() : CSerialFlashInfo(1) {}
};
