// The commands that turn, zoom, pan or redraw the picture, in both display
// modes; each ends by drawing the picture again.
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <cstdint>

#include "app/listing_view.h"
#include "app/main_window.h"

using corvanta::Angles;
using corvanta::Real;

namespace {

// n / 2 rounded to the nearest integer, a half going to the even one.
std::int32_t HalfRoundedToEven(int n) {
  // Division truncates toward zero, so negative values need their own floor: -3 gives -2, not -1.
  const int floorHalf = n >= 0 ? n / 2 : -((-n + 1) / 2);
  if (n % 2 == 0) return floorHalf;
  // An odd n lies halfway between two integers: 5 gives 2, while 7 has floor 3 and gives 4.
  return (floorHalf % 2 == 0) ? floorHalf : floorHalf + 1;
}

struct TrackStep {
  Real AngleStep;
  Real ZoomStep;
};
// Indexed by the track bar's position, 0 to 10; position 4 gives an angle step of 0.005 and a zoom
// step of 5.
constexpr TrackStep kTrackSteps[11] = {
    {0.0005L, 0.5L}, {0.001L, 1.0L}, {0.002L, 2.0L}, {0.003L, 3.0L}, {0.005L, 5.0L},
    {0.01L, 7.0L},   {0.05L, 10.0L}, {0.1L, 15.0L},  {0.5L, 20.0L},  {1.0L, 30.0L},
    {2.0L, 50.0L},
};

}  // namespace

void TMainForm::ComputeCentre() {
  world_.CentreX = HalfRoundedToEven(OuterWidth());
  world_.CentreY = HalfRoundedToEven(PanTop());
}

void TMainForm::RedrawView() {
  if (world_.FigureMode != 0)
    DrawFigure();
  else
    DrawScene();
}

// --- Rotation pad ---

void TMainForm::PadTurn(Real Angles::*angle, Real change) {
  world_.FigureAngles.*angle = world_.FigureAngles.*angle + change;
  if (world_.FigureMode != 0) {
    DrawFigure();
  } else {
    // In scene mode the turn is added to the lasting scene angles; FigureAngles only carries the
    // increment.
    world_.SceneAngles.*angle = world_.SceneAngles.*angle + world_.FigureAngles.*angle;
    DrawScene();
  }
  // DrawFigure turns the figure's points themselves, so an increment left here would turn them
  // again at the next redraw.
  world_.FigureAngles.*angle = 0;
}

void TMainForm::VelTetaClick() { PadTurn(&Angles::Teta, -steps_.AngleStep); }
void TMainForm::VelTeta1Click() { PadTurn(&Angles::Teta, steps_.AngleStep); }
void TMainForm::VelPsiClick() { PadTurn(&Angles::Psi, -steps_.AngleStep); }
void TMainForm::VelPsi1Click() { PadTurn(&Angles::Psi, steps_.AngleStep); }
void TMainForm::VelPhiClick() { PadTurn(&Angles::Phi, steps_.AngleStep); }
void TMainForm::VelPhi1Click() { PadTurn(&Angles::Phi, -steps_.AngleStep); }

void TMainForm::VelStopClick() {
  // Zero increments end a turn that the timer would otherwise repeat.
  world_.FigureAngles = Angles{};
  RedrawView();
}

// --- Zoom and the track bar ---

void TMainForm::VelBackClick() {
  // From 9 zoom steps up, subtracting leaves at least 6 steps; below that a division keeps the
  // scale from crossing zero. With a step of 5, 50 becomes 35 and 40 becomes 8.
  if (world_.Scale >= 9 * steps_.ZoomStep)
    world_.Scale = world_.Scale - 3 * steps_.ZoomStep;
  else
    world_.Scale = world_.Scale / steps_.ZoomStep;
  RedrawView();
}

void TMainForm::VelForvardClick() {
  world_.Scale = world_.Scale + 3 * steps_.ZoomStep;
  RedrawView();
}

void TMainForm::TrackBarChange() {
  const int position = TrackBar->value();
  if (position < 0 || position > 10) return;
  steps_.AngleStep = kTrackSteps[position].AngleStep;
  steps_.ZoomStep = kTrackSteps[position].ZoomStep;
}

// --- Pan and centring ---

void TMainForm::Left1Click() {
  world_.ShiftX = world_.ShiftX - steps_.PanStep;
  RedrawView();
}

void TMainForm::Right1Click() {
  world_.ShiftX = world_.ShiftX + steps_.PanStep;
  RedrawView();
}

void TMainForm::Up1Click() {
  world_.ShiftY = world_.ShiftY - steps_.PanStep;
  RedrawView();
}

