#pragma once
// The font families the window asks for. Nothing is left to the machine's
// font substitution: a family named by the design is used only where that
// very family is installed; elsewhere the window takes the family of the
// font package its setup installs (fonts-dejavu-core), which has every glyph
// the window draws (the pad's arrows too). A machine whose fontconfig maps
// "Arial" to another family (fonts-urw-base35 maps it to Nimbus Sans) thus
// shows the same texts as one without that mapping.

#include <QFont>
#include <QString>

// The family every machine running the window has: the setup installs it.
QString InstalledFamily();

// `family` when exactly that family is installed, else InstalledFamily().
QString FamilyOrInstalled(const QString& family);

// A font of FamilyOrInstalled(family) at a pixel height.
QFont ChosenFont(const QString& family, int pixelSize, bool bold = false);
