// Opening files the way the desktop does: a file named on the command line,
// a file dropped on the window, File > Recent Files and File > Examples, and
// the folder the file dialogs open in.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/edit_dialog.h"
#include "app/picture_area.h"
#include "app/recent_files.h"
#include "restart_fixture.h"
#include "support/unprivileged_files.h"
#include "support/within_seconds.h"

namespace {

TEST(ProgramCommandLine, NamesOneFileOrAsksForHelpOrTheVersion) {
  using Kind = ProgramCommandLine::Kind;
  const struct {
    QStringList Args;
    bool FirstLook;
    Kind What;
    QString FileOrText;  // the file, or the start of the text
  } cases[] = {
      {{"corvanta"}, false, Kind::Run, ""},
      {{"corvanta", "ring.zel"}, false, Kind::Run, "ring.zel"},
      {{"corvanta", "--", "-odd name.zel"}, false, Kind::Run, "-odd name.zel"},
      {{"corvanta", "--help"}, false, Kind::Help, "Usage: corvanta [options] [FILE.zel]"},
      {{"corvanta", "-v"}, false, Kind::Version, "corvanta 1.0.0 (Kx21-3-7B2)"},
      {{"corvanta", "a.zel", "b.zel"}, false, Kind::Error, "More than one file given: a.zel b.zel"},
      {{"corvanta", "--bogus"}, false, Kind::Error, "Unknown option 'bogus'. A file whose name begins with '-' goes after --"},
      // One word after one dash: an option's name, never its letters (-h in it asked for help).
      {{"corvanta", "-dash.zel"}, false, Kind::Error, "Unknown option 'dash.zel'. A file whose name begins with '-' goes after --"},
      {{"corvanta", "-dash.zel"}, true, Kind::Run, ""},
      {{"corvanta", "-help"}, false, Kind::Help, "Usage: corvanta [options] [FILE.zel]"},
      {{"corvanta", "--", "-dash.zel"}, false, Kind::Run, "-dash.zel"},
      // A name's bytes, one character each: not UTF-8 stays as it is.
      {{"corvanta", QString::fromLatin1("caf\xE9.zel")}, false, Kind::Run, QString::fromLatin1("caf\xE9.zel")},
      // Before the application has taken its own options away.
      {{"corvanta", "-platform", "offscreen", "--version"}, true, Kind::Version, "corvanta 1.0.0 (Kx21-3-7B2)"},
      {{"corvanta", "-platform", "offscreen", "ring.zel"}, true, Kind::Run, ""},
  };
  for (const auto& c : cases) {
    const ProgramCommandLine line = ParseProgramCommandLine(c.Args, c.FirstLook);
    EXPECT_EQ(line.What, c.What) << c.Args.join(' ').toStdString();
    const std::string got = c.What == Kind::Run ? line.File : line.Text.left(c.FileOrText.size()).toStdString();
    const std::string expected = c.What == Kind::Run ? c.FileOrText.toLatin1().toStdString() : c.FileOrText.toStdString();
    EXPECT_EQ(got, expected) << c.Args.join(' ').toStdString();
  }
}

class DesktopOpenTest : public RestartTest {
 protected:
  void SetUp() override {
    RestartTest::SetUp();
    // The examples the program finds: corvanta/examples in XDG_DATA_HOME.
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) saved_.push_back({name, qgetenv(name)});
    qputenv("XDG_DATA_HOME", TmpPath("data").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", TmpPath("nothing").toLocal8Bit());
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
    RestartTest::TearDown();
  }

  QString ExamplesPath() const { return Path("data/corvanta/examples"); }
  void MakeExamples(const QStringList& names) {
    ASSERT_TRUE(QDir().mkpath(ExamplesPath()));
    for (const QString& name : names) WriteConfig(ExamplesPath() + '/' + name, kPair, 0.5L, 0.25L, 0);
  }

