/*
 * Shows the listing model as a grid and keeps repaints small during a run. A data notice goes to
 * dataChanged, which compares the text of each visible cell with what the delegate last painted
 * there and updates only those that differ. For that, paintEvent tells the delegate which region
 * is being painted. Double-clicks from cells, headers and corner all end in gridDoubleClicked, and
 * the corner label is kept in place by updateGeometries.
 */
#include "app/listing_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QPaintEvent>

#include <algorithm>

#include "app/double_click_label.h"

#include "app/listing_model.h"
#include "app/listing_cell_delegate.h"

namespace {
constexpr int kRowHeight = 18;
}

ListingView::ListingView(QWidget* parent) : QTableView(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setCornerButtonEnabled(false);
  setWordWrap(false);
  cells_ = new ListingCellDelegate(this);
  setItemDelegate(cells_);
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
    // Without this the style's minimum would stop columns from getting as narrow as setColumnWidth
    // asks.
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
  }
  // The separators of the header row can be dragged to widen a column; a
  // resize of the window gives every column the default width again.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setFixedHeight(kRowHeight);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The headers' double-clicks, on a section or on a separator.
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
    connect(header, &QHeaderView::sectionDoubleClicked, this, &ListingView::gridDoubleClicked);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &ListingView::gridDoubleClicked);
  }
  corner_ = new DoubleClickLabel(this);
  connect(corner_, &DoubleClickLabel::doubleClicked, this, &ListingView::gridDoubleClicked);
  corner_->setObjectName(QStringLiteral("VelonsTableCorner"));
  corner_->setAutoFillBackground(true);
  corner_->setBackgroundRole(QPalette::Button);
  corner_->setContentsMargins(2, 0, 0, 0);
  // Comes last, since it runs updateGeometries, which places the corner label made above.
  setColumnWidth(columnWidth_);
}

void ListingView::setListingModel(ListingModel* model) {
  model_ = model;
  setModel(model);
  connect(model, &ListingModel::cornerChanged, this, &ListingView::UpdateCorner);
  // The model may have been filled before it was connected, so the corner text is fetched once
  // here.
  UpdateCorner();
}

void ListingView::setColumnWidth(int width) {
  columnWidth_ = std::max(0, width);
  // The default size serves sections made later, when a model is set; the loop sets those that
  // exist, including any widened by dragging.
  horizontalHeader()->setDefaultSectionSize(columnWidth_);
  if (model_ != nullptr)
    for (int c = 0; c < model_->columnCount(); ++c)
      horizontalHeader()->resizeSection(c, columnWidth_);
  verticalHeader()->setFixedWidth(columnWidth_);
  updateGeometries();
}

int ListingView::columnWidth() const { return columnWidth_; }

QLabel* ListingView::cornerLabel() const { return corner_; }

void ListingView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  emit gridDoubleClicked();
}

void ListingView::updateGeometries() {
  // The base class lays out the headers first, and the corner takes its size from them.
  QTableView::updateGeometries();
  // Still null if the base class calls this before the constructor has made the label.
  if (corner_ != nullptr) {
    const int f = frameWidth();
    corner_->setGeometry(f, f, verticalHeader()->width(), horizontalHeader()->height());
    corner_->raise();
  }
}

void ListingView::paintEvent(QPaintEvent* event) {
  cells_->SetPaintRegion(event->region());
  QTableView::paintEvent(event);
  // With an empty region the delegate does not count a cell as wholly painted, so a paint outside
  // this event marks nothing as shown.
  cells_->SetPaintRegion(QRegion());
}

void ListingView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles) {
  // A single cell, another delegate or a notice without the display role takes the ordinary path,
  // as the comparison with painted texts has nothing to offer there.
  if (!topLeft.isValid() || !bottomRight.isValid() || topLeft == bottomRight || itemDelegate() != cells_ ||
      !(roles.isEmpty() || roles.contains(Qt::DisplayRole))) {
    QTableView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  // The cells out of view are painted when they come into view.
  const QRect shown = viewport()->rect();
  // rowAt and columnAt give -1 where no cell lies, and the notice's own bound then stands. With
  // rows 10 to 25 in view, a notice for 0 to 47 is cut to 10 to 25; if the rows end above the
  // viewport's bottom, the last stays 47.
  const auto first = [](int at, int from) { return at < 0 ? from : std::max(at, from); };
  const auto last = [](int at, int to) { return at < 0 ? to : std::min(at, to); };
  const int r0 = first(rowAt(shown.top()), topLeft.row()), r1 = last(rowAt(shown.bottom()), bottomRight.row());
  const int c0 = first(columnAt(shown.left()), topLeft.column());
  const int c1 = last(columnAt(shown.right()), bottomRight.column());
  const bool own = model_ != nullptr && model() == model_;
  QRegion changed;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const QModelIndex cell = model()->index(r, c);
      // The same text either way; asking the model directly spares the trip through a QVariant.
      const QString text = own ? model_->CellText(c + 1, r + 1) : cell.data().toString();
      if (!cells_->Shows(cell, text)) changed += visualRect(cell);
    }
  }
  if (!changed.isEmpty()) viewport()->update(changed);
}

void ListingView::UpdateCorner() {
  if (model_ != nullptr) corner_->setText(model_->CellText(0, 0));
}
