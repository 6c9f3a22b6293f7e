// The pondon editor on its own: filling, slot selection, accepting a slot,
// the global values, Save As, OK and Cancel, with scripted file dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/edit_dialog.h"
#include "app/file_names.h"
#include "core/config_record.h"
#include "core/real.h"
#include "scripted_dialogs.h"
#include "support/same_bits.h"
#include "support/test_folder.h"

using corvanta::Real;

namespace {

// The order matters: tests pair these names by index with ParamA, ParamB, PosX, PosY, PosZ, VelV,
// VelU and VelW, and SubmitBadField takes it as the order in which Submit converts the fields.
const char* const kSlotFields[] = {"EditA", "EditB", "EditX", "EditY",
                                   "EditZ", "EditV", "EditU", "EditW"};

using corvanta::test::SameBits;

std::string ReadBytes(const QString& path) { return corvanta::test::ReadBytes(LocalFileName(path)); }

// Does not check the length, so a caller must first make sure that the bytes reach past the
// offset; the Save As test asserts the record size before it calls this.
Real RealAt(const std::string& bytes, std::size_t offset) {
  return corvanta::DecodeReal(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

// Holds a world with live slots 1, 2 and 7 out of 48 and a dialog built on it but not yet shown.
// Tests change world_ after that and expect the dialog to see it, so the setup for a case can be
// done right up to show().
class EditDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = QLocale();
    // The default locale belongs to the whole process and decides the decimal sign, so it is fixed
    // here for texts such as "7.5". Tests that want a comma switch to German before they show the
    // dialog.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    folder_ = std::make_unique<corvanta::test::TestFolder>();
    dir_ = QString::fromStdString(folder_->Path().string());

    world_.PondonCount = 48;
    world_.CurrentFile = "The easy square";
    world_.TimeStep = 0.25L;
    world_.AnnDistance = 0.5L;
    world_.AnnOn = 1;
    // The values differ by slot and by field, so a mixed-up index shows. Slot 7 gets A 7, B -7, X
    // 7.5, Y 7.25, Z -0.875 and velocities 70, 140, 210. The fractions are exact in binary, so
    // plain equality can be used on them.
    for (int k : {1, 2, 7}) {
      world_.Present[k] = 1;
      world_.ParamA[k] = k;
      world_.ParamB[k] = -k;
      world_.PosX[k] = k + 0.5L;
      world_.PosY[k] = k + 0.25L;
      world_.PosZ[k] = -0.125L * k;
      world_.VelV[k] = 10 * k;
      world_.VelU[k] = 20 * k;
      world_.VelW[k] = 30 * k;
    }
    world_.ParamA[3] = 99;  // an empty slot keeps values
    dlg_ = std::make_unique<TEditDlg>(world_, dialogs_, StartPath());
  }
  // The dialog goes first, while the world, the scripted dialogs and the folder it was given still
  // exist. The locale must be put back or later tests in the same process would inherit German.
  void TearDown() override {
    dlg_.reset();
    QLocale::setDefault(savedLocale_);
    folder_.reset();
  }

  // This is just a name handed to the dialog; SetUp creates no such file, so its existence tells
  // whether the dialog wrote it.
  QString StartPath() const { return QDir(dir_).filePath(QStringLiteral("Start.048")); }
  QString PathOf(const char* name) const { return QDir(dir_).filePath(QString::fromLatin1(name)); }

  // Finds a control by its object name. A missing one fails the test with that name but still
  // returns null, because the fatal ASSERT macros cannot be used in a function that returns a
  // value.
  template <typename W>
  W* Child(const char* name) {
    W* w = dlg_->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* Edit(const char* name) { return Child<QLineEdit>(name); }
  QTableWidget* Table() { return Child<QTableWidget>("VelonsTable"); }
  void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }

  // Clicks a value cell of grid row `row` (slot `row`).
  void ClickRow(int row, int col = 2) {
    QTableWidget* table = Table();
    // Slots count from 1 and table items from 0, so slot 48 is item row 47. CellText differs: its
    // row 0 is the header and its row k is slot k.
    QTableWidgetItem* item = table->item(row - 1, col);
    // visualItemRect gives viewport coordinates, so a row further down must be scrolled into view
    // or the click would land outside the viewport.
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
  }
  void DoubleClickTable() {
    QTableWidget* table = Table();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       table->visualItemRect(table->item(0, 1)).center());
  }
  // Sends key events one by one, so the field's filter on typed characters takes part. Tests that
  // need a text whatever the filter says use setText instead.
  void Type(const char* field, const QString& text) {
    QLineEdit* edit = Edit(field);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  // Shows the same dialog object again, which tests what is refilled on showing and what survives
  // from the last time.
  void Reopen() {
    dlg_->hide();
    dlg_->show();
  }

  QLocale savedLocale_;
  std::unique_ptr<corvanta::test::TestFolder> folder_;
  QString dir_;
  corvanta::WorldState world_;
  ScriptedDialogs dialogs_;
  // Declared last so that it is also destroyed first if TearDown does not run: members go in
  // reverse order, and the dialog works on world_ and dialogs_.
  std::unique_ptr<TEditDlg> dlg_;
};

TEST_F(EditDialogTest, ShowingFillsFieldsFromSlotOneAndTheGlobals) {
  dlg_->show();
  // Moves away from slot 1 first; otherwise the return to slot 1 on reopening could not be told
  // from never having left it.
  ClickRow(7);
  ASSERT_EQ(Child<QLabel>("NumberOfZelon")->text(), QStringLiteral("7"));
  // The two small numbers lie on either side of the change of notation: 0.0001 is expected as
  // plain digits, 1e-5 as "1E-5".
  world_.PosX[1] = 0.0001L;
  world_.TimeStep = 1e-5L;
  world_.AnnOn = 0;
  world_.CurrentFile = "/somewhere/ring.zel";
  Reopen();

  // Table rows count from 0, so 6 is slot 7. The cursor and the loaded slot part here: the fields
  // show slot 1 while the cursor is still on 7.
  EXPECT_EQ(Table()->currentRow(), 6) << "the cursor stays where it was";
  EXPECT_EQ(Child<QLabel>("NumberOfZelon")->text(), QStringLiteral("1"));
  const char* const expected[] = {"1", "-1", "0.0001", "1.25", "-0.125", "10", "20", "30"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Edit(kSlotFields[i])->text(), expected[i]) << kSlotFields[i];
  EXPECT_TRUE(Child<QCheckBox>("VelTrue")->isChecked());
  EXPECT_EQ(Edit("EditDT")->text(), QStringLiteral("1E-5"));
  EXPECT_EQ(Edit("EditAnn")->text(), QStringLiteral("0.5"));
  EXPECT_FALSE(Child<QCheckBox>("YesAnn")->isChecked());
  EXPECT_EQ(Edit("EditFileName")->text(), QStringLiteral("/somewhere/ring.zel"));
}

TEST_F(EditDialogTest, TableShowsLiveSlotsAndBlanksEmptyOnes) {
  QLocale::setDefault(QLocale(QLocale::German));
  dlg_->show();
  const QString header[] = {"Pondons", "A", "B", "X", "Y", "Z"};
  for (int col = 0; col < 6; ++col) EXPECT_EQ(dlg_->CellText(col, 0), header[col]);
  for (int row = 1; row <= 48; ++row) EXPECT_EQ(dlg_->CellText(0, row), QString::number(row));
  const QString slot2[] = {"2", "-2", "2,5", "2,25", "-0,25"};
  for (int col = 1; col <= 5; ++col) EXPECT_EQ(dlg_->CellText(col, 2), slot2[col - 1]);
  // SetUp left 99 in ParamA[3] with Present[3] at 0, so a blank cell proves that the table goes by
  // Present and not by the value.
  for (int col = 1; col <= 5; ++col) EXPECT_EQ(dlg_->CellText(col, 3), QString()) << col;
}

TEST_F(EditDialogTest, SelectingARowLoadsThatSlot) {
  dlg_->show();
  // The clicked column changes from case to case, since a click on any of these cells must load
  // the whole slot. Slot 3 is empty, yet it can be selected and shows X as 0 with the box
  // unchecked.
  struct Case {
    int row, col;
    const char* number;
    const char* editX;
    bool present;
  } const cases[] = {{7, 4, "7", "7.5", true}, {3, 1, "3", "0", false}, {2, 5, "2", "2.5", true}};
  for (const Case& c : cases) {
    ClickRow(c.row, c.col);
    EXPECT_EQ(Child<QLabel>("NumberOfZelon")->text(), c.number);
    EXPECT_EQ(Edit("EditX")->text(), c.editX);
    EXPECT_EQ(Child<QCheckBox>("VelTrue")->isChecked(), c.present);
  }
  EXPECT_EQ(Edit("EditA")->text(), QStringLiteral("2"));
}

TEST_F(EditDialogTest, SubmitStoresTheSlotAndShowsItsRow) {
  QLocale::setDefault(QLocale(QLocale::German));
  // Slot 5 starts empty and becomes live, slot 7 starts live and is emptied, and 48 is the last
  // slot of this world.
  struct Case {
    int slot;
    bool present;
  } const cases[] = {{5, true}, {7, false}, {48, true}};
  dlg_->show();
  for (const Case& c : cases) {
    ClickRow(c.slot);
    const char* const texts[] = {"1,5", "-2", "3,25", "0", "-4", "0,5", "1E-5", "-2,5E20"};
    for (int i = 0; i < 8; ++i) Type(kSlotFields[i], QString::fromLatin1(texts[i]));
    // An exponent cannot be typed; put it in as the dialog itself would.
    Edit("EditU")->setText(QStringLiteral("1E-5"));
    Edit("EditW")->setText(QStringLiteral("-2,5E20"));
    Child<QCheckBox>("VelTrue")->setChecked(c.present);
    Click("Submit");

    const int k = c.slot;
    EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(world_.ParamA[k], 1.5L);
    EXPECT_EQ(world_.ParamB[k], -2.0L);
    EXPECT_EQ(world_.PosX[k], 3.25L);
    EXPECT_EQ(world_.PosY[k], 0.0L);
    EXPECT_EQ(world_.PosZ[k], -4.0L);
    EXPECT_EQ(world_.VelV[k], 0.5L);
    // Compares the stored bits, so a result that is off in the last place fails, as does a zero of
    // the wrong sign.
    EXPECT_TRUE(SameBits(world_.VelU[k], 1e-5L));
    EXPECT_TRUE(SameBits(world_.VelW[k], -2.5e20L));
    // The numbers checked above are stored for slot 7 as well, although its box is unchecked;
    // emptying a slot clears Present and blanks the row but does not wipe the values.
    EXPECT_EQ(world_.Present[k], c.present ? 1 : 0);
    const QString row[] = {"1,5", "-2", "3,25", "0", "-4"};
    for (int col = 1; col <= 5; ++col)
      EXPECT_EQ(dlg_->CellText(col, k), c.present ? row[col - 1] : QString()) << k << ' ' << col;
  }
  EXPECT_TRUE(SameBits(world_.NewX[5], 0)) << "next-step arrays wait for OK";
  EXPECT_TRUE(dlg_->isVisible());
}

TEST_F(EditDialogTest, ValuesShownInExponentFormGoBackUnchanged) {
  QLocale::setDefault(QLocale(QLocale::German));
  const Real values[] = {2.5e20L, -1e-5L, 1.0L / 3, 123456789012345.0L, 1e15L, -0.0001L, 7, 1e-300L};
  // Puts values[i] into the i-th field of slot 1, in the order of kSlotFields: 2.5e20 goes to A,
  // -1e-5 to B, one third to X, and so on to 1e-300 in W.
  for (int i = 0; i < 8; ++i) {
    Real* slot1[] = {&world_.ParamA[1], &world_.ParamB[1], &world_.PosX[1], &world_.PosY[1],
                     &world_.PosZ[1],   &world_.VelV[1],   &world_.VelU[1], &world_.VelW[1]};
    *slot1[i] = values[i];
  }
  dlg_->show();
  EXPECT_EQ(Edit("EditA")->text(), QStringLiteral("2,5E20"));
  EXPECT_EQ(Edit("EditW")->text(), QStringLiteral("1E-300"));
  Click("Submit");
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
  EXPECT_TRUE(SameBits(world_.ParamA[1], 2.5e20L));
  EXPECT_TRUE(SameBits(world_.ParamB[1], -1e-5L));
  // Submit reads the text back, not the number behind it. One third is shown with 15 digits, so
  // accepting the slot untouched stores 0.333333333333333 in its place.
  EXPECT_TRUE(SameBits(world_.PosX[1], 0.333333333333333L)) << "15 digits are what is shown";
  EXPECT_TRUE(SameBits(world_.PosY[1], 123456789012345.0L));
  EXPECT_TRUE(SameBits(world_.PosZ[1], 1e15L));
  EXPECT_TRUE(SameBits(world_.VelW[1], 1e-300L));
}

struct BadField {
  const char* field;  // the first field that does not convert
  const char* text;
  bool comma;  // German locale
};
// GoogleTest finds this overload by the argument's type and uses it to name the case in a failure
// message, in place of a dump of the struct's bytes.
void PrintTo(const BadField& b, std::ostream* os) {
  *os << b.field << " = '" << b.text << "'" << (b.comma ? " with a decimal comma" : "");
}

class SubmitBadField : public EditDialogTest, public ::testing::WithParamInterface<BadField> {};

// Submit converts and stores field by field, with no rollback. With "-" in EditZ, A, B, X and Y
// become 8, while Z, V, U and W keep -0.25, 20, 40 and 60. Present and the table come after the
// fields, so they stay as they were.
TEST_P(SubmitBadField, StoresTheFieldsBeforeItAndStops) {
  const BadField& p = GetParam();
  if (p.comma) QLocale::setDefault(QLocale(QLocale::German));
  dlg_->show();
  ClickRow(2);
  // Slot 2 is live, so unchecking the box makes it visible whether Submit got as far as storing
  // Present.
  Child<QCheckBox>("VelTrue")->setChecked(false);
  for (const char* f : kSlotFields) Edit(f)->setText(QStringLiteral("8"));
  Edit(p.field)->setText(QString::fromLatin1(p.text));
  Click("Submit");

  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_EQ(dialogs_.Errors[0],
            QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(p.text)));
  const Real* slot2[] = {&world_.ParamA[2], &world_.ParamB[2], &world_.PosX[2], &world_.PosY[2],
                         &world_.PosZ[2],   &world_.VelV[2],   &world_.VelU[2], &world_.VelW[2]};
  // The values SetUp gave slot 2, in the order of kSlotFields.
  const Real before[] = {2, -2, 2.5L, 2.25L, -0.25L, 20, 40, 60};
  bool reached = false;
  for (int i = 0; i < 8; ++i) {
    // Once the bad field is met the flag stays set, so that field and those after it are expected
    // to be unchanged. For EditA this holds from the start and nothing is stored.
    reached = reached || std::strcmp(kSlotFields[i], p.field) == 0;
    EXPECT_EQ(*slot2[i], reached ? before[i] : 8.0L) << kSlotFields[i];
  }
  EXPECT_EQ(world_.Present[2], 1);
  EXPECT_EQ(dlg_->CellText(1, 2), QStringLiteral("2")) << "the table is not refilled";
}

