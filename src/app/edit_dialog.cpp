/*
 * Lets the user edit the slots and global values of a shared WorldState and write them to a
 * configuration file. The constructor only builds the controls; each showing by the program fills
 * them from the world. Picking a table cell loads its slot into the fields, and Submit writes the
 * fields back and redraws the table. The time step and annihilation values reach the world later,
 * when Save As or OK has been given a file name. The number in the slot label is what ties the
 * fields to a slot between loading and submitting.
 */
#include "app/edit_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "app/error_guard.h"
#include "app/file_names.h"
#include "app/fitted_text.h"
#include "app/number_cell_delegate.h"
#include "app/numeric_key_filter.h"
#include "app/program_places.h"
#include "app/screen_centre.h"
#include "app/ui_style.h"
#include "app/window_numbers.h"
#include "core/config_file.h"
#include "core/start_file.h"

using corvanta::MaxPondons;
using corvanta::Real;

namespace {

// The controls below are placed by hand in this fixed area, without a layout; the table, for one,
// ends at 386 + 397 = 783 of the 787 pixels.
constexpr int kClientWidth = 787;
constexpr int kClientHeight = 449;
constexpr int kTableColumns = 6;
constexpr int kColumnWidth = 60;
constexpr int kRowHeight = 18;

namespace palette = corvanta::palette;

const char* const kCoordinateHeaders[kTableColumns] = {"Pondons", "A", "B", "X", "Y", "Z"};
const char* const kVelocityHeaders[kTableColumns] = {"Velo", "A", "B", "V(x)", "U(y)", "W(z)"};

// A field shows a value from its first character on, as a fresh field does.
void Show(QLineEdit* edit, Real v) { ShowFromStart(*edit, RealText(v)); }

Real Value(const QLineEdit* edit) { return FieldValue(edit->text()); }

// Pixel heights of the dialog's texts in UiFont.

constexpr int kBodyPixels = 11;
constexpr int kHeadingPixels = 12;

// A label sizes itself to its text: the designed size, or more where the
// desktop's font needs it, so no caption is clipped.
void Place(QWidget* w, int left, int top, int width, int height) {
  // The size hint depends on the font, so a widget must have its final font before it comes here.
  const QSize hint = w->sizeHint();
  w->setGeometry(left, top, std::max(width, hint.width()), std::max(height, hint.height()));
}

}  // namespace

