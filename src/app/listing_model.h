#pragma once
// The listing's cells. Fill() copies the values of the slots from the world
// into the model (cheap: no text is made); the texts are made when the view
// asks for them. The grid's cell (column c, row r) of 6 x 49 maps to: the
// corner (0, 0) -> the corner label; the header row (c, 0) -> horizontal header
// section c - 1; the label column (0, r) -> vertical header section r - 1;
// every other cell -> index (r - 1, c - 1).

#include <QAbstractTableModel>
#include <QString>
#include <array>

#include "core/real.h"
#include "core/slot_array.h"
#include "core/world_state.h"

class ListingModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int GridColumns = 6;
  static constexpr int GridRows = 49;

  explicit ListingModel(QObject* parent = nullptr);

  // Copies header state, the slot count, the Present flags and the five
  // values of every slot (positions or velocities) from w, and tells the
  // views what changed (the headers only when their texts changed), unless
  // notices are held.
  void Fill(const corvanta::WorldState& w, bool velocities, char separator);

  // The listing's fill: Fill with the columns chosen below and the locale's
  // decimal separator.
  void FillListing(const corvanta::WorldState& w);
  // Whether FillListing lists velocities (true) or positions; the listing's
  // double click toggles it. Positions at first.
  bool listVelocities() const { return listVelocities_; }
  void setListVelocities(bool velocities) { listVelocities_ = velocities; }

  // While held, fills tell the views nothing; FlushNotices() tells them once
  // what the fills since the last notice changed. Releasing flushes.
  void HoldNotices(bool hold);
  void FlushNotices();

  // The text the grid shows in cell (column, row), 0 <= column < 6, 0 <= row < 49.
  QString CellText(int column, int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void cornerChanged();

 private:
  bool listVelocities_ = false;
  bool filled_ = false;  // nothing written before the first fill
  bool annOn_ = false;
  bool velocities_ = false;
  char separator_ = '.';
  int count_ = 0;  // slots written: 1 .. count_
  corvanta::SlotArray<corvanta::FlagByte> present_{};
  std::array<corvanta::SlotArray<corvanta::Real>, 5> values_{};  // A, B, then x, y, z
  // The texts of values_, made when first asked for after their value changed.
  mutable std::array<corvanta::SlotArray<QString>, 5> texts_{};
  mutable std::array<corvanta::SlotArray<corvanta::FlagByte>, 5> textMade_{};

  bool holdNotices_ = false;
  bool cellsChanged_ = false;    // cells filled since the views were last told
  bool headersChanged_ = false;  // header or corner texts changed since then
};
