// Values too wide for their cell, in the listing and in the editor's table:
// shown shortened in the mantissa with the exponent kept, the whole text as
// the tooltip; values that fit are shown as they are, without a tooltip. And
// the listing's columns can be widened by dragging a header separator.
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QFontMetricsF>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <limits>
#include <string>

#include "app/edit_dialog.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/number_cell_delegate.h"
#include "app/window_numbers.h"
#include "core/number_shortening.h"
#include "window_fixture.h"

namespace {

using corvanta::Real;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// Slot 1's A, B, X, Y, Z and slot 2's A.
const Real kValues[] = {0.0162612345678901L, -6.47735712814514E-16L, 1E+300L,
                        123456789012345.0L,  kNaN,                   kInf};

struct Shown {
  QString Text;
  QString ToolTip;
  int Room;  // pixels for the text
  QFontMetricsF Metrics;  // as the style measures a text it may elide
};

Shown ShownIn(const QAbstractItemView& view, const QModelIndex& index) {
  auto* delegate = qobject_cast<NumberCellDelegate*>(view.itemDelegate());
  EXPECT_NE(delegate, nullptr);
  const QStyleOptionViewItem option = NumberCellDelegate::CellOption(view, index);
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  const auto* table = qobject_cast<const QTableView*>(&view);
  const int room = table->columnWidth(index.column()) - 1 - 2 * margin;
  return {delegate->ShownText(option, index), delegate->ToolTip(option, index), room,
          QFontMetricsF(option.font)};
}

// What a cell must show for its whole text: all of it with no tooltip when
// it fits; otherwise the longest cut of it that fits, the exponent kept, and
// the whole text as the tooltip.
void ExpectFitted(const Shown& s, const QString& whole) {
  SCOPED_TRACE(whole.toStdString() + " shown as " + s.Text.toStdString());
  if (s.Metrics.horizontalAdvance(whole) <= s.Room) {
    EXPECT_EQ(s.Text, whole);
    EXPECT_EQ(s.ToolTip, QString());
    return;
  }
  EXPECT_EQ(s.ToolTip, whole);
  EXPECT_LE(s.Metrics.horizontalAdvance(s.Text), s.Room);
  const std::string w = whole.toStdString(), t = s.Text.toStdString();
  EXPECT_EQ(t, corvanta::ShortenNumberText(w, t.size(), DecimalSeparator()));
  const std::string longer = corvanta::ShortenNumberText(w, t.size() + 1, DecimalSeparator());
  EXPECT_GT(s.Metrics.horizontalAdvance(QString::fromStdString(longer)), s.Room)
      << "a longer cut fits: " << longer;
  if (w.find('E') != std::string::npos) {
    EXPECT_EQ(t.substr(t.find('E')), w.substr(w.find('E')));
  }
  EXPECT_EQ(t[0] == '-', w[0] == '-');
}

class NumberCellsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UsePondons({{1, kValues[2], kValues[3], kValues[4], 0, 0, 0, kValues[0], kValues[1]},
                {2, 0, 0, 0, 0, 0, 0, kValues[5], 1}});
    form_->FillListing();
    grid_ = Control<ListingView>("VelonsTable");
  }
  // The model index of grid cell (column, row).
  QModelIndex Index(int column, int row) const { return grid_->model()->index(row - 1, column - 1); }
  QModelIndex IndexOfValue(int i) const { return i < 5 ? Index(i + 1, 1) : Index(1, 2); }

  ListingView* grid_ = nullptr;
};

