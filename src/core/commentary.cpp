#include "core/commentary.h"

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/file_read.h"
#include "core/utf8.h"

namespace corvanta {
namespace {

unsigned char Byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The lines of a text whose line breaks are '\n'.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// A line of the text in the file's encoding; false when a character does not fit.
bool AppendEncoded(std::string& out, std::string_view line, bool singleByte) {
  if (!singleByte) {
    out.append(line);
    return true;
  }
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = Utf8SequenceAt(line, i);
    if (n == 2 && Byte(line, i) <= 0xC3) {  // U+0080..U+00FF
      out += static_cast<char>(((Byte(line, i) & 0x03) << 6) | (Byte(line, i + 1) & 0x3F));
    } else if (n <= 1) {
      out += line[i];  // ASCII, or a byte that is no character: as it is
    } else {
      return false;
    }
    i += n == 0 ? 1 : n;
  }
  return true;
}

}  // namespace

std::optional<std::string> CommentaryName(const std::string& configName) {
  const auto slash = configName.rfind('/');
  const std::size_t ownStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t cut = configName.size();
  for (int removed = 0; removed < 4; ++removed) {
    if (cut == ownStart) {
      cut = configName.size();  // fewer than 4 characters: nothing removed
      break;
    }
    --cut;
    while (cut > ownStart && IsContinuationByte(configName[cut])) --cut;
  }
  std::string name = configName.substr(0, cut) + ".txt";
  if (name == configName) return std::nullopt;
  return name;
}

CommentaryFile CommentaryFromBytes(const std::string& bytes) {
  CommentaryFile file;
  file.SingleByte = !IsUtf8(bytes);
  file.Text.reserve(bytes.size() + (file.SingleByte ? bytes.size() / 2 : 0));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      const char pair = c == '\r' ? '\n' : '\r';
      const bool two = i + 1 < bytes.size() && bytes[i + 1] == pair;
      file.Breaks.push_back(bytes.substr(i, two ? 2 : 1));
      if (two) ++i;
      file.Text += '\n';
    } else if (file.SingleByte && Byte(bytes, i) >= 0x80) {
      file.Text += static_cast<char>(0xC0 | (Byte(bytes, i) >> 6));
      file.Text += static_cast<char>(0x80 | (Byte(bytes, i) & 0x3F));
    } else {
      file.Text += c;
    }
  }
  return file;
}

std::optional<std::string> CommentaryBytes(const CommentaryFile& read, const std::string& text) {
  const std::vector<std::string_view> was = Lines(read.Text);
  const std::vector<std::string_view> now = Lines(text);
  const std::size_t m = was.size(), n = now.size();
  // Lines an edit left alone at the start (p) and at the end (s).
  std::size_t p = 0, s = 0;
  while (p < m && p < n && was[p] == now[p]) ++p;
  while (s < m - p && s < n - p && was[m - 1 - s] == now[n - 1 - s]) ++s;
  const std::string fresh = read.Breaks.empty() ? "\r\n" : read.Breaks.front();
  // The break before line j + 1 of the new text: the one before the same
  // kept line at the end, or else the one in the same place.
  auto breakAfter = [&](std::size_t j) -> const std::string& {
    const auto at = [](std::size_t k) { return static_cast<std::ptrdiff_t>(k); };
    const std::ptrdiff_t old = j + 1 >= n - s ? at(j) + at(m) - at(n) : at(j);
    return old >= 0 && old < at(read.Breaks.size()) ? read.Breaks[static_cast<std::size_t>(old)] : fresh;
  };
  std::string out;
  out.reserve(text.size() + n);
  for (std::size_t j = 0; j < n; ++j) {
    if (!AppendEncoded(out, now[j], read.SingleByte)) return std::nullopt;
    if (j + 1 < n) out += breakAfter(j);
  }
  return out;
}

std::optional<CommentaryFile> LoadCommentary(const std::string& name) {
  const std::optional<FileHead> head = ReadFileHead(name, CommentaryLimit);
  if (!head) return std::nullopt;
  if (head->More) ThrowIoError(name, EFBIG);
  return CommentaryFromBytes(head->Bytes);
}

void SaveCommentary(const std::string& name, const CommentaryFile& read, const std::string& text) {
  const std::optional<std::string> bytes = CommentaryBytes(read, text);
  if (!bytes) ThrowIoError(name, EILSEQ);
  WriteFileSafely(name, *bytes);
}

}  // namespace corvanta
