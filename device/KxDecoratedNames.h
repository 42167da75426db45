// Export names of the card-reader library under the standard ("stdcall") calling convention of
// 32-bit x86, which decorates each name with the bytes its arguments take on the stack. A
// library built that way and called the C way (or the other way round) corrupts the stack, so
// the binding must know which one it has.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "vscrlib/VsCRLib.h"

namespace trelvik {

// True when this build calls the library with the standard convention (a build setting).
#if defined(VSCRLIB_STDCALL)
inline constexpr bool kStandardCallBuild = true;
#else
inline constexpr bool kStandardCallBuild = false;
#endif

template <class Function>
struct ArgumentBytesOf;
template <class Result, class... Arguments>
struct ArgumentBytesOf<Result(VSCRLIB_CALL*)(Arguments...)> {
    // Every argument takes a whole number of 4-byte stack slots.
    static constexpr size_t value = (size_t{0} + ... + ((sizeof(Arguments) + 3) / 4 * 4));
};

// The bytes an entry point of pointer type `Function` takes on the stack.
template <class Function>
constexpr size_t ArgumentBytes() {
    return ArgumentBytesOf<Function>::value;
}

// The two spellings of a decorated export: Microsoft's "_Name@8" and GNU's "Name@8".
inline std::array<std::string, 2> DecoratedExportNames(std::string_view name, size_t bytes) {
    const std::string suffix = "@" + std::to_string(bytes);
    return {"_" + std::string(name) + suffix, std::string(name) + suffix};
}

// Why a library with decorated exports cannot be bound by a build of the C convention.
inline std::wstring CallingConventionProblem(std::wstring_view fileName,
                                             std::string_view decoratedName) {
    return std::wstring(fileName) + L" uses the standard calling convention (it exports " +
           std::wstring(decoratedName.begin(), decoratedName.end()) +
           L"); this Trelvik calls with the C convention: use a Trelvik built for the standard "
           L"convention";
}

}  // namespace trelvik
