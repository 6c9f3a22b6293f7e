// File > New through the main window: F2 opens the pondon editor modally; OK
// and Cancel have their consequences on the main window.
#include <QCheckBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/edit_dialog.h"
#include "app/file_names.h"
#include "app/listing_model.h"
#include "core/config_file.h"
#include "window_fixture.h"

namespace {

// Drives the real pondon editor from inside its own modal loop. A test hands Press or PressF2 a
// function that fills slots with PutPondon and closes the editor with ClickInDialog; the key press
// returns only after the editor has closed, so the lines after it see the outcome. The editor and
// the main window work on the same world_, so a slot accepted with Enter is in it at once, before
// OK or Cancel. File names and answers for the dialogs must be queued in dialogs_ before the click
// that needs them.
class NewCommandTest : public WindowTest {
 protected:
  void SetUp() override {
    // Comes first, because the editor is built from world_, dialogs_ and form_.
    WindowTest::SetUp();
    dlg_ = std::make_unique<TEditDlg>(*world_, dialogs_, form_->startFilePath(), form_.get());
    form_->setEditDialog(dlg_.get());
  }
  void TearDown() override {
    // The editor is a child of the main window. A Qt parent deletes its children, so the editor
    // has to go before the window, or dlg_ would delete it a second time.
    dlg_.reset();
    WindowTest::TearDown();
  }

