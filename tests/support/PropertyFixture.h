// A fixture for the advanced properties: a FLASH/USB target object over a small image whose record
// lies in the middle, so that fields before the record, in it and after its length byte all
// exist, and a configuration object made from text. Every byte that no field claims holds a
// marker, so a stray write shows in the comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "platform/Text.h"
#include "targets/DevTypeInfo.h"
#include "targets/ImageFiles.h"

namespace trelvik::testing {

inline constexpr uint32_t kPropertyImageSize = 1024;
inline constexpr uint32_t kPropertyRecordAt = 512;
inline constexpr uint8_t kPropertyRecordLength = 0x40;
inline constexpr uint8_t kPropertyMarker = 0x5A;  // 0101 1010: some bits of every field set

// 1,024 marker bytes with the signature and the length byte of a record at 512.
inline std::vector<uint8_t> PropertyImage() {
    std::vector<uint8_t> image(kPropertyImageSize, kPropertyMarker);
    image[kPropertyRecordAt] = 0x55;
    image[kPropertyRecordAt + 1] = 0xAA;
    image[kPropertyRecordAt + 8] = kPropertyRecordLength;
    return image;
}

// The name of property section `index` of this build, as config.ini spells it.
inline std::string BuildPropertySection(uint8_t index) {
    return platform::WideToAnsi(PropertySection(g_nStorageKind, g_nBusType, index));
}

// Installs the target object and the configuration for a test and puts the old ones back after.
class PropertyFixture {
  public:
    PropertyFixture() : savedTarget_(std::move(g_pDevTypeInfo)), savedIni_(std::move(g_pIniFile)) {
        g_pDevTypeInfo = MakeDevTypeInfo(kTargetFlashUsb);
        g_pDevTypeInfo->ReplaceImage(PropertyImage());
        g_pIniFile = std::make_unique<CIniFile>(L"");
    }
    ~PropertyFixture() {
        g_pDevTypeInfo = std::move(savedTarget_);
        g_pIniFile = std::move(savedIni_);
    }
    PropertyFixture(const PropertyFixture&) = delete;
    PropertyFixture& operator=(const PropertyFixture&) = delete;

    // Adds config.ini text to the configuration.
    void Configure(std::string_view text) { ASSERT_TRUE(g_pIniFile->LoadFromText(text)); }
    std::vector<uint8_t>& Image() { return g_pDevTypeInfo->ImageData; }

  private:
    std::unique_ptr<CDevTypeInfo> savedTarget_;
    std::unique_ptr<CIniFile> savedIni_;
};

}  // namespace trelvik::testing
