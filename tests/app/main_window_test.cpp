// The main window: its controls as laid out, the menu and its shortcuts
// (also with the focus in a text field), Exit, help and the About box.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/about_box.h"
#include "app/edit_dialog.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/scene_renderer.h"
#include "core/config_file.h"
#include "app/help_viewer.h"
#include "window_fixture.h"

namespace {

using MainWindowTest = WindowTest;

// Left and Top count from the control's parent, as QWidget::geometry() reports them, so rows whose
// controls have different parents cannot be compared with each other.
struct Placement {
  const char* Name;
  int Left, Top, Width, Height;
};

// Controls that the resize handler does not touch, as laid out at the start size.
constexpr Placement kPlacements[] = {
    {"Pan", 0, 203, 596, 182},         {"Panel1", 352, 1, 243, 180},
    {"VelBack", 12, 107, 37, 22},      {"VelTeta", 60, 107, 23, 22},
    {"VelPsi", 84, 107, 23, 22},       {"VelPhi", 36, 131, 23, 22},
    {"VelStop", 60, 131, 23, 22},      {"VelPhi1", 84, 131, 23, 22},
    {"VelForvard", 12, 155, 37, 22},   {"VelTeta1", 60, 155, 23, 22},
    {"VelPsi1", 84, 155, 23, 22},      {"RadioGroup1", 8, 0, 105, 105},
    {"EPondons", 16, 16, 81, 17},      {"PPondons", 16, 32, 81, 17},
    {"SEPondons", 16, 48, 81, 17},     {"SPPondons", 16, 64, 81, 17},
    {"AcceleratZero", 16, 80, 89, 17}, {"Label1", 120, 8, 40, 16},
    {"LTime", 168, 8, 9, 16},          {"ShowList", 120, 32, 89, 17},
    {"DtLabel", 120, 60, 18, 13},      {"EditDT", 144, 56, 49, 21},
    {"Null00", 200, 54, 25, 25},       {"TrackBar", 114, 81, 119, 33},
    {"ShapeLime", 150, 113, 19, 21},   {"ShapeRed", 174, 113, 19, 21},
    {"Go", 131, 140, 86, 29},          {"PageControl", 2, 0, 347, 152},
};

// The sizes tie together: Pan starts at 203 and is 182 high, which ends at 385, the height of the
// central widget, and its width of 596 is the central widget's too. Moving Pan therefore means
// changing its row, the central size and the PanTop() value below.
TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
  EXPECT_EQ(form_->centralWidget()->size(), QSize(596, 385));
  for (const Placement& p : kPlacements) {
    QWidget* w = Control<QWidget>(p.Name);
    // A missing control ends the test here, before its null pointer is used, while a wrong
    // rectangle is reported by name and the loop goes on to the next row.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(p.Left, p.Top, p.Width, p.Height)) << p.Name;
  }
  // The resize handler's widths from Panel1's left edge 352.
  EXPECT_EQ(Control<QWidget>("FName")->geometry(), QRect(0, 153, 350, 21));
  EXPECT_EQ(Control<QWidget>("VelonsTable")->geometry(), QRect(-1, -2, 345, 125));
  EXPECT_EQ(Control<QWidget>("Comment")->width(), 350);
  EXPECT_EQ(form_->PanTop(), 203);
}

// Nothing is loaded, shown or clicked before the checks, so they describe the window as the
// fixture hands it over. The strings are compared exactly, which makes the title's leading blank
// and the missing blank before >> part of what is checked.
TEST_F(MainWindowTest, CaptionsAndStartStates) {
  EXPECT_EQ(form_->windowTitle(), QStringLiteral(" << The Corvanta Kx21-3-7B2>>"));
  EXPECT_FALSE(form_->windowIcon().isNull());

  struct Caption {
    const char* Name;
    // UTF-16 text, since the arrows are outside Latin-1; written as escapes they do not depend on
    // the source file's encoding. VelStop's empty string requires a button with no text at all.
    const char16_t* Text;
  };
  const Caption captions[] = {
      {"VelBack", u"\u2B08"}, {"VelForvard", u"\u2B0B"}, {"VelPhi", u"\u21E6"},
      {"VelPhi1", u"\u21E8"}, {"VelTeta", u"\u21E7"},    {"VelTeta1", u"\u21E9"},
      {"VelPsi", u"\u2B01"},  {"VelPsi1", u"\u2B03"},    {"VelStop", u""},
      {"Null00", u"0"},       {"Go", u"Go"},             {"EPondons", u"E-Pondons"},
      {"PPondons", u"P-Pondons"}, {"SEPondons", u"SE-Pondons"}, {"SPPondons", u"SP-Pondons"},
      {"AcceleratZero", u"AcceleratZero"}, {"ShowList", u"Show Listing"},
  };
  // QAbstractButton is the common base of push buttons, tool buttons, radio buttons and check
  // boxes, so one table serves the different kinds.
  for (const Caption& c : captions)
    EXPECT_EQ(Control<QAbstractButton>(c.Name)->text(), QString::fromUtf16(c.Text)) << c.Name;
  EXPECT_EQ(Control<QLabel>("Label1")->text(), QStringLiteral("Time:"));
  EXPECT_EQ(Control<QLabel>("LTime")->text(), QStringLiteral("0"));
  EXPECT_EQ(Control<QLabel>("DtLabel")->text(), QStringLiteral("dt ="));
  EXPECT_EQ(Control<QGroupBox>("RadioGroup1")->title(), QStringLiteral("Formula"));
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), QStringLiteral("File Name"));
  EXPECT_EQ(Control<QPlainTextEdit>("Comment")->toPlainText(), QStringLiteral("No Comment"));

  auto* tabs = Control<QTabWidget>("PageControl");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Listing"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Commentary"));

  EXPECT_FALSE(Control<QPushButton>("Go")->isEnabled());
  EXPECT_TRUE(Control<QToolButton>("Null00")->isEnabled());
  EXPECT_EQ(Control<QToolButton>("Null00")->toolTip(), QStringLiteral("Make null of velocity"));
  EXPECT_TRUE(Control<QRadioButton>("EPondons")->isChecked());
  EXPECT_EQ(form_->CurrentFormula(), corvanta::Formula::E);
  EXPECT_TRUE(Control<QCheckBox>("ShowList")->isChecked());

  // The slider starts in the middle of its range, 5 of 0 to 10, with a tick at each whole value.
  auto* bar = Control<QSlider>("TrackBar");
  EXPECT_EQ(bar->value(), 5);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 10);
  EXPECT_EQ(bar->tickInterval(), 1);
  EXPECT_EQ(bar->tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(bar->toolTip(), QStringLiteral("Amplitude"));

  auto* timer = Control<QTimer>("Timer");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 300);
}

