// Open, Save, Save As, Zelons (F5), the velocity reset and the commentary
// question, with scripted dialogs; the start file's contents after each.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

#include <sys/stat.h>

#include "core/commentary.h"
#include "restart_fixture.h"
#include "support/unprivileged_files.h"

namespace {

class FileCommandsTest : public RestartTest {
 protected:
  // Pondon mode with the pair, loaded from no file.
  void ShowPair() {
    UsePondons(kPair);
    Control<QPushButton>("Go")->setEnabled(true);
  }
};

TEST_F(FileCommandsTest, OpenLoadsTheFileNamesItInTheStartFileAndShowsIt) {
  const QString file = Path("open.zel");
  WriteConfig(file, kPair, 0.5L, 0.25L, 1);
  world_->StepCount = 17;
  Control<QLabel>("LTime")->setText(QStringLiteral("17"));

  // Cancel changes nothing.
  dialogs_.OpenAnswers.push_back(std::nullopt);
  form_->Open1Click();
  EXPECT_EQ(world_->FigureMode, 1);
  EXPECT_EQ(StartFile(), QByteArray());

  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  const corvanta::WorldState& w = *world_;
  EXPECT_EQ(w.FigureMode, 0);
  EXPECT_TRUE(Control<QPushButton>("Go")->isEnabled());
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), file);
  EXPECT_EQ(StartFile(), file.toLocal8Bit());
  EXPECT_EQ(w.StepCount, 0);
  EXPECT_EQ(Control<QLabel>("LTime")->text(), QStringLiteral("0"));
  EXPECT_EQ(Control<QLineEdit>("EditDT")->text(), QStringLiteral("0.5"));
  EXPECT_EQ(w.TimeStep, 0.5L);
  EXPECT_EQ(w.AnnOn, 1);
  for (const TestPondon& p : kPair) {
    EXPECT_EQ(w.PosZ[p.Slot], p.Z);
    EXPECT_EQ(w.NewW[p.Slot], p.W);
  }
  EXPECT_EQ(Cell(0, 0), QStringLiteral("=A= true"));
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

struct BadOpen {
  const char* What;
  const char* File;
  int Size;  // bytes written; -1: no file; -2: a folder
  bool Unreadable;
  const char* Failure;
};

const BadOpen kBadOpens[] = {
    {"missing file", "none.zel", -1, false, "File not found"},
    {"short file", "short.zel", 3911, false, "Read beyond end of file"},
    {"missing folder", "nofolder/x.zel", -1, false, "File not found"},
    {"no read permission", "locked.zel", 3912, true, "Access denied"},
    {"a folder", "folder.zel", -2, false, "I/O error 21"},
};

TEST_F(FileCommandsTest, OpenOfABadFileReportsItAndLeavesTheWorld) {
  const QString good = Path("good.zel");
  WriteConfig(good, kPair, 0.5L, 0.25L, 0);
  dialogs_.OpenAnswers.push_back(good);
  form_->Open1Click();
  const corvanta::WorldState before = *world_;
  for (const BadOpen& c : kBadOpens) {
    SCOPED_TRACE(c.What);
    const QString file = Path(c.File);
    if (c.Size >= 0) WriteBytes(file, QByteArray(c.Size, '\x01'));
    if (c.Size == -2) {
      ASSERT_TRUE(QDir().mkdir(file));
    }
    if (c.Unreadable) {
      ASSERT_EQ(::chmod(LocalFileName(file).c_str(), 0), 0);
    }
    dialogs_.Errors.clear();
    dialogs_.OpenAnswers.push_back(file);
    {
      corvanta::test::UnprivilegedFileAccess unprivileged;
      Control<QAction>("Open1")->trigger();  // through the window's error guard
    }
    ASSERT_EQ(dialogs_.Errors.size(), 1);
    EXPECT_EQ(dialogs_.Errors[0], QString::fromLatin1(c.Failure) + QStringLiteral(": ") + file);
    // The field still names the file Save writes, the one in force.
    EXPECT_EQ(Control<QLineEdit>("FName")->text(), good);
    EXPECT_EQ(world_->CurrentFile, LocalFileName(good));
    EXPECT_EQ(world_->TimeStep, before.TimeStep);
    for (const TestPondon& p : kPair) EXPECT_EQ(world_->PosX[p.Slot], before.PosX[p.Slot]);
    EXPECT_EQ(StartFile(), good.toLocal8Bit());
  }

  // Save writes the file the field names, and no file that failed to open.
  world_->PosX[3] = 0.0625L;
  form_->FormPaint();  // a repaint on the way, as the real window has
  form_->Save1Click();
  ASSERT_TRUE(dialogs_.Errors.size() <= 1);
  corvanta::WorldState back;
  ASSERT_TRUE(corvanta::ReadConfigFile(back, LocalFileName(Control<QLineEdit>("FName")->text())));
  corvanta::RestoreConfig(back);
  EXPECT_EQ(back.PosX[3], 0.0625L);
  EXPECT_EQ(ReadBytes(Path("short.zel")), QByteArray(3911, '\x01'));
  EXPECT_FALSE(QFileInfo::exists(Path("none.zel")));
}

