// The listing: both layouts, empty rows of absent slots, the header as of
// the last fill, the locale's decimal separator, the double-click, and what
// the grid's view shows and how it is sized.
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/listing_model.h"
#include "app/listing_view.h"
#include "window_fixture.h"

namespace {

class ListingTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UsePondons({
        {1, 0.5L, -1.25L, 1.0L / 3, 0.0001L, 0.00001L, 123456789012345.0L, 2, 3},
        {3, 1e15L, 2.5e20L, 0, -7, 0.125L, -0.5L, -4, 0.75L},
        {48, 10, 20, 30, 1, 2, 3, 5, 6},
    });
  }
  QString Cell(int c, int r) const { return form_->listingModel()->CellText(c, r); }
  QStringList Row(int r) const {
    QStringList row;
    for (int c = 0; c < ListingModel::GridColumns; ++c) row << Cell(c, r);
    return row;
  }
};

TEST_F(ListingTest, PositionsLayout) {
  world_->AnnOn = 1;
  form_->FillListing();
  EXPECT_EQ(Row(0), (QStringList{"=A= true", "A", "B", "X", "Y", "Z"}));
  EXPECT_EQ(Row(1), (QStringList{"1", "2", "3", "0.5", "-1.25", "0.333333333333333"}));
  EXPECT_EQ(Row(3), (QStringList{"3", "-4", "0.75", "1E15", "2.5E20", "0"}));
  EXPECT_EQ(Row(48), (QStringList{"48", "5", "6", "10", "20", "30"}));
  EXPECT_EQ(Row(2), (QStringList{"2", "", "", "", "", ""}));  // absent slot
}

TEST_F(ListingTest, VelocitiesLayoutAndTheDoubleClick) {
  form_->VelonsTableDblClick();
  EXPECT_EQ(form_->listVelocities(), 1);
  EXPECT_EQ(Row(0), (QStringList{"=A= false", "A", "B", "u(x)", "u(y)", "u(z)"}));
  EXPECT_EQ(Row(1), (QStringList{"1", "2", "3", "0.0001", "1E-5", "123456789012345"}));
  EXPECT_EQ(Row(3), (QStringList{"3", "-4", "0.75", "-7", "0.125", "-0.5"}));
  EXPECT_EQ(Row(47), (QStringList{"47", "", "", "", "", ""}));

  // A real double-click on the grid switches back to positions.
  ShowActive();
  auto* grid = Control<ListingView>("VelonsTable");
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
  EXPECT_EQ(form_->listVelocities(), 0);
  EXPECT_EQ(Cell(3, 0), QStringLiteral("X"));
  EXPECT_EQ(Cell(3, 1), QStringLiteral("0.5"));
}

TEST_F(ListingTest, TheGridHoldsWhatTheLastFillWrote) {
  world_->AnnOn = 1;
  form_->FillListing();
  world_->AnnOn = 0;
  world_->PosX[1] = 99;
  world_->Present[2] = 1;
  EXPECT_EQ(Cell(0, 0), QStringLiteral("=A= true"));
  EXPECT_EQ(Cell(3, 1), QStringLiteral("0.5"));
  EXPECT_EQ(Cell(1, 2), QString());
  form_->FillListing();
  EXPECT_EQ(Cell(0, 0), QStringLiteral("=A= false"));
  EXPECT_EQ(Cell(3, 1), QStringLiteral("99"));
  EXPECT_EQ(Cell(1, 2), QStringLiteral("0"));  // its A, never set
}

TEST_F(ListingTest, ALocaleWithADecimalCommaWritesCommas) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  form_->FillListing();
  EXPECT_EQ(Row(1), (QStringList{"1", "2", "3", "0,5", "-1,25", "0,333333333333333"}));
  EXPECT_EQ(Cell(4, 3), QStringLiteral("2,5E20"));
}

TEST_F(ListingTest, TheViewShowsTheCellsInItsFixedRowAndColumn) {
  world_->AnnOn = 1;
  form_->FillListing();
  auto* grid = Control<ListingView>("VelonsTable");
  QAbstractItemModel* model = grid->model();
  EXPECT_EQ(model->rowCount(), 48);
  EXPECT_EQ(model->columnCount(), 5);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("X"));
  EXPECT_EQ(model->headerData(47, Qt::Vertical).toString(), QStringLiteral("48"));
  EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("-1.25"));
  EXPECT_EQ(grid->cornerLabel()->text(), QStringLiteral("=A= true"));
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 18);
  EXPECT_EQ(grid->horizontalHeader()->height(), 18);
  // At the start width, (352 - 35) div 6 = 52 for every column, the fixed one too.
  EXPECT_EQ(grid->columnWidth(), 52);
  EXPECT_EQ(grid->horizontalHeader()->sectionSize(4), 52);
  EXPECT_EQ(grid->verticalHeader()->width(), 52);
}

}  // namespace

// Fills made while notices are held (a run between two presentations) tell
// the views nothing; the flush tells them once, the headers only when their
// texts changed, so a header change made during a run is not lost.
TEST(ListingModelNotices, HeldFillsAreToldOnceAtTheFlush) {
  corvanta::WorldState w;
  w.PondonCount = corvanta::MaxPondons;
  ListingModel model;
  QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
  QSignalSpy corner(&model, &ListingModel::cornerChanged);

  model.Fill(w, false, '.');
  EXPECT_EQ(cells.count(), 1);
  EXPECT_EQ(corner.count(), 1) << "the first fill writes the headers";
  model.Fill(w, false, '.');
  EXPECT_EQ(cells.count(), 2);
  EXPECT_EQ(corner.count(), 1) << "unchanged headers are not repainted";

  model.HoldNotices(true);
  w.AnnOn = 1;
  model.Fill(w, false, '.');
  w.AnnOn = 0;
  w.PosX[1] = 2;
  model.Fill(w, false, '.');
  w.AnnOn = 1;
  model.Fill(w, false, '.');
  EXPECT_EQ(cells.count(), 2);
  EXPECT_EQ(corner.count(), 1);
  model.HoldNotices(false);
  EXPECT_EQ(cells.count(), 3);
  EXPECT_EQ(corner.count(), 2);
  EXPECT_EQ(headers.count(), 4);  // both orientations at the first fill and at the flush
  EXPECT_EQ(model.CellText(0, 0), QStringLiteral("=A= true"));
}

// A fill's notice covers every value cell, slot 48's row and the Z column
// included, so no view keeps a stale cell.
TEST(ListingModelNotices, AFillTellsOfEveryValueCell) {
  corvanta::WorldState w;
  w.PondonCount = corvanta::MaxPondons;
  ListingModel model;
  QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
  model.Fill(w, false, '.');
  ASSERT_EQ(cells.count(), 1);
  const auto topLeft = cells[0][0].value<QModelIndex>();
  const auto bottomRight = cells[0][1].value<QModelIndex>();
  EXPECT_EQ(topLeft, model.index(0, 0));
  EXPECT_EQ(bottomRight, model.index(model.rowCount() - 1, model.columnCount() - 1));
  EXPECT_EQ(model.rowCount(), corvanta::MaxPondons);
  EXPECT_EQ(model.columnCount(), 5);
}
