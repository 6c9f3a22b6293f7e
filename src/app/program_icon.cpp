#include "app/program_icon.h"

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/icons/corvanta.xpm")); }