// EPondons comes last because it is the button checked at the start: setting it first would change
// nothing and emit no signal. After AcceleratZero, choosing it is a real change that has to bring
// back Formula::E.
TEST_F(MainWindowTest, RadioButtonsChooseTheFormula) {
  const std::pair<const char*, corvanta::Formula> choices[] = {
      {"PPondons", corvanta::Formula::P},   {"SEPondons", corvanta::Formula::SE},
      {"SPPondons", corvanta::Formula::SP}, {"AcceleratZero", corvanta::Formula::Zero},
      {"EPondons", corvanta::Formula::E},
  };
  for (const auto& [name, formula] : choices) {
    Control<QRadioButton>(name)->setChecked(true);
    EXPECT_EQ(form_->CurrentFormula(), formula) << name;
    // Counting the checked buttons after each choice proves that they exclude one another: 2 would
    // mean the former choice stayed on, 0 that the new one did not take.
    int checked = 0;
    for (const auto& [other, unused] : choices) checked += Control<QRadioButton>(other)->isChecked();
    EXPECT_EQ(checked, 1);
  }
}

// One row serves three tests: the menu's properties, the press of its shortcut from several
// controls, and the search for caption and key in the help pages. A new row therefore also needs
// its text in the English, Russian and Polish pages.
struct MenuItemCase {
  const char* Name;
  const char* Caption;
  QKeyCombination Keys;  // Qt::Key_unknown: no shortcut
  bool Checkable;
};

const MenuItemCase kMenuItems[] = {
    {"New1", "New", Qt::Key_F2, false},
    {"Open1", "Open", Qt::Key_F3, false},
    {"Save1", "Save", Qt::CTRL | Qt::Key_S, false},
    {"Saveas1", "Save As ...", Qt::Key_unknown, false},
    {"Exit1", "Exit", Qt::ALT | Qt::Key_X, false},
    {"NewEmpty1", "New Empty", Qt::CTRL | Qt::SHIFT | Qt::Key_N, false},
    {"Velons1", "Zelons", Qt::Key_F5, false},
    {"Spiral1", "Spiral", Qt::Key_unknown, false},
    {"ShowSpin", "ShowSpin", Qt::Key_F6, true},
    {"ShowNumbersOfPoints", "Show Numbers of Points", Qt::Key_F7, true},
    {"MoveToCenter", "Move to center", Qt::Key_F8, false},
    {"Left1", "Left", Qt::CTRL | Qt::Key_Left, false},
    {"Right1", "Right", Qt::CTRL | Qt::Key_Right, false},
    {"Up1", "Up", Qt::CTRL | Qt::Key_Up, false},
    {"Down1", "Down", Qt::CTRL | Qt::Key_Down, false},
    {"Help1", "English Help", Qt::Key_F1, false},
    {"RusHelp", "Russian Help", Qt::CTRL | Qt::Key_F1, false},
    {"PolHelp", "Poland Help", Qt::SHIFT | Qt::Key_F1, false},
    {"About1", "About", Qt::Key_unknown, false},
    // The lab tools, on keys no designed command uses.
    {"ExportPicture1", "Export Picture ...", Qt::CTRL | Qt::Key_E, false},
    {"ExportRun1", "Export Run as CSV ...", Qt::CTRL | Qt::SHIFT | Qt::Key_E, false},
    {"Trails1", "Trails", Qt::Key_F4, true},
    {"LargePoints1", "Large Points", Qt::Key_unknown, true},
    {"Fit1", "Fit", Qt::Key_F9, false},
    {"BackToStart1", "Back to Start", Qt::CTRL | Qt::Key_B, false},
    {"RevertToFile1", "Revert to File", Qt::CTRL | Qt::Key_R, false},
    {"Undo1", "Undo", Qt::CTRL | Qt::Key_Z, false},
    {"ExportPlot1", "Export Plot (PNG) ...", Qt::Key_unknown, false},
    {"ExportPlotData1", "Export Plot Data (CSV) ...", Qt::Key_unknown, false},
    {"FollowCentre1", "Follow Centre", Qt::Key_unknown, true},
    {"PlotWindow1", "Plot Window", Qt::Key_unknown, true},
    {"Step1", "Step", Qt::Key_F10, false},
    {"RunSteps1", "Run Steps ...", Qt::CTRL | Qt::Key_G, false},
    {"ReverseVelocities1", "Reverse Velocities", Qt::Key_unknown, false},
};