INSTANTIATE_TEST_SUITE_P(Fields, SubmitBadField,
                         ::testing::Values(BadField{"EditA", "", false},
                                           BadField{"EditY", "1.5", true},
                                           BadField{"EditZ", "-", false},
                                           BadField{"EditW", "1,5", false},
                                           BadField{"EditV", "", true}),
                         [](const ::testing::TestParamInfo<BadField>& info) {
                           // Test names must be unique and hold no punctuation, so the index is
                           // added to the field name and the text and locale are left to PrintTo.
                           return std::string(info.param.field) + "_case" +
                                  std::to_string(info.index);
                         });

TEST_F(EditDialogTest, AllTenFieldsFilterTypedCharacters) {
  dlg_->show();
  const char* const fields[] = {"EditA", "EditB", "EditX",  "EditY",  "EditZ",
                                "EditV", "EditU", "EditW", "EditDT", "EditAnn"};
  for (const char* f : fields) {
    // Of these keys the letters a and x, the blank, the E right after the comma, the plus before
    // the exponent and the second e are dropped. The e after the digit 5 and the plus after that e
    // stay. The filter looks at characters and not at the whole number: "1,2-.5e+3" passes it but
    // is no valid value.
    Type(f, QStringLiteral("1a,E2-x.5 +e+3e"));
    EXPECT_EQ(Edit(f)->text(), QStringLiteral("1,2-.5e+3")) << f;
    // Backspace must get past the filter too, or a typing error could not be taken back.
    QTest::keyClick(Edit(f), Qt::Key_Backspace);
    EXPECT_EQ(Edit(f)->text(), QStringLiteral("1,2-.5e+")) << f;
  }
}