TEST_F(NumberCellsTest, TheListingShortensWhatDoesNotFitAtTheDesignedAndAWideWidth) {
  ShowActive();
  ASSERT_EQ(grid_->columnWidth(), 52);
  int shortened = 0;
  for (int i = 0; i < 6; ++i) {
    const Shown s = ShownIn(*grid_, IndexOfValue(i));
    ExpectFitted(s, RealText(kValues[i]));
    if (!s.ToolTip.isEmpty()) ++shortened;
  }
  // The two 15-digit texts and the long integer do not fit 52 pixels;
  // "1E300", "NAN" and "INF" do.
  EXPECT_EQ(shortened, 3);
  EXPECT_EQ(ShownIn(*grid_, IndexOfValue(2)).Text, QStringLiteral("1E300"));

  grid_->setColumnWidth(200);
  for (int i = 0; i < 6; ++i) {
    const Shown s = ShownIn(*grid_, IndexOfValue(i));
    EXPECT_EQ(s.Text, RealText(kValues[i]));
    EXPECT_EQ(s.ToolTip, QString());
  }

  // One pixel short of the whole text: the longest cut that fits.
  const Shown wide = ShownIn(*grid_, IndexOfValue(1));
  const int extra = grid_->columnWidth() - wide.Room;  // grid line and margins
  grid_->setColumnWidth(wide.Metrics.horizontalAdvance(RealText(kValues[1])) + extra - 1);
  const Shown tight = ShownIn(*grid_, IndexOfValue(1));
  ExpectFitted(tight, RealText(kValues[1]));
  EXPECT_EQ(tight.Text, QStringLiteral("-6.4773571281451E-16"));
}

// The tooltip as the view shows it when the mouse rests on a cell.
TEST_F(NumberCellsTest, RestingOnAShortenedCellShowsTheWholeValue) {
  ShowActive();
  const auto tipAt = [&](const QModelIndex& index) {
    QToolTip::hideText();
    const QPoint at = grid_->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, grid_->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid_->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipAt(IndexOfValue(2)), QString());  // "1E300" fits: no tooltip
  EXPECT_EQ(tipAt(IndexOfValue(1)), QStringLiteral("-6.47735712814514E-16"));
  EXPECT_EQ(tipAt(IndexOfValue(3)), QStringLiteral("123456789012345"));
  QToolTip::hideText();
}

TEST_F(NumberCellsTest, AHeaderSeparatorDragWidensItsColumn) {
  ShowActive();
  QHeaderView* header = grid_->horizontalHeader();
  const int column = 3;  // the grid's column 4, Y
  ASSERT_NE(ShownIn(*grid_, IndexOfValue(3)).ToolTip, QString());
  const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
  const QPoint from(edge, header->height() / 2);
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(header->viewport(), from + QPoint(70, 0));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(70, 0));
  EXPECT_EQ(header->sectionSize(column), 52 + 70);
  EXPECT_EQ(header->sectionSize(column - 1), 52);
  // The wider column shows the whole value.
  const Shown s = ShownIn(*grid_, IndexOfValue(3));
  EXPECT_EQ(s.Text, QStringLiteral("123456789012345"));
  EXPECT_EQ(s.ToolTip, QString());
  // A resize of the window gives every column the default width again.
  form_->resize(form_->width() + 60, form_->height());
  QApplication::processEvents();
  EXPECT_EQ(header->sectionSize(column), header->sectionSize(column + 1));
}

TEST_F(NumberCellsTest, TheEditorsTableShortensTheSameWay) {
  TEditDlg editor(*world_, dialogs_, TmpPath("Start.048"));
  editor.show();
  auto* table = editor.findChild<QTableWidget*>(QStringLiteral("VelonsTable"));
  ASSERT_NE(table, nullptr);
  // Row k of the grid is slot k; the table's column 0 holds the slot numbers.
  const QModelIndex cells[] = {table->model()->index(0, 1), table->model()->index(0, 2),
                               table->model()->index(0, 3), table->model()->index(0, 4),
                               table->model()->index(0, 5), table->model()->index(1, 1)};
  int shortened = 0;
  for (int i = 0; i < 6; ++i) {
    const Shown s = ShownIn(*table, cells[i]);
    ExpectFitted(s, RealText(kValues[i]));
    if (!s.ToolTip.isEmpty()) ++shortened;
  }
  EXPECT_EQ(shortened, 3);
}

}  // namespace
