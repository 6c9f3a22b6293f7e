// Commentary files: any bytes load as a text whose line breaks are single
// '\n' and whose other bytes are the file's, in order; saved and loaded again
// the text is the same, and the saved file separates lines by CR LF only.
// The commentary name of any configuration name ends in ".txt" after a
// prefix of that name.

#include <algorithm>
#include <optional>
#include <vector>

#include "core/commentary.h"
#include "fuzz_support.h"

using namespace corvanta;
using corvanta::fuzz::Check;

namespace {

std::string WithoutBreaks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
  return s;
}

std::size_t Count(const std::string& s, char c) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), c)); }

// Every CR is followed by a LF and every LF follows a CR.
bool OnlyCrLf(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return false;
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz::ScratchPath("input.txt");
  static const std::string output = fuzz::ScratchPath("output.txt");
  fuzz::WriteBytes(input, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string> loaded = LoadCommentaryText(input);
  Check(loaded.has_value(), "an existing commentary file could not be loaded");
  const std::string& text = *loaded;
  Check(text.find('\r') == std::string::npos, "the loaded text holds a CR");
  Check(WithoutBreaks(text) == WithoutBreaks(bytes), "the loaded text changed bytes other than line ends");
  const std::size_t breakBytes = Count(bytes, '\r') + Count(bytes, '\n');
  const std::size_t breaks = Count(text, '\n');
  Check(breaks <= breakBytes && 2 * breaks >= breakBytes, "line breaks were lost or invented");
  Check(text == CommentaryTextFromFile(bytes), "loading and converting the bytes disagree");

  SaveCommentaryText(output, text);
  const std::string saved = fuzz::ReadBytes(output);
  Check(OnlyCrLf(saved), "the saved file has a line end other than CR LF");
  Check(Count(saved, '\n') == breaks, "the saved file has another number of lines");
  const std::optional<std::string> reloaded = LoadCommentaryText(output);
  Check(reloaded.has_value() && *reloaded == text, "the saved text loads back differently");

  const std::string name = CommentaryName(bytes);
  Check(name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0, "the commentary name lacks .txt");
  const std::size_t kept = name.size() - 4;
  Check(kept <= bytes.size() && bytes.compare(0, kept, name, 0, kept) == 0,
        "the commentary name does not start with a prefix of the configuration name");
  // Characters start at byte 0 and at every byte that is not a UTF-8
  // continuation byte; the last four of them go, unless there are fewer.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (i == 0 || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) starts.push_back(i);
  const std::size_t expected = starts.size() < 4 ? bytes.size() : starts[starts.size() - 4];
  Check(kept == expected, "the commentary name removed other than the last four characters");
  return 0;
}