  // The submenu as the user sees it when it opens: item texts, enabled or
  // not, one a line.
  std::string Items(const char* menuName) {
    auto* menu = Control<QMenu>(menuName);
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* a : menu->actions()) items << (a->isEnabled() ? "" : "(greyed) ") + a->text();
    return items.join('\n').toStdString();
  }
  void Choose(const char* menuName, int index) {
    auto* menu = Control<QMenu>(menuName);
    emit menu->aboutToShow();
    menu->actions().at(index)->trigger();
  }

  // Drags the files over the control and drops them there; whether the
  // window took the drop.
  bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    mime.setText(urls.isEmpty() ? QString() : urls.first().toString());
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();  // the file is opened once the drop is over
    return drop.isAccepted();
  }

  std::string FName() const { return Control<QLineEdit>("FName")->text().toStdString(); }

 private:
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(DesktopOpenTest, AFileNamedAtStartUpOpensAsOpenDoesAndABadOneLeavesTheStartUp) {
  const QString first = Path("first.zel"), named = Path("named.zel");
  WriteConfig(first, kPair, 0.25L, 0.5L, 0);
  WriteConfig(named, {{9, 1.5L, 0, 0.25L}}, 0.125L, 0.5L, 1);
  WriteBytes(StartPath(), first.toLocal8Bit());
  Restart();

  form_->OpenNamedFile(named);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
  EXPECT_EQ(world_->Present[9], 1);
  EXPECT_EQ(world_->Present[kPair[0].Slot], 0);
  EXPECT_EQ(world_->TimeStep, 0.125L);
  EXPECT_EQ(FName(), named.toStdString());
  EXPECT_EQ(StartFile(), named.toLocal8Bit());

  // The next start opens it; a bad name then gives Open's message and
  // leaves the world and the start file as start-up made them.
  Restart();
  const corvanta::WorldState before = *world_;
  form_->OpenNamedFile(Path("missing.zel"));
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_EQ(dialogs_.Errors[0].toStdString(), "File not found: " + Path("missing.zel").toStdString());
  EXPECT_EQ(world_->Present[9], 1);
  EXPECT_EQ(world_->PosX[9], before.PosX[9]);
  EXPECT_EQ(StartFile(), named.toLocal8Bit());
}

// At a first start the figure is shown: a bad file named then leaves it
// shown, Go disabled, after Open's message; the Open dialog's does not.
TEST_F(DesktopOpenTest, ABadFileNamedAtAFirstStartLeavesTheFigure) {
  form_->OpenNamedFile(Path("missing.zel"));
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_TRUE(world_->FigureMode);
  EXPECT_FALSE(Control<QPushButton>("Go")->isEnabled());
  EXPECT_FALSE(PixelsOf(kRedRgb).empty());  // the figure's lines
  EXPECT_EQ(StartFile(), QByteArray());
  dialogs_.OpenAnswers.push_back(Path("missing.zel"));
  Control<QAction>("Open1")->trigger();  // through the dialog: Open as it always was
  EXPECT_FALSE(world_->FigureMode);
}

TEST_F(DesktopOpenTest, AConfigurationDroppedAnywhereOnTheWindowIsOpened) {
  const QString dropped = Path("dropped.ZEL");
  WriteConfig(dropped, kPair, 0.5L, 0.25L, 0);
  WriteBytes(Path("notes.txt"), "a text");
  auto* comment = Control<QPlainTextEdit>("Comment");

  // Not a configuration: the window refuses it (the memo may take it as
  // text, as text fields do), and nothing is opened.
  QWidget* memo = comment->viewport();  // where a drop on the memo lands
  for (QWidget* target : {static_cast<QWidget*>(form_.get()), memo}) {
    const bool taken = Drop(target, {QUrl::fromLocalFile(Path("notes.txt"))});
    const bool takenUrl = Drop(target, {QUrl(QStringLiteral("https://example.org/a.zel"))});
    if (target == form_.get()) {
      EXPECT_FALSE(taken);
      EXPECT_FALSE(takenUrl);
    }
  }
  EXPECT_TRUE(world_->FigureMode);
  comment->setPlainText(QStringLiteral("No Comment"));

  // A configuration among other files, dropped on the memo: opened, and the
  // memo does not take its name as text.
  EXPECT_TRUE(Drop(memo, {QUrl::fromLocalFile(Path("notes.txt")), QUrl::fromLocalFile(dropped)}));
  EXPECT_FALSE(world_->FigureMode);
  EXPECT_EQ(FName(), dropped.toStdString());
  EXPECT_EQ(StartFile(), dropped.toLocal8Bit());
  EXPECT_EQ(comment->toPlainText().toStdString(), "No Comment");

  // Dropped on the picture, a file that is gone: Open's message.
  ASSERT_TRUE(QFile::remove(dropped));
  EXPECT_TRUE(Drop(form_->pictureArea(), {QUrl::fromLocalFile(dropped)}));
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_EQ(dialogs_.Errors[0].toStdString(), "File not found: " + dropped.toStdString());
}

