// Open, Save, Save As, Zelons (F5), the velocity reset and the commentary
// question, with scripted dialogs; the start file's contents after each.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QRect>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/commentary.h"
#include "restart_fixture.h"
#include "support/file_nodes.h"
#include "support/private_tmpfs.h"
#include "support/within_seconds.h"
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
  EXPECT_TRUE(world_->FigureMode);
  EXPECT_EQ(StartFile(), QByteArray());

  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  const corvanta::WorldState& w = *world_;
  EXPECT_FALSE(w.FigureMode);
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
    {"a folder", "folder.zel", -2, false, "I/O error 21 (Is a directory)"},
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
    EXPECT_FALSE(w.FigureMode);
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
  // What the button really paints: its caption's ink, inside the frame and
  // a pixel of air, and tall enough to read, whichever fonts the machine has.
  const QImage shown = null00->grab().toImage();
  QRect ink;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      if (c.red() > c.green() + 40 && c.red() > c.blue() + 40) ink |= QRect(x, y, 1, 1);
    }
  EXPECT_TRUE(QRect(2, 2, 25 - 4, 25 - 4).contains(ink)) << ink.x() << "," << ink.y() << " "
                                                         << ink.width() << "x" << ink.height();
  EXPECT_GE(ink.height(), 14) << "too small to read";
  EXPECT_GE(null00->font().pixelSize(), 9) << "too small to read";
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
  WriteBytes(Path("with.txt"), "ring\r\nof two");
  const QString question = QStringLiteral("The text was changed. Save now?");
  auto* comment = Control<QPlainTextEdit>("Comment");
  const QString commentary = Path("without.txt");

  dialogs_.OpenAnswers.push_back(withText);
  form_->Open1Click();
  EXPECT_EQ(comment->toPlainText(), QStringLiteral("ring\nof two"));

  // Opening a file without a commentary keeps the memo's text; no load is a
  // change, so leaving asks nothing.
  dialogs_.OpenAnswers.push_back(without);
  form_->Open1Click();
  EXPECT_EQ(comment->toPlainText(), QStringLiteral("ring\nof two"));
  form_->CommentExit();
  EXPECT_TRUE(dialogs_.Questions.isEmpty());

  // A typed change asks, once; No keeps it unsaved.
  comment->setPlainText(QStringLiteral("ring\nof two\n"));
  form_->CommentExit();
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions, QStringList{question});
  EXPECT_FALSE(QFile::exists(commentary));

  // Yes writes the memo beside the configuration, with the line ends of the
  // commentary it was read from.
  comment->setPlainText(QStringLiteral("ring\nof two\n"));
  dialogs_.YesNoAnswers.push_back(true);
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions.size(), 2);
  EXPECT_EQ(ReadBytes(commentary), QByteArray("ring\r\nof two\r\n"));

  // A commentary that cannot be written is reported.
  world_->CurrentFile = LocalFileName(Path("nofolder/x.zel"));
  comment->setPlainText(QStringLiteral("y"));
  dialogs_.YesNoAnswers.push_back(true);
  dialogs_.Errors.clear();
  EXPECT_FALSE(RunGuarded(form_.get(), dialogs_, [&] { form_->CommentExit(); }));
  EXPECT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_EQ(comment->toPlainText(), QStringLiteral("y"));
}

