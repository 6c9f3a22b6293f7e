// The picture: pondons as single lime pixels at their projected places, their
// numbers on opaque cells, the figure's line drawing and the Spiral command.
#include <QFontMetrics>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/listing_model.h"
#include "app/picture_area.h"
#include "core/figures.h"
#include "window_fixture.h"

using corvanta::Real;

namespace {

class PictureTest : public WindowTest {
 protected:
  // The cell a number is written on, with its top-left corner at (x, y).
  QRect NumberCell(int x, int y, const QString& text) const {
    QFont f = form_->font();
    f.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics m(f);
    return QRect(x, y, m.horizontalAdvance(text), m.height());
  }
};

struct ProjectionCase {
  Real X, Y, Z;
  Real ShiftX, ShiftY;
  int ExpectedX, ExpectedY;  // with the centre at (100, 80)
};

TEST_F(PictureTest, APondonIsOneLimePixelWhereTheProjectionPutsIt) {
  const ProjectionCase cases[] = {
      {1, 0, 0, 0, 0, 160, 80},      // one unit right: 60 px at Scale 120
      {0, 0, 1, 0, 0, 100, 140},     // z is drawn downwards
      {0, 1, 0, 0, 0, 100, 80},      // y is depth: on the centre
      {-0.5L, 0, -1, 0, 0, 70, 20},
      {0, 0, 0, 7, -3, 107, 77},     // the origin moves with the pan
      {0, 0, 0, 2.5L, 0.5L, 102, 80},  // halves go to the even pixel
      {0, 0, 0, 3.5L, 1.5L, 104, 82},
      {0, 0, 0, -2.5L, -0.5L, 98, 80},
  };
  for (const ProjectionCase& c : cases) {
    UsePondons({{7, c.X, c.Y, c.Z}}, 100, 80);
    world_->ShiftX = c.ShiftX;
    world_->ShiftY = c.ShiftY;
    form_->DrawScene();
    const auto lime = PixelsOf(kLimeRgb);
    ASSERT_EQ(lime.size(), 1u) << c.X << " " << c.Y << " " << c.Z;
    EXPECT_EQ(lime[0], QPoint(c.ExpectedX, c.ExpectedY)) << c.X << " " << c.Y << " " << c.Z;
    EXPECT_EQ(world_->ScreenX[7], c.ExpectedX);
    EXPECT_EQ(world_->ScreenY[7], c.ExpectedY);
    EXPECT_EQ(PixelsOf(kBlackRgb).size() + 1,
              static_cast<std::size_t>(form_->pictureImage().width() * form_->pictureImage().height()));
  }
}

TEST_F(PictureTest, TheSceneTurnsBySceneAnglesWithoutMovingTheModel) {
  UsePondons({{1, 1, 0, 0}}, 100, 80);
  world_->SceneAngles.Psi = std::acos(-1.0L) / 2;  // a quarter turn about y: x goes to -z
  form_->DrawScene();
  EXPECT_EQ(PixelsOf(kLimeRgb), (std::vector<QPoint>{{100, 20}}));
  EXPECT_EQ(world_->FigX[1], 1);
}

TEST_F(PictureTest, AbsentSlotsAreNeitherDrawnNorProjected) {
  UsePondons({{3, 0.5L, 0, 0}}, 100, 80);
  world_->FigX[4] = 1;  // a slot with coordinates but no live pondon
  world_->ScreenX[4] = -77;
  world_->ScreenY[4] = -78;
  form_->DrawScene();
  EXPECT_EQ(PixelsOf(kLimeRgb), (std::vector<QPoint>{{130, 80}}));
  EXPECT_EQ(world_->ScreenX[4], -77);
  EXPECT_EQ(world_->ScreenY[4], -78);

  UsePondons({}, 100, 80);
  form_->DrawScene();
  EXPECT_TRUE(PixelsOf(kLimeRgb).empty());
}

TEST_F(PictureTest, NumbersSitTwoPixelsRightAndBelowTheirPondon) {
  UsePondons({{12, 0, 0, 0}, {3, 1, 0, 1}}, 100, 60);
  form_->DrawScene();
  EXPECT_EQ(PixelsOf(kLimeRgb).size(), 2u);  // numbering is off at start

  form_->ShowNumbersOfPointsClick();  // on, and redrawn at once
  ASSERT_EQ(form_->showNumbers(), 1);
  const struct {
    QPoint At;
    QString Text;
  } labels[] = {{{100, 60}, QStringLiteral("12")}, {{160, 120}, QStringLiteral("3")}};
  int inked = 0;
  for (const auto& label : labels) {
    const QRect cell = NumberCell(label.At.x() + 2, label.At.y() + 2, label.Text);
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) ink += Pixel(x, y) == kLimeRgb;
    EXPECT_GT(ink, 3) << label.Text.toStdString();
    inked += ink;
  }
  // Every lime pixel is a pondon or lies in one of the two cells.
  EXPECT_EQ(PixelsOf(kLimeRgb).size(), static_cast<std::size_t>(inked) + 2);
  // "12" is wider than "3": its cell reaches further right.
  EXPECT_GT(NumberCell(0, 0, QStringLiteral("12")).width(), NumberCell(0, 0, QStringLiteral("3")).width());

