// Real to text for any 10-byte pattern a configuration file may hold (NaNs,
// denormals, and the patterns the x87 unit calls unsupported): the 15-digit
// and the exact text never fail or come out empty; for the patterns
// arithmetic produces, the 15-digit text of a finite value reads back and the
// exact text reads back to the same bits, and the 15-digit text cut to a
// budget (as a narrow cell shows it) reads back as the same number to fewer
// digits: same sign, at most the whole value and more than a tenth of it.

#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/number_shortening.h"
#include "core/number_text.h"
#include "core/real.h"
#include "fuzz_support.h"

using namespace corvanta;
using corvanta::fuzz::Check;

namespace {

// An x87 pattern other arithmetic would produce: the explicit integer bit is
// set exactly when the exponent is not zero.
bool IsCanonical(const std::uint8_t* b) {
  const int exponent = (b[8] | (b[9] << 8)) & 0x7FFF;
  const bool integerBit = (b[7] & 0x80) != 0;
  return integerBit == (exponent != 0);
}

bool Reads(const std::string& text, char separator, Real& out) {
  try {
    out = TextToReal(text, separator);
    return true;
  } catch (const ConversionError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < RealBytes + 1) return 0;
  const Real v = DecodeReal(data);
  const char separator = (data[RealBytes] & 1) ? ',' : '.';

  const std::string shown = RealToText(v, separator);
  const std::string exact = RealToExactText(v);
  Check(!shown.empty() && !exact.empty(), "a value gave an empty text");
  // The unit rejects the unsupported patterns as operands, so only their
  // texts' existence is checked.
  if (!IsCanonical(data)) return 0;
  if (!std::isfinite(v)) {
    Check(shown == exact && (shown == "NAN" || shown == "INF" || shown == "-INF"),
          "a non-finite value is not written NAN, INF or -INF");
    return 0;
  }
  Real back = 0;
  Check(Reads(shown, separator, back), "the 15-digit text of a finite value is refused");
  Check(Reads(exact, '.', back), "the exact text of a finite value is refused");
  Check(std::memcmp(&back, &v, RealBytes) == 0, "the exact text reads back as other bits");

  Real whole = 0;
  Check(Reads(shown, separator, whole), "the 15-digit text is refused");
  const std::size_t budget = data[RealBytes] >> 1;  // 0 .. 127
  const std::string cut = ShortenNumberText(shown, budget, separator);
  Check(cut.size() <= budget || cut.find(separator) == std::string::npos,
        "a cut text is over its budget with more than one digit");
  Check(shown.size() > budget || cut == shown, "a text that fits was cut");
  Real part = 0;
  Check(Reads(cut, separator, part), "a cut text is refused");
  Check(std::signbit(part) == std::signbit(whole), "a cut text changed the sign");
  Check(fabsl(part) <= fabsl(whole), "a cut text is larger than the whole");
  // The cut keeps the first digit and the exponent; a tenth of the whole is
  // below it unless the tenth underflows.
  Check(fabsl(part) >= fabsl(whole) / 10, "a cut text lost the magnitude");
  return 0;
}
