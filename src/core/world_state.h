#pragma once
// The one record that the whole program works on: the 48 pondon slots, the
// global simulation parameters, the run flags and the view state. Routines of
// the core take it by reference; the window holds exactly one instance.

#include <cstdint>
#include <string>

#include "core/config_record.h"
#include "core/real.h"
#include "core/slot_array.h"

namespace corvanta {

// A yes or no held in one byte, as the configuration file holds AnnOn and
// Present: 0 false, 1 true; readers treat any non-zero byte as true, and a
// byte read is kept as read.
using FlagByte = std::uint8_t;

// Slots below this one move along x only; from it on, along y and z as well.
inline constexpr int FirstSlotWithYZ = 6;
// The one rule of which slots move along y and z: every step and every
// integrator asks it.
constexpr bool MovesAlongYZ(int slot) { return slot >= FirstSlotWithYZ; }

// The figure that figure mode shows (the values are the stored FigureKind).
enum class BuiltInFigure : std::int32_t {
  None = 0,
  Spiral = 1,  // the tetrahedron spiral, "ThetraSpiral"
};

// An angle triple in radians.
struct Angles {
  Real Teta = 0;
  Real Psi = 0;
  Real Phi = 0;
  bool operator==(const Angles&) const = default;
};

// 3 x 3 rotation matrix; M[0][0] is M11, M[0][1] is M12, ..., M[2][2] is M33.
struct RotationMatrix {
  Real M[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

struct WorldState {
  // Run flags.
  // true: no run is in progress, or the running loop stops after its current
  // step; false: a run is in progress and goes on.
  bool StopRequested = false;
  // true: the picture shows the built-in figure; false: the pondon set.
  bool FigureMode = false;
  std::int32_t StepCount = 0;  // steps counted since New or Open; only a run's step adds to it
  Real SimulatedTime = 0;       // the dt of each counted step added up, 0 where StepCount is set to 0
  std::string StartFileName;  // name read from or written to the start file
  std::string CurrentFile;    // current configuration file, or a title

  // Drawing.
  SlotArray<Real> ViewX, ViewY, ViewZ;  // rotated coordinates of the scene
  SlotArray<Real> FigX, FigY, FigZ;     // what the drawing projects; in pondon mode = PosX..PosZ
  SlotArray<std::int32_t> ScreenX, ScreenY;  // pixel of each drawn point

  // View state.
  Real ShiftX = 0, ShiftY = 0;  // pan offset, pixels
  Angles FigureAngles;          // turn increments
  Angles SceneAngles;           // orientation of the pondon scene
  RotationMatrix RotMatrix;
  Real Scale = 0;               // a model length L is drawn L*Scale/2 pixels long
  BuiltInFigure FigureKind = BuiltInFigure::None;  // start-up sets Spiral
  std::int32_t CentreX = 0, CentreY = 0;  // picture centre, client pixels

  // Simulation.
  std::int32_t PondonCount = 0;  // slots visited by every per-slot loop (48 after start-up; LivePondons)
  Real AnnDistance = 0;          // pair is close when |dx|,|dy|,|dz| < AnnDistance
  Real TimeStep = 0;             // dt
  FlagByte AnnOn = 0;            // annihilation switched on

  SlotArray<Real> ParamA, ParamB;
  SlotArray<Real> PosX, NewX;  // New*: next-step buffers; equal to Pos*/Vel* between steps
  SlotArray<Real> PosY, NewY;
  SlotArray<Real> PosZ, NewZ;
  SlotArray<Real> VelV, NewV;  // velocity along x
  SlotArray<Real> VelU, NewU;  // velocity along y
  SlotArray<Real> VelW, NewW;  // velocity along z
  SlotArray<FlagByte> Present;  // the slot holds a live pondon

  ConfigRecord Record;  // buffer of the last configuration read or written
};

// NewX..NewW of slot i equal to its PosX..VelW again.
void SyncNextStep(WorldState& w, int i);
// The next-step arrays (as SyncNextStep) and FigX..FigZ of slot i equal to
// its current position and velocity: how every slot is between two steps.
void SyncSlotCopies(WorldState& w, int i);
// SyncSlotCopies for every slot 1..MaxPondons, live or not.
void SyncAllSlotCopies(WorldState& w);

// VelV..VelW and NewV..NewW of every slot 1..MaxPondons, live or not, to 0.
void ZeroVelocities(WorldState& w);

// VelV..VelW of every live slot negated, and NewV..NewW set equal to them:
// run back, the world retraces its path as far as its integrator is
// time-reversible.
void ReverseVelocities(WorldState& w);

// An empty world: no slot live, and every slot's parameters, position and
// velocity 0, its copies too. The time step and annihilation stay.
void EmptyAllSlots(WorldState& w);

}  // namespace corvanta
