#pragma once
// A picture as a PNG file: what the window's File > Export Picture and the
// runner's --png and --frames write.

#include <QByteArray>
#include <QImage>

#include <string>

#include "core/atomic_file.h"

namespace corvanta::picture {

// The picture as PNG bytes. Throws std::runtime_error when it cannot be
// encoded.
QByteArray EncodePng(const QImage& image);

// The picture as a PNG file, by the safe write. Throws as EncodePng and
// WriteFileSafely do.
void WritePng(const std::string& path, const QImage& image, DeviceWait wait);

}  // namespace corvanta::picture
