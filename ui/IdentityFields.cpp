#include "ui/IdentityFields.h"

#include "ui/ControlIds.h"
#include "ui/OperatorTexts.h"

namespace trelvik {

std::wstring& IdentityTexts::operator[](IdentityField field) {
    switch (field) {
        case IdentityField::Manufacturer:
            return manufacturer;
        case IdentityField::Product:
            return product;
        case IdentityField::Serial:
            return serial;
        case IdentityField::Vid:
            return vid;
        // Pid shares the return after the switch, which also gives the function a result on every
        // path.
        case IdentityField::Pid:
            break;
    }
    return pid;
}

const std::wstring& IdentityTexts::operator[](IdentityField field) const {
    // The cast is sound because the other overload only selects a member and writes nothing; the
    // result is const again for the caller.
    return const_cast<IdentityTexts&>(*this)[field];
}

int DeviceFieldId(IdentityField field) {
    // The field's enum value is the distance from the first id, so the ids of a side must be
    // consecutive and in the order of IdentityField. Reordering either one alone would address the
    // wrong edit.
    return control::kDeviceManufacturer + static_cast<int>(field);
}

int FileFieldId(IdentityField field) {
    return control::kFileManufacturer + static_cast<int>(field);
}

size_t FieldLimit(IdentityField field) {
    return field == IdentityField::Vid || field == IdentityField::Pid ? kIdentifierLimit
                                                                      : kDescriptorLimit;
}

IdentityTexts MissingIdentity() {
    const std::wstring missing(kMissingText);
    return {missing, missing, missing, missing, missing};
}

std::wstring FormatIdentifier(uint16_t value) {
    constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text(4, L'0');
    // Fills from the right, lowest digit first, so leading zeros remain: 0x1A gives "001A".
    for (int i = 3; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value = static_cast<uint16_t>(value >> 4);
    }
    return text;
}

uint16_t HexTextToId(std::wstring_view text) {
    uint32_t value = 0;
    // At most four digits are read, so the value fits in 16 bits. A shorter text is not padded on
    // the right: "1" gives 0x0001.
    for (wchar_t c : text.substr(0, kIdentifierLimit)) {
        uint32_t digit = 0;
        if (c >= L'0' && c <= L'9') {
            digit = static_cast<uint32_t>(c - L'0');
        } else if (c >= L'a' && c <= L'f') {
            digit = static_cast<uint32_t>(c - L'a' + 10);
        } else if (c >= L'A' && c <= L'F') {
            digit = static_cast<uint32_t>(c - L'A' + 10);
        }
        value = value * 16 + digit;
    }
    return static_cast<uint16_t>(value);
}

namespace {

// The three strings of one image, "NULL" each when there is no image (the accessors' rule).
IdentityTexts IdentityOf(trelvik::TargetTable& target, std::span<const uint8_t> image) {
    // Only the three strings are set here; the identifiers still come from the target, which
    // decides what an empty image reports.
    if (image.empty()) {
        IdentityTexts texts = MissingIdentity();
        texts.vid = FormatIdentifier(target.GetVid(image));
        texts.pid = FormatIdentifier(target.GetPid(image));
        return texts;
    }
    return {target.GetManufacturer(image), target.GetProduct(image), target.GetSerialNumber(image),
            FormatIdentifier(target.GetVid(image)), FormatIdentifier(target.GetPid(image))};
}

}  // namespace

IdentityTexts DeviceIdentity(trelvik::TargetTable& target) {
    // The empty test comes first, so CheckImage runs only on an image with bytes. A rejected image
    // shows "NULL" in the identifiers too, unlike an empty file image.
    if (target.Images().ImageData.empty() || !target.CheckImage(target.Images().ImageData)) {
        return MissingIdentity();
    }
    return IdentityOf(target, target.Images().ImageData);
}

IdentityTexts FileIdentity(trelvik::TargetTable& target) {
    // No CheckImage here: the worker thread runs it on a file before reporting it as loaded.
    return IdentityOf(target, target.Images().FileData);
}

// Counts one record byte per character of the texts passed in. With "ACME" and "Disk" the product
// starts at 4 + 11 = 15 and the serial at 4 + 4 + 13 = 21. The result holds only while the texts
// match the strings in the record.
uint32_t DescriptorScrollOffset(IdentityField field, const IdentityTexts& texts) {
    // The string area starts at record byte 9; each string has a two-byte header.
    const auto manufacturer = static_cast<uint32_t>(texts.manufacturer.size());
    const auto product = static_cast<uint32_t>(texts.product.size());
    switch (field) {
        case IdentityField::Manufacturer:
            return 9;
        case IdentityField::Product:
            return manufacturer + 11;
        default:
            return manufacturer + product + 13;
    }
}

}  // namespace trelvik

namespace trelvik {

namespace {

bool IsHexDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

}  // namespace

bool IsHexDigits(std::wstring_view text) {
    for (wchar_t c : text) {
        if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

std::optional<UnwritableIdentifier> FindUnwritableIdentifier(const IdentityTexts& texts,
                                                             std::wstring_view side) {
    for (IdentityField field : {IdentityField::Vid, IdentityField::Pid}) {
        const std::wstring& text = texts[field];
        if (text == kMissingText || (text.size() == kIdentifierLimit && IsHexDigits(text))) {
            continue;
        }
        return UnwritableIdentifier{field, UnwritableIdentifierText(field, side, text)};
    }
    return std::nullopt;
}

// Keeps the case and sets no length limit: "0x12-AB" gives "012AB".
std::wstring HexDigitsOf(std::wstring_view text) {
    std::wstring digits;
    for (wchar_t c : text) {
        if (IsHexDigit(c)) {
            digits += c;
        }
    }
    return digits;
}

}  // namespace trelvik
