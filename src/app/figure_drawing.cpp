// DrawFigure and the Spiral command: the tetrahedron spiral as a line drawing
// of its 19 points, the spine 1-2-10-16 white, every other edge red.
#include <QAction>
#include <QColor>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include "app/main_window.h"
#include "app/picture_area.h"
#include "core/figures.h"
#include "core/view.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);
const QColor kBlack(0, 0, 0);

// Point N (4..19) is joined to A, B and C.
struct Face {
  int A, B, C;
};
// Indexed by the point's own number, so the entries 0 to 3 stay empty and are not read. Entry 10
// is {2, 8, 9}: point 10 is joined to 2, 8 and 9.
constexpr Face kFaces[20] = {
    {}, {}, {}, {},
    {1, 2, 3}, {1, 2, 3}, {1, 2, 5}, {1, 2, 6}, {2, 6, 7}, {2, 6, 8},
    {2, 8, 9}, {2, 8, 10}, {2, 10, 11}, {2, 10, 12}, {10, 12, 13}, {10, 12, 14},
    {10, 14, 15}, {10, 14, 16}, {10, 16, 17}, {10, 16, 18},
};

}  // namespace

void TMainForm::DrawFigure() {
  corvanta::MakeFigureMatrix(world_);
  ClearPicture();
  if (world_.FigureKind != corvanta::BuiltInFigure::Spiral) return;
  corvanta::SlotArray<corvanta::Flag> drawable{};
  corvanta::ProjectFigure(world_, corvanta::SpiralPointCount, drawable);

  const auto line = [&](int from, int to, const QColor& colour) {
    // An edge needs both ends drawable; otherwise it is left out whole.
    if (drawable[from] == 0 || drawable[to] == 0) return;
    picture_->DrawLine(world_.ScreenX[from], world_.ScreenY[from], world_.ScreenX[to],
                       world_.ScreenY[to], colour);
  };
  // Points 1 to 3 form the first triangle, which the table does not hold, and 1-2 is the first
  // stretch of the spine.
  line(1, 2, kWhite);
  line(2, 3, kRed);
  line(3, 1, kRed);
  for (int n = 4; n <= corvanta::SpiralPointCount; ++n) {
    const Face& f = kFaces[n];
    // The rest of the spine lies in column A: entry 10 gives 2-10 and entry 16 gives 10-16, so
    // just these two are white.
    line(f.A, n, (n == 10 || n == 16) ? kWhite : kRed);
    line(f.B, n, kRed);
    line(f.C, n, kRed);
  }
  if (ShowNumbers != 0) {
    for (int k = 1; k <= corvanta::SpiralPointCount; ++k) {
      if (drawable[k] == 0) continue;
      const int x = world_.ScreenX[k], y = world_.ScreenY[k];
      // A label up to 1000 pixels left of or above the picture is still drawn, but one past its
      // right or lower edge is not.
      if (x < -1000 || y < -1000 || x > picture_->width() || y > picture_->height()) continue;
      picture_->DrawText(x, y, QString::number(k), font(), kLime, kBlack);
    }
  }
  picture_->Present();
}

void TMainForm::Spiral1Click() {
  // New1Click ends this mode and enables both buttons again once its dialog is accepted.
  world_.FigureMode = 1;
  corvanta::BuildFigure(world_);
  Go->setEnabled(false);
  Null00->setEnabled(false);
  DrawFigure();
}
