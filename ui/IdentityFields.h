// The data the main dialog exchanges with its fields: the texts of the two images' identity
// fields and the download path, and the rules that turn image values into those texts and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "targets/TargetTable.h"

namespace trelvik {

// The text of a field that has no value; such a field is read-only.
inline constexpr std::wstring_view kMissingText = L"NULL";
// Longest texts the fields take.
inline constexpr size_t kIdentifierLimit = 4;
inline constexpr size_t kDescriptorLimit = 64;

enum class IdentityField { Manufacturer, Product, Serial, Vid, Pid };
inline constexpr std::array kIdentityFields{IdentityField::Manufacturer, IdentityField::Product,
                                            IdentityField::Serial, IdentityField::Vid,
                                            IdentityField::Pid};

// The five texts of one side.
struct IdentityTexts {
    std::wstring manufacturer;
    std::wstring product;
    std::wstring serial;
    std::wstring vid;
    std::wstring pid;

    std::wstring& operator[](IdentityField field);
    const std::wstring& operator[](IdentityField field) const;
    bool operator==(const IdentityTexts&) const = default;
};

// Everything the main dialog's data exchange moves between its members and its controls.
struct MainDialogMembers {
    std::wstring downloadPath;
    // The loaded download file's size and CRC-32; empty while none is loaded.
    std::wstring fileSummary;
    IdentityTexts device;
    IdentityTexts file;
    bool operator==(const MainDialogMembers&) const = default;
};

// Window id of a field's edit on each side.
int DeviceFieldId(IdentityField field);
int FileFieldId(IdentityField field);
// Longest text a field takes.
size_t FieldLimit(IdentityField field);

// All five "NULL".
IdentityTexts MissingIdentity();
// Four upper-case hex digits.
std::wstring FormatIdentifier(uint16_t value);
// The first four characters as hex digits, a character that is not one counting as 0: "NULL"
// gives 0x0000, "12" 0x0012, "12G4" 0x1204. There is no error.
uint16_t HexTextToId(std::wstring_view text);
// True when every character is a hexadecimal digit (an empty text is).
bool IsHexDigits(std::wstring_view text);
// The hexadecimal digits of `text`, in order: what a paste leaves in an identifier field.
std::wstring HexDigitsOf(std::wstring_view text);

// A VID or PID field whose text is not four hexadecimal digits (emptied, or half typed): read
// as a number it would be written as another identifier than the one shown ("" as 0000).
struct UnwritableIdentifier {
    IdentityField field = IdentityField::Vid;
    std::wstring text;  // "The VID field of the device is empty."
};
// The first such field of a side ("device" or "file"); "NULL" (no value) is none.
std::optional<UnwritableIdentifier> FindUnwritableIdentifier(const IdentityTexts& texts,
                                                             std::wstring_view side);

// The device fields: from the device image when it exists and the target accepts it, else all
// "NULL".
IdentityTexts DeviceIdentity(trelvik::TargetTable& target);
// The file fields: from the file image, with the target's missing values (FFFF, "NULL") when
// there is none.
IdentityTexts FileIdentity(trelvik::TargetTable& target);

// Offset of a descriptor string's bytes in the record, for the hex view to scroll to.
uint32_t DescriptorScrollOffset(IdentityField field, const IdentityTexts& texts);

}  // namespace trelvik
