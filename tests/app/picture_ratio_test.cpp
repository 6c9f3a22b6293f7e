// The picture at the screen's device pixel ratio, and View > Large Points.
// These tests run twice: as they stand (ratio 1, the plain picture to the
// pixel) and again with QT_SCALE_FACTOR=2 (tests/CMakeLists.txt), where
// every logical pixel is a 2 x 2 block and lines, discs and numbers are
// drawn at device resolution. CORVANTA_TEST_PIXEL_RATIO names the ratio the
// run expects, so a run that silently fell back to 1 fails.
#include <QAction>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "app/picture_area.h"
#include "app/scene_renderer.h"
#include "core/figures.h"
#include "window_fixture.h"

using corvanta::Real;

namespace {

class PictureAtRatioTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const char* wanted = std::getenv("CORVANTA_TEST_PIXEL_RATIO");
    ratio_ = wanted != nullptr ? std::atoi(wanted) : 1;
  }

  // The drawing's ratio, checked against the one the run expects.
  int Ratio() const {
    EXPECT_EQ(form_->pictureImage().devicePixelRatio(), ratio_);
    return ratio_;
  }

  void ToggleLargePoints() { Control<QAction>("LargePoints1")->trigger(); }

  // The device pixels of colour as a set of (x, y).
  std::set<std::pair<int, int>> DevicePixels(QRgb colour) const {
    std::set<std::pair<int, int>> found;
    for (const QPoint& p : PixelsOf(colour)) found.emplace(p.x(), p.y());
    return found;
  }

  // Device pixels of a disc `diameter` logical pixels across around the
  // middle of logical pixel (x, y), worked out afresh.
  std::set<std::pair<int, int>> ExpectedDisc(int x, int y, int diameter) const {
    const double cx = ratio_ * (x + 0.5), cy = ratio_ * (y + 0.5), r = diameter * ratio_ / 2.0;
    std::set<std::pair<int, int>> disc;
    for (int py = ratio_ * (y - diameter); py < ratio_ * (y + diameter); ++py)
      for (int px = ratio_ * (x - diameter); px < ratio_ * (x + diameter); ++px)
        if (std::hypot(px + 0.5 - cx, py + 0.5 - cy) <= r) disc.emplace(px, py);
    return disc;
  }

  // Some ratio x ratio block of the device grid holds both colour and
  // another colour: drawn at device resolution, not a 1x image scaled up.
  bool SplitsABlock(QRgb colour) const {
    const QImage& image = form_->pictureImage();
    for (int by = 0; by + ratio_ <= image.height(); by += ratio_)
      for (int bx = 0; bx + ratio_ <= image.width(); bx += ratio_) {
        int ink = 0;
        for (int y = by; y < by + ratio_; ++y)
          for (int x = bx; x < bx + ratio_; ++x) ink += (image.pixel(x, y) & 0xFFFFFF) == colour;
        if (ink != 0 && ink != ratio_ * ratio_) return true;
      }
    return false;
  }


  int ratio_ = 1;
};

TEST_F(PictureAtRatioTest, APondonIsARatioWideBlockAtItsScaledPlace) {
  const struct {
    Real X, Z;
    int Column, Row;  // logical, centre (100, 80), Scale 120
  } cases[] = {{0, 0, 100, 80}, {1, 0, 160, 80}, {-0.5L, -1, 70, 20}, {0.25L, 0.5L, 115, 110}};
  for (const auto& c : cases) {
    UsePondons({{5, c.X, 0, c.Z}}, 100, 80);
    form_->DrawScene();
    const int r = Ratio();
    EXPECT_EQ(form_->pictureImage().size(), form_->pictureArea()->size() * r);
    std::set<std::pair<int, int>> block;
    for (int dy = 0; dy < r; ++dy)
      for (int dx = 0; dx < r; ++dx) block.emplace(r * c.Column + dx, r * c.Row + dy);
    EXPECT_EQ(DevicePixels(kLimeRgb), block) << c.Column << "," << c.Row;
  }
}

TEST_F(PictureAtRatioTest, FigureLinesRunBetweenTheScaledPointsAtDeviceResolution) {
  ShowFigure();
  const int r = Ratio();
  // The middle of point k's block, in device pixels.
  const auto at = [&](int k) {
    return QPointF(r * (world_->ScreenX[k] + 0.5), r * (world_->ScreenY[k] + 0.5));
  };
  std::vector<std::pair<QPointF, QPointF>> segments;
  const auto& lines = corvanta::SpiralLines();
  for (const corvanta::FigureLine& l : lines) segments.emplace_back(at(l.From), at(l.To));
  const auto distance = [](QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
  };
  // Every inked pixel lies on a line: within one logical pixel of it.
  std::vector<QPointF> ink;
  for (QRgb colour : {kWhiteRgb, kRedRgb})
    for (const QPoint& p : PixelsOf(colour)) ink.emplace_back(p.x() + 0.5, p.y() + 0.5);
  ASSERT_FALSE(ink.empty());
  for (const QPointF& p : ink) {
    double nearest = 1e9;
    for (const auto& [a, b] : segments) nearest = std::min(nearest, distance(p, a, b));
    ASSERT_LE(nearest, r) << p.x() << "," << p.y();
  }
  // Each line is drawn without gaps and as wide as a logical pixel: at
  // least ratio pixels a device step.
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto& [a, b] = segments[i];
    const double steps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    int near = 0;
    for (const QPointF& p : ink) near += distance(p, a, b) <= 0.75 * r;
    EXPECT_GE(near, r * steps) << lines[i].From << "-" << lines[i].To;
  }
  if (r > 1) {
    EXPECT_TRUE(SplitsABlock(kRedRgb));
  }
}

