#pragma once
// Where the program finds its examples, and where its file dialogs open.

#include <QString>
#include <string>

#include "app/dialog_service.h"
#include "core/dialog_folder.h"

// The examples folder: PREFIX/share/corvanta/examples beside an installed
// PREFIX/bin/corvanta, else corvanta/examples in the desktop's data folders
// ($XDG_DATA_HOME, $XDG_DATA_DIRS), else, for the program run where it was
// built, the examples of its source tree. "" when there is none.
QString ExamplesFolder();

// The .zel files of the examples folder, sorted by name; none without one.
QStringList ExampleFiles();

// The Open or Save dialog's setup: `setup` (its caption, its filter) opening
// in the folder of the current file, else the examples folder, else the home
// folder (DialogStartFolder).
FileDialogSetup DialogSetupFor(corvanta::DialogPurpose purpose, const std::string& currentFile,
                               FileDialogSetup setup = {});