// The world and the dialog service are held by reference and must outlive the dialog.
TEditDlg::TEditDlg(corvanta::WorldState& world, DialogService& dialogs, QString startFilePath,
                   QWidget* parent)
    : QDialog(parent), world_(world), dialogs_(dialogs), startFilePath_(std::move(startFilePath)) {
  setObjectName(QStringLiteral("EditDlg"));
  setWindowTitle(QStringLiteral(" Editing of pondon's values"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  // Set before the controls are built: they inherit this font, and Place measures them with it.
  setFont(UiFont(kBodyPixels));
  BuildControls();
}

QLabel* TEditDlg::MakeLabel(const char* name, const QString& text, int left, int top, int width,
                            int height, int pixelSize) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  if (pixelSize != kBodyPixels) label->setFont(UiFont(pixelSize));
  Place(label, left, top, width, height);
  return label;
}

QLineEdit* TEditDlg::MakeEdit(const char* name, int left, int top, const QString& text) {
  auto* edit = new QLineEdit(text, this);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(left, top, 121, 21);
  edit->installEventFilter(new NumericKeyFilter(edit));
  return edit;
}

void TEditDlg::BuildControls() {
  BuildGlobalFields();
  BuildFormulaTexts();
  BuildSlotFields();
  BuildSlotTable();
  BuildFileRow();
}

void TEditDlg::BuildGlobalFields() {
  SetColour(MakeLabel("LGlob", QStringLiteral("Global parametrs"), 48, 8, 104, 16, kHeadingPixels),
            QPalette::WindowText, palette::Navy);
  MakeLabel("Label16", QStringLiteral("Differential of time"), 40, 32, 84, 13);
  QLabel* dtCaption = MakeLabel("Label15", QStringLiteral("dt ="), 16, 53, 21, 16);
  // Keeps the caption's right edge at 37, three pixels before the field at 40: a width of 21
  // leaves it at 16, a width of 30 moves it to 7.
  dtCaption->move(std::min(16, 37 - dtCaption->width()), dtCaption->y());  // clear of EditDT
  editDT_ = MakeEdit("EditDT", 40, 48, QStringLiteral("0,01"));
  MakeLabel("Label17", QStringLiteral("Annigilation"), 40, 80, 54, 13);
  editAnn_ = MakeEdit("EditAnn", 40, 96, QStringLiteral("0,01"));
  yesAnn_ = new QCheckBox(QStringLiteral("Yes Annigilation"), this);
  yesAnn_->setObjectName(QStringLiteral("YesAnn"));
  Place(yesAnn_, 40, 128, 113, 17);
}

// Reference texts of the formulas; one background width for the four.
void TEditDlg::BuildFormulaTexts() {
  struct Reference {
    const char* name;
    const char* text;
    int left, top, width;
  };
  // The four formulas must stay first, as the loop below picks them by index to give them one
  // common width; the two parameter lines keep their own.
  const Reference formulas[] = {
      {"PotentialVe", "Ve=A*(1-exp(-B/x))", 0, 200, 190},
      {"PotentialVp", "Vp=A*(1-x^(B/x))", 0, 224, 192},
      {"PotentialVse", "Vse=A*(1-exp(-B/(x+C*sin(D*x))))", 0, 248, 194},
      {"PotentialVsp", "Vsp=A*(1-x^(B/(x+C*sin(D*x))))", 0, 272, 193},
      {"Label14", "Parameter C = 1.924", 40, 304, 119},
      {"Label18", "Parameter D = 2.25", 40, 328, 113},
  };
  QLabel* formulaLabels[4] = {};
  int formulaWidth = 0;
  for (int i = 0; i < 6; ++i) {
    const Reference& r = formulas[i];
    QLabel* label = MakeLabel(r.name, QString::fromLatin1(r.text), r.left, r.top, r.width, 16);
    label->setAutoFillBackground(true);
    SetColour(label, QPalette::WindowText, palette::Blue);
    SetColour(label, QPalette::Window, palette::Aqua);
    if (i < 4) {
      formulaLabels[i] = label;
      formulaWidth = std::max(formulaWidth, label->width());
    }
  }
  // The widest label is known only after all are made, so the widths are evened out in a second
  // pass.
  for (QLabel* label : formulaLabels) label->resize(formulaWidth, label->height());
}

// The slot being edited: its number, its eight values and whether it is live.
void TEditDlg::BuildSlotFields() {
  SetColour(MakeLabel("Label12", QStringLiteral("Pondon"), 224, 8, 44, 16, kHeadingPixels),
            QPalette::WindowText, palette::Navy);
  slotNumber_ = new QLabel(QStringLiteral("1"), this);
  slotNumber_->setObjectName(QStringLiteral("NumberOfZelon"));
  slotNumber_->setFont(UiFont(16, true));
  // Room for two digits.
  slotNumber_->setGeometry(272, 5,
                              std::max(11, slotNumber_->fontMetrics().horizontalAdvance("48") + 2),
                              std::max(20, slotNumber_->sizeHint().height()));

  // Each row holds the address of a member pointer, so the loop below can make the caption and the
  // field and store the field in its member.
  struct Field {
    const char* labelName;
    const char* caption;
    const char* name;
    int top;
    QLineEdit** edit;
  };
  const Field fields[] = {
      {"Label2", "A =", "EditA", 48, &editA_},   {"Label3", "B =", "EditB", 80, &editB_},
      {"Label5", "X =", "EditX", 128, &editX_},  {"Label6", "Y =", "EditY", 160, &editY_},
      {"Label7", "Z =", "EditZ", 192, &editZ_},  {"Label9", "V =", "EditV", 240, &editV_},
      {"Label10", "U =", "EditU", 272, &editU_}, {"Label11", "W =", "EditW", 304, &editW_},
  };
  MakeLabel("Label1", QStringLiteral("Parametrs"), 224, 32, 47, 13);
  MakeLabel("Label4", QStringLiteral("Coordinats"), 224, 112, 50, 13);
  MakeLabel("Label8", QStringLiteral("VeloCity"), 224, 224, 38, 13);
  for (const Field& f : fields) {
    QLabel* caption = MakeLabel(f.labelName, QString::fromLatin1(f.caption), 0, f.top + 4, 18, 13);
    // Right-aligns the caption three pixels before the field: at a width of 18 it starts at 224 -
    // 3 - 18 = 203. A wider one grows to the left and not over the field.
    caption->move(224 - 3 - caption->width(), caption->y());
    *f.edit = MakeEdit(f.name, 224, f.top, QStringLiteral("0"));
  }
  velTrue_ = new QCheckBox(QStringLiteral("There is Pondon"), this);
  velTrue_->setObjectName(QStringLiteral("VelTrue"));
  Place(velTrue_, 224, 344, 97, 17);

  submit_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogYesButton),
                            QStringLiteral("&Yes"), this);
  submit_->setObjectName(QStringLiteral("Submit"));
  submit_->setGeometry(200, 371, 75, 25);
  // Enter accepts the slot; OK is pressed by clicking it. The other buttons
  // never take Enter over, not even while they have the focus.
  submit_->setDefault(true);
  saveas_ = new QPushButton(QStringLiteral("Save As"), this);
  saveas_->setObjectName(QStringLiteral("Saveas"));
  saveas_->setGeometry(280, 371, 75, 25);
  saveas_->setAutoDefault(false);
  connect(submit_, &QPushButton::clicked, this, [this] { SubmitClick(); });
  connect(saveas_, &QPushButton::clicked, this, [this] { SaveasClick(); });
}

