#pragma once
// File > Export Movie's frames: the run's record replayed, a picture of the
// pondons after step 0 and every K-th step, in the window's view (its turn,
// zoom and pan) at the picture's size, each one added to a video
// (picture/video_file.h). Run on Export's worker thread.

#include <QSize>

#include <cstdint>
#include <functional>

namespace corvanta {
class RunRecord;
struct WorldState;
namespace picture {
class VideoFile;
}
}  // namespace corvanta

// The movie's frames a second.
inline constexpr int kMovieFramesPerSecond = 25;

// Adds the frames of the replayed record to video. view: the world whose
// view the frames take; size: the pictures' size; numbers: slot numbers
// beside the points. goOn(k) is asked after step k; false stops the replay.
// Returns whether every step was replayed; throws what the video or a step
// throws.
bool AddRunFrames(const corvanta::RunRecord& record, const corvanta::WorldState& view, QSize size, bool numbers,
                  std::int64_t every, corvanta::picture::VideoFile& video,
                  const std::function<bool(std::int64_t)>& goOn);