TEST_F(MainWindowTest, MenuItemsHaveTheirCaptionsShortcutsAndPlaces) {
  for (const MenuItemCase& m : kMenuItems) {
    auto* action = Control<QAction>(m.Name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromLatin1(m.Caption)) << m.Name;
    // An action without a shortcut reports an empty QKeySequence, which is not equal to one built
    // from Qt::Key_unknown, so the marker is turned into the empty sequence before comparing.
    const QKeySequence expected = m.Keys.key() == Qt::Key_unknown ? QKeySequence() : QKeySequence(m.Keys);
    EXPECT_EQ(action->shortcut(), expected) << m.Name;
    EXPECT_EQ(action->isCheckable(), m.Checkable) << m.Name;
    // An action that is not checkable reports false here whatever happens, so the start state is
    // tested just where it can differ.
    if (m.Checkable) {
      EXPECT_FALSE(action->isChecked()) << m.Name;
    }
  }
  QStringList bar;
  for (QAction* a : form_->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"File", "View", "Run", "Help"}));  // "Manager" is never shown

  // The designed items keep their places; the added ones come after Save As.
  QStringList file;
  // A separator is an action with empty text, so the "" entries fix where the separators stand as
  // well as the order of the items. An item added to the menu has to be added here at its own
  // place.
  for (QAction* a : Control<QMenu>("File1")->actions()) file << a->text();
  EXPECT_EQ(file, (QStringList{"New", "Open", "Save", "Save As ...", "", "New Empty", "Examples",
                               "Recent Files", "Export Picture ...", "Export Run as CSV ...", "Export Plot (PNG) ...",
                               "Export Plot Data (CSV) ...", "Export Movie ...", "", "Exit"}));
  QStringList view;
  for (QAction* a : Control<QMenu>("View1")->actions()) view << a->text();
  EXPECT_EQ(view, (QStringList{"Show Images", "ShowSpin", "Show Numbers of Points", "Move to center",
                               "", "Trails", "Large Points", "Fit", "Follow Centre", "", "Plot Window"}));
  QStringList images;
  for (QAction* a : Control<QMenu>("Images")->actions()) images << a->text();
  EXPECT_EQ(images, (QStringList{"Zelons", "Spiral"}));
}

// Closes any modal dialog a handler opens, so a shortcut test never blocks.
class ModalCloser {
 public:
  // A modal dialog run by a handler keeps its own event loop, and the timer still fires inside it.
  // The dialog is thus closed while keyClick() is waiting for the handler to return. Should one
  // dialog open another, a tick closes the active one and a later tick the one beneath.
  ModalCloser() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    timer_.start();
  }

 private:
  // Lives as long as the closer, so the object has to stay in scope for as long as keys are being
  // pressed; its destruction ends both the ticks and the connection.
  QTimer timer_;
};

// Checks that the key arrives, not what the command does: 24 shortcuts from 3 controls, 72 presses
// in one window. State left by earlier presses is not reset, which does not matter to a count of
// triggered signals; the effects are tested in ShortcutEffectTest.
TEST_F(MainWindowTest, EveryShortcutReachesItsItemWhicheverControlHasTheFocus) {
  ShowActive();
  ModalCloser closer;
  for (const char* focusName : {"EditDT", "Comment", "VelonsTable"}) {
    for (const MenuItemCase& m : kMenuItems) {
      // Alt+X closes the window, which would leave the later presses without one;
      // AltXClosesTheWindowFromATextField covers it alone.
      if (m.Keys.key() == Qt::Key_unknown || QByteArray(m.Name) == "Exit1") continue;
      QWidget* focus = Control<QWidget>(focusName);
      // An earlier command may have opened a dialog or moved the focus, so the window is activated
      // and the control focused anew before each press. hasFocus() is true only in an active
      // window and may come late, hence the wait of up to a second.
      QApplication::setActiveWindow(form_.get());
      focus->setFocus();
      ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }, 1000)) << focusName;
      // A new spy for each press starts at zero. Exactly one signal is wanted: if two enabled
      // items shared a key, Qt would treat the shortcut as ambiguous and trigger neither, and the
      // count would be 0.
      QSignalSpy spy(Control<QAction>(m.Name), &QAction::triggered);
      QTest::keyClick(focus, m.Keys.key(), m.Keys.keyboardModifiers());
      // Ctrl+Z is the text fields' own: it undoes the typing.
      const bool textField = QByteArray(focusName) != "VelonsTable";
      const bool fieldsKey = QByteArray(m.Name) == "Undo1";
      // Undo1 from EditDT or Comment expects 0 and from VelonsTable 1; F5 expects 1 from each of
      // the three.
      EXPECT_EQ(spy.count(), textField && fieldsKey ? 0 : 1) << m.Name << " with the focus in " << focusName;
    }
  }
}

