/*
 * Keeps a copy of the world's slot values and turns them into text only on demand. Fill marks the
 * texts of changed values as stale, and CellText, which both data() and headerData() go through,
 * makes them again when asked. What changed is gathered in two flags that FlushNotices sends to
 * the views, at once or when a hold ends.
 */
#include "app/listing_model.h"

#include "app/window_numbers.h"
#include "core/live_pondons.h"
#include "core/number_text.h"

ListingModel::ListingModel(QObject* parent) : QAbstractTableModel(parent) {}

void ListingModel::Fill(const corvanta::WorldState& w, bool velocities, char separator) {
  const bool annOn = w.AnnOn != 0;
  const int count = corvanta::LastVisitedSlot(w);
  // Compared before the members below are overwritten. The old flag is kept in the result, so that
  // several fills under a hold cannot lose a header change.
  headersChanged_ = headersChanged_ || !filled_ || annOn != annOn_ || velocities != velocities_ ||
                    count != count_;
  // Another column meaning or separator makes every text anew.
  if (!filled_ || velocities != velocities_ || separator != separator_)
    for (auto& column : textMade_) column.Items.fill(0);
  filled_ = true;
  annOn_ = annOn;
  velocities_ = velocities;
  separator_ = separator;
  count_ = count;
  for (int r = 1; r <= count_; ++r) {
    present_[r] = w.Present[r];
    // An absent slot keeps its old values and texts, which CellText hides; when the slot returns,
    // the comparison below decides whether they still hold.
    if (w.Present[r] == 0) continue;
    const corvanta::Real now[5] = {w.ParamA[r], w.ParamB[r], velocities ? w.VelV[r] : w.PosX[r],
                                   velocities ? w.VelU[r] : w.PosY[r], velocities ? w.VelW[r] : w.PosZ[r]};
    for (int c = 0; c < 5; ++c) {
      if (corvanta::SameRealBits(values_[c][r], now[c])) continue;  // its text, if made, holds
      values_[c][r] = now[c];
      textMade_[c][r] = 0;
    }
  }
  // Set even when no value differs: the view itself finds the cells to repaint.
  cellsChanged_ = true;
  if (!holdNotices_) FlushNotices();
}

void ListingModel::FillListing(const corvanta::WorldState& w) {
  Fill(w, listVelocities_, DecimalSeparator());
}

void ListingModel::HoldNotices(bool hold) {
  holdNotices_ = hold;
  if (!hold) FlushNotices();
}

void ListingModel::FlushNotices() {
  // Each flag is cleared before its signals go out, so a fill made by a receiver can set it again
  // without being wiped.
  if (headersChanged_) {
    headersChanged_ = false;
    emit headerDataChanged(Qt::Horizontal, 0, GridColumns - 2);
    emit headerDataChanged(Qt::Vertical, 0, GridRows - 2);
    emit cornerChanged();
  }
  if (cellsChanged_) {
    cellsChanged_ = false;
    emit dataChanged(index(0, 0), index(GridRows - 2, GridColumns - 2), {Qt::DisplayRole});
  }
}

QString ListingModel::CellText(int column, int row) const {
  if (!filled_ || column < 0 || column >= GridColumns || row < 0 || row >= GridRows) return {};
  if (row == 0) {
    static const char* const positions[] = {"A", "B", "X", "Y", "Z"};
    static const char* const velocities[] = {"A", "B", "u(x)", "u(y)", "u(z)"};
    if (column == 0) return annOn_ ? QStringLiteral("=A= true") : QStringLiteral("=A= false");
    return QString::fromLatin1((velocities_ ? velocities : positions)[column - 1]);
  }
  // Rows past the count may hold data of an earlier, longer fill.
  if (row > count_) return {};
  if (column == 0) return QString::number(row);
  if (present_[row] == 0) return {};
  // Made once for each value: a view asks for a cell's text more than once
  // a paint, and a run changes few of the values between two paints.
  QString& text = texts_[column - 1][row];
  if (textMade_[column - 1][row] == 0) {
    text = QString::fromStdString(corvanta::RealToText(values_[column - 1][row], separator_));
    textMade_[column - 1][row] = 1;
  }
  return text;
}

// A table has no children, so a valid parent gives 0. Row 0 and column 0 of the grid are headers,
// which leaves 48 rows and 5 columns.
int ListingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : GridRows - 1;
}

int ListingModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : GridColumns - 1;
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // Index (2, 0) is grid cell column 1, row 3, whose value is values_[0][3].
  return CellText(index.column() + 1, index.row() + 1);
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  return orientation == Qt::Horizontal ? CellText(section + 1, 0) : CellText(0, section + 1);
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