// What the program shows in exponent form can be typed back key by key.
TEST_F(EditDialogTest, ValuesWithAnExponentCanBeTyped) {
  dlg_->show();
  ClickRow(2);
  Type("EditA", QStringLiteral("1e-16"));
  Type("EditX", QStringLiteral("2.5E+3"));
  Type("EditW", QStringLiteral("-6.47735712814514E-16"));
  Type("EditDT", QStringLiteral("1E-5"));
  Click("Submit");
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
  EXPECT_EQ(world_.ParamA[2], 1e-16L);
  EXPECT_EQ(world_.PosX[2], 2500.0L);
  EXPECT_EQ(world_.VelW[2], -6.47735712814514E-16L);
  // EditDT belongs to the globals and not to the slot, so it is checked after the call that
  // applies those.
  dlg_->ApplyEditorGlobals();
  EXPECT_EQ(world_.TimeStep, 1e-5L);
}

TEST_F(EditDialogTest, EnterAcceptsTheSlotWhereverTheFocusIs) {
  dlg_->show();
  // A widget gets the keyboard focus only in the active window, so without this setFocus below
  // would not take effect.
  QApplication::setActiveWindow(dlg_.get());
  int slot = 3;
  for (const char* target : {"EditA", "OKBtn", "Saveas", "CancelBtn", "EditW"}) {
    // Takes a fresh slot for each target, 4 for EditA up to 8 for EditW, so a 6.5 stored in an
    // earlier round cannot make a later one pass.
    ++slot;
    ClickRow(slot);
    Type("EditA", QStringLiteral("6.5"));
    Child<QCheckBox>("VelTrue")->setChecked(true);
    // Looked up as a plain QWidget because the targets are both line edits and buttons.
    QWidget* w = dlg_->findChild<QWidget*>(QString::fromLatin1(target));
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(world_.ParamA[slot], 6.5L) << target;
    EXPECT_EQ(world_.Present[slot], 1) << target;
    EXPECT_TRUE(dlg_->isVisible()) << target;
  }
  EXPECT_EQ(dialogs_.SaveCalls, 0) << "Enter never presses OK or Save As";
}

