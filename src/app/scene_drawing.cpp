// ClearPicture and DrawScene: the live pondons as lime pixels, numbered when
// ShowNumbers is set.
#include <QColor>
#include <QString>
#include <algorithm>

#include "app/main_window.h"
#include "app/picture_area.h"
#include "core/view.h"

namespace {
const QColor kLime(0, 255, 0);  // colour value 65280
const QColor kBlack(0, 0, 0);
}  // namespace

void TMainForm::ClearPicture() {
  // The rectangle from Bevel's corner (0, 0) to (outer width, top of Pan),
  // right and bottom exclusive, clipped to the area.
  picture_->FillRect(OuterWidth(), PanTop(), kBlack);
  picture_->Present();
}

void TMainForm::DrawScene() {
  corvanta::SlotArray<corvanta::Flag> drawable{};
  corvanta::ProjectScene(world_, drawable);
  ClearPicture();
  const int count = std::min(world_.PondonCount, corvanta::MaxPondons);
  for (int i = 1; i <= count; ++i)
    if (world_.Present[i] != 0 && drawable[i] != 0)
      picture_->SetPixel(world_.ScreenX[i], world_.ScreenY[i], kLime);
  if (ShowNumbers != 0) {
    for (int i = 1; i <= count; ++i) {
      if (world_.Present[i] == 0 || drawable[i] == 0) continue;
      const std::int64_t x = std::int64_t{world_.ScreenX[i]} + 2;
      const std::int64_t y = std::int64_t{world_.ScreenY[i]} + 2;
      if (x < -1000 || y < -1000 || x > picture_->width() || y > picture_->height()) continue;
      picture_->DrawText(static_cast<int>(x), static_cast<int>(y), QString::number(i), font(),
                         kLime, kBlack);
    }
  }
  picture_->Present();
}
