#pragma once
// Pictures of a run, drawn as the window draws the scene: black background,
// each live pondon one lime pixel at its projected position (the start scale,
// zero angles, centre of the picture), optionally numbered; and for the
// picture of a whole run the path of every pondon as a dim green trail
// beneath.

#include <QImage>

#include "core/palette.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta::batch {

// Sets the view fields of w for a picture of the given size: the start
// scale, SceneAngles zero, no pan, the centre of the picture.
void SetPictureView(WorldState& w, int width, int height);

// The live pondons of w (view set by SetPictureView) over a copy of
// `background` (black when null). Updates ViewX..ScreenY of w.
QImage DrawPondons(WorldState& w, const QImage& background, bool numbers);

// The trails of a run: call Add after step 0 and after every step.
class Trails {
 public:
  Trails(int width, int height);
  void Add(WorldState& w);
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  SlotArray<Flag> known_;  // the slot's last point is in lastX_, lastY_
  SlotArray<std::int32_t> lastX_, lastY_;
};

// The colours of the picture.
inline constexpr QRgb PondonColour = 0xFF000000u | palette::Lime;
inline constexpr QRgb TrailColour = 0xFF000000u | palette::Green;
inline constexpr QRgb BackgroundColour = 0xFF000000u | palette::Black;

// The picture as PNG bytes. Throws std::runtime_error when it cannot be
// encoded.
QByteArray EncodePng(const QImage& image);

}  // namespace corvanta::batch
