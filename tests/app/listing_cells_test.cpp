// The listing's cells as they reach the screen: painted without the style
// where a cell is only its text, they are the style's pixels, at every width
// and in every state; and a notice repaints exactly the cells whose text is
// no longer the one on the screen, so the screen always shows the last fill.
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <limits>
#include <string>

#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/number_cell_delegate.h"
#include "window_fixture.h"

namespace {

using corvanta::Real;

class ListingCellsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UsePondons({
        {1, 0.5L, -1.25L, 1.0L / 3, 0, 0, 0, 2, 3},
        {2, 0.0162612345678901L, -6.47735712814514E-16L, 1E+300L, 0, 0, 0, -4, 0.75L},
        {3, 123456789012345.0L, std::numeric_limits<Real>::quiet_NaN(),
         -std::numeric_limits<Real>::infinity(), 0, 0, 0, 1e-7L, -2},
        {5, -0.000123456789L, 7, 1e15L, 0, 0, 0, 0.125L, 99.5L},
        {9, 3.14159265358979L, -2.71828182845905L, 0, 0, 0, 0, 1, 1},
    });
    ShowActive();
    grid_ = Control<ListingView>("VelonsTable");
    form_->FillListing();
    QApplication::processEvents();
  }

  // The cells' area as the view paints it now, all of it.
  QImage Rendered() const { return grid_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The cells' area as the screen holds it.
  QImage OnScreen() const {
    QWidget* viewport = grid_->viewport();
    const QPoint at = viewport->mapTo(form_.get(), QPoint(0, 0));
    return form_->windowHandle()->screen()
        ->grabWindow(form_->winId(), at.x(), at.y(), viewport->width(), viewport->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // The same cells painted by the style throughout.
  QImage RenderedByTheStyle() const {
    QAbstractItemDelegate* own = grid_->itemDelegate();
    NumberCellDelegate styled;
    grid_->setItemDelegate(&styled);
    QImage image = Rendered();
    grid_->setItemDelegate(own);
    return image;
  }

  static int Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  }

  ListingView* grid_ = nullptr;
};

TEST_F(ListingCellsTest, CellsArePaintedWithTheStylesPixels) {
  struct Case {
    const char* What;
    int Width;       // every column's
    bool Select;     // a cell selected (with the focus)
    bool Velocities;
    const char* Family = nullptr;  // the grid's font, else the window's
  };
  const Case cases[] = {
      {"the start width, long values shortened", 52, false, false},
      {"wide: most values whole", 130, false, false},
      {"narrow: some too wide even shortened", 22, false, false},
      {"a cell selected", 52, true, false},
      {"velocities", 70, false, true},
      // Texts whose width lies a fraction of a pixel over the room, which a
      // whole-pixel measure takes as fitting and the style elides.
      {"a font of fractional widths", 52, false, false, "Nimbus Sans"},
      {"the same, narrower", 50, false, false, "Nimbus Sans"},
  };
  const QFont windowFont = grid_->font();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QFont font = windowFont;
    if (c.Family != nullptr) font.setFamily(QString::fromLatin1(c.Family));
    grid_->setFont(font);
    if ((form_->listVelocities() != 0) != c.Velocities) form_->VelonsTableDblClick();
    grid_->setColumnWidth(c.Width);
    grid_->clearSelection();
    if (c.Select) {
      const QModelIndex cell = grid_->model()->index(1, 2);
      grid_->setFocus();
      grid_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    }
    QApplication::processEvents();
    const QImage ours = Rendered(), styled = RenderedByTheStyle();
    EXPECT_NE(Differing(ours, QImage(ours.size(), ours.format())), 0) << "nothing painted";
    EXPECT_EQ(Differing(ours, styled), 0);
  }
}

// Fills as a run makes them: held between presentations, told at once. The
// screen holds, after each notice, what a whole repaint gives: a cell whose
// value went and came back while another paint showed the other value is
// painted again; one that kept its text may keep its pixels.
TEST_F(ListingCellsTest, AfterEveryNoticeTheScreenShowsTheLastFill) {
  ListingModel& model = *form_->listingModel();
  const auto settle = [&] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  const auto expectScreenAsRendered = [&](const char* when) {
    settle();
    SCOPED_TRACE(when);
    const QImage screen = OnScreen(), rendered = Rendered();
    ASSERT_EQ(screen.size(), rendered.size());
    EXPECT_EQ(Differing(screen, rendered), 0);
  };
  expectScreenAsRendered("at the start");

  const Real start = world_->PosX[1];
  model.HoldNotices(true);
  world_->PosX[1] = 0.75L;
  form_->FillListing();
  grid_->viewport()->repaint();  // something else shows the held fill: 0.75
  world_->PosX[1] = start;
  form_->FillListing();
  model.HoldNotices(false);
  expectScreenAsRendered("a value changed and back, shown between");

  // A paint of part of a cell shows the held fill there only.
  model.HoldNotices(true);
  world_->PosZ[1] = -3.5L;  // was 1/3, shortened to fill its cell
  form_->FillListing();
  const QRect z1 = grid_->visualRect(model.index(0, 4));
  grid_->viewport()->repaint(z1.adjusted(0, 0, -z1.width() / 2, 0));
  model.HoldNotices(false);
  expectScreenAsRendered("a value changed, half its cell painted between");

  model.HoldNotices(true);
  world_->ParamA[5] = -8;
  world_->PosZ[9] = 2.5L;
  form_->FillListing();
  model.HoldNotices(false);
  expectScreenAsRendered("two values changed");

  world_->Present[2] = 0;  // a row empties
  world_->Present[4] = 1;  // one fills
  form_->FillListing();
  expectScreenAsRendered("rows emptied and filled");

  form_->VelonsTableDblClick();  // every value column means another thing
  expectScreenAsRendered("velocities");

  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  form_->FillListing();  // every text with a comma, its value unchanged
  EXPECT_EQ(model.CellText(2, 5), QStringLiteral("99,5"));
  expectScreenAsRendered("decimal commas");
}

}  // namespace
