#include "app/scene_renderer.h"

#include <QString>
#include <QWidget>
#include <utility>

#include "app/picture_area.h"
#include "app/ui_style.h"
#include "core/figures.h"
#include "core/live_pondons.h"
#include "core/palette.h"
#include "core/slot_array.h"
#include "core/view.h"

namespace palette = corvanta::palette;

SceneRenderer::SceneRenderer(corvanta::WorldState& world, PictureArea& picture,
                             const QWidget& window, std::function<QSize()> clearSize)
    : world_(world), picture_(picture), window_(window), clearSize_(std::move(clearSize)) {}

void SceneRenderer::ClearPicture() {
  const QSize size = clearSize_();
  picture_.FillRect(size.width(), size.height(), PaletteColour(palette::Black));
  picture_.Present();
}

void SceneRenderer::DrawNumber(std::int64_t x, std::int64_t y, int n) {
  // Far outside the picture a number is not drawn (it would not show).
  if (x < -1000 || y < -1000 || x > picture_.width() || y > picture_.height()) return;
  picture_.DrawText(static_cast<int>(x), static_cast<int>(y), QString::number(n),
                    largePoints_ ? LargeNumberFont() : window_.font(), PaletteColour(palette::Lime),
                    PaletteColour(palette::Black));
}

QFont SceneRenderer::LargeNumberFont() {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPixelSize(12);
  f.setBold(true);
  return f;
}

void SceneRenderer::SetTrails(bool on) {
  trailsOn_ = on;
  RestartTrails();
}

void SceneRenderer::RestartTrails() {
  trails_ = QImage();
  trailKnown_ = {};
}

SceneRenderer::ViewKey SceneRenderer::CurrentViewKey() const {
  return {world_.SceneAngles, world_.Scale,   world_.ShiftX, world_.ShiftY,
          world_.CentreX,     world_.CentreY, picture_.image().size()};
}

void SceneRenderer::ExtendTrails(const corvanta::SlotArray<corvanta::Flag>& drawable) {
  const ViewKey view = CurrentViewKey();
  if (trails_.isNull() || !(view == trailsView_)) {
    trails_ = QImage(view.Size, QImage::Format_RGB32);
    trails_.setDevicePixelRatio(picture_.image().devicePixelRatio());
    trails_.fill(PaletteColour(palette::Black));
    trailsView_ = view;
    trailKnown_ = {};
  }
  const QRgb green = PaletteColour(palette::Green).rgb();
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    if (world_.Present[i] == 0 || drawable[i] == 0) {
      trailKnown_[i] = 0;
      continue;
    }
    const std::int32_t x = world_.ScreenX[i], y = world_.ScreenY[i];
    if (trailKnown_[i] != 0) DrawPixelLine(trails_, trailX_[i], trailY_[i], x, y, green);
    trailKnown_[i] = 1;
    trailX_[i] = x;
    trailY_[i] = y;
  }
}

void SceneRenderer::DrawScene() {
  corvanta::SlotArray<corvanta::Flag> drawable{};
  corvanta::ProjectScene(world_, drawable);
  ClearPicture();
  if (trailsOn_) {
    ExtendTrails(drawable);
    picture_.DrawLayer(trails_);
  }
  const QColor lime = PaletteColour(palette::Lime);
  for (const int i : corvanta::LivePondons(world_)) {
    if (drawable[i] == 0) continue;
    if (largePoints_)
      picture_.FillDisc(world_.ScreenX[i], world_.ScreenY[i], kLargePoint, lime);
    else
      picture_.SetPixel(world_.ScreenX[i], world_.ScreenY[i], lime);
  }
  if (showNumbers_ != 0) {
    const int dx = largePoints_ ? kLargeNumberDX : corvanta::SceneNumberOffset;
    const int dy = largePoints_ ? kLargeNumberDY : corvanta::SceneNumberOffset;
    for (const int i : corvanta::LivePondons(world_))
      if (drawable[i] != 0)
        DrawNumber(std::int64_t{world_.ScreenX[i]} + dx, std::int64_t{world_.ScreenY[i]} + dy, i);
  }
  picture_.Present();
}

void SceneRenderer::DrawFigure() {
  corvanta::MakeFigureMatrix(world_);
  ClearPicture();
  if (world_.FigureKind != corvanta::BuiltInFigure::Spiral) return;
  corvanta::SlotArray<corvanta::Flag> drawable{};
  corvanta::ProjectFigure(world_, corvanta::SpiralPointCount, drawable);
  const QColor white = PaletteColour(palette::White), red = PaletteColour(palette::Red);
  for (const corvanta::FigureLine& l : corvanta::SpiralLines()) {
    if (drawable[l.From] == 0 || drawable[l.To] == 0) continue;
    picture_.DrawLine(world_.ScreenX[l.From], world_.ScreenY[l.From], world_.ScreenX[l.To],
                      world_.ScreenY[l.To], l.Spine ? white : red);
  }
  if (showNumbers_ != 0) {
    for (int k = 1; k <= corvanta::SpiralPointCount; ++k)
      if (drawable[k] != 0) DrawNumber(world_.ScreenX[k], world_.ScreenY[k], k);
  }
  picture_.Present();
}

void SceneRenderer::RedrawView() {
  if (world_.FigureMode)
    DrawFigure();
  else
    DrawScene();
}
