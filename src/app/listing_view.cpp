#include "app/listing_view.h"

#include <QHeaderView>
#include <QLabel>

#include "app/double_click_label.h"

#include "app/listing_model.h"
#include "app/number_cell_delegate.h"

namespace {
constexpr int kRowHeight = 18;
}

ListingView::ListingView(QWidget* parent) : QTableView(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setCornerButtonEnabled(false);
  setWordWrap(false);
  setItemDelegate(new NumberCellDelegate(this));
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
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
  setColumnWidth(columnWidth_);
}

void ListingView::setListingModel(ListingModel* model) {
  model_ = model;
  setModel(model);
  connect(model, &ListingModel::cornerChanged, this, &ListingView::UpdateCorner);
  UpdateCorner();
}

void ListingView::setColumnWidth(int width) {
  columnWidth_ = std::max(0, width);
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
  QTableView::updateGeometries();
  if (corner_ != nullptr) {
    const int f = frameWidth();
    corner_->setGeometry(f, f, verticalHeader()->width(), horizontalHeader()->height());
    corner_->raise();
  }
}

void ListingView::UpdateCorner() {
  if (model_ != nullptr) corner_->setText(model_->CellText(0, 0));
}
