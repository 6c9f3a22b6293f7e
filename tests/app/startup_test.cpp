// Start-up: what the start file names decides what the window shows first,
// which time step and annihilation distance are in force, and what EditDT says.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include "restart_fixture.h"
#include "support/within_seconds.h"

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

    EXPECT_EQ(w.FigureMode, c.FigureShown);
    EXPECT_EQ(Control<QPushButton>("Go")->isEnabled(), c.GoEnabled);
    EXPECT_EQ(Control<QLineEdit>("FName")->text(),
              c.FName != nullptr ? QString::fromLatin1(c.FName) : config);
    EXPECT_EQ(w.CurrentFile, c.CurrentFile != nullptr ? std::string(c.CurrentFile) : LocalFileName(config));
    EXPECT_EQ(Control<QLineEdit>("EditDT")->text(), QString::fromLatin1(c.EditDT));
    EXPECT_EQ(w.TimeStep, c.TimeStep);
    EXPECT_EQ(w.AnnDistance, c.AnnDistance);
    EXPECT_TRUE(w.StopRequested);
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

TEST_F(StartupTest, TheStartConfigurationsCommentaryIsShownAndIsNoChange) {
  const QString config = Path("ring.zel");
  WriteConfig(config, kPair, 0.25L, 0.5L, 0);
  WriteBytes(Path("ring.txt"), "first line\r\nsecond");
  WriteBytes(StartPath(), config.toLocal8Bit());
  Restart();
  auto* memo = Control<QPlainTextEdit>("Comment");
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("first line\nsecond"));
  // Loading is no change: leaving the memo asks nothing; typing is one.
  form_->CommentExit();
  EXPECT_TRUE(dialogs_.Questions.isEmpty());
  memo->moveCursor(QTextCursor::End);
  memo->insertPlainText(QStringLiteral("!"));
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions, QStringList{QStringLiteral("The text was changed. Save now?")});
}

// Pipes and endless devices where start-up reads a file: the window comes up
// at once, says what it refused, and falls back as for a file it cannot use.
TEST_F(StartupTest, APipeOrADeviceInsteadOfAFileIsRefusedAtOnce) {
  const QString config = Path("ring.zel");
  enum class Where { StartFile, Configuration, Commentary };
  const struct {
    const char* What;
    Where Place;
    bool Pipe;  // else a link to /dev/zero
    const char* FName;
  } cases[] = {
      {"start file, a pipe", Where::StartFile, true, "File Name"},
      {"start file, endless", Where::StartFile, false, "File Name"},
      {"configuration, a pipe", Where::Configuration, true, "The easy square"},
      {"configuration, endless", Where::Configuration, false, "The easy square"},
      {"commentary, a pipe", Where::Commentary, true, nullptr},
      {"commentary, endless", Where::Commentary, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (const char* name : {"Start.048", "ring.zel", "ring.txt"}) QFile::remove(Path(name));
    if (c.Place != Where::Configuration) WriteConfig(config, kPair, 0.25L, 0.5L, 0);
    if (c.Place != Where::StartFile) WriteBytes(StartPath(), config.toLocal8Bit());
    const QString hostile = c.Place == Where::StartFile       ? StartPath()
                            : c.Place == Where::Configuration ? config
                                                              : Path("ring.txt");
    const std::string bytes = LocalFileName(hostile);
    ASSERT_EQ(c.Pipe ? ::mkfifo(bytes.c_str(), 0644) : ::symlink("/dev/zero", bytes.c_str()), 0);
    dialogs_.Errors.clear();
    corvanta::test::WithinSeconds(10, [&] { Restart(); }, "start-up");
    EXPECT_EQ(dialogs_.Errors, QStringList{QStringLiteral("Not a regular file: ") + hostile});
    EXPECT_EQ(Control<QLineEdit>("FName")->text(), c.FName ? QString::fromLatin1(c.FName) : config);
    EXPECT_EQ(Control<QPlainTextEdit>("Comment")->toPlainText(), QStringLiteral("No Comment"));
    struct stat st {};
    ASSERT_EQ(::lstat(bytes.c_str(), &st), 0);
    EXPECT_TRUE(c.Pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));  // left as it was
  }
}

// A start file of blanks or a line end names no file: the figure comes up,
// and no file named by the blanks is ever written.
TEST_F(StartupTest, ABlankStartFileNamesNoFile) {
  for (const char* content : {"\n", "  ", " \t\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(content));
    WriteBytes(StartPath(), content);
    Restart();
    EXPECT_TRUE(world_->FigureMode);
    EXPECT_EQ(world_->StartFileName, "");
    form_->Velons1Click();  // the built-in set; Save then asks for a name
    dialogs_.SaveAnswers.push_back(std::nullopt);
    const int asked = dialogs_.SaveCalls;
    form_->Save1Click();
    EXPECT_EQ(dialogs_.SaveCalls, asked + 1);
    EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
  }
}

// The start file's path is used as bytes, whether or not they are UTF-8 (a
// configuration folder from the environment, say).
TEST_F(StartupTest, AStartFileNameThatIsNotUtf8IsUsedAsItIs) {
  const std::string folder = *tmp_ / "caf\xE9";
  const std::string start = folder + "/corvanta/Start.048";
  form_.reset();
  world_ = std::make_unique<corvanta::WorldState>();
  form_ = std::make_unique<TMainForm>(*world_, dialogs_, ShownFileName(start));
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
  EXPECT_EQ(corvanta::test::ReadBytes(start), "");  // created where the bytes say
  EXPECT_EQ(tmp_->Entries(), (std::set<std::string>{"Start.048", "caf\xE9"}));  // no other name made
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
  EXPECT_FALSE(world_->FigureMode);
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
