#include "core/step_commit.h"

#include <optional>

#include "core/annihilation.h"
#include "core/live_pondons.h"

namespace corvanta {

namespace {

// The arrays a commit writes, kept while annihilation is on so that an
// arithmetic error there abandons the step as one of the law does: the
// arrays as the last completed step left them.
struct CommittedArrays {
  SlotArray<Real> PosX, PosY, PosZ, VelV, VelU, VelW, FigX, FigY, FigZ;

  static CommittedArrays Of(const WorldState& w) {
    return {w.PosX, w.PosY, w.PosZ, w.VelV, w.VelU, w.VelW, w.FigX, w.FigY, w.FigZ};
  }
  void PutBack(WorldState& w) const {
    w.PosX = PosX, w.PosY = PosY, w.PosZ = PosZ;
    w.VelV = VelV, w.VelU = VelU, w.VelW = VelW;
    w.FigX = FigX, w.FigY = FigY, w.FigZ = FigZ;
  }
};

void AnnihilateOrPutBack(WorldState& w, const CommittedArrays& before) {
  try {
    Annihilate(w);
  } catch (...) {
    before.PutBack(w);
    RestoreNextStepArrays(w);
    throw;
  }
}

}  // namespace

void CommitNextStep(WorldState& w) {
  const std::optional<CommittedArrays> before =
      w.AnnOn != 0 ? std::optional(CommittedArrays::Of(w)) : std::nullopt;
  for (const int i : LivePondons(w)) {
    w.PosX[i] = w.NewX[i];
    w.VelV[i] = w.NewV[i];
    w.FigX[i] = w.NewX[i];
  }
  for (const int i : LivePondons(w, FirstSlotWithYZ)) {
    w.PosY[i] = w.NewY[i];
    w.VelU[i] = w.NewU[i];
    w.PosZ[i] = w.NewZ[i];
    w.VelW[i] = w.NewW[i];
    w.FigY[i] = w.NewY[i];
    w.FigZ[i] = w.NewZ[i];
  }
  if (w.AnnOn != 0) AnnihilateOrPutBack(w, *before);
}

void RestoreNextStepArrays(WorldState& w) {
  for (const int i : LivePondons(w)) SyncNextStep(w, i);
}

}  // namespace corvanta
