#pragma once
// The one rule for the file an export writes (Export Picture, Export Run as
// CSV, and every export to come): chosen in a save dialog, it must not be the
// current configuration nor its commentary (refused with a box, whatever
// name or link leads there), and an existing file is replaced only when the
// user says so. The configuration's own Save and Save As do not come here:
// they overwrite without asking.

#include <optional>
#include <string>

#include "app/dialog_service.h"

class QWidget;

namespace corvanta {
struct WorldState;
}

// The chosen file's name as the system's bytes, or nullopt: the dialog
// cancelled, the name refused, or "No" to replacing it.
std::optional<std::string> ChooseExportTarget(QWidget* window, const corvanta::WorldState& world,
                                              DialogService& dialogs, const FileDialogSetup& setup);
