#pragma once
// Well-formed UTF-8, the system's encoding: what is text and what is only
// bytes.

#include <cstddef>
#include <string_view>

namespace corvanta {

// The length of the well-formed UTF-8 sequence at s[i] (no overlong form, no
// surrogate, nothing above U+10FFFF), or 0 where s[i] starts none.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i);

// Whether all of s is well-formed UTF-8.
bool IsUtf8(std::string_view s);

}  // namespace corvanta
