#pragma once
// File names between the windows and the core: the core takes names as the
// system's bytes, the windows show and choose them as text. A name that is
// valid UTF-8 (the system's encoding) is its text; each byte of one that is
// not becomes a lone surrogate U+DC80..U+DCFF, which LocalFileName turns
// back into that byte. So every name comes back to the core unchanged.

#include <QString>
#include <string>

std::string LocalFileName(const QString& name);
QString ShownFileName(const std::string& name);
