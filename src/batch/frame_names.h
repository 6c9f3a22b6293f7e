#pragma once
// The names of --frames' pictures: FOLDER/frame-000000.png, frame-000001.png,
// ... (six digits or more).

#include <cstdint>
#include <string>

namespace corvanta::batch {

// Frame `number` in `folder`.
std::string FrameName(const std::string& folder, std::int64_t number);

// Whether a file name (no folder) is one FrameName gives.
bool IsFrameName(const std::string& name);

}  // namespace corvanta::batch