TEST_F(DesktopOpenTest, RecentFilesListWhatWasOpenedAndSavedNewestFirst) {
  EXPECT_EQ(Items("Recent1"), "(greyed) No recent files");
  {  // The editor accepted with no file chosen: the figure's title is no file.
    TEditDlg editor(*world_, dialogs_, StartPath(), form_.get());
    form_->setEditDialog(&editor);
    QTimer::singleShot(0, &editor, [&editor] { editor.accept(); });
    form_->New1Click();
    form_->setEditDialog(nullptr);
  }
  EXPECT_EQ(Items("Recent1"), "(greyed) No recent files");

  const QString a = Path("a.zel"), b = Path("b&c.zel"), saved = Path("saved.zel");
  WriteConfig(a, kPair, 0.5L, 0.25L, 0);
  WriteConfig(b, kPair, 0.5L, 0.25L, 0);
  dialogs_.OpenAnswers.push_back(a);
  form_->Open1Click();
  form_->OpenNamedFile(b);
  dialogs_.SaveAnswers.push_back(saved);
  form_->Saveas1Click();
  form_->OpenNamedFile(a);  // again: moves to the top, no second entry
  form_->OpenNamedFile(Path("missing.zel"));  // not opened: not listed
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  const QString home = QDir::homePath();
  const auto shown = [&](const QString& f) { return f.startsWith(home + '/') ? '~' + f.mid(home.size()) : f; };
  const std::string first = ("&1 " + shown(a)).toStdString(), second = ("&2 " + shown(saved)).toStdString(),
                    third = ("&3 " + shown(b).replace('&', "&&")).toStdString();
  EXPECT_EQ(Items("Recent1"), first + "\n" + second + "\n" + third);

  // Kept for the next start, and a file that is gone is greyed.
  ASSERT_TRUE(QFile::remove(saved));
  Restart();
  EXPECT_EQ(Items("Recent1"), first + "\n(greyed) " + second + "\n" + third);
  Choose("Recent1", 2);
  EXPECT_EQ(FName(), b.toStdString());
  EXPECT_EQ(StartFile(), b.toLocal8Bit());
  EXPECT_EQ(Items("Recent1").substr(0, third.size()), "&1" + third.substr(2));

  // No more than RecentFiles::Capacity, the oldest dropped.
  for (int k = 0; k < RecentFiles::Capacity; ++k) {
    const QString f = Path(qPrintable(QStringLiteral("more%1.zel").arg(k)));
    WriteConfig(f, kPair, 0.5L, 0.25L, 0);
    form_->OpenNamedFile(f);
  }
  const QStringList full = QString::fromStdString(Items("Recent1")).split('\n');
  ASSERT_EQ(full.size(), RecentFiles::Capacity);
  EXPECT_TRUE(full.first().endsWith(QStringLiteral("more%1.zel").arg(RecentFiles::Capacity - 1)));
  EXPECT_TRUE(full.last().endsWith(QStringLiteral("more0.zel")));
}