// The 48 slots: the header row is the table's header, column 0 the slot
// numbers (neither can be selected), row k of the grid is model row k - 1.
void TEditDlg::BuildSlotTable() {
  slotTable_ = new QTableWidget(MaxPondons, kTableColumns, this);
  slotTable_->setObjectName(QStringLiteral("VelonsTable"));
  // Six columns of 60 take 360 of the 397 pixels, which leaves room for the vertical scroll bar.
  // Under the 18-pixel header about 21 of the 48 rows show at once.
  slotTable_->setGeometry(386, 2, 397, 399);
  slotTable_->verticalHeader()->hide();
  // The style's own minimum could be more than 18 pixels and would then win over the row height
  // set below.
  slotTable_->verticalHeader()->setMinimumSectionSize(0);
  slotTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  slotTable_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  QHeaderView* header = slotTable_->horizontalHeader();
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setDefaultSectionSize(kColumnWidth);
  header->setFixedHeight(kRowHeight);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  slotTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  slotTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  slotTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  slotTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  slotTable_->setSelectionBehavior(QAbstractItemView::SelectItems);
  slotTable_->setWordWrap(false);
  slotTable_->setItemDelegate(new NumberCellDelegate(slotTable_));
  // Slot numbers are shown like the header: black on the button face.
  QPalette tablePalette = slotTable_->palette();
  // The slot numbers have no item flags and are therefore drawn as disabled; giving that state the
  // active text colour keeps them from turning grey.
  tablePalette.setColor(QPalette::Disabled, QPalette::Text,
                        tablePalette.color(QPalette::Active, QPalette::Text));
  slotTable_->setPalette(tablePalette);
  for (int row = 0; row < MaxPondons; ++row) {
    auto* number = new QTableWidgetItem(QString::number(row + 1));
    number->setFlags(Qt::NoItemFlags);
    number->setBackground(tablePalette.button());
    slotTable_->setItem(row, 0, number);
    // Every cell gets its item here, because FillTable sets texts through item() without checking
    // for null.
    for (int col = 1; col < kTableColumns; ++col) {
      auto* cell = new QTableWidgetItem();
      cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      slotTable_->setItem(row, col, cell);
    }
  }
  // Chosen before the signals are connected, so no slot is loaded while the dialog is being built;
  // FillDialog loads slot 1 itself.
  slotTable_->setCurrentCell(0, 1);
  // Mouse events of a table and of its header go to their viewports, so the double-click filter
  // has to sit there and not on the widgets.
  slotTable_->viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  // Follows the current cell, whether moved by keys or mouse. Qt gives row before column and
  // counts from 0, while the handler takes column first and slots from 1: grid row 0, column 3
  // becomes (3, 1).
  connect(slotTable_, &QTableWidget::currentCellChanged, this,
          [this](int row, int col, int, int) { VelonsTableSelectCell(col, row + 1); });
  // A press on the cell that is already current changes nothing there and would send no signal
  // above; this one reloads the slot, replacing whatever was typed in the fields but not
  // submitted.
  connect(slotTable_, &QTableWidget::cellPressed, this,
          [this](int row, int col) { VelonsTableSelectCell(col, row + 1); });

  // What the law does with the slots' y and z, where the values are typed.
  auto* note = MakeLabel("XOnlyNote", QStringLiteral("Slots 1 to 5 move along x only."), 386, 402,
                         397, 15);
  // The label is as wide as the table and starts one pixel below it, so right alignment ends the
  // note at the table's right edge.
  note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The file name and the buttons that end the dialog.
void TEditDlg::BuildFileRow() {
  SetColour(MakeLabel("Label13", QStringLiteral("FileName"), 16, 400, 59, 16, kHeadingPixels),
            QPalette::WindowText, palette::Navy);
  editFileName_ = new QLineEdit(QStringLiteral("EditFileName"), this);
  editFileName_->setObjectName(QStringLiteral("EditFileName"));
  editFileName_->setFont(UiFont(kHeadingPixels, true));
  SetColour(editFileName_, QPalette::Text, palette::Blue);
  editFileName_->setGeometry(8, 419, 593, 24);

  okBtn_ = new QPushButton(QStringLiteral("OK"), this);
  okBtn_->setObjectName(QStringLiteral("OKBtn"));
  okBtn_->setGeometry(623, 418, 75, 26);
  okBtn_->setAutoDefault(false);
  cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
  cancelBtn_->setGeometry(703, 418, 75, 26);
  cancelBtn_->setAutoDefault(false);

  connect(okBtn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
}

// Row 0 stands for the header and row k for slot k, hence the row - 1 for the grid. Where no item
// exists, as in the header before the first FillTable, the text is empty.
QString TEditDlg::CellText(int col, int row) const {
  if (row == 0) {
    const QTableWidgetItem* item = slotTable_->horizontalHeaderItem(col);
    return item ? item->text() : QString();
  }
  const QTableWidgetItem* item = slotTable_->item(row - 1, col);
  return item ? item->text() : QString();
}

// Redraws the whole grid from the world in the current view. The A and B columns are the same in
// both views; the last three show either position or velocity, with VelV under V(x), VelU under
// U(y) and VelW under W(z).
void TEditDlg::FillTable() {
  const char* const* headers = editorVelocities_ ? kVelocityHeaders : kCoordinateHeaders;
  QStringList labels;
  for (int col = 0; col < kTableColumns; ++col) labels << QString::fromLatin1(headers[col]);
  slotTable_->setHorizontalHeaderLabels(labels);
  for (int k = 1; k <= MaxPondons; ++k) slotTable_->item(k - 1, 0)->setText(QString::number(k));
  for (int k = 1; k <= MaxPondons; ++k) {
    // Made anew for each slot, so a slot that is not present keeps empty strings here and its old
    // cell texts are cleared.
    QString values[kTableColumns - 1];
    if (world_.Present[k] != 0) {
      values[0] = RealText(world_.ParamA[k]);
      values[1] = RealText(world_.ParamB[k]);
      values[2] = RealText(editorVelocities_ ? world_.VelV[k] : world_.PosX[k]);
      values[3] = RealText(editorVelocities_ ? world_.VelU[k] : world_.PosY[k]);
      values[4] = RealText(editorVelocities_ ? world_.VelW[k] : world_.PosZ[k]);
    }
    for (int col = 1; col < kTableColumns; ++col)
      slotTable_->item(k - 1, col)->setText(values[col - 1]);
  }
}

// Takes a slot number from 1 to MaxPondons, unchecked. The label written first is also what
// SubmitClick reads to find its target. An absent slot's stored values are shown too, although its
// table row is blank.
void TEditDlg::LoadSlot(int k) {
  slotNumber_->setText(QString::number(k));
  Show(editA_, world_.ParamA[k]);
  Show(editB_, world_.ParamB[k]);
  Show(editX_, world_.PosX[k]);
  Show(editY_, world_.PosY[k]);
  Show(editZ_, world_.PosZ[k]);
  Show(editV_, world_.VelV[k]);
  Show(editU_, world_.VelU[k]);
  Show(editW_, world_.VelW[k]);
  velTrue_->setChecked(world_.Present[k] != 0);
}

// Overwrites every field with the world's values, so it belongs to opening the dialog; later it
// would discard typed input.
void TEditDlg::FillDialog() {
  ShowFromStart(*editFileName_, QString::fromLocal8Bit(world_.CurrentFile));
  LoadSlot(1);
  Show(editDT_, world_.TimeStep);
  Show(editAnn_, world_.AnnDistance);
  yesAnn_->setChecked(world_.AnnOn != 0);
  FillTable();
}

void TEditDlg::VelonsTableSelectCell(int col, int row) {
  RunGuarded(this, dialogs_, [&] {
    // Column 0 holds only slot numbers and loads nothing. Qt reports row -1 when there is no
    // current cell, which arrives here as 0 and is turned away as well.
    if (col < 1 || col >= kTableColumns || row < 1 || row > MaxPondons) return;
    LoadSlot(row);
  });
}

void TEditDlg::VelonsTableDblClick() {
  RunGuarded(this, dialogs_, [&] {
    // The view is kept in this flag alone, so the table has to be refilled after each flip for its
    // headers and values to agree.
    editorVelocities_ = editorVelocities_ ? 0 : 1;
    FillTable();
  });
}

// Writes the fields straight into the shared world, with no copy of the old values kept here. A
// slot changed in the fields but not submitted is not picked up by Save As or OK.
void TEditDlg::SubmitClick() {
  RunGuarded(this, dialogs_, [&] {
    const int k = slotNumber_->text().toInt();
    // toInt gives 0 for a text that is no number, so this check covers that case along with the
    // array bounds.
    if (k < 1 || k > MaxPondons) return;
    world_.ParamA[k] = Value(editA_);
    world_.ParamB[k] = Value(editB_);
    world_.PosX[k] = Value(editX_);
    world_.PosY[k] = Value(editY_);
    world_.PosZ[k] = Value(editZ_);
    world_.VelV[k] = Value(editV_);
    world_.VelU[k] = Value(editU_);
    world_.VelW[k] = Value(editW_);
    // Clearing the box only marks the slot absent: the eight values above are stored all the same
    // and come back when the slot is loaded again.
    world_.Present[k] = velTrue_->isChecked() ? 1 : 0;
    FillTable();
  });
}

// Called once a file name has been chosen and before the file is written, so the file gets the new
// values and a cancelled save dialog leaves the world's old ones.
void TEditDlg::ApplyEditorGlobals() {
  world_.TimeStep = Value(editDT_);
  world_.AnnDistance = Value(editAnn_);
  world_.AnnOn = yesAnn_->isChecked() ? 1 : 0;
}

FileDialogSetup TEditDlg::SaveDialogSetup() const {
  return DialogSetupFor(corvanta::DialogPurpose::Save, world_.CurrentFile);
}

// Writes the world under another name but leaves CurrentFile as it was; only the name field shows
// the chosen name. OK is the button that makes the new file current.
void TEditDlg::SaveasClick() {
  RunGuarded(this, dialogs_, [&] {
    const std::optional<QString> name = dialogs_.AskSaveFileName(this, SaveDialogSetup());
    if (!name) return;
    ShowFromStart(*editFileName_, *name);
    ApplyEditorGlobals();
    corvanta::WriteConfigFile(world_, LocalFileName(*name));
  });
}

void TEditDlg::OKBtnClick() {
  RunGuarded(this, dialogs_, [&] {
    const std::optional<QString> name = dialogs_.AskSaveFileName(this, SaveDialogSetup());
    if (!name) return;
    ApplyEditorGlobals();
    corvanta::WriteConfigFile(world_, LocalFileName(*name));
    // Set after the write, so an exception from it leaves the old name in place, and before
    // MakeStartConfiguration, which is handed the world and so finds the new name in it.
    world_.CurrentFile = LocalFileName(*name);
    corvanta::MakeStartConfiguration(world_, LocalFileName(startFilePath_));
    // SubmitClick changes slot values without calling SyncSlotCopies; that is done here in one go,
    // for the slots that are present.
    for (int k = 1; k <= MaxPondons; ++k)
      if (world_.Present[k] != 0) corvanta::SyncSlotCopies(world_, k);
  });
  accept();
}

void TEditDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring a minimised window also sends a show event; filling the dialog then would wipe out
  // what the user has typed.
  if (event->spontaneous()) return;
  CentreOnScreen(*this);
  RunGuarded(this, dialogs_, [&] { FillDialog(); });
}

// Switches between coordinates and velocities on a double click anywhere in the grid or its
// header, whatever the cell. The event is then passed on, so the table still handles it as usual.
bool TEditDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched == slotTable_->viewport() ||
       watched == slotTable_->horizontalHeader()->viewport())) {
    VelonsTableDblClick();
  }
  return QDialog::eventFilter(watched, event);
}
