#pragma once
// Configuration files (*.zel): one 3912-byte ConfigRecord each, copied to and
// from the world state through w.Record. Values are copied as bit patterns
// and never validated.

#include <string>

#include "core/atomic_file.h"
#include "core/file_read.h"
#include "core/world_state.h"

namespace corvanta {

// World state -> w.Record: AnnDistance, TimeStep, AnnOn, Present and the
// eight slot arrays of slots 1..48. The filler bytes keep what they hold.
void CaptureConfig(WorldState& w);

// w.Record -> world state, then NewX..NewW and FigX..FigZ of every slot
// (live or not) from the restored positions and velocities. Touches nothing
// else (StepCount, FigureMode and the view stay).
void RestoreConfig(WorldState& w);

// CaptureConfig, then the 3912 bytes of w.Record to the file by the safe
// write (`wait`: how a pipe or a device is written). Throws IoError.
void WriteConfigFile(WorldState& w, const std::string& name, DeviceWait wait = DeviceWait::Never);

// Opens the file for reading only. Not opened: the result says why, nothing
// changed. A file shorter than 3912 bytes throws IoError "Read beyond end of
// file" and changes nothing, as does one that is not a regular file unless
// `kinds` is Any. Opened: w.Record holds the file's first 3912 bytes; the
// caller runs RestoreConfig.
OpenResult ReadConfigFile(WorldState& w, const std::string& name,
                          FileKinds kinds = FileKinds::RegularOnly);

// ReadConfigFile where a file that cannot be opened is an error: throws
// IoError naming the file and why.
void ReadConfigFileOrThrow(WorldState& w, const std::string& name,
                           FileKinds kinds = FileKinds::RegularOnly);

}  // namespace corvanta