  form_->ShowNumbersOfPointsClick();  // off again: only the two pixels
  EXPECT_EQ(PixelsOf(kLimeRgb).size(), 2u);
}

TEST_F(PictureTest, NumberCellsAreOpaqueAndWrittenAfterAllPixels) {
  // Find a background pixel of the cell of "2" drawn alone.
  UsePondons({{2, 0, 0, 0}}, 100, 60);
  form_->ShowNumbersOfPointsClick();
  const QRect cell = NumberCell(102, 62, QStringLiteral("2"));
  QPoint blank(-1, -1);
  for (int y = cell.top(); y <= cell.bottom() && blank.x() < 0; ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (Pixel(x, y) == kBlackRgb) {
        blank = QPoint(x, y);
        break;
      }
  ASSERT_GE(blank.x(), 0);
  // Slot 1's pixel there: set before slot 2's number, so the cell covers it.
  const Real x1 = (blank.x() - 100) / 60.0L, z1 = (blank.y() - 60) / 60.0L;
  UsePondons({{1, x1, 0, z1}, {2, 0, 0, 0}}, 100, 60);
  form_->DrawScene();
  EXPECT_EQ(world_->ScreenX[1], blank.x());
  EXPECT_EQ(world_->ScreenY[1], blank.y());
  EXPECT_EQ(Pixel(blank.x(), blank.y()), kBlackRgb);
  form_->ShowNumbersOfPointsClick();
  EXPECT_EQ(Pixel(blank.x(), blank.y()), kLimeRgb);
}

// Distance of p from the segment a-b.
double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  double t = len2 == 0 ? 0 : QPointF::dotProduct(p - a, ab) / len2;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF d = p - (a + t * ab);
  return std::hypot(d.x(), d.y());
}

TEST_F(PictureTest, TheFigureIsRedWithAWhiteSpineAndNoNumbersUnlessAsked) {
  ShowFigure();
  const auto screen = [&](int k) { return QPointF(world_->ScreenX[k], world_->ScreenY[k]); };
  const std::pair<int, int> spine[] = {{1, 2}, {2, 10}, {10, 16}};
  const auto white = PixelsOf(kWhiteRgb);
  ASSERT_FALSE(white.empty());
  for (const QPoint& p : white) {
    double nearest = 1e9;
    for (const auto& [a, b] : spine) nearest = std::min(nearest, DistanceToSegment(p, screen(a), screen(b)));
    EXPECT_LE(nearest, 1.0) << p.x() << "," << p.y();
  }
  for (const auto& [a, b] : spine) {  // each of the three shows white along its length
    int near = 0;
    for (const QPoint& p : white) near += DistanceToSegment(p, screen(a), screen(b)) <= 1.0;
    const double length = std::hypot(screen(b).x() - screen(a).x(), screen(b).y() - screen(a).y());
    EXPECT_GT(near, length / 2) << a << "-" << b;
  }
  // Red edges run into every one of the 19 points.
  const auto red = PixelsOf(kRedRgb);
  for (int k = 1; k <= corvanta::SpiralPointCount; ++k) {
    bool touched = false;
    for (const QPoint& p : red) touched = touched || std::hypot(p.x() - screen(k).x(), p.y() - screen(k).y()) <= 2.0;
    EXPECT_TRUE(touched) << "point " << k;
  }
  EXPECT_TRUE(PixelsOf(kLimeRgb).empty());
}