TEST_F(EditDialogTest, DoubleClickSwitchesLayoutAndTheChoiceStays) {
  dlg_->show();
  DoubleClickTable();
  const QString velo[] = {"Velo", "A", "B", "V(x)", "U(y)", "W(z)"};
  // Slot 7 again: A and B are the same in both layouts, and the last three columns change from the
  // position to the velocity.
  const QString values[] = {"7", "-7", "70", "140", "210"};
  auto expectVelocities = [&] {
    for (int col = 0; col < 6; ++col) EXPECT_EQ(dlg_->CellText(col, 0), velo[col]);
    for (int col = 1; col <= 5; ++col) EXPECT_EQ(dlg_->CellText(col, 7), values[col - 1]);
  };
  expectVelocities();
  EXPECT_EQ(dlg_->EditorVelocities(), 1);
  Reopen();
  expectVelocities();
  DoubleClickTable();
  EXPECT_EQ(dlg_->CellText(0, 0), QStringLiteral("Pondons"));
  EXPECT_EQ(dlg_->CellText(3, 7), QStringLiteral("7.5"));
}

TEST_F(EditDialogTest, SaveAsWritesTheGlobalsAndKeepsTheCurrentFile) {
  dlg_->show();
  Child<QCheckBox>("YesAnn")->setChecked(false);
  Edit("EditDT")->setText(QStringLiteral("0.125"));
  Edit("EditAnn")->setText(QStringLiteral("3"));
  const QString path = PathOf("saved.zel");
  // The script answers the next save dialog with this path. The second click below finds no answer
  // queued, which counts as cancelled.
  dialogs_.SaveAnswers.push_back(path);
  Click("Saveas");

  EXPECT_TRUE(dialogs_.Errors.isEmpty());
  const auto bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), corvanta::ConfigRecordSize);
  EXPECT_EQ(bytes[corvanta::config_offset::AnnOn], 0);
  EXPECT_EQ(RealAt(bytes, corvanta::config_offset::TimeStep), 0.125L);
  EXPECT_EQ(RealAt(bytes, corvanta::config_offset::AnnDistance), 3.0L);
  // A stored number takes 10 bytes and slot 1 comes first, so slot 7 lies 6 numbers, or 60 bytes,
  // into PosX.
  EXPECT_EQ(RealAt(bytes, corvanta::config_offset::PosX + 10 * 6), 7.5L);
  EXPECT_EQ(world_.AnnOn, 0);
  EXPECT_EQ(world_.TimeStep, 0.125L);
  EXPECT_EQ(Edit("EditFileName")->text(), path);
  // Save As in the editor writes a copy: the name field shows the new path, but the world keeps
  // its current file and no start file is named or written. OK is what changes those.
  EXPECT_EQ(world_.CurrentFile, "The easy square");
  EXPECT_TRUE(world_.StartFileName.empty());
  EXPECT_FALSE(QFile::exists(StartPath()));
  EXPECT_TRUE(dlg_->isVisible());

  Edit("EditDT")->setText(QStringLiteral("9"));
  Click("Saveas");  // cancelled: nothing applied
  EXPECT_EQ(world_.TimeStep, 0.125L);
  EXPECT_EQ(dialogs_.SaveCalls, 2);
}