  // Presses F2 and runs `inDialog` once the editor is up (it must close it).
  void PressF2(const std::function<void()>& inDialog) { Press(Qt::Key_F2, inDialog); }
  // The same with another key (Ctrl+Shift+N: New Empty).
  void Press(QKeyCombination keys, const std::function<void()>& inDialog) {
    // Lets inDialog run once, and tells afterwards whether the editor came up at all.
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // Ticks are ignored until the editor itself is the active modal widget. ran is set before
      // the call because inDialog may process events, which lets this timer fire again in the
      // middle of it.
      if (ran || QApplication::activeModalWidget() != dlg_.get()) return;
      ran = true;
      inDialog();
    });
    // Has to run before the key is sent: keyClick blocks while the editor is open, and the timer
    // is what gets control inside it.
    poll.start();
    ShowActive();
    QTest::keyClick(form_.get(), keys.key(), keys.keyboardModifiers());
    EXPECT_TRUE(ran) << "the key showed no editor";
    EXPECT_FALSE(dlg_->isVisible());
  }

  template <typename W>
  W* InDialog(const char* name) {
    W* w = dlg_->findChild<W*>(QString::fromLatin1(name));
    // Reports a missing control but still returns the null pointer; the name in the message shows
    // which lookup failed.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Accepts slot k with position (x, 0, z), velocity (0, 0, v) and A = B = 1.
  void PutPondon(int k, const char* x, const char* z, const char* v) {
    auto* table = InDialog<QTableWidget>("VelonsTable");
    // Slots count from 1 and rows from 0, so slot 4 is in row 3.
    QTableWidgetItem* item = table->item(k - 1, 1);
    // An item outside the visible part has a rectangle outside the viewport, and the click below
    // would miss it; this matters for high slot numbers.
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
    const std::pair<const char*, const char*> fields[] = {
        {"EditA", "1"}, {"EditB", "1"}, {"EditX", x}, {"EditY", "0"},
        {"EditZ", z},   {"EditV", "0"}, {"EditU", "0"}, {"EditW", v}};
    for (const auto& [name, text] : fields) {
      QLineEdit* edit = InDialog<QLineEdit>(name);
      edit->clear();
      // Typed as keys rather than set as text, so the input passes through the fields' own key
      // handling. The text must use the decimal sign of the current locale.
      QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    InDialog<QCheckBox>("VelTrue")->setChecked(true);
    // Enter where the user typed last accepts the slot.
    QLineEdit* last = InDialog<QLineEdit>("EditW");
    QApplication::setActiveWindow(dlg_.get());
    last->setFocus();
    // Enter has to come from a field that really has the focus, and that may take a few events
    // after the window is made active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return last->hasFocus(); }, 1000));
    QTest::keyClick(last, Qt::Key_Return);
    // Shows that the editor took the slot over. A failure here leaves only this helper; the
    // calling function goes on and can still close the editor.
    ASSERT_EQ(world_->Present[k], 1);
  }
  void ClickInDialog(const char* button) {
    QTest::mouseClick(InDialog<QPushButton>(button), Qt::LeftButton);
  }

  std::unique_ptr<TEditDlg> dlg_;
};

TEST_F(NewCommandTest, OkShowsTheNewPondonsInTheMainWindow) {
  struct Case {
    const char* what;
    bool saved;      // the save dialog of OK gives a name
    const char* x1;  // position x of slot 1 as typed and listed
  } const cases[] = {{"saved", true, "-0,5"}, {"save dialog cancelled", false, "-0,75"}};
  // Makes the comma the decimal sign, for what is typed as well as for what is shown: 0,25 typed
  // must arrive as 0.25 in the world.
  QLocale::setDefault(QLocale(QLocale::German));
  for (const Case& c : cases) {
    // Each value is set to the opposite of what OK should leave behind, in both passes, so no
    // check can pass on a state that was already there.
    world_->FigureMode = true;
    world_->StepCount = 17;
    world_->TimeStep = 0.25L;
    Control<QPushButton>("Go")->setEnabled(false);
    Control<QToolButton>("Null00")->setEnabled(false);
    Control<QLabel>("LTime")->setText(QStringLiteral("17"));
    const std::string before = world_->CurrentFile;
    const QString path = TmpPath("three.zel");
    PressF2([&] {
      PutPondon(1, c.x1, "0", "0,25");
      PutPondon(2, "0,5", "0", "-0,25");
      PutPondon(3, "0", "0,5", "0");
      InDialog<QLineEdit>("EditDT")->setText(QStringLiteral("0,005"));
      // With no answer queued the save dialog counts as cancelled.
      if (c.saved) dialogs_.SaveAnswers.push_back(path);
      ClickInDialog("OKBtn");
    });

    EXPECT_TRUE(dialogs_.Errors.isEmpty()) << c.what;
    EXPECT_FALSE(world_->FigureMode) << c.what;
    EXPECT_TRUE(Control<QPushButton>("Go")->isEnabled()) << c.what;
    EXPECT_TRUE(Control<QToolButton>("Null00")->isEnabled()) << c.what;
    EXPECT_EQ(world_->StepCount, 0) << c.what;
    EXPECT_EQ(Control<QLabel>("LTime")->text(), QStringLiteral("0")) << c.what;
    EXPECT_EQ(Control<QLineEdit>("FName")->text(), c.saved ? path : QString::fromLocal8Bit(before))
        << c.what;
    // When saved, the field shows the 0,005 typed in the editor; when the save is cancelled, it
    // shows 0,25, the step set above.
    EXPECT_EQ(Control<QLineEdit>("EditDT")->text(), c.saved ? QStringLiteral("0,005") : QStringLiteral("0,25"))
        << c.what;
    const ListingModel* listing = form_->listingModel();
    // The first argument is the column and the second the slot: column 3 is x, column 5 is z. The
    // two passes use different x values, so the listing of the first cannot satisfy the second.
    EXPECT_EQ(listing->CellText(3, 1), QString::fromLatin1(c.x1)) << c.what;
    EXPECT_EQ(listing->CellText(5, 3), QStringLiteral("0,5")) << c.what;
    if (c.saved) {
      EXPECT_EQ(world_->NewV[1], 0);
      // The value typed into EditW for slot 1 arrives as its W component, and V stays 0.
      EXPECT_EQ(world_->NewW[1], 0.25L);
      EXPECT_EQ(world_->FigZ[3], 0.5L);
    }
  }
}

TEST_F(NewCommandTest, CancelLeavesTheMainWindowButKeepsAcceptedSlots) {
  const std::string before = world_->CurrentFile;
  const QString fName = Control<QLineEdit>("FName")->text();
  world_->StepCount = 5;
  PressF2([&] {
    PutPondon(4, "2", "3", "1");
    ClickInDialog("CancelBtn");
  });

  // Cancel must leave the window's mode, its buttons, the step count and the file name alone.
  EXPECT_TRUE(world_->FigureMode);
  EXPECT_FALSE(Control<QPushButton>("Go")->isEnabled());
  EXPECT_EQ(world_->StepCount, 5);
  EXPECT_EQ(world_->CurrentFile, before);
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), fName);
  // The slot was accepted with Enter before Cancel was clicked, and Cancel after F2 does not take
  // it back.
  EXPECT_EQ(world_->Present[4], 1);
  EXPECT_EQ(world_->PosZ[4], 3.0L);
  EXPECT_EQ(dialogs_.SaveCalls, 0);
}