TEST_F(PictureAtRatioTest, NumbersAreWrittenAtDeviceResolutionInTheirScaledCells) {
  UsePondons({{8, 0, 0, 0}}, 100, 80);
  form_->ShowNumbersOfPointsClick();
  const int r = Ratio();
  QFont font = form_->font();
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics m(font);
  const QRect cell(r * 102, r * 82, r * m.horizontalAdvance(QStringLiteral("8")), r * m.height());
  int inCell = 0;
  for (const QPoint& p : PixelsOf(kLimeRgb)) {
    const bool pondon = p.x() / r == 100 && p.y() / r == 80;
    EXPECT_TRUE(pondon || cell.contains(p)) << p.x() << "," << p.y();
    inCell += cell.contains(p);
  }
  EXPECT_GT(inCell, 4 * r * r);
  if (r > 1) {
    EXPECT_TRUE(SplitsABlock(kLimeRgb));
  }
}

TEST_F(PictureAtRatioTest, LargePointsAreLimeDiscsFivePixelsAcross) {
  UsePondons({{1, 0, 0, 0}, {2, 0.5L, 0, -0.25L}}, 100, 80);  // (100, 80) and (130, 65)
  form_->DrawScene();
  ToggleLargePoints();
  const int r = Ratio();
  std::set<std::pair<int, int>> expected = ExpectedDisc(100, 80, SceneRenderer::kLargePoint);
  expected.merge(ExpectedDisc(130, 65, SceneRenderer::kLargePoint));
  EXPECT_EQ(DevicePixels(kLimeRgb), expected);
  // Five across and five down, each disc on its pondon's pixel, the
  // corners of the square left out.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  for (const auto& [x, y] : DevicePixels(kLimeRgb))
    if (x < r * 115) {
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  EXPECT_EQ(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(r * 98, r * 78, 5 * r, 5 * r));
  EXPECT_EQ(Pixel(r * 98, r * 78), kBlackRgb);
  if (r == 1) {
    EXPECT_EQ(expected.size(), 2u * 21u);
  }
}

TEST_F(PictureAtRatioTest, LargePointsNumbersStandBesideTheDiscInTheirOwnFont) {
  UsePondons({{8, 0, 0, 0}, {10, 1, 0, 0}}, 100, 80);
  form_->ShowNumbersOfPointsClick();
  ToggleLargePoints();
  const int r = Ratio();
  QFont font = SceneRenderer::LargeNumberFont();
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics m(font);
  std::set<std::pair<int, int>> discs = ExpectedDisc(100, 80, SceneRenderer::kLargePoint);
  discs.merge(ExpectedDisc(160, 80, SceneRenderer::kLargePoint));
  const auto cellOf = [&](int x, int y, const QString& text) {
    return QRect(r * (x + SceneRenderer::kLargeNumberDX), r * (y + SceneRenderer::kLargeNumberDY),
                 r * m.horizontalAdvance(text), r * m.height());
  };
  const QRect cells[] = {cellOf(100, 80, QStringLiteral("8")), cellOf(160, 80, QStringLiteral("10"))};
  for (const QRect& cell : cells) {  // clear of the disc, each with ink of its own
    EXPECT_GT(cell.left(), r * 102);
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) ink += Pixel(x, y) == kLimeRgb;
    EXPECT_GT(ink, 4 * r * r);
  }
  for (const auto& [x, y] : DevicePixels(kLimeRgb)) {
    const bool inCell = cells[0].contains(x, y) || cells[1].contains(x, y);
    EXPECT_TRUE(inCell || discs.count({x, y}) != 0) << x << "," << y;
  }
  // The figure's numbers take the same font at their points.
  ShowFigure();
  for (int k : {8, 10}) {
    const QRect cell(r * world_->ScreenX[k], r * world_->ScreenY[k],
                     r * m.horizontalAdvance(QString::number(k)), r * m.height());
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) ink += Pixel(x, y) == kLimeRgb;
    EXPECT_GT(ink, 4 * r * r) << k;
  }
}

// Off, the picture is exactly the plain one, whatever was drawn with it on.
TEST_F(PictureAtRatioTest, LargePointsOffLeavesThePlainPictureToThePixel) {
  std::vector<TestPondon> many;
  for (int i = 1; i <= corvanta::MaxPondons; i += 3) many.push_back({i, (i - 24) / 40.0L, 0, (i % 5) / 9.0L});
  UsePondons(many, 150, 90);
  form_->ShowNumbersOfPointsClick();
  const QImage plainScene = form_->pictureImage().copy();
  ToggleLargePoints();
  EXPECT_NE(form_->pictureImage(), plainScene);
  ToggleLargePoints();
  EXPECT_FALSE(Control<QAction>("LargePoints1")->isChecked());
  EXPECT_EQ(form_->pictureImage(), plainScene);

  ShowFigure();
  const QImage plainFigure = form_->pictureImage().copy();
  ToggleLargePoints();
  EXPECT_NE(form_->pictureImage(), plainFigure);
  ToggleLargePoints();
  EXPECT_EQ(form_->pictureImage(), plainFigure);
}

}  // namespace
