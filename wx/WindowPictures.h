// The windows' pictures (resources/window), decoded for the toolkit.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

namespace trelvik {

// Null when the program has no picture of that id.
wxBitmap LoadWindowBitmap(int id);
wxIcon LoadWindowIcon(int id);

}  // namespace trelvik