TEST_F(FileCommandsTest, TheFileNameFieldIsShownNotTypedIntoAndShowsItsBeginning) {
  auto* fname = Control<QLineEdit>("FName");
  EXPECT_TRUE(fname->isReadOnly());
  // A name longer than the field shows from its first character on, and so
  // does a long time step.
  QDir().mkpath(Path("a-folder-with-a-long-name/and-another-one-below-it"));
  const QString file = Path("a-folder-with-a-long-name/and-another-one-below-it/config.zel");
  WriteConfig(file, kPair, 0.000123456789012345L, 0.25L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  ASSERT_EQ(fname->text(), file);
  EXPECT_EQ(fname->cursorPosition(), 0);
  auto* dt = Control<QLineEdit>("EditDT");
  EXPECT_EQ(dt->text(), QStringLiteral("0.000123456789012345"));
  EXPECT_EQ(dt->cursorPosition(), 0);
}

TEST_F(FileCommandsTest, SaveWritesTheCurrentFileOrAsksWhenThereIsNone) {
  // The figure: nothing happens.
  form_->Save1Click();
  form_->Saveas1Click();
  EXPECT_EQ(dialogs_.SaveCalls, 0);

  // A title or no name: Save asks like Save As; cancelled, nothing is written.
  UsePondons(kPair);
  ShowPair();
  for (const char* title : {"", "ThetraSpiral", "This is a stabil structur of zelons"}) {
    world_->CurrentFile = title;
    dialogs_.SaveAnswers.push_back(std::nullopt);
    const int calls = dialogs_.SaveCalls;
    form_->Save1Click();
    EXPECT_EQ(dialogs_.SaveCalls, calls + 1) << title;
    EXPECT_FALSE(QFile::exists(QString::fromLatin1(title) + QStringLiteral(".zel")));
  }
  EXPECT_EQ(StartFile(), QByteArray());

  // Save As writes the file and names it in the start file.
  const QString file = Path("saved.zel");
  dialogs_.SaveAnswers.push_back(file);
  form_->Save1Click();
  EXPECT_EQ(world_->CurrentFile, LocalFileName(file));
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), file);
  EXPECT_EQ(ReadBytes(file).size(), 3912);
  EXPECT_EQ(StartFile(), file.toLocal8Bit());

  // Save to a file's name writes it and leaves the start file alone.
  WriteBytes(StartPath(), "other");
  world_->PosX[3] = 9.0L;
  const int calls = dialogs_.SaveCalls;
  form_->Save1Click();
  EXPECT_EQ(dialogs_.SaveCalls, calls);
  corvanta::WorldState back;
  ASSERT_TRUE(corvanta::ReadConfigFile(back, LocalFileName(file)));
  corvanta::RestoreConfig(back);
  EXPECT_EQ(back.PosX[3], 9.0L);
  EXPECT_EQ(StartFile(), QByteArray("other"));

  // A write that fails is reported.
  world_->CurrentFile = LocalFileName(Path("nofolder/x.zel"));
  dialogs_.Errors.clear();
  Control<QAction>("Save1")->trigger();
  EXPECT_EQ(dialogs_.Errors.size(), 1);
}