void TMainForm::Down1Click() {
  world_.ShiftY = world_.ShiftY + steps_.PanStep;
  RedrawView();
}

void TMainForm::MoveToCenterClick() {
  // Resets zoom and pan only; the scene's angles stay as they are.
  world_.Scale = 120.0L;
  world_.ShiftX = 0;
  world_.ShiftY = 0;
  RedrawView();
}

// --- Mouse drags ---

void TMainForm::FormMouseDown(Qt::MouseButton button, int x, int y) {
  // Each kind of drag has its own start point, and any button but the right one counts as left.
  if (button == Qt::RightButton) {
    RightDownX = x;
    RightDownY = y;
  } else {
    LeftDownX = x;
    LeftDownY = y;
  }
}

void TMainForm::FormMouseUp(Qt::MouseButton button, int x, int y) {
  // In 64 bits the difference of two int coordinates cannot overflow.
  const std::int64_t X = x, Y = y;
  Angles& inc = world_.FigureAngles;
  const Real step = steps_.AngleStep;
  const bool right = button == Qt::RightButton;
  if (right) {
    // The whole drag is applied at release. Ten pixels to the right at a step of 0.005 change Psi
    // by -0.05; an unmoved coordinate changes nothing.
    if (X > RightDownX) inc.Psi = inc.Psi - static_cast<Real>(X - RightDownX) * step;
    if (X < RightDownX) inc.Psi = inc.Psi + static_cast<Real>(RightDownX - X) * step;
    if (Y > RightDownY)
      world_.Scale = world_.Scale - static_cast<Real>(Y - RightDownY) * steps_.ZoomStep;
    if (Y < RightDownY)
      world_.Scale = world_.Scale + static_cast<Real>(RightDownY - Y) * steps_.ZoomStep;
  } else {
    if (X > LeftDownX) inc.Phi = inc.Phi - static_cast<Real>(X - LeftDownX) * step;
    if (X < LeftDownX) inc.Phi = inc.Phi + static_cast<Real>(LeftDownX - X) * step;
    if (Y > LeftDownY) inc.Teta = inc.Teta + static_cast<Real>(Y - LeftDownY) * step;
    if (Y < LeftDownY) inc.Teta = inc.Teta - static_cast<Real>(LeftDownY - Y) * step;
  }
  if (world_.FigureMode != 0) {
    DrawFigure();
  } else {
    Angles& scene = world_.SceneAngles;
    // Only the angles that this button drives are added to the scene.
    if (right) {
      scene.Psi = scene.Psi + inc.Psi;
    } else {
      scene.Phi = scene.Phi + inc.Phi;
      scene.Teta = scene.Teta + inc.Teta;
    }
    DrawScene();
    inc = Angles{};
  }
  // With spin checked in figure mode the increment stays, and each later redraw turns the figure
  // by the same amount again.
  if (!ShowSpin->isChecked()) inc = Angles{};
}

// --- Spin and numbering ---

void TMainForm::ShowSpinClick() {
  // The new state is the opposite of the mark read here, and the mark is then set to match, so
  // this relies on the mark still showing the old state on entry.
  Spinning = ShowSpin->isChecked() ? 0 : 1;
  ShowSpin->setChecked(Spinning != 0);
}

void TMainForm::TimerTimer() {
  if (Spinning != 0) RedrawView();
}

void TMainForm::ShowNumbersOfPointsClick() {
  ShowNumbers = ShowNumbersOfPoints->isChecked() ? 0 : 1;
  ShowNumbersOfPoints->setChecked(ShowNumbers != 0);
  RedrawView();
}

// --- Resize and paint ---

void TMainForm::FormResize() {
  // The centre has to be current before RedrawView, because the projection places points around
  // it.
  ComputeCentre();
  const int L = Panel1->x();
  // Stops widths at 0 when the panel's left edge is small: L = 20 gives (20 - 35) / 6 = -2 for a
  // column.
  const auto width = [](int w) { return std::max(0, w); };
  FName->resize(width(L - 2), FName->height());
  Comment->resize(width(L - 2), width(PageControl->height() - 29));
  PageControl->resize(width(L - 5), PageControl->height());
  VelonsTable->resize(width(L - 7), VelonsTable->height());
  VelonsTable->setColumnWidth(width((L - 35) / 6));
  RedrawView();
}

void TMainForm::FormPaint() {
  ComputeCentre();
  if (world_.FigureMode != 0) {
    DrawFigure();
  } else {
    world_.CurrentFile = world_.StartFileName;
    DrawScene();
    FillListing();
  }
}
