// The card-reader library's file name, the same on every host but for the ending of its shared
// libraries.
#include "platform/Library.h"

#include <array>

namespace trelvik::platform {

namespace {

// The number inside "<name>(<digits>)" at the front of `element`, when it is that element.
std::optional<unsigned> ElementNumber(std::wstring_view element, std::wstring_view name) {
    if (!element.starts_with(name) || element.size() < name.size() + 3 ||
        element[name.size()] != L'(' || element.back() != L')') {
        return std::nullopt;
    }
    unsigned value = 0;
    const std::wstring_view digits =
        element.substr(name.size() + 1, element.size() - name.size() - 2);
    if (digits.empty() || digits.size() > 4) {
        return std::nullopt;
    }
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value;
}

}  // namespace

std::string UsbLocationFromLocationPath(std::wstring_view path) {
    std::string location;
    bool rootSeen = false;
    size_t ports = 0;
    while (!path.empty()) {
        const size_t hash = path.find(L'#');
        const std::wstring_view element = path.substr(0, hash);
        path = hash == std::wstring_view::npos ? std::wstring_view() : path.substr(hash + 1);
        if (const std::optional<unsigned> root = ElementNumber(element, L"USBROOT")) {
            // Root hubs count from 0 here and from 1 in a port path.
            location = std::to_string(*root + 1) + "-";
            rootSeen = true;
            ports = 0;
        } else if (const std::optional<unsigned> port = ElementNumber(element, L"USB");
                   port && rootSeen) {
            location += (ports++ == 0 ? "" : ".") + std::to_string(*port);
        } else if (rootSeen) {
            // Past the USB part (a USBMI interface, say): the device's port is what came before.
            break;
        }
    }
    return rootSeen && ports > 0 ? location : std::string();
}

std::string DeviceLocation(uint32_t instance, const LocationQuery& libraryQuery,
                           const ParentQuery& parentQuery) {
    if (libraryQuery) {
        // Far longer than any port path: 7 tiers of hubs, three digits a port.
        std::array<char, 64> text{};
        if (libraryQuery(instance, text.data(), static_cast<uint32_t>(text.size())) != 1 ||
            text.back() != '\0') {
            return {};
        }
        return std::string(text.data());
    }
    return HostDeviceLocation(instance, parentQuery);
}

const wchar_t* CardReaderLibraryName() {
    return L"VsCRLib" TRELVIK_SHARED_LIBRARY_SUFFIX;
}

}  // namespace trelvik::platform