// What each shortcut does, pressed with the focus in each text control: the
// world starts each time from a file with two steps taken, the view moved
// off centre, and the spiral shown for F5. Ctrl+Z in a text field is the
// field's own undo (the world keeps its steps); every other shortcut,
// Ctrl+arrows in the time-step field too, is the window's.
class ShortcutEffectTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The test owns the editor and the window is given a plain pointer to it. Its object name is
    // what the timer in the test below reads to tell which dialog a press opened.
    editor_ = std::make_unique<TEditDlg>(*world_, dialogs_, form_->startFilePath(), form_.get());
    editor_->setObjectName(QStringLiteral("Editor"));
    form_->setEditDialog(editor_.get());
    UsePondons({{1, 0.5L, 0.0L, 0.0L, 0.0L, 0.1L}, {2, -0.5L, 0.0L, 0.0L, 0.0L, -0.1L}});
    world_->TimeStep = 0.01L;
    file_ = TmpPath("two.zel");
    // The file is written once and its bytes are kept, because Ctrl+S later overwrites it with a
    // stepped world and another time step. Prepare puts these bytes back before each press.
    corvanta::WriteConfigFile(*world_, file_.toStdString());
    QFile written(file_);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    fileBytes_ = written.readAll();
  }
  void TearDown() override {
    // The editor is a child of the window. If the window were destroyed first, Qt would delete the
    // editor with it and the unique_ptr would then delete it a second time.
    editor_.reset();
    WindowTest::TearDown();
  }

  // The file opened, two single steps, the view moved and scaled off its start.
  void Prepare(bool spiral) {
    QFile file(file_);  // as written at the start (Save rewrites it)
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(fileBytes_), fileBytes_.size());
    file.close();
    form_->OpenNamedFile(file_);
    ASSERT_FALSE(world_->FigureMode);
    // PosX[1] is recorded before and after the first step. With two steps taken, Back to Start has
    // to land on start_ and Undo on oneStep_, so the two commands can be told apart from each
    // other.
    start_ = world_->PosX[1];
    form_->StepClick();
    oneStep_ = world_->PosX[1];
    form_->StepClick();
    // If the second step left the position as it was, Undo would seem to work without doing
    // anything, so the setup insists on a difference.
    ASSERT_NE(world_->PosX[1], oneStep_);
    // Each value is one that its command has to change: a shift of 30 gives Move to center
    // something to clear and the arrows room both ways, and a scale of 7 gives Fit something to
    // replace. They are set after opening and stepping, so neither can overwrite them.
    world_->ShiftX = world_->ShiftY = 30;
    world_->Scale = 7;
    world_->TimeStep = 0.5L;  // differs from the file's
    if (spiral) form_->Spiral1Click();
  }

  std::unique_ptr<TEditDlg> editor_;
  QString file_;
  QByteArray fileBytes_;
  // Compared with == later, without a tolerance: going back has to restore the very same number,
  // not compute one close to it.
  corvanta::Real start_ = 0, oneStep_ = 0;
};

// The state a shortcut may change, taken before and after the press.
struct WindowSnapshot {
  // Filled by position in the test's snap lambda. A new field has to go in at the same place in
  // both, since neighbours of the same type, such as ShiftX and ShiftY, would change places
  // without a compile error.
  corvanta::Real ShiftX, ShiftY, Scale, PosX1, TimeStep;
  bool FigureMode;
  corvanta::FlagByte Spinning, Numbers;
  bool Trails;
  // The fixture's counters run on through the whole test, so the predicates compare the value
  // after the press with the one before and do not expect a fixed number.
  int OpenCalls, SaveCalls, CountQuestions, EnglishHelp;
  QString SaveCaption, HelpFile, CountQuestion;
  bool FileThere;
};

// Acted receives the two recorded positions as arguments because the table is built before any
// test runs, when they are not yet known. A predicate names just the arguments it uses and returns
// true when the effect is there.
struct ShortcutEffect {
  const char* Name;
  QKeyCombination Keys;
  // True when the press did what the item does, from the states before and after.
  std::function<bool(const WindowSnapshot& before, const WindowSnapshot& after, const QStringList& modals,
                     corvanta::Real start, corvanta::Real oneStep)>
      Acted;
};

using Snap = WindowSnapshot;
// Holds the same 24 items as the rows of kMenuItems that have a key, Exit1 left out. A new
// shortcut needs a row in both tables, or its effect goes untested.
const ShortcutEffect kShortcutEffects[] = {
    {"New1", Qt::Key_F2, [](const Snap&, const Snap&, const QStringList& m, auto, auto) {
       // The whole list is compared, so exactly one dialog may open. The count tells New from New
       // Empty: both open the editor, but with the 2 pondons of the file still live here and with
       // 0 for New Empty.
       return m == QStringList{"Editor with 2 pondons"};
     }},
    {"NewEmpty1", Qt::CTRL | Qt::SHIFT | Qt::Key_N, [](const Snap&, const Snap&, const QStringList& m, auto, auto) {
       return m == QStringList{"Editor with 0 pondons"};
     }},
    {"Open1", Qt::Key_F3, [](const Snap& b, const Snap& a, auto&, auto, auto) { return a.OpenCalls == b.OpenCalls + 1; }},
    {"Save1", Qt::CTRL | Qt::Key_S, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       // The test deletes the file before this press, so its return proves the write. The
       // unchanged SaveCalls shows that a world with a known file is saved without asking for a
       // name.
       return !b.FileThere && a.FileThere && a.SaveCalls == b.SaveCalls;
     }},
    {"ExportPicture1", Qt::CTRL | Qt::Key_E, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       return a.SaveCalls == b.SaveCalls + 1 && a.SaveCaption == "Export the picture";
     }},
    {"ExportRun1", Qt::CTRL | Qt::SHIFT | Qt::Key_E, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       // The 2 in the question comes from the two steps taken in Prepare; changing their number
       // means changing this text.
       return a.CountQuestions == b.CountQuestions + 1 && a.CountQuestion.startsWith("Write the run's 2 steps");
     }},
    {"Velons1", Qt::Key_F5, [](const Snap& b, const Snap& a, auto&, auto, auto) { return b.FigureMode && !a.FigureMode; }},
    {"ShowSpin", Qt::Key_F6, [](const Snap& b, const Snap& a, auto&, auto, auto) { return a.Spinning != b.Spinning; }},
    {"ShowNumbersOfPoints", Qt::Key_F7, [](const Snap& b, const Snap& a, auto&, auto, auto) { return a.Numbers != b.Numbers; }},
    {"MoveToCenter", Qt::Key_F8, [](const Snap&, const Snap& a, auto&, auto, auto) { return a.ShiftX == 0 && a.ShiftY == 0; }},
    {"Left1", Qt::CTRL | Qt::Key_Left, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       return a.ShiftX < b.ShiftX && a.ShiftY == b.ShiftY;
     }},
    {"Right1", Qt::CTRL | Qt::Key_Right, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       return a.ShiftX > b.ShiftX && a.ShiftY == b.ShiftY;
     }},
    {"Up1", Qt::CTRL | Qt::Key_Up, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       // Up lowers ShiftY and Down raises it, as y runs on a screen, and the other axis has to
       // keep its value. From 30, Up must end below 30 with ShiftX still at 30.
       return a.ShiftY < b.ShiftY && a.ShiftX == b.ShiftX;
     }},
    {"Down1", Qt::CTRL | Qt::Key_Down, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       return a.ShiftY > b.ShiftY && a.ShiftX == b.ShiftX;
     }},
    {"Help1", Qt::Key_F1, [](const Snap& b, const Snap& a, auto&, auto, auto) { return a.EnglishHelp == b.EnglishHelp + 1; }},
    {"RusHelp", Qt::CTRL | Qt::Key_F1, [](const Snap&, const Snap& a, auto&, auto, auto) { return a.HelpFile == "Lumtavru.hlp"; }},
    {"PolHelp", Qt::SHIFT | Qt::Key_F1, [](const Snap&, const Snap& a, auto&, auto, auto) { return a.HelpFile == "Lumtavpl.hlp"; }},
    {"Trails1", Qt::Key_F4, [](const Snap& b, const Snap& a, auto&, auto, auto) { return a.Trails != b.Trails; }},
    {"Fit1", Qt::Key_F9, [](const Snap& b, const Snap& a, auto&, auto, auto) { return a.Scale != b.Scale; }},
    {"BackToStart1", Qt::CTRL | Qt::Key_B, [](const Snap&, const Snap& a, auto&, auto start, auto) { return a.PosX1 == start; }},
    {"RevertToFile1", Qt::CTRL | Qt::Key_R, [](const Snap&, const Snap& a, auto&, auto, auto) { return a.TimeStep == 0.01L; }},
    {"Undo1", Qt::CTRL | Qt::Key_Z, [](const Snap&, const Snap& a, auto&, auto, auto oneStep) { return a.PosX1 == oneStep; }},
    {"Step1", Qt::Key_F10, [](const Snap& b, const Snap& a, auto&, auto, auto) { return a.PosX1 != b.PosX1; }},
    {"RunSteps1", Qt::CTRL | Qt::Key_G, [](const Snap& b, const Snap& a, auto&, auto, auto) {
       return a.CountQuestions == b.CountQuestions + 1 && a.CountQuestion == "Run how many steps?";
     }},
};

