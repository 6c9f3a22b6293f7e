#pragma once
// The program's icon: a few lime points on black.

#include <QIcon>

QIcon ProgramIcon();