// Commentary bytes through the window: loading and leaving asks nothing,
// saving without an edit writes the same bytes, one typed character changes
// only itself.
TEST_F(FileCommandsTest, TheMemoKeepsTheCommentarysBytes) {
  const struct {
    const char* What;
    QByteArray Bytes;
    QByteArray Typed;  // the bytes of "é" typed at the end of the first line
  } cases[] = {
      {"ASCII, CR LF", "two\r\nlines\r\n", "\xC3\xA9"},
      {"ASCII, LF", "two\nlines", "\xC3\xA9"},
      {"UTF-8, a no-break space and a line separator", "a\xC2\xA0" "b\xE2\x80\xA8" "c\r\nd", "\xC3\xA9"},
      {"CP1251", "\xCF\xF0\xE8\xEC\xE5\xF0\r\n\xEC\xE8\xF0", "\xE9"},
      {"a lone 0xFF", "x\xFFy", "\xE9"},
      {"empty", "", "\xC3\xA9"},
  };
  const QString config = Path("c.zel");
  WriteConfig(config, kPair, 0.5L, 0.25L, 0);
  auto* memo = Control<QPlainTextEdit>("Comment");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    WriteBytes(Path("c.txt"), c.Bytes);
    dialogs_.OpenAnswers.push_back(config);
    form_->Open1Click();
    dialogs_.Questions.clear();
    form_->CommentExit();
    EXPECT_TRUE(dialogs_.Questions.isEmpty());

    // A character typed and taken back: saved, the file is as it was read.
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::EndOfBlock);
    memo->setTextCursor(cursor);
    QTest::keyClicks(memo, QStringLiteral("x"));
    QTest::keyClick(memo, Qt::Key_Backspace);
    WriteBytes(Path("c.txt"), "changed on disk");
    dialogs_.YesNoAnswers.push_back(true);
    form_->CommentExit();
    EXPECT_EQ(ReadBytes(Path("c.txt")), c.Bytes);

    QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_Eacute, QStringLiteral("\u00E9"), Qt::NoModifier);
    dialogs_.YesNoAnswers.push_back(true);
    form_->CommentExit();
    QByteArray expected = c.Bytes;
    const qsizetype lineEnd = std::min(expected.indexOf('\r') < 0 ? expected.size() : expected.indexOf('\r'),
                                       expected.indexOf('\n') < 0 ? expected.size() : expected.indexOf('\n'));
    expected.insert(lineEnd, c.Typed);
    EXPECT_EQ(ReadBytes(Path("c.txt")), expected);
    EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
  }
}

// A commentary of a million characters without a line break: the page shows
// it, and takes a typed character, at once (wrapped, it took a minute).
TEST_F(FileCommandsTest, AOneMegabyteLineIsShownAtOnce) {
  ShowActive();
  const QString config = Path("long.zel");
  WriteConfig(config, kPair, 0.5L, 0.25L, 0);
  WriteBytes(Path("long.txt"), QByteArray(1 << 20, 'a'));
  auto* memo = Control<QPlainTextEdit>("Comment");
  corvanta::test::WithinSeconds(10, [&] {
    dialogs_.OpenAnswers.push_back(config);
    form_->Open1Click();
    Control<QTabWidget>("PageControl")->setCurrentIndex(1);
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_B);
    memo->viewport()->repaint();
    QCoreApplication::processEvents();
  }, "showing the long line");
  EXPECT_EQ(memo->document()->characterCount(), (1 << 20) + 2);
  EXPECT_TRUE(memo->isVisible());
}

// Notes typed while no file is named stay, and are offered for saving once
// the configuration is saved under a name.
TEST_F(FileCommandsTest, NotesTypedUnderABuiltInSetAreOfferedWhenItIsSaved) {
  WriteBytes(StartPath(), "");
  form_->Velons1Click();  // the built-in set, named by its title
  auto* memo = Control<QPlainTextEdit>("Comment");
  memo->setPlainText(QStringLiteral("notes on the square"));
  form_->CommentExit();
  EXPECT_TRUE(dialogs_.Questions.isEmpty());  // nowhere to save them yet

  const QString file = Path("square.zel");
  dialogs_.SaveAnswers.push_back(file);
  dialogs_.YesNoAnswers.push_back(true);
  form_->Saveas1Click();
  EXPECT_EQ(dialogs_.Questions, QStringList{QStringLiteral("The text was changed. Save now?")});
  EXPECT_EQ(ReadBytes(Path("square.txt")), QByteArray("notes on the square"));
  // Asked once: leaving the memo now asks nothing more.
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions.size(), 1);
}