// The list is a convenience: one that cannot be written never fails the
// command, nor skips what follows it (the start file, the commentary offer
// after Save As); a line on the status bar says so.
TEST_F(DesktopOpenTest, ARecentListThatCannotBeWrittenFailsNoCommand) {
  const QString a = Path("a.zel"), saved = Path("saved.zel");
  WriteConfig(a, kPair, 0.5L, 0.25L, 0);
  const RecentFiles recent(StartPath());
  WriteBytes(recent.SettingsPath(), "");
  ASSERT_EQ(::chmod(LocalFileName(recent.SettingsPath()).c_str(), 0444), 0);
  {
    corvanta::test::UnprivilegedFileAccess unprivileged;
    form_->OpenNamedFile(a);
    EXPECT_EQ(FName(), a.toStdString());
    EXPECT_EQ(StartFile(), a.toLocal8Bit());
    EXPECT_EQ(form_->statusBar()->currentMessage().toStdString(),
              ("The recent files were not kept: Access denied: " + recent.SettingsPath()).toStdString());

    form_->statusBar()->clearMessage();
    Control<QPlainTextEdit>("Comment")->setPlainText(QStringLiteral("notes"));
    dialogs_.SaveAnswers.push_back(saved);
    dialogs_.YesNoAnswers.push_back(true);
    form_->Saveas1Click();
    EXPECT_EQ(StartFile(), saved.toLocal8Bit());
    EXPECT_EQ(ReadBytes(Path("saved.txt")), QByteArray("notes"));  // offered and saved
    EXPECT_FALSE(form_->statusBar()->currentMessage().isEmpty());
  }
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
  EXPECT_EQ(ReadBytes(recent.SettingsPath()), QByteArray());
}

// What corvanta.conf may hold or be: a damaged list starts afresh quietly,
// and neither a pipe nor a huge file is read.
TEST_F(DesktopOpenTest, ARecentListOfAnyShapeIsReadWithoutHangingAndStartsAfresh) {
  const QString a = Path("a.zel");
  WriteConfig(a, kPair, 0.5L, 0.25L, 0);
  const RecentFiles recent(StartPath());
  const std::string conf = LocalFileName(recent.SettingsPath());
  const auto opensA = [&](const char* what, const std::string& listed = "(greyed) No recent files") {
    SCOPED_TRACE(what);
    dialogs_.Errors.clear();
    corvanta::test::WithinSeconds(10, [&] {
      EXPECT_EQ(Items("Recent1"), listed);
      form_->OpenNamedFile(a);
    }, what);
    EXPECT_EQ(FName(), a.toStdString());
    EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
  };
  std::string noise(4096, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  WriteBytes(recent.SettingsPath(), QByteArray::fromStdString(noise));
  opensA("random bytes");
  EXPECT_EQ(Items("Recent1").substr(0, 3), "&1 ");  // rewritten afresh, a.zel its one entry
  EXPECT_EQ(QString::fromStdString(Items("Recent1")).count('\n'), 0);

  ASSERT_EQ(::unlink(conf.c_str()), 0);
  ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0);
  opensA("a pipe");  // neither read nor written: the status bar says so
  EXPECT_FALSE(form_->statusBar()->currentMessage().isEmpty());
  const std::string kept = Items("Recent1");  // a.zel, in memory
  EXPECT_EQ(kept.substr(0, 3), "&1 ");

  ASSERT_EQ(::unlink(conf.c_str()), 0);
  {
    const int fd = ::open(conf.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 300 << 20), 0);  // 300 MB, sparse
    ::close(fd);
  }
  opensA("300 MB", kept);
  struct stat st {};
  ASSERT_EQ(::stat(conf.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 300 << 20);  // too large to read, so never written over
}

