#include "app/listing_cell_delegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include "app/fitted_text.h"

namespace {

// States in which the style draws more than the text: a highlight, a focus
// frame, a hover or an editor.
constexpr QStyle::State kStyledStates =
    QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing;

// Where the style's one-line text layout starts its line of text in `box`
// (the cell less its text margins) for a text aligned left and centred
// vertically: the line, ascent plus descent high, is centred in whole pixels
// and its baseline lies one ascent below its top.
QPointF BaselineStart(const QRect& box, const QFont& font) {
  const QFontMetricsF metrics(font);
  const int lineHeight = static_cast<int>(metrics.ascent() + metrics.descent());
  const int top = box.y() + (box.height() - lineHeight) / 2;
  return {static_cast<qreal>(box.x()), top + metrics.ascent()};
}

}  // namespace

ListingCellDelegate::Painted& ListingCellDelegate::Cell(const QModelIndex& index) const {
  const int columns = index.model()->columnCount();
  const auto size = static_cast<std::size_t>(index.model()->rowCount() * columns);
  if (columns != columns_ || painted_.size() != size) {
    painted_.assign(size, Painted{});
    columns_ = columns;
  }
  return painted_[static_cast<std::size_t>(index.row() * columns + index.column())];
}

bool ListingCellDelegate::PaintsWhole(const QRect& cell) const {
  if (region_.rectCount() == 1) return region_.boundingRect().contains(cell);
  return !region_.isEmpty() && region_.intersected(cell) == QRegion(cell);
}

bool ListingCellDelegate::Shows(const QModelIndex& index, const QString& whole) const {
  if (!index.isValid() || painted_.empty()) return false;
  const Painted& p = Cell(index);
  return p.Known && p.Whole == whole;
}

void ListingCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QString whole = index.data(Qt::DisplayRole).toString();
  Painted& p = Cell(index);
  const QWidget* widget = option.widget;
  const bool plain = widget != nullptr && (option.state & kStyledStates) == 0 &&
                     !(option.features & QStyleOptionViewItem::Alternate) &&
                     option.direction == Qt::LeftToRight &&
                     option.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter) &&
                     option.backgroundBrush.style() == Qt::NoBrush;
  if (!plain) {
    NumberCellDelegate::paint(painter, option, index);
    p.Whole = whole;
    p.Shown = QString();  // fitted afresh when next painted plainly
    p.Known = PaintsWhole(option.rect);
    return;
  }
  if (whole.isEmpty()) {  // the style draws no panel here: nothing to draw
    p.Whole = whole;
    p.Shown = QString();
    p.Known = PaintsWhole(option.rect);
    return;
  }
  const int room = TextRoom(option, index);
  if (!p.Known || p.Whole != whole || p.Room != room || p.Shown.isNull() || !(fittedFor_ == option.font)) {
    if (!(fittedFor_ == option.font)) {
      for (Painted& other : painted_) other.Room = -1;  // fitted in another font
      fittedFor_ = option.font;
    }
    p.Whole = whole;
    p.Room = room;
    p.Shown = FitNumberText(whole, option.font, room);
    // A text that does not fit even shortened is elided by the style.
    if (QFontMetricsF(option.font).horizontalAdvance(p.Shown) > room) p.Shown = QString();
  }
  p.Known = PaintsWhole(option.rect);
  if (p.Shown.isNull()) {
    NumberCellDelegate::paint(painter, option, index);
    return;
  }
  const int margin = TextMargin(widget);
  const QRect box = option.rect.adjusted(margin, 0, -margin, 0);
  QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) group = QPalette::Inactive;
  painter->save();
  painter->setClipRect(option.rect);
  painter->setFont(option.font);
  painter->setPen(option.palette.color(group, QPalette::Text));
  painter->drawText(BaselineStart(box, option.font), p.Shown);
  painter->restore();
}
