// The toolkit's message boxes and open-file dialog behind the replaceable prompt functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace trelvik {

// Installs them for the window's life; also the box that file operations show outside the
// windows ("Create Directory ... Failed !").
void InstallToolkitPrompts();
void RemoveToolkitPrompts();

struct ListChoiceRequest;
// The toolkit's list of rows to choose from (ChooseFromList): Enter or a double click takes the
// selected row, Escape cancels.
std::optional<size_t> ToolkitChooseFromList(const ListChoiceRequest& request);

// The filter as the toolkit takes it: the trailing "||" dropped and, on hosts whose dialogs
// take "*.*" literally, every file matched by "*".
std::wstring ToolkitFilter(const std::wstring& filter);

}  // namespace trelvik
