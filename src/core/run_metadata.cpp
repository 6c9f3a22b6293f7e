/*
 * Builds the metadata block as text, each field passing through one helper that labels it and
 * keeps it on one line.
 */
#include "core/run_metadata.h"

namespace corvanta {

namespace {

void Line(std::string& out, const char* name, const std::string& value) {
  out += "# ";
  out += name;
  out += ": ";
  // Without the cast, bytes from 0x80 up could compare as negative and become '?'.
  for (const char c : value) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  out += '\n';
}

}  // namespace

std::string RunMetadataLines(const RunMetadata& m) {
  std::string out;
  Line(out, "source", m.Source.empty() ? "(no file)" : m.Source);
  Line(out, "formula", m.Formula);
  Line(out, "integrator", m.Integrator);
  Line(out, "precision", m.Precision);
  Line(out, "dt", m.TimeStep);
  Line(out, "K", std::to_string(m.Every));
  return out;
}

}  // namespace corvanta
