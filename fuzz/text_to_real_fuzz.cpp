// Text to real, with "." and "," as the separator: a text either throws
// ConversionError naming it, or gives a finite value whose exact text reads
// back to the same bits and whose 15-digit text reads back without error.
// Neither direction leaves a floating-point exception flag behind.

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/number_text.h"
#include "fuzz_support.h"

using namespace corvanta;
using corvanta::fuzz::Check;

namespace {

constexpr int WatchedFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, RealBytes) == 0; }

void CheckOne(const std::string& text, char separator) {
  std::feclearexcept(FE_ALL_EXCEPT);
  Real v;
  try {
    v = TextToReal(text, separator);
  } catch (const ConversionError& e) {
    // The whole text is quoted, a NUL byte as \0, so the C string holds it all.
    std::string quoted;
    for (const char c : text) quoted += c == '\0' ? std::string("\\0") : std::string(1, c);
    const std::string expected = "'" + quoted + "' is not a valid floating point value";
    Check(std::strcmp(e.what(), expected.c_str()) == 0, "the conversion error does not quote the text");
    Check(std::fetestexcept(WatchedFlags) == 0, "a refused text left an exception flag");
    return;
  }
  Check(std::fetestexcept(WatchedFlags) == 0, "reading a text left an exception flag");
  Check(std::isfinite(v), "a text was read as a non-finite value");

  const std::string exact = RealToExactText(v);
  Real back = 0;
  try {
    back = TextToReal(exact, '.');
  } catch (const ConversionError&) {
    fuzz::Fail("the exact text of a value is refused");
  }
  Check(SameBits(back, v), "the exact text reads back as other bits");

  const std::string shown = RealToText(v, separator);
  try {
    (void)TextToReal(shown, separator);
  } catch (const ConversionError&) {
    fuzz::Fail("the 15-digit text of a value is refused");
  }
  Check(std::fetestexcept(WatchedFlags) == 0, "writing a value left an exception flag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckOne(text, '.');
  CheckOne(text, ',');
  return 0;
}
