/*
 * Loads the program's icon from the compiled-in resources, which are registered first, once per
 * process.
 */
#include "app/program_icon.h"

static void InitResourcesOnce() { Q_INIT_RESOURCE(window); }

void InitWindowResources() {
  static const bool done = (InitResourcesOnce(), true);
  (void)done;
}

QIcon ProgramIcon() {
  InitWindowResources();
  return QIcon(QStringLiteral(":/icons/corvanta.xpm"));
}
