#include "core/commentary.h"

#include "core/atomic_file.h"
#include "core/file_read.h"

namespace corvanta {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Copies text with every line break (CR LF, LF CR, lone CR, lone LF) replaced
// by lineEnd.
std::string ReplaceLineBreaks(const std::string& text, const char* lineEnd) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    const char pair = c == '\r' ? '\n' : '\r';
    if (i + 1 < text.size() && text[i + 1] == pair) ++i;
    out += lineEnd;
  }
  return out;
}

}  // namespace

std::string CommentaryName(const std::string& configName) {
  std::size_t cut = configName.size();
  for (int removed = 0; removed < 4; ++removed) {
    if (cut == 0) return configName + ".txt";
    --cut;
    while (cut > 0 && IsContinuationByte(configName[cut])) --cut;
  }
  return configName.substr(0, cut) + ".txt";
}

std::string CommentaryTextFromFile(const std::string& bytes) { return ReplaceLineBreaks(bytes, "\n"); }

std::string CommentaryFileFromText(const std::string& text) { return ReplaceLineBreaks(text, "\r\n"); }

std::optional<std::string> LoadCommentaryText(const std::string& name) {
  std::optional<std::string> bytes = ReadWholeFile(name);
  if (!bytes) return std::nullopt;
  return CommentaryTextFromFile(*bytes);
}

void SaveCommentaryText(const std::string& name, const std::string& text) {
  WriteFileSafely(name, CommentaryFileFromText(text));
}

}  // namespace corvanta