// A commentary that could not be loaded is never written over by the memo.
TEST_F(FileCommandsTest, ARefusedCommentaryIsLeftAsItIs) {
  const QString config = Path("big.zel");
  WriteConfig(config, kPair, 0.5L, 0.25L, 0);
  const std::string big = LocalFileName(Path("big.txt"));
  WriteBytes(Path("big.txt"), "");
  ASSERT_EQ(::truncate(big.c_str(), corvanta::CommentaryLimit + 1), 0);
  dialogs_.OpenAnswers.push_back(config);
  Control<QAction>("Open1")->trigger();
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_TRUE(dialogs_.Errors[0].startsWith(QStringLiteral("I/O error 27 (File too large): "))) << dialogs_.Errors[0].toStdString();
  auto* memo = Control<QPlainTextEdit>("Comment");
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("No Comment"));
  memo->setPlainText(QStringLiteral("typed"));
  dialogs_.YesNoAnswers.push_back(true);
  RunGuarded(form_.get(), dialogs_, [&] { form_->CommentExit(); });
  EXPECT_EQ(dialogs_.Errors.size(), 2);
  struct stat st {};
  ASSERT_EQ(::stat(big.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), corvanta::CommentaryLimit + 1);
}

// Without root's powers: a writable file in a folder the user may not write
// is saved in place; a read-only one is refused and left as it was.
TEST_F(FileCommandsTest, SaveWritesInPlaceWhereTheFolderIsNotWritable) {
  ShowPair();
  const QString folder = Path("shared");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString writable = folder + "/mine.zel", locked = folder + "/locked.zel";
  WriteBytes(writable, "old");
  WriteBytes(locked, "old");
  ASSERT_EQ(::chmod(LocalFileName(locked).c_str(), 0444), 0);
  ASSERT_EQ(::chmod(LocalFileName(folder).c_str(), 0555), 0);
  {
    const corvanta::test::UnprivilegedFileAccess unprivileged;
    for (const QString& file : {writable, locked}) {
      world_->CurrentFile = LocalFileName(file);
      Control<QAction>("Save1")->trigger();
    }
  }
  ::chmod(LocalFileName(folder).c_str(), 0755);
  EXPECT_EQ(dialogs_.Errors, QStringList{QStringLiteral("Access denied: ") + locked});
  EXPECT_EQ(ReadBytes(writable).size(), 3912);
  EXPECT_EQ(ReadBytes(locked), QByteArray("old"));
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

// A failed Save As leaves the window naming the file it named before, and
// the next Save writes that file.
TEST_F(FileCommandsTest, AFailedSaveAsKeepsTheCurrentFile) {
  const QString file = Path("kept.zel");
  WriteConfig(file, kPair, 0.5L, 0.25L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  auto* name = Control<QLineEdit>("FName");
  ASSERT_EQ(name->text(), file);

  const QString nowhere = Path("nofolder/new.zel");
  dialogs_.SaveAnswers.push_back(nowhere);
  Control<QAction>("Saveas1")->trigger();
  ASSERT_EQ(dialogs_.Errors, QStringList{QStringLiteral("File not found: ") + nowhere});
  EXPECT_EQ(world_->CurrentFile, LocalFileName(file));
  EXPECT_EQ(name->text(), file);
  EXPECT_EQ(StartFile(), file.toLocal8Bit());

  form_->FormPaint();  // a repaint follows the start file
  world_->PosX[3] = 7.0L;
  form_->Save1Click();
  corvanta::WorldState back;
  ASSERT_TRUE(corvanta::ReadConfigFile(back, LocalFileName(file)));
  corvanta::RestoreConfig(back);
  EXPECT_EQ(back.PosX[3], 7.0L);
  EXPECT_EQ(name->text(), file);
}

// Save and Save As into targets that are no plain file, each in a tmpfs of
// its own (a child process): the node stays what it was, a failure is one
// error box and keeps the old content, nothing waits, nothing is left.
TEST_F(FileCommandsTest, SavingIntoTargetsOfEveryKind) {
  const std::string old = "old content";
  auto device = [](unsigned minor) {
    return [minor](const std::string&, const std::string& t) {
      return corvanta::test::MakeMemoryDevice(t, minor);
    };
  };
  auto file = [&](const std::string&, const std::string& t) {
    corvanta::test::WriteBytes(t, old);
    return true;
  };
  const struct {
    const char* What;
    std::function<bool(const std::string& m, const std::string& t)> Make;
    const char* Failure;  // nullptr: saved
    mode_t Kind;          // S_IFREG, S_IFCHR, ... of the target afterwards (links not followed)
  } cases[] = {
      {"the null device", device(3), nullptr, S_IFCHR},
      {"a device that is full", device(7), "Disk full", S_IFCHR},
      {"a link to the null device",
       [](auto m, auto t) { return corvanta::test::MakeMemoryDevice(m + "/null", 3) && ::symlink("null", t.c_str()) == 0; },
       nullptr, S_IFLNK},
      {"a pipe without a reader", [](auto, auto t) { return ::mkfifo(t.c_str(), 0644) == 0; },
       "I/O error 6 (No such device or address)", S_IFIFO},
      {"a hard link", [&](auto m, auto t) { return file(m, t) && ::link(t.c_str(), (m + "/other").c_str()) == 0; },
       nullptr, S_IFREG},
      {"a name of 255 bytes", file, nullptr, S_IFREG},
      {"a full disk",
       [&](auto m, auto t) { return file(m, t) && corvanta::test::FillFileSystem(m + "/filler"); },
       "Disk full", S_IFREG},
  };
  ShowPair();
  world_->CurrentFile = LocalFileName(Path("before.zel"));
  const std::string mount = LocalFileName(Path("mnt"));
  ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
  for (const auto& c : cases) {
    for (const char* command : {"Save1", "Saveas1"}) {
      SCOPED_TRACE(std::string(c.What) + ", " + command);
      const std::string name = std::string(c.What) == "a name of 255 bytes" ? std::string(255, 'n') : "target";
      const auto outcome = corvanta::test::RunWithPrivateTmpfs(mount, 1 << 17, [&]() -> std::string {
        ::alarm(20);  // a save that waits ends the child
        const std::string target = mount + "/" + name;
        if (!c.Make(mount, target)) return "setup failed";
        const bool saveAs = std::string(command) == "Saveas1";
        const std::string before = world_->CurrentFile;
        if (saveAs) dialogs_.SaveAnswers.push_back(ShownFileName(target));
        else world_->CurrentFile = target;
        dialogs_.Errors.clear();
        Control<QAction>(command)->trigger();
        const QString expected = c.Failure ? QString::fromLatin1(c.Failure) + ": " + ShownFileName(target) : QString();
        if (dialogs_.Errors != (c.Failure ? QStringList{expected} : QStringList{}))
          return "errors: " + dialogs_.Errors.join(u'|').toStdString();
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != c.Kind) return "the target changed kind";
        if (c.Kind == S_IFREG && ReadBytes(ShownFileName(target)).size() != static_cast<qsizetype>(c.Failure ? old.size() : 3912u))
          return "the file holds the wrong bytes";
        if (std::string(c.What) == "a hard link" && ReadBytes(ShownFileName(mount + "/other")).size() != 3912)
          return "the other name kept the old content";
        for (const auto& e : std::filesystem::directory_iterator(mount))
          if (e.path().filename().string().rfind(".", 0) == 0) return "a temporary was left";
        // A failed Save As names what was named before.
        if (saveAs && c.Failure && world_->CurrentFile != before) return "CurrentFile is " + world_->CurrentFile;
        return "";
      });
      if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
      EXPECT_EQ(outcome.Failure, "");
    }
  }
}

}  // namespace
