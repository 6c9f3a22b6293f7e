/*
 * Converts a name run by run in both directions: stretches of ordinary text go through UTF-8
 * whole, and each escaped or malformed byte between them is converted alone.
 */
#include "app/file_names.h"

#include "core/utf8.h"

namespace {

constexpr char16_t kEscapedByte = 0xDC00;  // + the byte, for bytes 0x80..0xFF

bool IsEscapedByte(const QString& s, qsizetype i) {
  const char16_t c = s.at(i).unicode();
  const bool lowSurrogate = c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF;
  // A low surrogate after a high one belongs to a real character: U+1F480 ends in U+DC80 and must
  // stay text.
  return lowSurrogate && (i == 0 || !s.at(i - 1).isHighSurrogate());
}

}  // namespace

std::string LocalFileName(const QString& name) {
  std::string bytes;
  qsizetype start = 0;  // of the text not yet converted
  // The extra pass at size() flushes the last run.
  for (qsizetype i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsEscapedByte(name, i)) continue;
    bytes += name.mid(start, i - start).toUtf8().toStdString();
    if (i < name.size()) bytes += static_cast<char>(name.at(i).unicode() - kEscapedByte);
    start = i + 1;
  }
  return bytes;
}

QString ShownFileName(const std::string& name) {
  QString text;
  std::size_t start = 0;  // of the well-formed bytes not yet converted
  for (std::size_t i = 0; i <= name.size();) {
    const std::size_t n = i < name.size() ? corvanta::Utf8SequenceAt(name, i) : 0;
    if (n > 0) {
      i += n;
      continue;
    }
    text += QString::fromUtf8(name.data() + start, static_cast<qsizetype>(i - start));
    if (i == name.size()) break;
    // Byte 0xE9 becomes U+DCE9; the unsigned cast keeps it from going negative.
    text += QChar(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(name[i])));
    start = ++i;
  }
  return text;
}
