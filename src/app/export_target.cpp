/*
 * Turns a save dialog's answer into a file name an export may write. The name passes two checks in
 * turn: it is refused if it leads to the current configuration or its commentary, and an existing
 * file then needs the user's consent. Any refusal comes back as nullopt, so callers need only one
 * test.
 */
#include "app/export_target.h"

#include "app/file_names.h"
#include "app/program_places.h"
#include "core/commentary.h"
#include "core/figures.h"
#include "core/same_file.h"
#include "core/world_state.h"

namespace {

// What the name is of the files an export must never write, or "".
QString OwnFileAt(const std::string& target, const corvanta::WorldState& world) {
  // A built-in set's title is no file, so there is nothing to protect and no commentary to look
  // up.
  if (!corvanta::NamesAFile(world.CurrentFile)) return {};
  if (corvanta::NamesSameFile(target, world.CurrentFile)) return QStringLiteral("the current configuration");
  const auto commentary = corvanta::CommentaryName(world.CurrentFile);
  if (commentary && corvanta::NamesSameFile(target, *commentary))
    return QStringLiteral("the current configuration's commentary");
  return {};
}

}  // namespace

std::optional<std::string> ChooseExportTarget(QWidget* window, const corvanta::WorldState& world,
                                              DialogService& dialogs, const FileDialogSetup& setup) {
  const auto chosen =
      dialogs.AskSaveFileName(window, DialogSetupFor(corvanta::DialogPurpose::Save, world.CurrentFile, setup));
  if (!chosen) return std::nullopt;
  const std::string target = LocalFileName(*chosen);
  if (const QString own = OwnFileAt(target, world); !own.isEmpty()) {
    dialogs.ShowError(window, QStringLiteral("%1 is %2: an export never replaces it.").arg(*chosen, own));
    return std::nullopt;
  }
  // Asked last, so that a protected file is never offered for replacement.
  if (corvanta::SomethingAt(target) &&
      !dialogs.AskYesNo(window, QStringLiteral("%1 already exists. Replace it?").arg(*chosen)))
    return std::nullopt;
  return target;
}