// The drawing is exactly its 51 lines in their order: the base triangle, then
// every point N of 4..19 joined to the three corners of its face, the spine
// 1-2-10-16 white.
TEST_F(PictureTest, TheFigureIsItsFiftyOneLinesAndNothingElse) {
  ShowFigure();
  constexpr int kFace[20][3] = {
      {}, {}, {}, {},
      {1, 2, 3}, {1, 2, 3}, {1, 2, 5}, {1, 2, 6}, {2, 6, 7}, {2, 6, 8},
      {2, 8, 9}, {2, 8, 10}, {2, 10, 11}, {2, 10, 12}, {10, 12, 13}, {10, 12, 14},
      {10, 14, 15}, {10, 14, 16}, {10, 16, 17}, {10, 16, 18},
  };
  PictureArea expected;
  expected.resize(form_->pictureArea()->size());
  expected.FillRect(expected.width(), expected.height(), Qt::black);
  const auto line = [&](int a, int b, QRgb colour) {
    expected.DrawLine(world_->ScreenX[a], world_->ScreenY[a], world_->ScreenX[b], world_->ScreenY[b],
                      QColor::fromRgb(colour));
  };
  line(1, 2, kWhiteRgb);
  line(2, 3, kRedRgb);
  line(3, 1, kRedRgb);
  for (int n = 4; n <= 19; ++n)
    for (int corner = 0; corner < 3; ++corner)
      line(kFace[n][corner], n, corner == 0 && (n == 10 || n == 16) ? kWhiteRgb : kRedRgb);
  EXPECT_TRUE(form_->pictureImage() == expected.image());
}

TEST_F(PictureTest, TheFigureNumbersItsNineteenPointsAtTheirPlaces) {
  ShowFigure();
  form_->ShowNumbersOfPointsClick();
  std::size_t inside = 0;
  std::vector<QRect> cells;
  for (int k = 1; k <= corvanta::SpiralPointCount; ++k)
    cells.push_back(NumberCell(world_->ScreenX[k], world_->ScreenY[k], QString::number(k)));
  for (int k = 1; k <= corvanta::SpiralPointCount; ++k) {
    int ink = 0;
    const QRect& c = cells[k - 1];
    for (int y = c.top(); y <= c.bottom(); ++y)
      for (int x = c.left(); x <= c.right(); ++x) ink += Pixel(x, y) == kLimeRgb;
    EXPECT_GT(ink, 0) << "number " << k;
  }
  for (const QPoint& p : PixelsOf(kLimeRgb)) {
    bool in = false;
    for (const QRect& c : cells) in = in || c.contains(p);
    inside += in;
  }
  EXPECT_EQ(inside, PixelsOf(kLimeRgb).size());  // no lime outside the cells
}

TEST_F(PictureTest, RedrawingAnUnturnedFigureChangesNothing) {
  ShowFigure();
  const QImage first = form_->pictureImage().copy();
  const auto figX = world_->FigX, figZ = world_->FigZ;
  form_->DrawFigure();
  EXPECT_EQ(form_->pictureImage(), first);
  EXPECT_EQ(world_->FigX, figX);
  EXPECT_EQ(world_->FigZ, figZ);
}

TEST_F(PictureTest, AnotherFigureKindLeavesTheAreaBlack) {
  ShowFigure();
  world_->FigureKind = static_cast<corvanta::BuiltInFigure>(2);
  const auto screenX = world_->ScreenX;
  world_->ShiftX = 40;
  form_->DrawFigure();
  const QImage& image = form_->pictureImage();
  EXPECT_EQ(PixelsOf(kBlackRgb).size(), static_cast<std::size_t>(image.width() * image.height()));
  EXPECT_EQ(world_->ScreenX, screenX);
}

TEST_F(PictureTest, SpiralShowsTheUnturnedFigureAndDisablesGoAndNull) {
  UsePondons({{1, 0.25L, 0, 0}, {2, 0, 0, 0.5L}});
  world_->CurrentFile = "some.zel";
  form_->FillListing();
  const QString listed = form_->listingModel()->CellText(3, 1);
  Control<QPushButton>("Go")->setEnabled(true);
  form_->Spiral1Click();
  EXPECT_TRUE(world_->FigureMode);
  EXPECT_FALSE(Control<QPushButton>("Go")->isEnabled());
  EXPECT_FALSE(Control<QToolButton>("Null00")->isEnabled());
  EXPECT_EQ(world_->CurrentFile, "some.zel");
  EXPECT_EQ(form_->listingModel()->CellText(3, 1), listed);
  EXPECT_FALSE(PixelsOf(kRedRgb).empty());

  corvanta::WorldState fresh;
  fresh.FigureMode = true;
  fresh.FigureKind = corvanta::BuiltInFigure::Spiral;
  corvanta::BuildFigure(fresh);
  world_->FigureAngles.Teta = 0.3L;  // turn it, then Spiral again restores it
  form_->DrawFigure();
  world_->FigureAngles = corvanta::Angles{};
  EXPECT_NE(world_->FigY, fresh.FigY);
  form_->Spiral1Click();
  EXPECT_EQ(world_->FigX, fresh.FigX);
  EXPECT_EQ(world_->FigY, fresh.FigY);
  EXPECT_EQ(world_->FigZ, fresh.FigZ);
}

