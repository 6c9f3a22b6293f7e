#pragma once
// Commentary files: the plain text beside a configuration, in the system's
// 8-bit encoding, lines separated by CR LF. In memory the text uses '\n'.

#include <optional>
#include <string>

namespace corvanta {

// The configuration name with its last 4 characters replaced by ".txt"
// (ring.zel -> ring.txt, ring.ab -> rin.txt); a name of fewer than 4
// characters only gets ".txt" appended. A character is one UTF-8 sequence.
std::string CommentaryName(const std::string& configName);

// Every CR LF, lone CR, lone LF and LF CR of the file's bytes becomes one '\n'.
std::string CommentaryTextFromFile(const std::string& bytes);
// Every line break of the text (the four forms above) becomes CR LF; a line
// end follows the last line only when the text ends with one.
std::string CommentaryFileFromText(const std::string& text);

// The whole file as text; nullopt when it cannot be opened. Throws IoError
// on a read failure.
std::optional<std::string> LoadCommentaryText(const std::string& name);

// Writes the text by the safe write. Throws IoError.
void SaveCommentaryText(const std::string& name, const std::string& text);

}  // namespace corvanta
