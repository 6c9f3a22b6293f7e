/*
 * Shortens a number to the room its cell really has and offers the whole text when something was
 * cut. Painting goes through initStyleOption and hovering through helpEvent, and both end in
 * ShownText, so the tooltip's test compares against the text that the same font and room give. A
 * caller outside a paint builds its option with CellOption first.
 */
#include "app/number_cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

#include "app/fitted_text.h"

namespace {

QString WholeText(const QModelIndex& index) { return index.data(Qt::DisplayRole).toString(); }

}  // namespace

// The grid line a table paints at a cell's right edge is not the text's.
int NumberCellDelegate::TextRoom(const QStyleOptionViewItem& option, const QModelIndex& index) {
  // A table's column width replaces the rectangle's: at 80 pixels with a grid and a margin of 3,
  // the text gets 80 - 1 - 6 = 73.
  int width = option.rect.width();
  if (const auto* table = qobject_cast<const QTableView*>(option.widget))
    width = table->columnWidth(index.column()) - (table->showGrid() ? 1 : 0);
  return width - 2 * TextMargin(option.widget);
}

int NumberCellDelegate::TextMargin(const QWidget* widget) {
  const QStyle* style = widget ? widget->style() : QApplication::style();
  // The extra pixel follows Qt's common style, which pads item text by the focus frame margin plus
  // one.
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

QString NumberCellDelegate::ShownText(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  return FitNumberText(WholeText(index), option.font, TextRoom(option, index));
}

QString NumberCellDelegate::ToolTip(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const QString whole = WholeText(index);
  return ShownText(option, index) == whole ? QString() : whole;
}

QStyleOptionViewItem NumberCellDelegate::CellOption(const QAbstractItemView& view,
                                                    const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view.viewport());
  // TextRoom finds the table through this field, and the font must be the view's, since the
  // fitting measures with it.
  option.widget = &view;
  option.font = view.font();
  option.fontMetrics = QFontMetrics(view.font());
  option.rect = view.visualRect(index);
  return option;
}

void NumberCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (option->features & QStyleOptionViewItem::HasDisplay) option->text = ShownText(*option, index);
}

bool NumberCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString tip = ToolTip(option, index);
  if (tip.isEmpty()) {
    // A tip still open from a neighbouring cell would otherwise stay up over a cell that needs
    // none.
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(event->globalPos(), tip, view->viewport(), view->visualRect(index));
  }
  return true;
}