// Each of the 72 presses starts from a fresh Prepare, so a command cannot pass or fail because of
// what the one before it left behind.
TEST_F(ShortcutEffectTest, EveryShortcutActsWhicheverTextControlHasTheFocus) {
  ShowActive();
  QStringList modals;  // each modal dialog the press opened, with the pondons live meanwhile
  QTimer closer;
  closer.setInterval(10);
  // The dialog is recorded before it is closed, since the number of live pondons is that of the
  // moment the user would see it. The timer is declared after modals and so is destroyed first,
  // which keeps the captured reference valid.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      int live = 0;
      // Slots are numbered from 1 to MaxPondons inclusive. Any nonzero Present counts as one, so
      // the sum is a count and not a total of flag values.
      for (int i = 1; i <= corvanta::MaxPondons; ++i) live += world_->Present[i] != 0;
      modals << QStringLiteral("%1 with %2 pondons").arg(modal->objectName()).arg(live);
      modal->close();
    }
  });
  closer.start();
  // Copies the values, so a snapshot does not follow later changes. When no count question has
  // been asked yet, the index is -1 and value() returns an empty string instead of reading outside
  // the list.
  const auto snap = [&] {
    return WindowSnapshot{world_->ShiftX,
                          world_->ShiftY,
                          world_->Scale,
                          world_->PosX[1],
                          world_->TimeStep,
                          world_->FigureMode,
                          form_->spinning(),
                          form_->showNumbers(),
                          form_->sceneRenderer().Trails(),
                          dialogs_.OpenCalls,
                          dialogs_.SaveCalls,
                          static_cast<int>(dialogs_.CountQuestions.size()),
                          help_.EnglishCalls,
                          dialogs_.LastSetup.Caption,
                          form_->helpFile(),
                          dialogs_.CountQuestions.value(dialogs_.CountQuestions.size() - 1),
                          QFileInfo::exists(file_)};
  };
  for (const char* focusName : {"EditDT", "Comment", "VelonsTable"}) {
    for (const ShortcutEffect& e : kShortcutEffects) {
      SCOPED_TRACE(std::string(e.Name) + " with the focus in " + focusName);
      Prepare(QByteArray(e.Name) == "Velons1");
      // Has to come after Prepare, which writes the file afresh.
      if (QByteArray(e.Name) == "Save1") {
        ASSERT_TRUE(QFile::remove(file_));
      }
      QWidget* focus = Control<QWidget>(focusName);
      QApplication::setActiveWindow(form_.get());
      focus->setFocus();
      ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }, 1000));
      // Cleared after Prepare and the change of focus, so that the list holds the dialogs of this
      // press alone.
      modals.clear();
      // Taken once the focus has settled, because leaving a field can change the world by itself:
      // leaving EditDT, for one, puts its text into TimeStep. Such a change must not be counted as
      // the shortcut's.
      const WindowSnapshot before = snap();
      QTest::keyClick(focus, e.Keys.key(), e.Keys.keyboardModifiers());
      // No events are processed in between, so the effect has to be complete when keyClick()
      // returns. That holds for dialogs too, as the timer closes them inside the press.
      const WindowSnapshot after = snap();
      const bool fieldsOwn = QByteArray(e.Name) == "Undo1" && QByteArray(focusName) != "VelonsTable";
      if (fieldsOwn) {
        EXPECT_EQ(after.PosX1, before.PosX1) << "Ctrl+Z undid a step from a text field";
      } else {
        EXPECT_TRUE(e.Acted(before, after, modals, start_, oneStep_));
      }
      if (QByteArray(e.Name) == "Save1") {
        ASSERT_TRUE(QFileInfo::exists(file_));
      }
    }
  }
  // Checked once for the whole run: none of the presses may have reported an error through the
  // dialogs.
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join('\n').toStdString();
}