TEST_F(PictureTest, TheImageFollowsTheAreaAndLinesAreClippedToIt) {
  PictureArea area;
  area.resize(40, 30);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  EXPECT_EQ(area.image().size(), QSize(40, 30));
  area.FillRect(1000, 1000, Qt::black);
  area.DrawLine(-100000000, 15, 100000000, 15, Qt::red);  // far outside: cut, not stepped
  for (int x = 0; x < 40; ++x) EXPECT_EQ(area.image().pixel(x, 15) & 0xFFFFFF, kRedRgb) << x;
  area.DrawLine(5, 5, 8, 5, Qt::white);  // the end point is left for the next line
  EXPECT_EQ(area.image().pixel(7, 5) & 0xFFFFFF, kWhiteRgb);
  EXPECT_EQ(area.image().pixel(8, 5) & 0xFFFFFF, kBlackRgb);
  area.resize(60, 20);
  EXPECT_EQ(area.image().size(), QSize(60, 20));
}

}  // namespace

// Redrawing repaints only what the last drawings left, so every sequence of
// drawings must leave exactly the image a full clear would: pondons that
// moved, a figure's lines and numbers before a scene, and more points than
// the picture keeps track of one by one.
TEST_F(PictureTest, EachDrawingStartsFromAnAllBlackPicture) {
  const auto onlyLimeAt = [&](const std::vector<QPoint>& expected) {
    const QImage& img = form_->pictureImage();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const bool wanted = std::find(expected.begin(), expected.end(), QPoint(x, y)) != expected.end();
        if ((img.pixel(x, y) & 0xFFFFFF) != (wanted ? kLimeRgb : 0u)) return QPoint(x, y);
      }
    return QPoint(-1, -1);
  };
  UsePondons({{1, 0, 0, 0}, {2, 1, 0, 0}}, 100, 80);
  form_->DrawScene();
  EXPECT_EQ(onlyLimeAt({{100, 80}, {160, 80}}), QPoint(-1, -1));
  UsePondons({{1, 0, 0, 0.5L}, {2, -1, 0, 0}}, 100, 80);
  form_->DrawScene();
  EXPECT_EQ(onlyLimeAt({{100, 110}, {40, 80}}), QPoint(-1, -1)) << "moved pondons";

  ShowFigure();
  form_->ShowNumbersOfPointsClick();
  form_->DrawFigure();
  UsePondons({{3, 0, 0, 0}}, 100, 80);
  form_->ShowNumbersOfPointsClick();
  form_->DrawScene();
  EXPECT_EQ(onlyLimeAt({{100, 80}}), QPoint(-1, -1)) << "after the numbered figure";

  // 48 pondons twice over: more pixels than are kept one by one are never
  // drawn by one scene, but two scenes without a clear between them are.
  std::vector<TestPondon> many;
  std::vector<QPoint> expected;
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    many.push_back({i, (i - 24) / 60.0L, 0, 0});
    expected.push_back({100 + (i - 24), 80});
  }
  UsePondons(many, 100, 80);
  for (int i = 1; i <= corvanta::MaxPondons; ++i) form_->pictureArea()->SetPixel(i, 150, kLimeRgb);
  for (int i = 1; i <= corvanta::MaxPondons; ++i) form_->pictureArea()->SetPixel(i, 160, kLimeRgb);
  for (int i = 1; i <= corvanta::MaxPondons; ++i) form_->pictureArea()->SetPixel(i, 170, kLimeRgb);
  form_->DrawScene();
  EXPECT_EQ(onlyLimeAt(expected), QPoint(-1, -1)) << "more pixels than kept one by one";
}
