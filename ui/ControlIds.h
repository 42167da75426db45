// Window ids of the operator window's controls and commands. They are the ids of the dialog
// templates the operators and their scripts know, so they never change.
#pragma once

namespace trelvik::control {

// Main dialog (template 102).
inline constexpr int kMainTemplate = 102;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kRead = 1011;
inline constexpr int kErase = 1012;
inline constexpr int kUpdate = 1013;  // "Cancel" while a device operation runs
inline constexpr int kBrowse = 1014;
inline constexpr int kDownload = 1015;  // "Cancel" while the file is loaded or downloaded
inline constexpr int kDownloadPath = 1016;
// Beside "...": the download files loaded last. Below the path: the loaded file's size and
// CRC-32. Not in the template; these ids are free there.
inline constexpr int kRecentFiles = 1017;
inline constexpr int kFileSummary = 1018;
inline constexpr int kProgress = 1021;
inline constexpr int kDetail = 1022;  // ">"
inline constexpr int kDeviceGroup = 1101;
inline constexpr int kFileGroup = 1201;
// The five identity fields of each side, in the order manufacturer, product, serial, VID, PID;
// the labels are the edits' ids + 10.
inline constexpr int kDeviceManufacturer = 1111;
inline constexpr int kDeviceProduct = 1112;
inline constexpr int kDeviceSerial = 1113;
inline constexpr int kDeviceVid = 1114;
inline constexpr int kDevicePid = 1115;
inline constexpr int kFileManufacturer = 1211;
inline constexpr int kFileProduct = 1212;
inline constexpr int kFileSerial = 1213;
inline constexpr int kFileVid = 1214;
inline constexpr int kFilePid = 1215;
inline constexpr int kLabelOffset = 10;
// Where the keyboard goes when the control that had it is disabled: the first of these that is
// shown and enabled. None starts a write, so an Enter that lands there changes no controller.
inline constexpr int kSafeKeyboardHomes[] = {kRead,         kDeviceManufacturer, kDeviceProduct,
                                             kDeviceSerial, kDeviceVid,          kDevicePid};
inline constexpr int kDeviceVidLabel = kDeviceVid + kLabelOffset;
inline constexpr int kDevicePidLabel = kDevicePid + kLabelOffset;
inline constexpr int kFileVidLabel = kFileVid + kLabelOffset;
inline constexpr int kFilePidLabel = kFilePid + kLabelOffset;

// Detail dialog (template 129).
inline constexpr int kDetailTemplate = 129;
inline constexpr int kHexView = 1351;
inline constexpr int kSaveImage = 1352;  // "Save ..."
inline constexpr int kLoadImage = 1353;  // "Load ..."
// The property sheet has no id of its own in the template; this one is free.
inline constexpr int kDetailSheet = 1350;
// Not in the template: opens the comparison view below.
inline constexpr int kCompareWithFile = 1354;

// The comparison view of the device image with a file ("Compare with file...").
inline constexpr int kCompareView = 1700;
inline constexpr int kCompareFilePath = 1701;
inline constexpr int kCompareSummary = 1702;
inline constexpr int kCompareDifferences = 1703;
inline constexpr int kCompareUnlisted = 1704;
inline constexpr int kCompareShowDevice = 1705;
inline constexpr int kCompareShowFile = 1706;
inline constexpr int kCompareListing = 1707;
inline constexpr int kCompareClose = 1708;

// LUN and inquiry-string page (template 104).
inline constexpr int kLunPageTemplate = 104;
// Card-slot check box of LUN n, column c: 1401 + 10 n + c.
inline constexpr int kCardBoxBase = 1401;
inline constexpr int kCardBoxLunStep = 10;
inline constexpr int kLunLabelBase = 1460;    // "LUN0" ... "LUN4"
inline constexpr int kLunPreviewBase = 1450;  // the inquiry-string preview of LUN 0 ... 4
inline constexpr int kLunStringBase = 1470;   // the LUN string edits
inline constexpr int kInquiryVendor = 1481;
inline constexpr int kInquiryProduct = 1482;
inline constexpr int kInquiryRevision = 1483;
inline constexpr int kMaxLun = 1485;
inline constexpr int kInquiryMode = 1486;

constexpr int CardBoxId(int lun, int column) {
    return kCardBoxBase + kCardBoxLunStep * lun + column;
}

// The about entry of the window menu.
inline constexpr int kAboutCommand = 16;
// "Production Station..." in the context menu and the system menu (a multiple of 16, as the
// system menu keeps the low four bits).
inline constexpr int kStationCommand = 32;
// "Restore Backup..." in the context menu.
inline constexpr int kRestoreBackupCommand = 64;

// The production station window.
inline constexpr int kStationImagePath = 1601;
inline constexpr int kStationBrowse = 1602;
inline constexpr int kStationImageInfo = 1603;
inline constexpr int kStationScheme = 1604;
inline constexpr int kStationNextSerial = 1605;   // the serial the next unit gets
inline constexpr int kStationCounterNext = 1606;  // the counter's "Next Serial", editable
inline constexpr int kStationSaveNext = 1607;
inline constexpr int kStationPanel = 1608;
inline constexpr int kStationHeadline = 1609;
inline constexpr int kStationDetail = 1610;
inline constexpr int kStationCounts = 1611;
inline constexpr int kStationLog = 1612;
inline constexpr int kStationStart = 1613;
inline constexpr int kStationStop = 1614;
inline constexpr int kStationNextSerialNote = 1615;  // why the next unit skips "Next Serial"

// About box (template 100).
inline constexpr int kAboutTemplate = 100;
inline constexpr int kAboutVersion = 1000;
inline constexpr int kAboutNotice = 1001;

// Resources drawn for the windows.
inline constexpr int kAboutIcon = 128;
inline constexpr int kWindowIconBase = 131;  // + storage kind
inline constexpr int kSkinBitmap = 320;

}  // namespace trelvik::control
