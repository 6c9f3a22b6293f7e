/*
 * Moves a configuration between the world state's fields and its byte record, and between that
 * record and a file. Saving captures the fields before it writes; reading fills only the record,
 * so the fields stay as they were until RestoreConfig runs. Capture and restore walk one table of
 * arrays, which keeps their offsets in agreement.
 */
#include "core/config_file.h"

#include <cstring>
#include <string_view>

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/file_read.h"
#include "core/real.h"

namespace corvanta {
namespace {

struct SlotField {
  std::size_t Offset;
  SlotArray<Real> WorldState::*Array;
};

// The eight per-slot arrays of the record, in their on-disk order.
constexpr SlotField SlotFields[] = {
    {config_offset::ParamA, &WorldState::ParamA}, {config_offset::ParamB, &WorldState::ParamB},
    {config_offset::PosX, &WorldState::PosX},     {config_offset::PosY, &WorldState::PosY},
    {config_offset::PosZ, &WorldState::PosZ},     {config_offset::VelV, &WorldState::VelV},
    {config_offset::VelU, &WorldState::VelU},     {config_offset::VelW, &WorldState::VelW},
};

// Slots count from 1, so slot 1 sits at the array's own offset; slot 48 of PosX is at 984 + 10 *
// 47 = 1454, and its 10 bytes end where PosY starts, at 1464.
std::size_t SlotOffset(std::size_t arrayOffset, int slot) {
  return arrayOffset + RealBytes * static_cast<std::size_t>(slot - 1);
}

}  // namespace

void CaptureConfig(WorldState& w) {
  auto& b = w.Record.Bytes;
  EncodeReal(w.AnnDistance, &b[config_offset::AnnDistance]);
  EncodeReal(w.TimeStep, &b[config_offset::TimeStep]);
  b[config_offset::AnnOn] = w.AnnOn;
  for (int slot = 1; slot <= MaxPondons; ++slot)
    b[config_offset::Present + static_cast<std::size_t>(slot - 1)] = w.Present[slot];
  for (const SlotField& f : SlotFields)
    for (int slot = 1; slot <= MaxPondons; ++slot)
      EncodeReal((w.*f.Array)[slot], &b[SlotOffset(f.Offset, slot)]);
}

void RestoreConfig(WorldState& w) {
  const auto& b = w.Record.Bytes;
  w.AnnDistance = DecodeReal(&b[config_offset::AnnDistance]);
  w.AnnOn = b[config_offset::AnnOn];
  w.TimeStep = DecodeReal(&b[config_offset::TimeStep]);
  for (int slot = 1; slot <= MaxPondons; ++slot)
    w.Present[slot] = b[config_offset::Present + static_cast<std::size_t>(slot - 1)];
  for (int slot = 1; slot <= MaxPondons; ++slot) {
    for (const SlotField& f : SlotFields)
      (w.*f.Array)[slot] = DecodeReal(&b[SlotOffset(f.Offset, slot)]);
  }
  // Has to come last: the copies are made from the positions and velocities decoded above.
  SyncAllSlotCopies(w);
}

void WriteConfigFile(WorldState& w, const std::string& name, DeviceWait wait) {
  CaptureConfig(w);
  WriteFileSafely(name,
                  std::string_view(reinterpret_cast<const char*>(w.Record.Bytes.data()), w.Record.Bytes.size()),
                  wait);
}

OpenResult ReadConfigFile(WorldState& w, const std::string& name, FileKinds kinds) {
  // Read into a local record first, so that a failed open or a throw for a short file leaves
  // w.Record as it was.
  ConfigRecord read;
  const OpenResult opened = ReadFilePrefix(name, read.Bytes.data(), read.Bytes.size(), kinds);
  if (opened) w.Record = read;
  return opened;
}

void ReadConfigFileOrThrow(WorldState& w, const std::string& name, FileKinds kinds) {
  if (const OpenResult opened = ReadConfigFile(w, name, kinds); !opened) ThrowIoError(name, opened.Error);
}

}  // namespace corvanta
