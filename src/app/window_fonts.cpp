#include "app/window_fonts.h"

#include <QFontDatabase>
#include <QStringList>

QString InstalledFamily() { return QStringLiteral("DejaVu Sans"); }

QString FamilyOrInstalled(const QString& family) {
  // families() lists the installed families only, never the names a
  // substitution answers to.
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive) ? family : InstalledFamily();
}

QFont ChosenFont(const QString& family, int pixelSize, bool bold) {
  QFont f(FamilyOrInstalled(family));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}
