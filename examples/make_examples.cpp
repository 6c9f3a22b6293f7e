// Writes the example configurations of this folder through the program's own
// writer. The .zel files are kept in the repository; a test makes them again
// and compares the bytes, so what is shipped is what this file says.
//   make_examples FOLDER

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/real.h"
#include "core/world_state.h"
#include "support/test_world.h"

using namespace corvanta;

namespace {

using Pondon = test::TestPondon;  // slot, position, velocity, A, B

struct Example {
  const char* Name;  // the file is Name.zel
  Real TimeStep;
  Real AnnDistance = 0.01L;
  FlagByte AnnOn = 0;
  std::vector<Pondon> Pondons;
};

constexpr int S = FirstSlotWithYZ;

// The sine of k * 30 degrees, exact where it is 0, 1/2 or 1 (sinl of a
// rounded multiple of pi gives -5e-20 where 0 is meant).
Real SinOf30Degrees(int k) {
  static const Real quarter[4] = {0, 0.5L, sqrtl(3.0L) / 2, 1};  // 0, 30, 60, 90 degrees
  k = ((k % 12) + 12) % 12;
  const Real s = k <= 3 ? quarter[k] : k <= 6 ? quarter[6 - k] : k <= 9 ? -quarter[k - 6] : -quarter[12 - k];
  return s;
}
Real CosOf30Degrees(int k) { return SinOf30Degrees(k + 3); }

// Twelve equal pondons on a tilted ring of radius 1.5, slot k at the angle
// k * 30 degrees, each given the same speed 0.4 in the x-z plane.
Example Ring() {
  Example e{"ring", 0.002L, 0.01L, 0, {}};
  for (int k = 1; k <= 12; ++k) {
    const Real s = SinOf30Degrees(k), c = CosOf30Degrees(k);
    const Real vx = 0 - 0.4L * s;  // +0, not -0, where s is 0
    e.Pondons.push_back({k, 1.5L * c, 0.3L * s, 0.7L * s, vx, 0, 0.4L * c, 1, 0.5L});
  }
  return e;
}

// Two equal pondons 2.2 apart moving sideways: P pushes them apart inside
// the distance e and pulls them together beyond it, so they swing about e.
// Every example but the ring uses slots from FirstSlotWithYZ on, which move
// along all three axes.
Example BoundPair() {
  return {"bound-pair", 0.01L, 0.01L, 0,
          {{S, -1.1L, 0, 0, 0, 0, -0.1L, 1, 1}, {S + 1, 1.1L, 0, 0, 0, 0, 0.1L, 1, 1}}};
}

// A small, reproducible stream of numbers in [-1, 1): the cloud below is
// irregular but the same on every machine.
class Scatter {
 public:
  Real Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<Real>(static_cast<std::int64_t>(state_ >> 11) - (std::int64_t{1} << 52)) /
           static_cast<Real>(std::int64_t{1} << 52);
  }

 private:
  std::uint64_t state_ = 0x636f7276616e7461ULL;
};

// Twenty equal pondons at rest, scattered through a flat box: under E they
// all fall towards the middle.
Example Collapse() {
  Example e{"collapse", 0.002L, 0.01L, 0, {}};
  Scatter s;
  for (int k = S; k < S + 20; ++k) {
    const Real x = 2.4L * s.Next(), y = 1.0L * s.Next(), z = 1.2L * s.Next();
    e.Pondons.push_back({k, x, y, z, 0, 0, 0, 1, 0.5L});
  }
  return e;
}

// Two pairs falling head-on with annihilation on: slots 6 and 7 (odd and
// even, equal parameters) vanish when they meet; slots 8 and 10 (both even)
// pass through each other.
Example Annihilation() {
  return {"annihilation", 0.002L, 0.05L, 1,
          {{S, -1.0L, 0, 0.9L, 0.3L, 0, 0, 1, 0.5L},
           {S + 1, 1.0L, 0, 0.92L, -0.3L, 0, 0, 1, 0.5L},
           {S + 2, -1.0L, 0, -0.9L, 0.3L, 0, 0, 1, 0.6L},
           {S + 4, 1.0L, 0, -0.92L, -0.3L, 0, 0, 1, 0.6L}}};
}

// Two equal pondons at rest 1.6 apart: SE pushes them apart there and pulls
// them back beyond 1.99.
Example SePair() {
  return {"se-pair", 0.01L, 0.01L, 0,
          {{S, -0.8L, 0, 0, 0, 0, 0, 1, 1}, {S + 1, 0.8L, 0, 0, 0, 0, 0, 1, 1}}};
}

// Six pondons on the corners of an octahedron of edge 2, the distance at
// which SP turns from pushing to pulling, turning about the y axis. (A cube
// of edge 2 does not hold: nothing in it resists shearing, and it breaks up
// after some 6000 steps.)
Example SpCluster() {
  Example e{"sp-cluster", 0.002L, 0.01L, 0, {}};
  const Real r = sqrtl(2.0L);  // a corner's distance from the middle
  const Real corners[6][3] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
  int slot = S;
  for (const auto& c : corners)
    e.Pondons.push_back({slot++, c[0], c[1], c[2], 0 - 0.3L * c[2], 0, 0.3L * c[0], 1, 1});  // +0 where c[2] is 0
  return e;
}

void Write(const Example& e, const std::string& folder) {
  WorldState w = test::MakeWorld(e.Pondons, e.TimeStep, e.AnnDistance);
  w.AnnOn = e.AnnOn;
  WriteConfigFile(w, folder + "/" + e.Name + ".zel");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples FOLDER\n");
    return 2;
  }
  try {
    for (const Example& e : {Ring(), BoundPair(), Collapse(), Annihilation(), SpCluster(), SePair()})
      Write(e, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_examples: %s\n", e.what());
    return 1;
  }
  return 0;
}