// A settings file that cannot be read may hold settings of this program's
// others: it is left as it is, the list and the speed live in memory until
// the program ends, and the status bar says why.
TEST_F(DesktopOpenTest, AnUnreadableSettingsFileIsLeftAndTheListKeptInMemory) {
  const QString a = Path("a.zel"), b = Path("b.zel");
  WriteConfig(a, kPair, 0.5L, 0.25L, 0);
  WriteConfig(b, kPair, 0.5L, 0.25L, 0);
  QString told;
  RecentFiles recent(StartPath(), [&](const QString& text) { told = text; });
  const QByteArray held = "speed=5\nrecent=/old.zel\n" + QByteArray(64 * 1024, '#') + "\n";
  WriteBytes(recent.SettingsPath(), held);

  form_->OpenNamedFile(a);
  form_->OpenNamedFile(b);
  EXPECT_EQ(form_->statusBar()->currentMessage().toStdString(),
            "corvanta.conf could not be read (File too large): left as it is; recent files and speed kept "
            "until you quit");
  EXPECT_EQ(Items("Recent1").substr(0, 3), "&1 ");
  EXPECT_NE(Items("Recent1").find("b.zel\n&2 "), std::string::npos) << Items("Recent1");
  EXPECT_NE(Items("Recent1").find("a.zel"), std::string::npos) << Items("Recent1");

  recent.SetRunSpeed(10);
  EXPECT_EQ(recent.RunSpeed(), 10);
  EXPECT_TRUE(told.contains(QStringLiteral("could not be read"))) << told.toStdString();
  EXPECT_EQ(ReadBytes(recent.SettingsPath()), held);
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();

  // Once it can be read again, the file is used again.
  WriteBytes(recent.SettingsPath(), "speed=7\n");
  EXPECT_EQ(recent.RunSpeed(), 7);
  recent.Add(a);
  EXPECT_EQ(ReadBytes(recent.SettingsPath()), QByteArray::fromStdString("speed=7\nrecent=" + LocalFileName(a) + "\n"));
}