TEST_F(FileCommandsTest, ZelonsShowsWhatTheStartFileNames) {
  const QString file = Path("f5.zel");
  WriteConfig(file, kPair, 0.5L, 0.25L, 0);
  struct Case {
    const char* What;
    bool StartExists;
    QByteArray StartContent;
    const char* Information;
    const char* CurrentFile;  // nullptr: the file's name
    bool Pair;                // the pair was loaded
  };
  const Case cases[] = {
      {"no start file", false, {}, "The start File not found.", "ThetraSpiral", false},
      {"empty start file", true, {}, nullptr, "This is a stabil structur of zelons", false},
      {"names a file", true, file.toLocal8Bit(), nullptr, nullptr, true},
      {"names a missing file", true, Path("gone.zel").toLocal8Bit(), nullptr, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Restart();
    world_->StepCount = 5;
    Control<QLineEdit>("EditDT")->setText(QStringLiteral("7"));
    if (c.StartExists) WriteBytes(StartPath(), c.StartContent);
    else QFile::remove(StartPath());
    dialogs_.Informations.clear();
    form_->Velons1Click();
    const corvanta::WorldState& w = *world_;
    EXPECT_EQ(w.FigureMode, 0);
    EXPECT_TRUE(Control<QPushButton>("Go")->isEnabled());
    EXPECT_EQ(dialogs_.Informations,
              c.Information ? QStringList{QString::fromLatin1(c.Information)} : QStringList{});
    const std::string expected =
        c.CurrentFile == nullptr ? LocalFileName(file)
        : std::string(c.CurrentFile).empty() ? std::string(c.StartContent.constData())
                                             : std::string(c.CurrentFile);
    EXPECT_EQ(w.CurrentFile, expected);
    if (c.Pair) {
      EXPECT_EQ(w.PosX[8], -0.5L);
      EXPECT_EQ(Cell(3, 8), QStringLiteral("-0.5"));
    } else if (c.Information == nullptr) {
      for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(w.Present[slot], 1) << slot;
    }
    // Untouched: the step count, EditDT and the start file.
    EXPECT_EQ(w.StepCount, 5);
    EXPECT_EQ(Control<QLineEdit>("EditDT")->text(), QStringLiteral("7"));
    if (c.StartExists) {
      EXPECT_EQ(StartFile(), c.StartContent);
    }
  }
}

TEST_F(FileCommandsTest, VelocityResetZeroesEverySlotThenOffersToSave) {
  const QFont designedFont = Control<QToolButton>("Null00")->font();
  // Shown figure: nothing.
  world_->VelV[3] = 1;
  form_->Null00Click();
  EXPECT_EQ(world_->VelV[3], 1);
  EXPECT_EQ(dialogs_.SaveCalls, 0);

  UsePondons(kPair);
  ShowPair();
  world_->VelU[40] = 3;  // a slot without a pondon is zeroed too
  world_->NewU[40] = 3;
  form_->VelonsTableDblClick();  // the listing shows velocities
  ASSERT_EQ(Cell(3, 3), QStringLiteral("1.5"));

  dialogs_.SaveAnswers.push_back(std::nullopt);
  form_->Null00Click();
  for (int slot = 1; slot <= corvanta::MaxPondons; ++slot) {
    const corvanta::WorldState& w = *world_;
    EXPECT_TRUE(w.VelV[slot] == 0 && w.VelU[slot] == 0 && w.VelW[slot] == 0 && w.NewV[slot] == 0 &&
                w.NewU[slot] == 0 && w.NewW[slot] == 0)
        << slot;
  }
  EXPECT_EQ(Cell(3, 3), QStringLiteral("0"));  // listed before any file is chosen
  // The mark, in two lines that fit the designed 25 x 25 whole.
  auto* null00 = Control<QToolButton>("Null00");
  EXPECT_EQ(null00->text(), QStringLiteral("Yes\nNull"));
  EXPECT_EQ(null00->size(), QSize(25, 25));
  const QFontMetrics mark(null00->font());
  for (const char* line : {"Yes", "Null"})
    EXPECT_LE(mark.horizontalAdvance(QString::fromLatin1(line)), 25 - 4) << line;
  EXPECT_LE(2 * mark.height(), 25 - 4);
  EXPECT_GE(null00->font().pixelSize(), 8) << "too small to read";
  EXPECT_EQ(null00->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
  EXPECT_EQ(dialogs_.SaveCalls, 1);
  // The save dialog says why it opens.
  EXPECT_EQ(dialogs_.LastSetup.Caption,
            QStringLiteral("Save the configuration with all velocities set to 0"));
  EXPECT_EQ(StartFile(), QByteArray());  // cancelled: nothing written

  const QString file = Path("rest.zel");
  dialogs_.SaveAnswers.push_back(file);
  form_->Null00Click();
  EXPECT_EQ(StartFile(), file.toLocal8Bit());
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), file);
  corvanta::WorldState back;
  ASSERT_TRUE(corvanta::ReadConfigFile(back, LocalFileName(file)));
  corvanta::RestoreConfig(back);
  EXPECT_EQ(back.VelV[3], 0);
  EXPECT_EQ(back.PosX[3], 0.5L);

  // The next run gives the button its "0" back, in its designed font.
  auto* go = Control<QPushButton>("Go");
  go->setEnabled(true);
  QTimer::singleShot(0, go, [go] { QTest::mouseClick(go, Qt::LeftButton); });  // stops it
  QTest::mouseClick(go, Qt::LeftButton);
  EXPECT_EQ(null00->text(), QStringLiteral("0"));
  EXPECT_EQ(null00->font().key(), designedFont.key());
  EXPECT_EQ(null00->font().pixelSize(), 16);
}