TEST_F(EditDialogTest, OkSavesMakesCurrentWritesTheStartFileAndAlignsArrays) {
  dlg_->show();
  world_.NewX[3] = -1;  // an empty slot is left alone
  ClickRow(2);
  Type("EditX", QStringLiteral("4.75"));
  Click("Submit");
  const QString path = PathOf("ok.zel");
  dialogs_.SaveAnswers.push_back(path);
  Click("OKBtn");

  EXPECT_TRUE(dialogs_.Errors.isEmpty());
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg_->isVisible());
  EXPECT_EQ(ReadBytes(path).size(), corvanta::ConfigRecordSize);
  EXPECT_EQ(QString::fromLocal8Bit(world_.CurrentFile), path);
  EXPECT_EQ(world_.StartFileName, world_.CurrentFile);
  const auto start = ReadBytes(StartPath());
  // The start file holds the bare file name, with no line break after it.
  EXPECT_EQ(std::string(start.begin(), start.end()), world_.CurrentFile);
  // After OK the figure and next-step arrays must equal the edited state in the live slots, or the
  // next step would start from old values. Slot 2 shows this with its new X, 4.75.
  for (int k : {1, 2, 7}) {
    EXPECT_EQ(world_.FigX[k], world_.PosX[k]);
    EXPECT_EQ(world_.NewX[k], world_.PosX[k]);
    EXPECT_EQ(world_.FigY[k], world_.PosY[k]);
    EXPECT_EQ(world_.NewY[k], world_.PosY[k]);
    EXPECT_EQ(world_.FigZ[k], world_.PosZ[k]);
    EXPECT_EQ(world_.NewZ[k], world_.PosZ[k]);
    EXPECT_EQ(world_.NewV[k], world_.VelV[k]);
    EXPECT_EQ(world_.NewU[k], world_.VelU[k]);
    EXPECT_EQ(world_.NewW[k], world_.VelW[k]);
  }
  EXPECT_EQ(world_.NewX[2], 4.75L);
  EXPECT_EQ(world_.NewX[3], -1.0L);
}

