// Start-up: what the start file names decides what the window shows first,
// which time step and annihilation distance are in force, and what EditDT says.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/commentary.h"
#include "restart_fixture.h"

namespace {

using StartupTest = RestartTest;

enum class StartKind { Missing, Empty, NamesGood, NamesMissing, NamesShort };

struct StartCase {
  const char* What;
  StartKind Start;
  bool FigureShown;
  bool GoEnabled;
  const char* FName;        // nullptr: the configuration's name
  const char* CurrentFile;  // nullptr: the configuration's name
  const char* EditDT;
  corvanta::Real TimeStep, AnnDistance;
  int Errors;
};

const StartCase kStartCases[] = {
    {"missing start file", StartKind::Missing, true, false, "File Name", "ThetraSpiral", "0.0001",
     0.0001L, 0.01L, 0},
    {"empty start file", StartKind::Empty, true, false, "File Name", "ThetraSpiral", "0.0001",
     0.0001L, 0.01L, 0},
    {"names a good file", StartKind::NamesGood, false, true, nullptr, nullptr, "0.25", 0.25L, 0.5L,
     0},
    {"names a missing file", StartKind::NamesMissing, false, true, "The easy square", nullptr,
     "0.0001", 0.0001L, 0.01L, 0},
    {"names a short file", StartKind::NamesShort, false, true, "The easy square", nullptr,
     "0.0001", 0.0001L, 0.01L, 1},
};

TEST_F(StartupTest, TheStartFileDecidesWhatComesUp) {
  const QString config = Path("ring.zel");
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.What);
    QFile::remove(StartPath());
    QFile::remove(config);
    switch (c.Start) {
      case StartKind::Missing:
        break;
      case StartKind::Empty:
        WriteBytes(StartPath(), {});
        break;
      case StartKind::NamesGood:
        WriteConfig(config, kPair, 0.25L, 0.5L, 1);
        WriteBytes(StartPath(), config.toLocal8Bit());
        break;
      case StartKind::NamesMissing:
        WriteBytes(StartPath(), config.toLocal8Bit());
        break;
      case StartKind::NamesShort:
        WriteBytes(config, QByteArray(3911, '\0'));
        WriteBytes(StartPath(), config.toLocal8Bit());
        break;
    }
    dialogs_.Errors.clear();
    Restart();
    const corvanta::WorldState& w = *world_;

    EXPECT_EQ(w.FigureMode, c.FigureShown ? 1 : 0);
    EXPECT_EQ(Control<QPushButton>("Go")->isEnabled(), c.GoEnabled);
    EXPECT_EQ(Control<QLineEdit>("FName")->text(),
              c.FName != nullptr ? QString::fromLatin1(c.FName) : config);
    EXPECT_EQ(w.CurrentFile, c.CurrentFile != nullptr ? std::string(c.CurrentFile) : LocalFileName(config));
    EXPECT_EQ(Control<QLineEdit>("EditDT")->text(), QString::fromLatin1(c.EditDT));
    EXPECT_EQ(w.TimeStep, c.TimeStep);
    EXPECT_EQ(w.AnnDistance, c.AnnDistance);
    EXPECT_EQ(w.StopRequested, 1);
    EXPECT_EQ(dialogs_.Errors.size(), c.Errors) << dialogs_.Errors.join(u'|').toStdString();
    EXPECT_EQ(form_->viewSteps().PanStep, 5.0L);
    EXPECT_EQ(w.Scale, 120.0L);
    if (c.Start == StartKind::Missing) {
      EXPECT_EQ(StartFile(), QByteArray());  // created empty
    }

    if (c.Start == StartKind::NamesGood) {
      for (const TestPondon& p : kPair) {
        EXPECT_EQ(w.Present[p.Slot], 1);
        EXPECT_EQ(w.PosX[p.Slot], p.X);
        EXPECT_EQ(w.NewV[p.Slot], p.V);
        EXPECT_EQ(w.FigZ[p.Slot], p.Z);
      }
      EXPECT_EQ(w.AnnOn, 1);
      EXPECT_EQ(Cell(3, 3), QStringLiteral("0.5"));  // the listing shows slot 3's x
    }
    if (c.Start == StartKind::NamesMissing || c.Start == StartKind::NamesShort) {
      // The easy square in slots 1 to 4.
      for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(w.Present[slot], 1) << slot;
      EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
      EXPECT_FALSE(Cell(3, 1).isEmpty());
    }
  }
}

TEST_F(StartupTest, TheStartConfigurationsCommentaryIsShownAndCountsAsAChange) {
  const QString config = Path("ring.zel");
  WriteConfig(config, kPair, 0.25L, 0.5L, 0);
  corvanta::SaveCommentaryText(corvanta::CommentaryName(LocalFileName(config)), "first line\nsecond");
  WriteBytes(StartPath(), config.toLocal8Bit());
  Restart();
  EXPECT_EQ(Control<QPlainTextEdit>("Comment")->toPlainText(), QStringLiteral("first line\nsecond"));
  // Leaving the memo asks, although nothing was typed.
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions, QStringList{QStringLiteral("The text was changed. Save now?")});
}

TEST_F(StartupTest, ASecondStartOpensWhatSaveAsWrote) {
  UsePondons(kPair);
  world_->TimeStep = 0.125L;
  world_->AnnDistance = 0.75L;
  Control<QPushButton>("Go")->setEnabled(true);
  const QString saved = Path("saved.zel");
  dialogs_.SaveAnswers.push_back(saved);
  form_->Saveas1Click();
  ASSERT_EQ(StartFile(), saved.toLocal8Bit());

  Restart();
  EXPECT_EQ(world_->FigureMode, 0);
  EXPECT_EQ(world_->CurrentFile, LocalFileName(saved));
  EXPECT_EQ(world_->TimeStep, 0.125L);  // the file's time step is in force ...
  EXPECT_EQ(world_->AnnDistance, 0.75L);
  EXPECT_EQ(Control<QLineEdit>("EditDT")->text(), QStringLiteral("0.125"));  // ... and shown
  for (const TestPondon& p : kPair) EXPECT_EQ(world_->PosY[p.Slot], p.Y);

  // A plain Save right after start keeps the file's time step.
  form_->Save1Click();
  corvanta::WorldState back;
  ASSERT_TRUE(corvanta::ReadConfigFile(back, LocalFileName(saved)));
  corvanta::RestoreConfig(back);
  EXPECT_EQ(back.TimeStep, 0.125L);
  EXPECT_EQ(back.AnnDistance, 0.75L);
}

}  // namespace
