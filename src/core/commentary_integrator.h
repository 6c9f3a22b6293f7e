#pragma once
// The integrator a commentary names. A line "Integrator: leapfrog" (a name
// of integrator.h, in any case, after "Integrator: " with one space, blanks
// after it allowed) anywhere in a commentary names the integrator its
// configuration is meant to run under, as its "Formula:" line names the
// formula: the window selects it on opening, the runner and the Python
// package run it unless told another. The first such line counts. A line
// that starts so but names no integrator is a bad line: ignored, and
// reported so that the user learns why it did nothing.

#include <optional>
#include <string>

#include "core/integrators/integrator.h"

namespace corvanta {

struct CommentaryIntegratorLine {
  std::optional<Integrator> Kind;  // the first good line's, or nothing
  bool BadLine = false;            // a line "Integrator: ..." that names none came first
  std::string BadName;             // the name that bad line gives, escaped
};

// Lines end at CR or LF.
CommentaryIntegratorLine CommentaryIntegrator(const std::string& commentary);

}  // namespace corvanta
