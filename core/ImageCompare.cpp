/*
 * Compares two images in one forward pass over their common length, then finds the last difference
 * from the sizes or by scanning backwards. The forward pass skips the equal start, lists
 * differences up to the limit and only counts the rest, so the total is exact whatever the limit.
 */
#include "core/ImageCompare.h"

#include <algorithm>

namespace trelvik {

ImageComparison CompareImages(std::span<const uint8_t> device, std::span<const uint8_t> file,
                              size_t listLimit) {
    ImageComparison result;
    result.deviceSize = device.size();
    result.fileSize = file.size();
    const size_t common = std::min(device.size(), file.size());
    const uint8_t* const a = device.data();
    const uint8_t* const b = file.data();

    // Images that match mostly match in long runs: mismatch skips them at memory speed.
    const size_t first = static_cast<size_t>(std::mismatch(a, a + common, b).first - a);
    if (first < common) {
        result.firstDifference = first;
        size_t address = first;
        // The address carries on into the counting loop, so no byte is counted twice; a limit of 0
        // leaves all counting to that loop.
        for (; address < common && result.listed.size() < listLimit; ++address) {
            if (a[address] != b[address]) {
                result.listed.push_back({address, a[address], b[address]});
            }
        }
        // Past the listed ones only the count matters: a loop without branches.
        size_t unlisted = 0;
        for (; address < common; ++address) {
            unlisted += a[address] != b[address] ? 1 : 0;
        }
        result.differingBytes = result.listed.size() + unlisted;
    }
    if (device.size() != file.size()) {
        // The addresses past the shorter image differ whatever the bytes in them.
        if (!result.firstDifference) {
            // With equal common bytes and sizes 4 and 6, the first difference is 4 and the last 5.
            result.firstDifference = common;
        }
        result.lastDifference = std::max(device.size(), file.size()) - 1;
    } else if (result.firstDifference) {
        size_t last = common - 1;
        // Needs no lower bound: a first difference exists, so the scan stops there at the latest.
        while (a[last] == b[last]) {
            --last;
        }
        result.lastDifference = last;
    }
    return result;
}

std::wstring AddressText(size_t address) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring digits;
    // Runs at least once, so address 0 yields a digit and pads to 0x0000.
    do {
        digits.insert(digits.begin(), kDigits[address & 0x0F]);
        address >>= 4;
    } while (address != 0);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), L'0');
    }
    return L"0x" + digits;
}

std::wstring DifferingBytesText(size_t count) {
    return count == 1 ? L"1 byte differs" : std::to_wstring(count) + L" bytes differ";
}

}  // namespace trelvik
