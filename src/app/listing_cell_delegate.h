#pragma once
// The listing's cells: shown as NumberCellDelegate shows them (a value too
// wide for its cell shortened, its whole text the tooltip), painted cheaply
// where that is only a text. A cell that is not selected, has no focus and
// is not under the mouse is its text in the palette's text colour, laid where
// the style lays it; the shortened text is worked out once for each whole
// text and room and kept while they stay. Every other cell goes through the
// style as before.
//
// It also keeps, for each cell, the whole text it last painted there, so the
// view can leave the cells whose text a notice did not change as they are.

#include <QFont>
#include <QRegion>
#include <QString>
#include <vector>

#include "app/number_cell_delegate.h"

class ListingCellDelegate : public NumberCellDelegate {
  Q_OBJECT

 public:
  using NumberCellDelegate::NumberCellDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Whether cell `index` was last painted with this whole text.
  bool Shows(const QModelIndex& index, const QString& whole) const;
  // The region the view's paint event repaints, for the paints that follow
  // (empty: not known): a cell painted only in part is not taken for one
  // that shows its text, since the rest of it may still show another.
  void SetPaintRegion(const QRegion& region) { region_ = region; }

 private:
  struct Painted {
    QString Whole;  // as the model gave it
    QString Shown;  // as fitted to Room
    int Room = -1;
    bool Known = false;
  };
  Painted& Cell(const QModelIndex& index) const;
  bool PaintsWhole(const QRect& cell) const;

  mutable std::vector<Painted> painted_;  // by row and column
  mutable int columns_ = 0;
  mutable QFont fittedFor_;  // the font Shown was fitted in
  QRegion region_;
};
