// Where config.ini and Trelvik.log live. Beside the program when the program's folder can be
// written, so that a bench copy carries its settings and its log wherever it is copied. An
// installed copy sits in a folder that only the administrator may write; it then keeps the two
// files in the user's folders of its host (Linux: $XDG_CONFIG_HOME/trelvik/ and
// $XDG_STATE_HOME/trelvik/; Windows: %APPDATA%\trelvik\ and %LOCALAPPDATA%\trelvik\), so that it
// still runs. Only these two files move: the card-reader library and the driver tools are looked
// for beside the program, and nowhere else.
#pragma once

#include <string>

namespace trelvik {

struct FileFolders {
    std::wstring configuration;  // holds config.ini; ends in a separator
    std::wstring log;            // holds Trelvik.log; ends in a separator
    bool besideProgram = true;
};

// The folders for this run, from the program's folder, the environment and the home folder;
// creates nothing. A variable that is unset, empty or not absolute is ignored and its default
// under the home folder taken (platform::UserFolderConventionFor).
FileFolders ChooseFileFolders();

// The folder config.ini is read from and written back to. A user folder is made when missing;
// when it holds no config.ini yet, the sample config.ini beside the program is copied into it,
// and one line on standard error says where the files now are. Later runs say nothing there, so
// a production script that reads standard error for failure lines is not disturbed.
std::wstring PrepareConfigurationFolder();

// The folder Trelvik.log is written to; a user folder is made when missing.
std::wstring PrepareLogFolder();

// The folder part of a path, with its trailing separator ('/' or '\\'); empty for a bare name.
std::wstring FolderOf(const std::wstring& path);
// The name after the last separator.
std::wstring FileNameOf(const std::wstring& path);

// Traces where the files are (command-line category) when they are not beside the program; a
// copy that keeps them beside itself has nothing to say about it, so its log gets no line.
void TraceFileFolders();

}  // namespace trelvik
