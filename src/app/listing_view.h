#pragma once
// The listing grid: a table view whose header row and label column are the
// grid's fixed row and column, and a label over the corner for cell (0, 0).
// Every column (the fixed one too) has one width, every row one height; the
// header row's separators can be dragged to widen a column. A value too wide
// for its cell is shown shortened, with its whole text as the tooltip
// (NumberCellDelegate). A double-click anywhere on the grid (cells, header
// row, label column, corner) is one signal.

#include <QTableView>

class DoubleClickLabel;
class ListingCellDelegate;
class QLabel;
class ListingModel;

class ListingView : public QTableView {
  Q_OBJECT

 public:
  explicit ListingView(QWidget* parent = nullptr);

  void setListingModel(ListingModel* model);
  // The grid's default column width, for the fixed column too.
  void setColumnWidth(int width);
  int columnWidth() const;
  QLabel* cornerLabel() const;

 signals:
  void gridDoubleClicked();

 protected:
  void updateGeometries() override;
  // A notice of many cells repaints those whose text is not the one last
  // painted there (a run's presentation changes the positions only).
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateCorner();

  ListingModel* model_ = nullptr;
  DoubleClickLabel* corner_ = nullptr;
  ListingCellDelegate* cells_ = nullptr;
  int columnWidth_ = 52;
};