TEST_F(EditDialogTest, OkClosesAcceptedWhateverHappensInIt) {
  struct Case {
    const char* what;
    bool answer;       // the save dialog gives a name
    const char* file;  // relative to the test folder
    const char* editDT;
    const char* editAnn;
    // These trace the order inside OK: ask for a name, apply the time step, apply the annihilation
    // distance, then write. A cancelled dialog leaves 0.25 and 0.5. With the folder missing, both
    // new values are in place when the write fails. With "-" as distance, 0.125 is already applied
    // and 0.5 stays.
    Real timeStep, annDistance;  // afterwards
    bool error;
  } const cases[] = {
      {"save dialog cancelled", false, "", "0.75", "2", 0.25L, 0.5L, false},
      {"folder missing", true, "no/such/folder/x.zel", "0.75", "2", 0.75L, 2.0L, true},
      {"bad annihilation distance", true, "x.zel", "0.125", "-", 0.125L, 0.5L, true},
  };
  for (const Case& c : cases) {
    dialogs_.Errors.clear();
    world_.TimeStep = 0.25L;
    world_.AnnDistance = 0.5L;
    // Differs from VelV[1], which is 10, so the check at the end can tell that the arrays are not
    // aligned when OK did not save.
    world_.NewV[1] = -3;
    dlg_->show();
    Edit("EditDT")->setText(QString::fromLatin1(c.editDT));
    Edit("EditAnn")->setText(QString::fromLatin1(c.editAnn));
    if (c.answer) dialogs_.SaveAnswers.push_back(PathOf(c.file));
    Click("OKBtn");

    EXPECT_EQ(dlg_->result(), QDialog::Accepted) << c.what;
    EXPECT_FALSE(dlg_->isVisible()) << c.what;
    EXPECT_EQ(dialogs_.Errors.size(), c.error ? 1 : 0) << c.what;
    EXPECT_EQ(world_.TimeStep, c.timeStep) << c.what;
    EXPECT_EQ(world_.AnnDistance, c.annDistance) << c.what;
    // The start file would lie in this folder too, so an empty folder rules out both files.
    EXPECT_TRUE(QDir(dir_).isEmpty()) << c.what << ": nothing written";
    EXPECT_EQ(world_.CurrentFile, "The easy square") << c.what;
    EXPECT_TRUE(world_.StartFileName.empty()) << c.what;
    EXPECT_EQ(world_.NewV[1], -3.0L) << c.what;
  }
}

