#pragma once
// Where the Open and Save dialogs open: the folder of the current file,
// else the examples folder, else the home folder.

#include <string>

namespace corvanta {

enum class DialogPurpose { Open, Save };

// The first of these that is a folder (for a save, one the user may also
// write in): the folder of currentFile when it names a file (a relative
// name is taken from the working folder), examplesFolder, homeFolder. ""
// when none is; an empty examplesFolder or homeFolder is passed over.
std::string DialogStartFolder(DialogPurpose purpose, const std::string& currentFile,
                              const std::string& examplesFolder, const std::string& homeFolder);

}  // namespace corvanta
