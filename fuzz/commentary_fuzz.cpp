// Commentary files: any bytes load as UTF-8 text with one '\n' per line
// break (CR LF, LF CR, lone CR or lone LF) and no CR; saved without an edit
// they give the same bytes, and a character typed at the end comes out as
// its own bytes after them. The commentary name of any configuration name
// ends in ".txt" after a prefix of that name that keeps its folder, or there
// is none when that is the name itself.

#include <algorithm>
#include <optional>
#include <vector>

#include "core/commentary.h"
#include "core/utf8.h"
#include "fuzz_support.h"

using namespace corvanta;
using corvanta::fuzz::Check;

namespace {

std::size_t Count(const std::string& s, char c) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), c)); }

// The line breaks of the bytes, as the loader counts them.
std::size_t Breaks(const std::string& s) {
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r' && s[i] != '\n') continue;
    ++breaks;
    if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != s[i]) ++i;
  }
  return breaks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz::ScratchPath("input.txt");
  static const std::string output = fuzz::ScratchPath("output.txt");
  fuzz::WriteBytes(input, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::optional<CommentaryFile> loaded = LoadCommentary(input);
  Check(loaded.has_value(), "an existing commentary file could not be loaded");
  const CommentaryFile& read = *loaded;
  Check(IsUtf8(read.Text), "the loaded text is not UTF-8");
  Check(read.Text.find('\r') == std::string::npos, "the loaded text holds a CR");
  Check(read.SingleByte == !IsUtf8(bytes), "the reading does not follow the bytes' encoding");
  Check(Count(read.Text, '\n') == Breaks(bytes) && read.Breaks.size() == Breaks(bytes),
        "line breaks were lost or invented");

  SaveCommentary(output, read, read.Text);
  Check(fuzz::ReadBytes(output) == bytes, "saved without an edit, the bytes changed");
  const std::optional<std::string> typed = CommentaryBytes(read, read.Text + "x");
  Check(typed.has_value() && *typed == bytes + "x", "a character typed at the end changed other bytes");

  const std::optional<std::string> name = CommentaryName(bytes);
  if (!name) {
    Check(bytes.size() >= 4 && bytes.compare(bytes.size() - 4, 4, ".txt") == 0,
          "no commentary for a name that is not one");
    return 0;
  }
  Check(name->size() >= 4 && name->compare(name->size() - 4, 4, ".txt") == 0, "the commentary name lacks .txt");
  const std::size_t kept = name->size() - 4;
  Check(kept <= bytes.size() && bytes.compare(0, kept, *name, 0, kept) == 0,
        "the commentary name does not start with a prefix of the configuration name");
  const std::size_t slash = bytes.rfind('/');
  Check(slash == std::string::npos || kept > slash, "the commentary name left the configuration's folder");
  // Characters of the file's own name start at its first byte and at every
  // byte that is not a UTF-8 continuation byte; the last four of them go,
  // unless there are fewer.
  const std::size_t own = slash == std::string::npos ? 0 : slash + 1;
  std::vector<std::size_t> starts;
  for (std::size_t i = own; i < bytes.size(); ++i)
    if (i == own || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) starts.push_back(i);
  const std::size_t expected = starts.size() < 4 ? bytes.size() : starts[starts.size() - 4];
  Check(kept == expected, "the commentary name removed other than the last four characters");
  return 0;
}
