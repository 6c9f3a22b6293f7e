// Configuration files: any bytes read, restored into the world, captured and
// written back give the same 3912-byte record (filler included), bit for bit.
// A shorter file is refused with "Read beyond end of file" and changes nothing.

#include <cstring>
#include <memory>

#include "core/config_file.h"
#include "core/errors.h"
#include "core/file_error.h"
#include "fuzz_support.h"

using namespace corvanta;
using corvanta::fuzz::Check;

namespace {

// Compares the stored bytes, so a NaN equals itself and -0 differs from 0; stopping at RealBytes
// keeps any padding of a long double out of the result.
bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, RealBytes) == 0; }

bool SameBits(const SlotArray<Real>& a, const SlotArray<Real>& b) {
  for (int slot = 1; slot <= MaxPondons; ++slot)
    if (!SameBits(a[slot], b[slot])) return false;
  return true;
}

bool RecordIs(const ConfigRecord& r, const void* bytes) {
  return std::memcmp(r.Bytes.data(), bytes, ConfigRecordSize) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz::ScratchPath("input.zel");
  static const std::string output = fuzz::ScratchPath("output.zel");
  fuzz::WriteBytes(input, data, size);

  auto w = std::make_unique<WorldState>();
  ConfigRecord before;
  // Fills the record with a varying pattern (3, 10, 17 and so on, wrapping at 256), so a refused
  // read that had overwritten part of it shows up in the catch block.
  for (std::size_t i = 0; i < ConfigRecordSize; ++i) before.Bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  w->Record = before;

  bool opened = false;
  try {
    opened = static_cast<bool>(ReadConfigFile(*w, input));
  } catch (const IoError& e) {
    // Length is the only accepted reason for a refusal: an IoError on a file of 3912 bytes or more
    // is itself a finding.
    Check(size < ConfigRecordSize, "a full-length file was refused");
    Check(e.Failure() == ReadBeyondEndText, "a short file failed with another error");
    Check(e.FileName() == input, "the error does not name the file");
    Check(RecordIs(w->Record, before.Bytes.data()), "a refused read changed the record");
    return 0;
  }
  Check(opened, "an existing file could not be opened");
  // Has to come before the comparisons with data, which read ConfigRecordSize bytes from it; a
  // shorter input does not have that many.
  Check(size >= ConfigRecordSize, "a short file was accepted");
  Check(RecordIs(w->Record, data), "the record is not the file's first 3912 bytes");

  RestoreConfig(*w);
  Check(SameBits(w->NewX, w->PosX) && SameBits(w->NewY, w->PosY) && SameBits(w->NewZ, w->PosZ),
        "next-step positions differ from the restored ones");
  Check(SameBits(w->NewV, w->VelV) && SameBits(w->NewU, w->VelU) && SameBits(w->NewW, w->VelW),
        "next-step velocities differ from the restored ones");
  Check(SameBits(w->FigX, w->PosX) && SameBits(w->FigY, w->PosY) && SameBits(w->FigZ, w->PosZ),
        "drawing arrays differ from the restored positions");
  // The raw byte is expected: a stored 0xFF must stay 0xFF and not become 1.
  Check(w->AnnOn == data[config_offset::AnnOn], "AnnOn is not the stored byte");
  // Slots count from 1 and file bytes from 0, so the flag of slot 1 is the byte at offset Present
  // itself.
  for (int slot = 1; slot <= MaxPondons; ++slot)
    Check(w->Present[slot] == data[config_offset::Present + static_cast<std::size_t>(slot - 1)],
          "a Present flag is not the stored byte");

  // Written back from the world state: the same bytes on disk.
  WriteConfigFile(*w, output);
  const std::string written = fuzz::ReadBytes(output);
  Check(written.size() == ConfigRecordSize, "the written file is not 3912 bytes long");
  // Check aborts on a wrong size, so this comparison stays within the written bytes.
  Check(std::memcmp(written.data(), data, ConfigRecordSize) == 0,
        "the written file differs from the record read");

  // And a fresh world reading that file captures the same record again.
  auto again = std::make_unique<WorldState>();
  Check(static_cast<bool>(ReadConfigFile(*again, output)), "the written file cannot be read");
  RestoreConfig(*again);
  // Rebuilds the record from the world's fields; without it the comparison below would see only
  // the bytes the read put there.
  CaptureConfig(*again);
  Check(RecordIs(again->Record, data), "a second round trip changed the record");
  return 0;
}