TEST_F(NewCommandTest, ARunWaitsForTheEditorAndGoesOnWithItsSlots) {
  UsePondons({{1, -0.5L, 0, 0, 1}});
  Control<QRadioButton>("AcceleratZero")->setChecked(true);
  Control<QPushButton>("Go")->setEnabled(true);
  world_->TimeStep = 0.25L;
  const QString path = TmpPath("during.zel");
  std::int32_t atOpen = -1, atClose = -1;
  QTimer stopper;  // presses Go again a few steps after the editor closed
  // An interval of 0 fires on each pass through the event loop, so the stop follows soon after the
  // third step.
  stopper.setInterval(0);
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    // The second condition keeps Go from being clicked again once the stop has been asked for.
    if (world_->StepCount >= atClose + 3 && !world_->StopRequested)
      QTest::mouseClick(Control<QPushButton>("Go"), Qt::LeftButton);
  });
  // Queued before Go is clicked, as that click returns only when the run ends.
  QTimer::singleShot(0, [&] {  // handled between two steps of the run
    PressF2([&] {
      atOpen = world_->StepCount;
      // Processes events for 20 ms with the editor open, which gives a run that had not paused the
      // chance to step and be noticed.
      QTest::qWait(20);
      atClose = world_->StepCount;
      PutPondon(9, "0", "0", "2");
      dialogs_.SaveAnswers.push_back(path);
      ClickInDialog("OKBtn");
    });
    // Started only after the editor has closed, when atClose holds a real count instead of -1.
    stopper.start();
  });
  QTest::mouseClick(Control<QPushButton>("Go"), Qt::LeftButton);  // returns when the run ends

  EXPECT_GE(atOpen, 1) << "the editor opened during the run";
  EXPECT_EQ(atClose, atOpen) << "no step while the editor is open";
  // OK outside a run sets StepCount to 0; here it must not. An editor opened at step 4 means a
  // final count of at least 7.
  EXPECT_GE(world_->StepCount, atOpen + 3) << "the run counts on with its own counter";
  EXPECT_TRUE(world_->StopRequested);
  EXPECT_EQ(world_->Present[9], 1);
  EXPECT_GT(world_->PosZ[9], 0.0L) << "the slot put in during the run moves";
  EXPECT_GT(world_->PosX[1], -0.5L);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

// File > New Empty: the editor on a world of no live slot, with the time
// step and annihilation in force; OK writes what was entered and nothing
// else, Cancel leaves the world as it was.
TEST_F(NewCommandTest, NewEmptyStartsTheEditorOnNoLiveSlot) {
  UsePondons({{1, -0.5L, 0, 0, 1}, {7, 0.5L, 0.25L, 0, 0, 0, 0.5L}, {30, 1, 1, 1}});
  world_->TimeStep = 0.25L;
  world_->AnnDistance = 0.5L;
  world_->AnnOn = 1;
  // A full copy, taken before the editor touches the shared world, to compare with after Cancel.
  const corvanta::WorldState before = *world_;
  // Reads the world at each call, so the same function serves during the editor and after it.
  const auto live = [&] {
    std::vector<int> found;
    for (int k = 1; k <= corvanta::MaxPondons; ++k)
      if (world_->Present[k] != 0) found.push_back(k);
    return found;
  };

  Press(Qt::CTRL | Qt::SHIFT | Qt::Key_N, [&] {
    EXPECT_TRUE(live().empty());
    for (int k = 1; k <= corvanta::MaxPondons; ++k) EXPECT_EQ(dlg_->CellText(1, k), QString()) << k;
    EXPECT_EQ(InDialog<QLineEdit>("EditX")->text(), QStringLiteral("0"));
    EXPECT_EQ(InDialog<QLineEdit>("EditDT")->text(), QStringLiteral("0.25"));
    EXPECT_EQ(InDialog<QLineEdit>("EditAnn")->text(), QStringLiteral("0.5"));
    EXPECT_TRUE(InDialog<QCheckBox>("YesAnn")->isChecked());
    PutPondon(2, "0.5", "0", "0");
    ClickInDialog("CancelBtn");
  });
  // Unlike Cancel after F2, this one also takes back slot 2, although it had been accepted in the
  // editor.
  EXPECT_EQ(live(), (std::vector<int>{1, 7, 30})) << "cancelled, the world is as it was";
  EXPECT_EQ(form_->listingModel()->CellText(3, 7), QStringLiteral("0.5"));
  EXPECT_EQ(world_->PosX[7], 0.5L);
  EXPECT_EQ(world_->PosX[2], before.PosX[2]);

  const QString path = TmpPath("two.zel");
  Press(Qt::CTRL | Qt::SHIFT | Qt::Key_N, [&] {
    PutPondon(2, "0.5", "0", "0");
    PutPondon(11, "-0.5", "0.25", "0");
    dialogs_.SaveAnswers.push_back(path);
    ClickInDialog("OKBtn");
  });
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join('|').toStdString();
  EXPECT_EQ(live(), (std::vector<int>{2, 11}));
  // The file is read into a fresh state, so the checks below depend on what was written and not on
  // what world_ holds.
  corvanta::WorldState written;
  written.PondonCount = corvanta::MaxPondons;
  corvanta::ReadConfigFileOrThrow(written, LocalFileName(path));
  corvanta::RestoreConfig(written);
  // Goes through each slot, so one of the old slots 1, 7 or 30 slipping into the file would show.
  for (int k = 1; k <= corvanta::MaxPondons; ++k)
    EXPECT_EQ(written.Present[k], k == 2 || k == 11 ? 1 : 0) << k;
  EXPECT_EQ(written.PosZ[11], 0.25L);
  EXPECT_EQ(written.TimeStep, 0.25L);
  EXPECT_EQ(written.AnnOn, 1);
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), path);
  EXPECT_EQ(form_->listingModel()->CellText(3, 2), QStringLiteral("0.5"));
  // The row of the former slot 7 must be blank too: the listing has to follow the world, not only
  // gain the new slots.
  EXPECT_EQ(form_->listingModel()->CellText(3, 7), QString());
}