// A double-click on the step counter switches the simulated time's display;
// one anywhere on the listing (cells, header row, label column, corner)
// switches between positions and velocities.
TEST_F(MainWindowTest, DoubleClicksOnTheStepCounterAndAnywhereOnTheListing) {
  ShowActive();
  auto* grid = Control<ListingView>("VelonsTable");
  // The grid and its headers are scroll areas, which receive the mouse on their viewport, so the
  // clicks go there and not to the outer widget.
  const struct {
    const char* Place;
    QWidget* Widget;
    bool Listing;  // else the step counter
  } places[] = {
      {"LTime", Control<QLabel>("LTime"), false},
      {"cells", grid->viewport(), true},
      {"header row", grid->horizontalHeader()->viewport(), true},
      {"label column", grid->verticalHeader()->viewport(), true},
      {"corner", grid->cornerLabel(), true},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.Place);
    const corvanta::FlagByte time = form_->showTime(), velocities = form_->listVelocities();
    // The point (4, 4) lies inside even the smallest target, LTime, which is laid out 9 by 16.
    QTest::mouseDClick(p.Widget, Qt::LeftButton, {}, QPoint(4, 4));
    // Both flags are checked for each place, so a click must switch its own and leave the other
    // alone. They are compared with their values just before the click, so what earlier rows left
    // behind does not matter.
    EXPECT_EQ(form_->showTime() != time, !p.Listing);
    EXPECT_EQ(form_->listVelocities() != velocities, p.Listing);
  }
}

// Go's enabled state is Run > Step's and Run > Run Steps', from the start.
TEST_F(MainWindowTest, StepAndRunStepsAreEnabledWhereGoIs) {
  auto* go = Control<QPushButton>("Go");
  EXPECT_EQ(Control<QAction>("Step1")->isEnabled(), go->isEnabled());
  EXPECT_EQ(Control<QAction>("RunSteps1")->isEnabled(), go->isEnabled());
  // Go starts disabled, so beginning with true makes each of the four calls a real change; setting
  // the state a widget already has would notify nobody. The button is set directly, so the two
  // actions have to follow the button itself.
  for (const bool enabled : {true, false, true, false}) {
    go->setEnabled(enabled);
    EXPECT_EQ(Control<QAction>("Step1")->isEnabled(), enabled);
    EXPECT_EQ(Control<QAction>("RunSteps1")->isEnabled(), enabled);
  }
}

// The window shown again draws the world as it now is and lists it.
TEST_F(MainWindowTest, ExposingTheWindowDrawsAndListsTheWorld) {
  ShowActive();
  UsePondons({{1, 0.5L, 0, 0}});
  form_->FillListing();
  // The three arrays are set together so that none still holds 0.5. No fill follows, so the
  // listing keeps the old text until the window is shown again.
  world_->PosX[1] = world_->NewX[1] = world_->FigX[1] = 0.25L;
  form_->ClearPicture();
  // With no lime pixel left, any found later must have been drawn because the window was exposed.
  ASSERT_TRUE(PixelsOf(kLimeRgb).empty());
  form_->hide();
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !PixelsOf(kLimeRgb).empty(); }, 2000));
  EXPECT_EQ(form_->listingModel()->CellText(3, 1), QStringLiteral("0.25"));
}

TEST_F(MainWindowTest, TheTimeStepFieldTakesOnlyNumberCharacters) {
  auto* edit = Control<QLineEdit>("EditDT");
  edit->clear();
  // Typed one character at a time, "1a,5 e-3e" loses the a, the blank and the second e, which
  // leaves "1,5e-3". The comma is kept as a decimal separator.
  QTest::keyClicks(edit, QStringLiteral("1a,5 e-3e"));
  EXPECT_EQ(edit->text(), QStringLiteral("1,5e-3"));  // an exponent, once
  QChar key(u'x');
  // The handler takes the key by reference and replaces a refused one with character 27, so the
  // caller learns of the refusal from the changed key.
  form_->EditDTKeyPress(key);
  EXPECT_EQ(key.unicode(), 27);
}

TEST_F(MainWindowTest, ShortcutsOfADisabledImagesMenuDoNothing) {
  ShowActive();
  form_->SetImagesEnabled(false);
  QSignalSpy velons(Control<QAction>("Velons1"), &QAction::triggered);
  QTest::keyClick(Control<QWidget>("EditDT"), Qt::Key_F5);
  EXPECT_EQ(velons.count(), 0);
  // The same spy goes from 0 to 1 with the menu enabled again, which shows that the earlier
  // silence came from the disabled menu and not from a key that got lost.
  form_->SetImagesEnabled(true);
  QTest::keyClick(Control<QWidget>("EditDT"), Qt::Key_F5);
  EXPECT_EQ(velons.count(), 1);
}

TEST_F(MainWindowTest, AltXClosesTheWindowFromATextField) {
  ShowActive();
  auto* edit = Control<QLineEdit>("EditDT");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(dialogs_.Questions.isEmpty());  // no confirmation
}

