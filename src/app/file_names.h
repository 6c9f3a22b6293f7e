#pragma once
// File names between the windows and the core: the core takes names as the
// system's bytes (on Linux the locale's 8-bit encoding, UTF-8), the windows
// show and choose them as text.

#include <QString>
#include <string>

inline std::string LocalFileName(const QString& name) { return name.toLocal8Bit().toStdString(); }
inline QString ShownFileName(const std::string& name) { return QString::fromLocal8Bit(name); }
