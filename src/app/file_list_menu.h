#pragma once
// A submenu that lists files (File > Examples, File > Recent Files): one
// item per file, greyed when the file is no longer there; choosing an item
// hands its file to `open`.

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;

// How the items name their files.
enum class FileItemText {
  FileName,  // "ring.zel"
  Numbered,  // "&1 ~/zelons/ring.zel": the number is the item's key
};

// Replaces the menu's items by one per file; with no files, one greyed item
// saying `empty`.
void FillFileListMenu(QMenu* menu, const QStringList& files, FileItemText text, const QString& empty,
                      const std::function<void(const QString&)>& open);