TEST_F(FileCommandsTest, LeavingAChangedCommentaryAsksOnceAndSavesOnYes) {
  const QString withText = Path("with.zel");
  const QString without = Path("without.zel");
  WriteConfig(withText, kPair, 0.5L, 0.25L, 0);
  WriteConfig(without, kPair, 0.5L, 0.25L, 0);
  corvanta::SaveCommentaryText(corvanta::CommentaryName(LocalFileName(withText)), "ring\nof two");
  const QString question = QStringLiteral("The text was changed. Save now?");
  auto* comment = Control<QPlainTextEdit>("Comment");
  const QString commentary = Path("without.txt");

  dialogs_.OpenAnswers.push_back(withText);
  form_->Open1Click();
  EXPECT_EQ(comment->toPlainText(), QStringLiteral("ring\nof two"));

  // Opening a file without a commentary keeps the memo's text.
  dialogs_.OpenAnswers.push_back(without);
  form_->Open1Click();
  EXPECT_EQ(comment->toPlainText(), QStringLiteral("ring\nof two"));

  // The load counted as a change: No keeps it unsaved and asks no more.
  form_->CommentExit();
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions, QStringList{question});
  EXPECT_FALSE(QFile::exists(commentary));

  // A typed change asks again; Yes writes the memo with CR LF line ends.
  comment->setPlainText(QStringLiteral("ring\nof two\n"));
  dialogs_.YesNoAnswers.push_back(true);
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions.size(), 2);
  EXPECT_EQ(ReadBytes(commentary), QByteArray("ring\r\nof two\r\n"));

  // A title names no commentary file: nothing is asked or written.
  world_->CurrentFile = "ThetraSpiral";
  comment->setPlainText(QStringLiteral("x"));
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions.size(), 2);

  // A commentary that cannot be written is reported.
  world_->CurrentFile = LocalFileName(Path("nofolder/x.zel"));
  comment->setPlainText(QStringLiteral("y"));
  dialogs_.YesNoAnswers.push_back(true);
  dialogs_.Errors.clear();
  EXPECT_FALSE(RunGuarded(form_.get(), dialogs_, [&] { form_->CommentExit(); }));
  EXPECT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_EQ(comment->toPlainText(), QStringLiteral("y"));
}

}  // namespace
