/*
 * Replays a recorded run on a copy of the caller's world and hands pictures of chosen steps to the
 * video; the replay's callback both draws and decides whether to go on.
 */
#include "app/movie_export.h"

#include <QImage>

#include "core/run_record.h"
#include "core/world_state.h"
#include "picture/picture.h"
#include "picture/video_file.h"

bool AddRunFrames(const corvanta::RunRecord& record, const corvanta::WorldState& view, QSize size, bool numbers,
                  std::int64_t every, corvanta::picture::VideoFile& video,
                  const std::function<bool(std::int64_t)>& goOn) {
  if (every < 1) every = 1;
  QImage black(size, QImage::Format_RGB32);
  black.fill(corvanta::picture::BackgroundColour);
  corvanta::WorldState w = view;  // the replay keeps w's view
  bool stopped = false;
  corvanta::ReplayRun(record, w, [&](std::int64_t k, const corvanta::WorldState& now) {
    // With every at 3, steps 0, 3 and 6 are drawn; goOn is still asked after steps 1 and 2.
    if (k % every == 0) {
      corvanta::WorldState frame = now;  // drawing sets its screen positions
      video.Add(corvanta::picture::DrawPondons(frame, black, numbers));
    }
    if (k > 0 && !goOn(k)) {
      stopped = true;
      return false;
    }
    return true;
  });
  return !stopped;
}