// After the editor's OK names a new file, the Commentary page follows it:
// empty when the file has no commentary (leaving asks nothing), its text
// when it has one; a text typed and not yet asked about keeps its question.
TEST_F(NewCommandTest, TheCommentaryPageFollowsTheFileTheEditorsOkNames) {
  const QString old = TmpPath("old.zel");
  corvanta::WorldState w = corvanta::test::MakeWorld({{6, 1, 0, 0}, {7, -1, 0, 0}});
  corvanta::WriteConfigFile(w, LocalFileName(old));
  // The commentary lies beside the configuration under the same name with .txt, so old.zel belongs
  // to old.txt.
  corvanta::test::WriteBytes(LocalFileName(TmpPath("old.txt")), "the old file's notes");
  form_->OpenNamedFile(old);
  auto* memo = Control<QPlainTextEdit>("Comment");
  ASSERT_EQ(memo->toPlainText(), QStringLiteral("the old file's notes"));

  const auto okTo = [&](const QString& path) {
    PressF2([&] {
      PutPondon(8, "0", "1", "0");
      dialogs_.SaveAnswers.push_back(path);
      ClickInDialog("OKBtn");
    });
  };
  okTo(TmpPath("three.zel"));  // no commentary beside it
  EXPECT_EQ(memo->toPlainText(), QString());
  // Stands for leaving the page. Text that was loaded or cleared by the program counts as
  // unchanged, so it must neither ask nor create a file.
  form_->CommentExit();
  EXPECT_TRUE(dialogs_.Questions.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(TmpPath("three.txt")));

  corvanta::test::WriteBytes(LocalFileName(TmpPath("noted.txt")), "notes of noted");
  okTo(TmpPath("noted.zel"));  // a commentary beside it
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("notes of noted"));
  form_->CommentExit();
  EXPECT_TRUE(dialogs_.Questions.isEmpty());

  memo->setPlainText(QStringLiteral("typed, not yet asked about"));
  // Queued before the editor opens, because the question comes up while the command is under way.
  dialogs_.YesNoAnswers.push_back(true);
  okTo(TmpPath("four.zel"));
  EXPECT_EQ(dialogs_.Questions, QStringList{QStringLiteral("The text was changed. Save now?")});
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("typed, not yet asked about"));
  // The typed text goes to the file that OK has just named, four.txt; noted.txt, which belonged to
  // the file before, keeps its own notes.
  EXPECT_EQ(corvanta::test::ReadBytes(LocalFileName(TmpPath("four.txt"))), "typed, not yet asked about");
  EXPECT_EQ(corvanta::test::ReadBytes(LocalFileName(TmpPath("noted.txt"))), "notes of noted");
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join('|').toStdString();
}

}  // namespace
