// The about box's texts.
#pragma once

#include <array>
#include <string>

namespace trelvik {

// "Trelvik Version 2.04".
std::wstring AboutVersionLine();

// The notice under it, one line each.
inline constexpr std::array<const wchar_t*, 4> kLegalNotice = {
    L"Trelvik reads, edits and programs the configuration memory of card-reader controllers.",
    L"Copyright (c) Kesmara. All rights reserved.",
    L"Erasing FLASH and burning EFUSE bits cannot be undone: check an image before writing it.",
    L"This program is provided as is, without warranty of any kind.",
};

}  // namespace trelvik
