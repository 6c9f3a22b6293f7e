#pragma once
// The program's icon (a few lime points on black) and the resources of the
// window library.

#include <QIcon>

QIcon ProgramIcon();

// Registers the window resources (icon, help page) of this library.
void InitWindowResources();
