#pragma once
// Commentary files: the plain text beside a configuration. A commentary keeps
// its bytes: one that is valid UTF-8 (the system's encoding) is read as
// such, any other byte for byte, one character per byte (ISO 8859-1); it is
// written back the same way, and every line break keeps the bytes it had
// (CR LF, LF, CR or LF CR). In memory the text is UTF-8 with one '\n' per
// line break.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

// The largest commentary the program reads: far more than any note, and
// small enough that the memo stays quick even when it is all one line.
inline constexpr std::size_t CommentaryLimit = std::size_t{1} << 20;

// The commentary's name: the configuration's name with the last 4
// characters of its own file name replaced by ".txt" (ring.zel -> ring.txt,
// ring.ab -> rin.txt); a file name of fewer than 4 characters only gets
// ".txt" appended. The folder part is never cut. A character is one UTF-8
// sequence. nullopt where that is the configuration's own name (cfg.txt).
std::optional<std::string> CommentaryName(const std::string& configName);

// A commentary as it was read, so that it is written back the same way.
struct CommentaryFile {
  std::string Text;                 // UTF-8; each line break one '\n'
  bool SingleByte = false;          // not UTF-8: read one character per byte
  std::vector<std::string> Breaks;  // the line breaks of the file in order, as bytes
};

// Every CR LF, LF CR, lone CR and lone LF of the bytes is one line break.
CommentaryFile CommentaryFromBytes(const std::string& bytes);

// The bytes of `text` written the way `read` was read: in its encoding, and
// each line break as the one `read` had in its place. Lines that an edit
// left alone at the start and at the end keep theirs; a line break with no
// counterpart takes the file's first one (CR LF for a file without any).
// So CommentaryBytes(r, r.Text) gives the bytes r was read from. nullopt
// when the text holds a character that a single-byte reading cannot hold.
std::optional<std::string> CommentaryBytes(const CommentaryFile& read, const std::string& text);

// The commentary file; nullopt when it cannot be opened. Throws IoError for
// one larger than CommentaryLimit ("File too large"), one that is not a
// regular file, and a failed read.
std::optional<CommentaryFile> LoadCommentary(const std::string& name);

// Writes `text` the way `read` was read (a default CommentaryFile: UTF-8,
// CR LF) by the safe write. Throws IoError, EILSEQ for a character the
// file's encoding cannot hold.
void SaveCommentary(const std::string& name, const CommentaryFile& read, const std::string& text);

}  // namespace corvanta