TEST_F(MainWindowTest, HelpKeysAskTheHelpLayer) {
  ShowActive();
  QWidget* comment = Control<QWidget>("Comment");
  comment->setFocus();
  QTest::keyClick(comment, Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(help_.Contents, QStringList{"Lumtavru.hlp"});
  EXPECT_EQ(form_->helpFile(), QStringLiteral("Lumtavru.hlp"));
  QTest::keyClick(comment, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(help_.Contents, (QStringList{"Lumtavru.hlp", "Lumtavpl.hlp"}));
  EXPECT_EQ(form_->helpFile(), QStringLiteral("Lumtavpl.hlp"));
  // F1 with Ctrl or Shift must not count as plain F1 too. The English help is a separate call that
  // takes no file name, which is why helpFile() does not change with it.
  EXPECT_EQ(help_.EnglishCalls, 0);
  QTest::keyClick(comment, Qt::Key_F1);
  EXPECT_EQ(help_.EnglishCalls, 1);
  EXPECT_EQ(form_->helpFile(), QStringLiteral("Lumtavpl.hlp"));  // stays as last set
}

// The Russian and the Polish help files are looked for first; where they
// are not found, the program's own page in that language is shown in the
// help window the English page uses. Another missing file is named.
TEST_F(MainWindowTest, DesktopHelpFindsFilesInTheWorkingFolderElseShowsItsOwnPages) {
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that run afterwards.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tmp_->Path().string())));
  EXPECT_TRUE(DesktopHelpViewer::Locate(QStringLiteral("Lumtavru.hlp")).isEmpty());
  {
    // The block closes the file before the lookup. It stays empty: Locate has to find it by name,
    // whatever it contains.
    QFile f(TmpPath("Lumtavru.hlp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Both sides are made canonical, because a temporary folder may be reached through a symbolic
  // link and the same file would then have two spellings.
  EXPECT_EQ(QFileInfo(DesktopHelpViewer::Locate(QStringLiteral("Lumtavru.hlp"))).canonicalFilePath(),
            QFileInfo(TmpPath("Lumtavru.hlp")).canonicalFilePath());
  // Removed again so that the Russian page below has to come from the program itself.
  ASSERT_TRUE(QFile::remove(TmpPath("Lumtavru.hlp")));

  DesktopHelpViewer viewer(dialogs_);
  // Looked up anew at each call, since the window does not exist until the first page is asked
  // for.
  const auto window = [&] { return form_->findChild<QDialog*>(QStringLiteral("HelpWindow")); };
  const auto text = [&] { return window()->findChild<QTextBrowser*>(QStringLiteral("HelpText"))->toPlainText(); };
  const struct {
    const char* File;     // nullptr: F1's English page
    const char* Title;    // UTF-8
    const char* Heading;  // a heading of the page, in its language
  } pages[] = {
      {"Lumtavpl.hlp", "The Corvanta - Pomoc", "Polecenia i skróty"},
      {"Lumtavru.hlp", "The Corvanta - Справка", "Команды и клавиши"},
      {nullptr, "The Corvanta - English Help", "Commands and shortcuts"},
      {"Lumtavru.hlp", "The Corvanta - Справка", "Команды и клавиши"},
  };
  QDialog* first = nullptr;
  // The Russian page comes twice, the second time after the English one, so going back to a page
  // already shown is tested as well as showing it first. Comparing with the first pointer proves
  // that the window is reused.
  for (const auto& p : pages) {
    if (p.File != nullptr)
      viewer.ShowContents(form_.get(), QString::fromLatin1(p.File));
    else
      viewer.ShowEnglishHelp(form_.get());
    ASSERT_NE(window(), nullptr);
    if (first == nullptr) first = window();
    EXPECT_EQ(window(), first) << "one help window for every page";
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->windowTitle(), QString::fromUtf8(p.Title));
    EXPECT_TRUE(text().contains(QString::fromUtf8(p.Heading))) << p.Title;
  }
  EXPECT_TRUE(dialogs_.Informations.isEmpty());
  // This name has neither a file nor a page of its own, so exactly one message has to appear with
  // the name in quotes. The empty list just before shows that the built-in pages are displayed
  // without any message.
  viewer.ShowContents(form_.get(), QStringLiteral("Other.hlp"));
  ASSERT_EQ(dialogs_.Informations.size(), 1);
  EXPECT_TRUE(dialogs_.Informations[0].contains(QStringLiteral("\"Other.hlp\"")))
      << dialogs_.Informations[0].toStdString();
  ASSERT_TRUE(QDir::setCurrent(saved));
}

// The program's three help pages describe every command with its shortcut
// (the menu's captions, English in every page), the formulas, the files and
// the formula line.
TEST_F(MainWindowTest, HelpPagesDescribeEveryCommandAndShortcut) {
  for (const char* name : {"english", "russian", "polish"}) {
    SCOPED_TRACE(name);
    QFile page(QStringLiteral(":/help/%1.html").arg(QLatin1String(name)));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The search runs over the page's source, tags included, so <code>zero</code> matches with its
    // markup and a caption has to stand there unbroken by tags.
    const QString html = QString::fromUtf8(page.readAll());
    for (const MenuItemCase& m : kMenuItems) {
      EXPECT_TRUE(html.contains(QString::fromLatin1(m.Caption))) << m.Caption;
      if (m.Keys.key() != Qt::Key_unknown) {
        // PortableText gives the same spelling on every platform and in every language, such as
        // Ctrl+Shift+N, so the translated pages have to keep the English key names.
        EXPECT_TRUE(html.contains(QKeySequence(m.Keys).toString(QKeySequence::PortableText)))
            << m.Caption;
      }
    }
    for (const char* term : {"E-Pondons", "P-Pondons", "SE-Pondons", "SP-Pondons", "AcceleratZero", ".zel",
                             "Formula: SP", "<code>zero</code>", "--formula", "Lumtavru.hlp", "Lumtavpl.hlp",
                             "corvanta 1.0.0 (Kx21-3-7B2)", "There is Pondon", "Yes Annigilation"})
      EXPECT_TRUE(html.contains(QString::fromLatin1(term))) << term;
  }
  // These phrases are English prose and would be translated in the other two pages, so they are
  // looked for in this page alone.
  QFile page(QStringLiteral(":/help/english.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  // What the law does beyond the formulas: the x-only slots, the scheme, annihilation.
  for (const char* rule : {"Slots 1 to 5 move along x only", "semi-implicit Euler",
                           "exactly equal", "odd slot", "closer"})
    EXPECT_TRUE(html.contains(QString::fromLatin1(rule))) << rule;
}

TEST_F(MainWindowTest, AboutBoxIsAFixedDialogClosedByItsOkButton) {
  TAboutBox box(form_.get());
  EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(box.size(), QSize(343, 222));
  // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  auto* ok = box.findChild<QPushButton*>(QStringLiteral("OKButton"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->geometry(), QRect(135, 188, 75, 25));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  auto* version = box.findChild<QLabel*>(QStringLiteral("Version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("Version Kx21-3-7B2"));
  // Queued before exec() and run by the dialog's own event loop. A click placed after exec() would
  // not be reached, since exec() returns only when the dialog is closed.
  QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
  EXPECT_EQ(box.exec(), QDialog::Accepted);
}

// About opens the box in the middle of the screen, wherever the window is.
TEST_F(MainWindowTest, TheAboutBoxOpensCentredOnTheScreen) {
  ShowActive();
  // In the screen's corner, the window's middle is not the screen's, so a box centred on the
  // window would fail the checks below.
  form_->move(0, 0);
  TAboutBox box(form_.get());
  form_->setAboutBox(&box);
  QRect shown;
  // Runs while About1Click has the box open, when its position is the one the user sees, and then
  // closes it so that the call can return. If the box did not open there, shown would stay empty
  // and the check below would stop the test.
  QTimer::singleShot(0, &box, [&] {
    shown = box.frameGeometry();
    box.accept();
  });
  form_->About1Click();
  const QRect screen = box.screen()->availableGeometry();
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.size(), box.frameGeometry().size());
  // Centred: the same room on the left as on the right, above as below
  // (up to the odd pixel).
  const int left = shown.left() - screen.left(), right = screen.right() - shown.right();
  const int above = shown.top() - screen.top(), below = screen.bottom() - shown.bottom();
  // On a screen 1024 wide, a box 343 wide leaves 681 pixels, which split into 340 and 341, a
  // difference of 1. QRect::right() is the last pixel inside the rectangle, so subtracting two of
  // them gives the true gap.
  EXPECT_LE(std::abs(left - right), 1) << left << " " << right;
  EXPECT_LE(std::abs(above - below), 1) << above << " " << below;
}

// Pressing Alt to reach the menu is not leaving the time-step field or the
// memo; going from the menu bar to another control is.
TEST_F(MainWindowTest, AltForTheMenuIsNotLeavingAField) {
  ShowActive();
  auto* edit = Control<QLineEdit>("EditDT");
  auto* comment = Control<QPlainTextEdit>("Comment");
  QMenuBar* bar = form_->menuBar();
  // Passes on the reason for the change, which is what tells a trip to the menu from leaving the
  // field, and returns false if the focus has not arrived within a second.
  const auto focus = [&](QWidget* w, Qt::FocusReason reason) {
    w->setFocus(reason);
    return QTest::qWaitFor([&] { return w->hasFocus(); }, 1000);
  };

  world_->TimeStep = 0.5L;
  ASSERT_TRUE(focus(edit, Qt::OtherFocusReason));
  edit->setText(QStringLiteral("0.25"));
  ASSERT_TRUE(focus(bar, Qt::MenuBarFocusReason));  // as Alt gives it
  ASSERT_TRUE(focus(edit, Qt::MenuBarFocusReason));  // Esc gives it back
  // The field already reads 0.25, but after a trip to the menu bar and back the world must still
  // have 0.5.
  EXPECT_EQ(world_->TimeStep, 0.5L);
  ASSERT_TRUE(focus(bar, Qt::MenuBarFocusReason));
  ASSERT_TRUE(focus(Control<QWidget>("ShowList"), Qt::MouseFocusReason));  // a click elsewhere
  // The field lost the focus to the menu bar and not to ShowList, yet its text has to be taken
  // now: the leaving was put off, not dropped. Quarters and eighths are exact in binary, so == is
  // reliable here.
  EXPECT_EQ(world_->TimeStep, 0.25L);

  world_->CurrentFile = TmpPath("memo.zel").toStdString();  // a file to save the text beside
  ASSERT_TRUE(focus(comment, Qt::OtherFocusReason));
  comment->setPlainText(QStringLiteral("changed"));
  ASSERT_TRUE(focus(bar, Qt::MenuBarFocusReason));
  ASSERT_TRUE(focus(comment, Qt::MenuBarFocusReason));
  EXPECT_TRUE(dialogs_.Questions.isEmpty());
  // Leaving the memo for another control asks about the changed text, once. It also puts the focus
  // back in EditDT, where the key test below starts.
  ASSERT_TRUE(focus(edit, Qt::TabFocusReason));
  EXPECT_EQ(dialogs_.Questions, QStringList{QStringLiteral("The text was changed. Save now?")});

  // The real key: Alt alone, pressed and let go in the field.
  dialogs_.Questions.clear();
  edit->setText(QStringLiteral("0.125"));
  QTest::keyClick(edit, Qt::Key_Alt);
  // The checks after this one mean something only if Alt really moved the focus to the menu bar,
  // so the test stops here if it did not.
  ASSERT_EQ(QApplication::focusWidget(), bar);
  QTest::keyClick(bar, Qt::Key_Escape);
  EXPECT_TRUE(edit->hasFocus());
  // Still the value taken earlier: the 0.125 in the field has not been applied, because Alt and
  // Escape do not count as leaving.
  EXPECT_EQ(world_->TimeStep, 0.25L);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

}  // namespace
