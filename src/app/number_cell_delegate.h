#pragma once
// Cells of the number tables (the listing, the editor's table): a value too
// wide for its cell is shown shortened in its mantissa, its exponent kept
// (FitNumberText), and its whole text is the cell's tooltip. A value that
// fits is shown as it is, without a tooltip.

#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class QAbstractItemView;

class NumberCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The text the cell shows, and its tooltip (empty when the whole text is shown).
  QString ShownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  QString ToolTip(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  // Pixels the cell of this option has for its text: its column's width
  // less the grid line and the style's text margins.
  static int TextRoom(const QStyleOptionViewItem& option, const QModelIndex& index);
  // The style's margin on each side of a cell's text, in pixels.
  static int TextMargin(const QWidget* widget);

  // The style option of a cell of `view` as it is now laid out, for asking
  // the two above from outside a paint.
  static QStyleOptionViewItem CellOption(const QAbstractItemView& view, const QModelIndex& index);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};