TEST_F(EditDialogTest, CancelKeepsAcceptedSlotsAndWritesNothing) {
  dlg_->show();
  ClickRow(9);
  Type("EditZ", QStringLiteral("12"));
  Child<QCheckBox>("VelTrue")->setChecked(true);
  Click("Submit");
  // Set after Submit and never applied: Cancel drops the globals typed in the fields, while slot
  // 9, accepted before, stays in the world.
  Edit("EditDT")->setText(QStringLiteral("5"));
  Click("CancelBtn");

  EXPECT_EQ(dlg_->result(), QDialog::Rejected);
  EXPECT_FALSE(dlg_->isVisible());
  EXPECT_EQ(world_.PosZ[9], 12.0L);
  EXPECT_EQ(world_.Present[9], 1);
  EXPECT_EQ(world_.TimeStep, 0.25L);
  EXPECT_EQ(dialogs_.SaveCalls, 0);
  EXPECT_TRUE(QDir(dir_).isEmpty());
}

TEST_F(EditDialogTest, EveryCaptionFitsItsControlAndNoControlsOverlap) {
  dlg_->show();
  EXPECT_EQ(dlg_->size(), QSize(787, 449));
  EXPECT_EQ(dlg_->windowTitle(), QStringLiteral(" Editing of pondon's values"));
  // Direct children share the dialog's coordinates, so their rectangles can be compared. The
  // table's inner widgets are left out, as they lie within the table by design.
  const QList<QWidget*> controls = dlg_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* w : controls) {
    const QRect r = w->geometry();
    EXPECT_TRUE(dlg_->rect().contains(r)) << w->objectName().toStdString();
    if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) {
      EXPECT_GE(r.width(), w->sizeHint().width()) << w->objectName().toStdString();
      EXPECT_GE(r.height(), w->fontMetrics().height()) << w->objectName().toStdString();
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      // The ampersand marks the shortcut letter and is not drawn, so it must not count towards the
      // width.
      const int text = b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&')));
      const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
      // Asks for 8 pixels beside the caption for the frame, and an icon counts with 4 more for the
      // gap next to it.
      EXPECT_LE(text + icon + 8, r.width()) << w->objectName().toStdString();
    }
    for (QWidget* other : controls) {
      // Comparing the names takes a pair in one direction, so an overlap is reported once.
      if (other != w && other->objectName() < w->objectName()) {
        EXPECT_FALSE(r.intersects(other->geometry()))
            << w->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
      }
    }
  }
  const int formulaWidth = Child<QLabel>("PotentialVe")->width();
  for (const char* name : {"PotentialVp", "PotentialVse", "PotentialVsp"})
    EXPECT_EQ(Child<QLabel>(name)->width(), formulaWidth) << name;
  // Object name, then left, top, width and height. The numbers are kept as text so that a row fits
  // one array type; atoi turns them back below.
  const char* const designed[][5] = {{"EditDT", "40", "48", "121", "21"},
                                     {"EditW", "224", "304", "121", "21"},
                                     {"VelonsTable", "386", "2", "397", "399"},
                                     {"EditFileName", "8", "419", "593", "24"},
                                     {"OKBtn", "623", "418", "75", "26"},
                                     {"Submit", "200", "371", "75", "25"}};
  for (const auto& d : designed) {
    const QRect r(atoi(d[1]), atoi(d[2]), atoi(d[3]), atoi(d[4]));
    EXPECT_EQ(dlg_->findChild<QWidget*>(QString::fromLatin1(d[0]))->geometry(), r) << d[0];
  }
}

}  // namespace
