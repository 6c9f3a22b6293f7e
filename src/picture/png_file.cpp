/*
 * Encodes the whole picture in memory before handing the bytes to the safe write, so a failed
 * encoding throws before the target is touched.
 */
#include "picture/png_file.h"

#include <QBuffer>

#include <stdexcept>
#include <string_view>

namespace corvanta::picture {

QByteArray EncodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || bytes.isEmpty())
    throw std::runtime_error("Cannot encode the picture as PNG");
  return bytes;
}

void WritePng(const std::string& path, const QImage& image, DeviceWait wait) {
  const QByteArray png = EncodePng(image);
  // The length goes along because PNG data contains zero bytes.
  WriteFileSafely(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), wait);
}

}  // namespace corvanta::picture
