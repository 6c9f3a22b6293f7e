// Writes the seed corpora of the fuzz harnesses: a few small files of each
// kind, the configuration seeds through the program's own writer.
//   make_seeds CORPUS_FOLDER

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/real.h"

using namespace corvanta;

namespace {

std::string root;

// Each mkdir makes one level, so the root comes before the harness folder. Their results are
// ignored because the folders already exist from the second seed on.
void Put(const std::string& harness, const std::string& name, const std::string& bytes) {
  const std::string folder = root + "/" + harness;
  ::mkdir(root.c_str(), 0777);
  ::mkdir(folder.c_str(), 0777);
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lays out a raw x87 value, mantissa first, for bit patterns that no Real computation yields. The
// real_to_text harness takes the extra byte's low bit as the separator (1 for a comma) and the
// other bits as the length budget, so 0 and 1 both mean budget 0.
std::string Pattern(std::uint64_t mantissa, std::uint16_t signExponent, char extra) {
  std::string b(RealBytes + 1, '\0');
  std::memcpy(b.data(), &mantissa, 8);
  std::memcpy(b.data() + 8, &signExponent, 2);
  b[RealBytes] = extra;
  return b;
}

std::string RealPattern(Real v, char extra) {
  std::string b(RealBytes + 1, '\0');
  EncodeReal(v, reinterpret_cast<std::uint8_t*>(b.data()));
  b[RealBytes] = extra;
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
    return 2;
  }
  root = argv[1];
  // Lies directly in the root, which the first Put creates; the configuration writer must
  // therefore run after a Put.
  const std::string scratch = root + "/.seed.zel";

  // Configurations: all zero; four pondons at the corners of a square with
  // annihilation on and filler bytes set; odd values in absent slots.
  const std::string zero(ConfigRecordSize, '\0');
  Put("config", "zero.zel", zero);
  // One byte too few, to reach the harness's refusal branch.
  Put("config", "short.zel", zero.substr(0, ConfigRecordSize - 1));
  {
    WorldState w;
    // Filler bytes are set in the record itself, not through a field of the world.
    w.Record.Bytes[config_offset::Filler] = 0xFE;
    w.Record.Bytes[config_offset::Filler + 2] = 0x01;
    w.AnnDistance = 0.1L;
    w.TimeStep = 0.001L;
    w.AnnOn = 1;
    const Real corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int slot = 1; slot <= 4; ++slot) {
      w.Present[slot] = 1;
      w.ParamA[slot] = 1;
      w.ParamB[slot] = slot % 2 ? 1.5L : -0.5L;
      w.PosX[slot] = corner[slot - 1][0];
      w.PosZ[slot] = corner[slot - 1][1];
      w.VelU[slot] = 0.25L * slot;
    }
    // Extreme values in a slot not marked present: they must survive the round trip bit for bit
    // too.
    w.PosX[7] = LDBL_MAX;
    w.PosY[7] = LDBL_TRUE_MIN;
    w.PosZ[7] = -HUGE_VALL;
    w.VelV[7] = NAN;
    // A nonzero flag other than 1, which the harness expects back unchanged.
    w.Present[9] = 0xFF;
    WriteConfigFile(w, scratch);
    const std::string square = Read(scratch);
    Put("config", "square.zel", square);
    // The four extra bytes lie past the record, so the file is still accepted.
    Put("config", "long.zel", square + "tail");
    std::remove(scratch.c_str());
  }

  Put("start_file", "empty", "");
  Put("start_file", "name", "/home/user/zelons/ring.zel");
  Put("start_file", "crlf", "/home/user/zelons/ring.zel\r\n");
  Put("start_file", "lf", "/home/user/zelons/ring.zel\n");
  // The hex escape ends at the "o", which is no hex digit; byte 26 then cuts the name to
  // "ring.zel".
  Put("start_file", "eot", "ring.zel\x1aold text");
  Put("start_file", "blank", " \t\n");

  Put("commentary", "empty", "");
  Put("commentary", "crlf", "First line\r\nSecond line\r\n");
  // Five breaks by the harness's count: CR, LF, LF CR, CR LF, CR LF; the last two enclose an empty
  // line.
  Put("commentary", "mixed", "a\rb\nc\n\rd\r\n\r\ne");
  Put("commentary", "utf8", "Кольцо из восьми пондонов\r\nPierścień\r\n");
  // 0xCA lacks a continuation byte after it and 0xFF never occurs in UTF-8, so this takes the
  // one-character-per-byte reading.
  Put("commentary", "cp1251", "\xCA\xEE\xEB\xFC\xF6\xEE\r\n\xFF");

  const std::vector<std::pair<std::string, std::string>> texts = {
      {"plain", "1.5"},          {"comma", "-2,25E-3"},   {"blanks", " 1e4932 "},
      {"max", "1.18973149535723176502E4932"},             {"denormal", "3.6e-4951"},
      {"word", "abc"},           {"dot", "+.5"},          {"huge", "1e99999"},
      {"zero", "-0"},            {"exponent", "7E+"},
  };
  for (const auto& [name, text] : texts) Put("text_to_real", name, text);

  Put("real_to_text", "one", RealPattern(1, 0));
  Put("real_to_text", "third", RealPattern(-1.0L / 3, 1));
  Put("real_to_text", "max", RealPattern(LDBL_MAX, 0));
  Put("real_to_text", "denormal", RealPattern(LDBL_TRUE_MIN, 1));
  Put("real_to_text", "nan", RealPattern(NAN, 0));
  // The exponent is nonzero but the explicit integer bit is clear; the next seed is the reverse, a
  // zero exponent with the bit set. For both, the harness checks only that the texts are not
  // empty.
  Put("real_to_text", "unnormal", Pattern(0x4000000000000000ull, 0x3FFF, 0));
  Put("real_to_text", "pseudo_denormal", Pattern(0x8000000000000001ull, 0x0000, 1));
  return 0;
}