TEST_F(DesktopOpenTest, ExamplesListsTheExamplesFolderAndOpensWhatIsChosen) {
  EXPECT_EQ(Items("Examples1"), "(greyed) No examples found");
  MakeExamples({"ring.zel", "bound-pair.zel"});
  WriteBytes(ExamplesPath() + "/ring.txt", "The ring");
  EXPECT_EQ(Items("Examples1"), "bound-pair.zel\nring.zel");
  Choose("Examples1", 1);
  EXPECT_EQ(FName(), (ExamplesPath() + "/ring.zel").toStdString());
  EXPECT_EQ(Control<QPlainTextEdit>("Comment")->toPlainText().toStdString(), "The ring");
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(DesktopOpenTest, FileDialogsOpenInTheCurrentFilesFolderElseTheExamplesElseHome) {
  // No examples, the figure shown: home.
  dialogs_.OpenAnswers.push_back(std::nullopt);
  form_->Open1Click();
  EXPECT_EQ(dialogs_.LastSetup.Folder.toStdString(), QDir::homePath().toStdString());

  MakeExamples({"ring.zel"});
  dialogs_.OpenAnswers.push_back(std::nullopt);
  form_->Open1Click();
  EXPECT_EQ(dialogs_.LastSetup.Folder.toStdString(), ExamplesPath().toStdString());

  // After a file is opened, the dialogs of the window and of the editor
  // open in its folder.
  ASSERT_TRUE(QDir().mkpath(Path("work")));
  WriteConfig(Path("work/w.zel"), kPair, 0.5L, 0.25L, 0);
  form_->OpenNamedFile(Path("work/w.zel"));
  dialogs_.OpenAnswers.push_back(std::nullopt);
  form_->Open1Click();
  EXPECT_EQ(dialogs_.LastSetup.Folder.toStdString(), Path("work").toStdString());
  dialogs_.LastSetup = {};
  dialogs_.SaveAnswers.push_back(std::nullopt);
  form_->Saveas1Click();
  EXPECT_EQ(dialogs_.LastSetup.Folder.toStdString(), Path("work").toStdString());
  TEditDlg editor(*world_, dialogs_, StartPath(), form_.get());
  dialogs_.LastSetup = {};
  dialogs_.SaveAnswers.push_back(std::nullopt);
  editor.SaveasClick();
  EXPECT_EQ(dialogs_.LastSetup.Folder.toStdString(), Path("work").toStdString());
}

// The shipped examples and the formula each one's commentary names.
const struct {
  const char* Name;
  corvanta::Formula Law;
} kExampleFormulas[] = {
    {"annihilation", corvanta::Formula::E}, {"bound-pair", corvanta::Formula::P},
    {"collapse", corvanta::Formula::E},     {"ring", corvanta::Formula::E},
    {"se-pair", corvanta::Formula::SE},     {"sp-cluster", corvanta::Formula::SP},
};

// Every way of opening a file in the window selects the formula its
// commentary's "Formula:" line names; without the line the formula stays.
TEST_F(DesktopOpenTest, OpeningAFileSelectsTheFormulaItsCommentaryNames) {
  ASSERT_TRUE(QDir().mkpath(ExamplesPath()));
  QStringList names;
  for (const auto& e : kExampleFormulas) {
    for (const char* ext : {".zel", ".txt"}) {
      const QString name = QString::fromLatin1(e.Name) + ext;
      ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANTA_EXAMPLES_DIR "/") + name, ExamplesPath() + '/' + name));
    }
    names << QString::fromLatin1(e.Name) + ".zel";
  }
  const auto shown = [&](const char* name) { return ExamplesPath() + '/' + name + ".zel"; };
  const auto away = [&](corvanta::Formula law) {  // another formula checked before each open
    Control<QRadioButton>(law == corvanta::Formula::Zero ? "EPondons" : "AcceleratZero")->setChecked(true);
  };
  ASSERT_EQ(Items("Examples1"), names.join('\n').toStdString());
  for (int i = 0; i < static_cast<int>(std::size(kExampleFormulas)); ++i) {
    const auto& e = kExampleFormulas[i];
    away(e.Law);
    Choose("Examples1", i);  // File > Examples
    EXPECT_EQ(FName(), shown(e.Name).toStdString());
    EXPECT_EQ(form_->CurrentFormula(), e.Law) << e.Name << " by Examples";
    away(e.Law);
    form_->OpenNamedFile(shown(e.Name));  // corvanta FILE
    EXPECT_EQ(form_->CurrentFormula(), e.Law) << e.Name << " on the command line";
  }
  away(corvanta::Formula::SE);
  dialogs_.OpenAnswers.push_back(shown("se-pair"));
  form_->Open1Click();  // File > Open
  EXPECT_EQ(form_->CurrentFormula(), corvanta::Formula::SE);
  away(corvanta::Formula::P);
  Choose("Recent1", 4);  // File > Recent Files: the fifth latest is bound-pair
  EXPECT_EQ(FName(), shown("bound-pair").toStdString());
  EXPECT_EQ(form_->CurrentFormula(), corvanta::Formula::P);
  away(corvanta::Formula::SP);
  ASSERT_TRUE(Drop(Control<QWidget>("Picture"), {QUrl::fromLocalFile(shown("sp-cluster"))}));  // a drop
  EXPECT_EQ(form_->CurrentFormula(), corvanta::Formula::SP);
  Restart();  // start-up opens the start file's configuration
  EXPECT_EQ(form_->CurrentFormula(), corvanta::Formula::SP);

  // Without the line, or with one that names no formula, it stays.
  for (const char* commentary : std::initializer_list<const char*>{nullptr, "A note\n", "Formula: SP-Pondons\nFormula: p\n"}) {
    const QString file = Path("plain.zel");
    WriteConfig(file, kPair, 0.5L, 0.25L, 0);
    QFile::remove(Path("plain.txt"));
    if (commentary) WriteBytes(Path("plain.txt"), commentary);
    Control<QRadioButton>("SEPondons")->setChecked(true);
    form_->OpenNamedFile(file);
    EXPECT_EQ(FName(), file.toStdString());
    EXPECT_EQ(form_->CurrentFormula(), corvanta::Formula::SE) << (commentary ? commentary : "no commentary");
  }
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join('|').toStdString();
}

}  // namespace
