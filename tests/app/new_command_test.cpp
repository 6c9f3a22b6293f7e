// File > New through the main window: F2 opens the pondon editor modally; OK
// and Cancel have their consequences on the main window.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/edit_dialog.h"
#include "app/listing_model.h"
#include "window_fixture.h"

namespace {

class NewCommandTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    dlg_ = std::make_unique<TEditDlg>(*world_, dialogs_, form_->startFilePath(), form_.get());
    form_->setEditDialog(dlg_.get());
  }
  void TearDown() override {
    dlg_.reset();
    WindowTest::TearDown();
  }

  // Presses F2 and runs `inDialog` once the editor is up (it must close it).
  void PressF2(const std::function<void()>& inDialog) {
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (ran || QApplication::activeModalWidget() != dlg_.get()) return;
      ran = true;
      inDialog();
    });
    poll.start();
    ShowActive();
    QTest::keyClick(form_.get(), Qt::Key_F2);
    EXPECT_TRUE(ran) << "F2 showed no editor";
    EXPECT_FALSE(dlg_->isVisible());
  }

  template <typename W>
  W* InDialog(const char* name) {
    W* w = dlg_->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Accepts slot k with position (x, 0, z), velocity (0, 0, v) and A = B = 1.
  void PutPondon(int k, const char* x, const char* z, const char* v) {
    auto* table = InDialog<QTableWidget>("VelonsTable");
    QTableWidgetItem* item = table->item(k - 1, 1);
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
    const std::pair<const char*, const char*> fields[] = {
        {"EditA", "1"}, {"EditB", "1"}, {"EditX", x}, {"EditY", "0"},
        {"EditZ", z},   {"EditV", "0"}, {"EditU", "0"}, {"EditW", v}};
    for (const auto& [name, text] : fields) {
      QLineEdit* edit = InDialog<QLineEdit>(name);
      edit->clear();
      QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    InDialog<QCheckBox>("VelTrue")->setChecked(true);
    // Enter where the user typed last accepts the slot.
    QLineEdit* last = InDialog<QLineEdit>("EditW");
    QApplication::setActiveWindow(dlg_.get());
    last->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return last->hasFocus(); }, 1000));
    QTest::keyClick(last, Qt::Key_Return);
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
  QLocale::setDefault(QLocale(QLocale::German));
  for (const Case& c : cases) {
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
    EXPECT_EQ(Control<QLineEdit>("EditDT")->text(), c.saved ? QStringLiteral("0,005") : QStringLiteral("0,25"))
        << c.what;
    const ListingModel* listing = form_->listingModel();
    EXPECT_EQ(listing->CellText(3, 1), QString::fromLatin1(c.x1)) << c.what;
    EXPECT_EQ(listing->CellText(5, 3), QStringLiteral("0,5")) << c.what;
    if (c.saved) {
      EXPECT_EQ(world_->NewV[1], 0);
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

  EXPECT_TRUE(world_->FigureMode);
  EXPECT_FALSE(Control<QPushButton>("Go")->isEnabled());
  EXPECT_EQ(world_->StepCount, 5);
  EXPECT_EQ(world_->CurrentFile, before);
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), fName);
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
  stopper.setInterval(0);
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (world_->StepCount >= atClose + 3 && !world_->StopRequested)
      QTest::mouseClick(Control<QPushButton>("Go"), Qt::LeftButton);
  });
  QTimer::singleShot(0, [&] {  // handled between two steps of the run
    PressF2([&] {
      atOpen = world_->StepCount;
      QTest::qWait(20);
      atClose = world_->StepCount;
      PutPondon(9, "0", "0", "2");
      dialogs_.SaveAnswers.push_back(path);
      ClickInDialog("OKBtn");
    });
    stopper.start();
  });
  QTest::mouseClick(Control<QPushButton>("Go"), Qt::LeftButton);  // returns when the run ends

  EXPECT_GE(atOpen, 1) << "the editor opened during the run";
  EXPECT_EQ(atClose, atOpen) << "no step while the editor is open";
  EXPECT_GE(world_->StepCount, atOpen + 3) << "the run counts on with its own counter";
  EXPECT_TRUE(world_->StopRequested);
  EXPECT_EQ(world_->Present[9], 1);
  EXPECT_GT(world_->PosZ[9], 0.0L) << "the slot put in during the run moves";
  EXPECT_GT(world_->PosX[1], -0.5L);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

}  // namespace
