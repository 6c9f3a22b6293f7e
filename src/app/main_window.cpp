/*
 * Turns menu items, shortcuts, buttons, mouse drags and dropped files into calls on helper objects
 * for files, running, drawing, lab tools and export, which share one world with the window. A
 * signal usually passes through a Guarded lambda to a short handler, which calls a helper or
 * changes the world and then redraws. Hooks set once at the start carry news the other way, from
 * the file commands and the run to the watch, the plot and the controls. The construction order
 * matters, since the helpers hold references to controls and to helpers made before them. The
 * layout is worked out by hand from the client size and the panel height.
 */
#include "app/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "app/about_box.h"
#include "app/client_area.h"
#include "app/commentary_page.h"
#include "app/double_click_label.h"
#include "app/export_commands.h"
#include "app/file_commands.h"
#include "app/file_drop_watch.h"
#include "app/field_leave_watch.h"
#include "app/file_list_menu.h"
#include "app/go_button.h"
#include "app/fitted_text.h"
#include "app/help_viewer.h"
#include "app/lab_tools.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/numeric_key_filter.h"
#include "app/picture_area.h"
#include "app/program_icon.h"
#include "app/program_places.h"
#include "app/recent_files.h"
#include "app/run_controller.h"
#include "app/pan_splitter.h"
#include "app/plot_window.h"
#include "core/view_fit.h"
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "app/scene_renderer.h"
#include "app/screen_centre.h"
#include "app/shortcut_priority.h"
#include "app/status_text.h"
#include "app/ui_style.h"
#include "app/window_numbers.h"
#include "core/errors.h"
#include "core/version.h"

using corvanta::Angles;
using corvanta::Real;

namespace {

// How long a passing note stays on the status bar.
constexpr int kStatusMessageMs = 10000;

}  // namespace

// Each step uses what the ones before it made: the menus need the actions, the commands need the
// controls, and the connections need both. The settings wait for run_ and the speed items, and
// FormCreate comes last because start-up uses the laid-out window and the hooks.
TMainForm::TMainForm(corvanta::WorldState& world, DialogService& dialogs, QString startFilePath,
                     QWidget* parent)
    : QMainWindow(parent), world_(world), dialogs_(dialogs) {
  SetUpWindow();
  CreateControls();
  CreateActions();
  CreateMenus();
  CreateStatusBar();
  CreateCommands(std::move(startFilePath));
  ConnectCommands();
  ConnectControls();
  WatchKeysAndFocus();
  ReadSettings();
  ShowAtStartSize();
  Guarded([&] { FormCreate(); });
}

// The three watches are installed on the application, which main makes before the window and which
// outlives it. They come off first, before the members they work with are destroyed.
TMainForm::~TMainForm() {
  qApp->removeEventFilter(drops_);
  qApp->removeEventFilter(leaving_);
  qApp->removeEventFilter(shortcuts_);
}

// --- Building the window ---

void TMainForm::SetUpWindow() {
  InitWindowResources();
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral(" << The Corvanta %1>>").arg(QLatin1String(corvanta::ProgramVersion)));
  setWindowIcon(ProgramIcon());
  // Controls that set no font of their own inherit this one.
  setFont(UiFont(11));
}

// The model comes first because the listing view is given it while the controls are built.
void TMainForm::CreateControls() {
  listing_ = new ListingModel(this);
  listing_->setObjectName(QStringLiteral("VelonsTableModel"));
  ui_ = BuildMainFormControls(*this, listing_);
}

// Makes an item whose handler runs inside Guarded, whether it was chosen in a menu or by its
// shortcut. The handler takes no argument, so one that needs the check mark reads it from the
// action.
QAction* TMainForm::Action(const char* name, const char* caption, QKeySequence shortcut,
                           void (TMainForm::*handler)()) {
  auto* action = new QAction(QString::fromLatin1(caption), this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  return action;
}

// Listens to toggled, not triggered, so the handler also runs when code changes the mark, as
// MoveToCenterClick does with Follow Centre. Setting the state an item already has emits nothing.
QAction* TMainForm::CheckAction(const char* name, const char* caption, QKeySequence shortcut,
                                void (TMainForm::*changed)(bool)) {
  auto* action = new QAction(QString::fromLatin1(caption), this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  action->setCheckable(true);
  connect(action, &QAction::toggled, this, [this, changed](bool on) { Guarded([&] { (this->*changed)(on); }); });
  return action;
}

void TMainForm::CreateActions() {
  using Keys = QKeySequence;
  Actions& a = actions_;
  // File
  a.New1 = Action("New1", "New", Keys(Qt::Key_F2), &TMainForm::New1Click);
  a.Open1 = Action("Open1", "Open", Keys(Qt::Key_F3), &TMainForm::Open1Click);
  a.Save1 = Action("Save1", "Save", Keys(Qt::CTRL | Qt::Key_S), &TMainForm::Save1Click);
  a.Saveas1 = Action("Saveas1", "Save As ...", Keys(), &TMainForm::Saveas1Click);
  a.NewEmpty1 = Action("NewEmpty1", "New Empty", Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N), &TMainForm::NewEmpty1Click);
  a.ExportPicture1 =
      Action("ExportPicture1", "Export Picture ...", Keys(Qt::CTRL | Qt::Key_E), &TMainForm::ExportPictureClick);
  a.ExportRun1 = Action("ExportRun1", "Export Run as CSV ...", Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                        &TMainForm::ExportRunClick);
  a.ExportPlot1 = Action("ExportPlot1", "Export Plot (PNG) ...", Keys(), &TMainForm::ExportPlotClick);
  a.ExportMovie1 = Action("ExportMovie1", "Export Movie ...", Keys(), &TMainForm::ExportMovieClick);
  a.ExportPlotData1 =
      Action("ExportPlotData1", "Export Plot Data (CSV) ...", Keys(), &TMainForm::ExportPlotDataClick);
  a.Exit1 = Action("Exit1", "Exit", Keys(Qt::ALT | Qt::Key_X), &TMainForm::Exit1Click);
  // View, Show Images
  a.Velons1 = Action("Velons1", "Zelons", Keys(Qt::Key_F5), &TMainForm::Velons1Click);
  a.Spiral1 = Action("Spiral1", "Spiral", Keys(), &TMainForm::Spiral1Click);
  a.ShowSpin = CheckAction("ShowSpin", "ShowSpin", Keys(Qt::Key_F6), &TMainForm::SpinShown);
  a.ShowNumbersOfPoints =
      CheckAction("ShowNumbersOfPoints", "Show Numbers of Points", Keys(Qt::Key_F7), &TMainForm::NumbersShown);
  a.MoveToCenter = Action("MoveToCenter", "Move to center", Keys(Qt::Key_F8), &TMainForm::MoveToCenterClick);
  a.Trails1 = Action("Trails1", "Trails", Keys(Qt::Key_F4), &TMainForm::TrailsClick);
  // Made by Action, so TrailsClick follows the user's choice of the item; a setChecked in code
  // would change the mark without telling the renderer. Large Points works the same way.
  a.Trails1->setCheckable(true);
  a.LargePoints1 = Action("LargePoints1", "Large Points", Keys(), &TMainForm::LargePointsClick);
  a.LargePoints1->setCheckable(true);
  a.Fit1 = Action("Fit1", "Fit", Keys(Qt::Key_F9), &TMainForm::FitClick);
  a.FollowCentre1 = CheckAction("FollowCentre1", "Follow Centre", Keys(), &TMainForm::FollowCentreChanged);
  a.PlotWindow1 = CheckAction("PlotWindow1", "Plot Window", Keys(), &TMainForm::PlotWindowShown);
  // Run
  a.BackToStart1 = Action("BackToStart1", "Back to Start", Keys(Qt::CTRL | Qt::Key_B), &TMainForm::BackToStartClick);
  a.RevertToFile1 =
      Action("RevertToFile1", "Revert to File", Keys(Qt::CTRL | Qt::Key_R), &TMainForm::RevertToFileClick);
  a.Undo1 = Action("Undo1", "Undo", Keys(Qt::CTRL | Qt::Key_Z), &TMainForm::UndoClick);
  a.Step1 = Action("Step1", "Step", Keys(Qt::Key_F10), &TMainForm::StepClick);
  a.RunSteps1 = Action("RunSteps1", "Run Steps ...", Keys(Qt::CTRL | Qt::Key_G), &TMainForm::RunStepsClick);
  a.Speeds = new QActionGroup(this);
  for (const int speed : kSpeeds) {
    // Speed 0 becomes "Fastest" with the name SpeedFastest; 1000 becomes "1000 steps/s" with the
    // name Speed1000.
    const bool fastest = speed == 0;
    auto* item = new QAction(fastest ? QStringLiteral("Fastest") : QStringLiteral("%1 steps/s").arg(speed), a.Speeds);
    item->setObjectName(QStringLiteral("Speed%1").arg(fastest ? QStringLiteral("Fastest") : QString::number(speed)));
    item->setCheckable(true);
    // ChooseSpeed finds the item again by this number.
    item->setData(speed);
    // setChecked does not emit triggered, so ChooseSpeed is not called here, where run_ does not
    // exist yet.
    item->setChecked(fastest);
    connect(item, &QAction::triggered, this, [this, speed] { Guarded([&] { ChooseSpeed(speed, true); }); });
  }
  a.Integrators = new QActionGroup(this);
  for (const corvanta::Integrator kind : corvanta::AllIntegrators) {
    auto* item = new QAction(QLatin1String(corvanta::IntegratorName(kind)), a.Integrators);
    item->setObjectName(QStringLiteral("Integrator_%1").arg(QLatin1String(corvanta::IntegratorName(kind))));
    item->setCheckable(true);
    // SelectIntegrator compares this number with the enum value to find the item to check.
    item->setData(static_cast<int>(kind));
    item->setChecked(kind == corvanta::Integrator::Euler);
    connect(item, &QAction::triggered, this, [this, kind] { Guarded([&] { SelectIntegrator(kind); }); });
  }
  // The caption is empty for now; ShowTolerance writes it, with the number, while the menus are
  // built.
  a.Tolerance1 = Action("Tolerance1", "", Keys(), &TMainForm::ToleranceClick);
  // Double is for exploring quickly, never the default: where it is in
  // force the status bar says so.
  a.Precisions = new QActionGroup(this);
  const bool hasDouble = corvanta::MachineHasDoubleTarget();
  for (const auto precision : {corvanta::StepPrecision::Extended, corvanta::StepPrecision::Double}) {
    const bool extended = precision == corvanta::StepPrecision::Extended;
    auto* item = new QAction(extended           ? QStringLiteral("80 Bits (Extended)")
                             : hasDouble        ? QStringLiteral("Double (Fast, for Exploring)")
                                                : QStringLiteral("Double (Needs AVX2 and FMA)"),
                             a.Precisions);
    item->setObjectName(extended ? QStringLiteral("PrecisionExtended") : QStringLiteral("PrecisionDouble"));
    item->setCheckable(true);
    item->setChecked(extended);
    // The 80-bit item can be chosen on every machine. Without AVX2 and FMA the double item stays
    // in the menu, disabled, and its caption says what it needs.
    item->setEnabled(extended || hasDouble);
    item->setStatusTip(extended ? QStringLiteral("Every step in the program's 80-bit arithmetic")
                                : QStringLiteral("Steps in double: %1").arg(QLatin1String(corvanta::DoubleTargetName())));
    // The group checks the item; the run steps in it from the next step on.
    connect(item, &QAction::triggered, this,
            [this, precision] { Guarded([&] { run_->ChoosePrecision(precision); }); });
  }
  a.ReverseVelocities1 = Action("ReverseVelocities1", "Reverse Velocities", Keys(), &TMainForm::ReverseVelocitiesClick);
  // Manager
  a.Left1 = Action("Left1", "Left", Keys(Qt::CTRL | Qt::Key_Left), &TMainForm::Left1Click);
  a.Right1 = Action("Right1", "Right", Keys(Qt::CTRL | Qt::Key_Right), &TMainForm::Right1Click);
  a.Up1 = Action("Up1", "Up", Keys(Qt::CTRL | Qt::Key_Up), &TMainForm::Up1Click);
  a.Down1 = Action("Down1", "Down", Keys(Qt::CTRL | Qt::Key_Down), &TMainForm::Down1Click);
  // Help
  a.Help1 = Action("Help1", "English Help", Keys(Qt::Key_F1), &TMainForm::Help1Click);
  a.RusHelp = Action("RusHelp", "Russian Help", Keys(Qt::CTRL | Qt::Key_F1), &TMainForm::RusHelpClick);
  a.PolHelp = Action("PolHelp", "Poland Help", Keys(Qt::SHIFT | Qt::Key_F1), &TMainForm::PolHelpClick);
  a.About1 = Action("About1", "About", Keys(), &TMainForm::About1Click);
}

void TMainForm::CreateMenus() {
  const Actions& a = actions_;
  // Names a menu and hands it back, so that it can be made, named and stored in one expression.
  const auto menu = [](QMenu* m, const char* name) {
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // The file lists are filled as they open.
  const auto fileList = [&](QMenu* m, void (TMainForm::*show)()) {
    // Filling at aboutToShow means that the list is read anew each time the submenu opens, so a
    // file added since the last time can appear.
    connect(m, &QMenu::aboutToShow, this, [this, show] { Guarded([&] { (this->*show)(); }); });
    return m;
  };
  QMenuBar* bar = menuBar();
  QMenu* file = menu(bar->addMenu(QStringLiteral("File")), "File1");
  file->addActions({a.New1, a.Open1, a.Save1, a.Saveas1});
  file->addSeparator();
  file->addAction(a.NewEmpty1);
  menus_.Examples1 = fileList(menu(file->addMenu(QStringLiteral("Examples")), "Examples1"), &TMainForm::Examples1Show);
  menus_.Recent1 = fileList(menu(file->addMenu(QStringLiteral("Recent Files")), "Recent1"), &TMainForm::Recent1Show);
  file->addActions({a.ExportPicture1, a.ExportRun1, a.ExportPlot1, a.ExportPlotData1, a.ExportMovie1});
  file->addSeparator()->setObjectName(QStringLiteral("N1"));
  file->addAction(a.Exit1);

  QMenu* view = menu(bar->addMenu(QStringLiteral("View")), "View1");
  menus_.Images = menu(view->addMenu(QStringLiteral("Show Images")), "Images");
  menus_.Images->addActions({a.Velons1, a.Spiral1});
  view->addActions({a.ShowSpin, a.ShowNumbersOfPoints, a.MoveToCenter});
  view->addSeparator();
  view->addActions({a.Trails1, a.LargePoints1, a.Fit1, a.FollowCentre1});
  view->addSeparator();
  view->addAction(a.PlotWindow1);

  QMenu* run = menu(bar->addMenu(QStringLiteral("Run")), "Run1");
  run->addActions({a.BackToStart1, a.RevertToFile1, a.Undo1});
  run->addSeparator();
  run->addActions({a.Step1, a.RunSteps1});
  menus_.Speed1 = menu(run->addMenu(QStringLiteral("Speed")), "Speed1");
  menus_.Speed1->addActions(a.Speeds->actions());
  run->addSeparator();
  QMenu* integrator = menu(run->addMenu(QStringLiteral("Integrator")), "Integrator1");
  integrator->addActions(a.Integrators->actions());
  integrator->addSeparator();
  integrator->addAction(a.Tolerance1);
  // Gives the tolerance item its first caption; ToleranceClick renews it after a change.
  ShowTolerance();
  QMenu* precision = menu(run->addMenu(QStringLiteral("Precision")), "Precision1");
  precision->addActions(a.Precisions->actions());
  run->addAction(a.ReverseVelocities1);

  // Never shown: its items act through their shortcuts, held by the window.
  QMenu* manager = menu(new QMenu(QStringLiteral("Manager"), this), "Manager1");
  manager->addActions({a.Left1, a.Right1, a.Up1, a.Down1});
  addActions(manager->actions());

  QMenu* help = menu(bar->addMenu(QStringLiteral("Help")), "Help0");
  help->addActions({a.Help1, a.RusHelp, a.PolHelp, a.About1});
}

void TMainForm::CreateStatusBar() {
  // Below the client area, as the menu bar is above it.
  stepStatus_ = new StatusText(QStringLiteral("Step 0    t = 0"));
  stepStatus_->setObjectName(QStringLiteral("StepStatus"));
  // The stretch of 1 gives the text the free width. It is an ordinary widget of the bar, not a
  // permanent one, so a passing message covers it and it returns when the message ends.
  statusBar()->addWidget(stepStatus_, 1);
  statusBar()->setSizeGripEnabled(false);
}

// The order follows the references: files_ takes the renderer, the commentary and the recent list;
// the plot takes the watch; lab_ takes files_, the watch and the plot. recent_ is made before
// startFilePath is moved into files_, since after the move the string no longer holds the path.
void TMainForm::CreateCommands(QString startFilePath) {
  // The renderer asks for the size when it needs it, and gets the outer width and the top of Pan,
  // not the picture widget's own size. ComputeCentre uses the same two numbers, so the two must
  // change together.
  renderer_ = std::make_unique<SceneRenderer>(world_, *ui_.Picture, *this, [this] {
    return QSize(OuterWidth(), PanTop());
  });
  commentary_ = std::make_unique<CommentaryPage>(this, world_, dialogs_, *ui_.Comment);
  // The list is a convenience: a failure to keep it is a line on the status
  // bar for a while, never an error box.
  recent_ = std::make_unique<RecentFiles>(startFilePath, [this](const QString& text) {
    statusBar()->showMessage(text, kStatusMessageMs);
  });
  files_ = std::make_unique<FileCommands>(
      this, world_, dialogs_, std::move(startFilePath), *renderer_, *listing_, *commentary_, *recent_,
      FileCommands::Controls{ui_.FName, ui_.EditDT, ui_.LTime, ui_.Go, ui_.Null00});
  // The run reads the formula from the radio buttons through a callback and switches the Show
  // Images commands through another, so it needs to know neither.
  run_ = std::make_unique<RunController>(
      this, world_, dialogs_, *renderer_, *listing_,
      RunController::Controls{ui_.Go, ui_.ShapeLime, ui_.ShapeRed, ui_.Null00, ui_.LTime,
                              ui_.ShowList, ui_.Picture, ui_.VelonsTable, stepStatus_},
      [this] { return CurrentFormula(); }, [this](bool on) { SetImagesEnabled(on); });
  watch_ = std::make_unique<RunWatch>(world_);
  plot_ = new RunPlotView(*watch_, ui_.PlotPage);
  plot_->setObjectName(QStringLiteral("Plot"));
  // BuildPages gave the page its layout without margins, so the plot fills the page.
  ui_.PlotPage->layout()->addWidget(plot_);
  plotWindow_ = new PlotWindow(*watch_, *plot_, this);
  splitter_ = new PanSplitter(ui_.Client);
  // The lab tools get no reference to the run; this callback is their way to stop it. What they
  // change in the step count is shown by the window's handlers.
  lab_ = std::make_unique<LabTools>(this, world_, dialogs_, *watch_, *files_, *renderer_, *plot_,
                                    [this] { run_->Stop(); });
  exports_ = std::make_unique<ExportCommands>(this, world_, dialogs_, *ui_.Picture, *watch_);
}

void TMainForm::ConnectCommands() {
  // Closing the plot window unchecks its item.
  connect(plotWindow_, &PlotWindow::visibilityChanged, actions_.PlotWindow1, &QAction::setChecked);
  // The hooks go in by position: before a change, after a fresh start, a formula to select, an
  // integrator line to take. Two that swapped places could compile if their types agree, so keep
  // to the order of the struct.
  files_->SetHooks({[this] { watch_->NoteBeforeChange(); },
                    [this] {
                      lab_->StartAfresh();
                      run_->ShowStepStatus();
                    },
                    [this](corvanta::Formula f) { SelectFormula(f); },
                    [this](const corvanta::CommentaryIntegratorLine& line) { TakeIntegratorLine(line); }});
  RunController::Hooks runHooks;
  // A record replays from its start with nothing kept: so does the run.
  runHooks.Started = [this] {
    // The state before the run is noted first; the record then starts with the formula and the
    // stepper's choice in force.
    watch_->NoteBeforeChange();
    watch_->NoteRunStart(CurrentFormula(), run_->CurrentStepper().Choice());
    run_->ForgetKept();
  };
  runHooks.SingleStep = [this] {
    watch_->NoteBeforeChange();
    // A single step forgets the kept values just when NoteSingleStep answers true, while a start
    // with Go does so each time.
    if (watch_->NoteSingleStep(CurrentFormula(), run_->CurrentStepper().Choice())) run_->ForgetKept();
  };
  runHooks.OnStepThreads = [this](corvanta::WorkerPool& pool, int threads) {
    watch_->MeasurePendingEnergy(pool, threads);
  };
  runHooks.BeforeStep = [this](corvanta::Formula f) {
    // The choice is read again at every step, so an integrator changed during a run is noted with
    // the first step that uses it.
    watch_->NoteBeforeStep(f, run_->CurrentStepper().Choice());
  };
  runHooks.Stepped = [this](corvanta::Formula f) {
    watch_->NoteStep(f);
    // Follow Centre acts after the watch has noted the step, and at each step, not at each
    // drawing. The check mark is read each time, so it can be switched during a run.
    if (actions_.FollowCentre1->isChecked())
      corvanta::CentreOnLivePondons(world_, ui_.Picture->width(), ui_.Picture->height());
  };
  runHooks.Presented = [this] { plot_->Refresh(); };
  run_->SetHooks(std::move(runHooks));
}

void TMainForm::ConnectControls() {
  const auto button = [&](QAbstractButton* b, void (TMainForm::*handler)()) {
    // clicked comes from the mouse, from the repeat of a held arrow and from click() in code;
    // keyPressEvent relies on the last to press Go.
    connect(b, &QAbstractButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  button(ui_.VelTeta, &TMainForm::VelTetaClick);
  button(ui_.VelTeta1, &TMainForm::VelTeta1Click);
  button(ui_.VelPsi, &TMainForm::VelPsiClick);
  button(ui_.VelPsi1, &TMainForm::VelPsi1Click);
  button(ui_.VelPhi, &TMainForm::VelPhiClick);
  button(ui_.VelPhi1, &TMainForm::VelPhi1Click);
  button(ui_.VelStop, &TMainForm::VelStopClick);
  button(ui_.VelBack, &TMainForm::VelBackClick);
  button(ui_.VelForvard, &TMainForm::VelForvardClick);
  button(ui_.Go, &TMainForm::GoClick);
  button(ui_.Null00, &TMainForm::Null00Click);
  // Step, Run Steps and Reverse Velocities are enabled where Go is, from the start.
  const auto followGo = [this](bool enabled) {
    actions_.Step1->setEnabled(enabled);
    actions_.RunSteps1->setEnabled(enabled);
    actions_.ReverseVelocities1->setEnabled(enabled);
  };
  connect(ui_.Go, &GoButton::enabledChanged, this, followGo);
  // The signal tells of changes alone, and Go was disabled before this connection was made, so the
  // first state is passed on by hand.
  followGo(ui_.Go->isEnabled());

  connect(ui_.ShowList, &QCheckBox::toggled, this, [this] { Guarded([&] { ShowListClick(); }); });
  connect(ui_.TrackBar, &QSlider::valueChanged, this, [this] { Guarded([&] { TrackBarChange(); }); });
  connect(ui_.Timer, &QTimer::timeout, this, [this] { Guarded([&] { TimerTimer(); }); });
  // textChanged also comes when code replaces the text, not just when the user types, so
  // CommentChange hears of both.
  connect(ui_.Comment, &QPlainTextEdit::textChanged, this, [this] { Guarded([&] { CommentChange(); }); });
  connect(ui_.Picture, &PictureArea::mousePressed, this, [this](Qt::MouseButton b, int x, int y) {
    Guarded([&] { FormMouseDown(b, x, y); });
  });
  connect(ui_.Picture, &PictureArea::mouseReleased, this, [this](Qt::MouseButton b, int x, int y) {
    Guarded([&] { FormMouseUp(b, x, y); });
  });
  connect(ui_.LTime, &DoubleClickLabel::doubleClicked, this, [this] { Guarded([&] { LTimeDblClick(); }); });
  connect(ui_.VelonsTable, &ListingView::gridDoubleClicked, this,
          [this] { Guarded([&] { VelonsTableDblClick(); }); });
  connect(ui_.Client, &ClientArea::resized, this, &TMainForm::ClientResized);
  connect(splitter_, &PanSplitter::dragged, this, &TMainForm::SplitAt);
  // Asks for the designed height: in a client area 500 high the split goes to 500 - 182 = 318,
  // which SplitAt turns back into a panel of 182.
  connect(splitter_, &PanSplitter::resetAsked, this, [this] { SplitAt(centralWidget()->height() - kPanHeight); });
}

void TMainForm::WatchKeysAndFocus() {
  // The time-step field's key filter asks EditDTKeyPress about every character.
  ui_.EditDT->installEventFilter(new NumericKeyFilter(ui_.EditDT, [this](QChar& key) {
    // If the check itself fails, the key becomes 27, the same mark EditDTKeyPress sets for a
    // character the field does not take.
    if (!RunGuarded(this, dialogs_, [&] { EditDTKeyPress(key); })) key = QChar(27);
  }));
  // These three watch every control of the window, so the application's
  // events: the window's shortcuts win over the keys the focused control
  // would take; leaving the time-step field or the memo (the focus may come
  // back to any control); a .zel file dropped on any control.
  shortcuts_ = new ShortcutPriority(this, actions_.Undo1);
  shortcuts_->Track();
  leaving_ = new FieldLeaveWatch(this, menuBar(), [this](QWidget* field) { LeaveField(field); });
  // LeaveField tells these two fields apart; a further watched field needs a branch there.
  leaving_->Watch(ui_.EditDT);
  leaving_->Watch(ui_.Comment);
  drops_ = new FileDropWatch(
      this, [this](QDropEvent* drop) { Guarded([&] { FormDragOver(drop); }); },
      [this](QDropEvent* drop) { Guarded([&] { FormDragDrop(drop); }); });
  qApp->installEventFilter(shortcuts_);
  qApp->installEventFilter(leaving_);
  qApp->installEventFilter(drops_);
  setAcceptDrops(true);  // a drop anywhere on the window reaches the watch
}

// With false the speed just read is not written back to the settings.
void TMainForm::ReadSettings() { ChooseSpeed(recent_->RunSpeed(), false); }

void TMainForm::ShowAtStartSize() {
  // The status bar adds below the designed client area, as the menu bar above.
  resize(kMainClientWidth,
         kMainClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  layout()->activate();  // the client area gets its size now, before FormCreate
  AlignPanels();
  // A hidden widget gets its resize event only when shown; the resize
  // handler's widths are wanted from the start.
  Guarded([&] { FormResize(); });
  CentreOnScreen(*this);
}

// The panels are placed first: FormResize works out its widths from the new left edge of Panel1.
void TMainForm::ClientResized() {
  AlignPanels();
  Guarded([&] { FormResize(); });
}

// Places the parts from the client size and panHeight_. At the designed 596 x 385 with a panel of
// 182, Pan starts at 203 and Panel1 at 352. With the panel drawn up to 232 the extra is 50: the
// pages become 202 high, the listing 175, and the file name moves to 203, while Panel1 stays 180
// high. Widths inside the pages are left to FormResize.
void TMainForm::AlignPanels() {
  QWidget* client = centralWidget();
  const int w = client->width(), h = client->height();
  ui_.Pan->setGeometry(0, h - panHeight_, w, panHeight_);
  ui_.Panel1->setGeometry(w - 1 - kPanel1Width, 1, kPanel1Width, kPanHeight - 2);
  // A client area lower than the panel gives the picture a height of 0, not a negative one.
  ui_.Picture->setGeometry(0, 0, w, std::max(0, h - panHeight_));
  // The pages take what the splitter gave the panel; the rest stays as designed.
  const int extra = panHeight_ - kPanHeight;
  ui_.PageControl->resize(ui_.PageControl->width(), kPageControlHeight + extra);
  ui_.FName->move(ui_.FName->x(), kFileNameTop + extra);
  ui_.VelonsTable->resize(ui_.VelonsTable->width(), kListingHeight + extra);
  if (splitter_ != nullptr) splitter_->PlaceAt(h - panHeight_, w);
}

// Turns a split line at y into a panel height within limits, then lays out again. With h = 385 the
// height may run from 182 to 325: y = 100 gives 285, y = 20 gives 325 and leaves 60 rows of
// picture, y = 300 gives 182. In a window 200 high the upper limit would be 140; the inner max
// lifts it to 182, since std::clamp needs its limits in order.
void TMainForm::SplitAt(int y) {
  const int h = centralWidget()->height();
  // The panel as designed at the least, and some picture left above it.
  panHeight_ = std::clamp(h - y, kPanHeight, std::max(kPanHeight, h - kLeastPictureHeight));
  AlignPanels();
  Guarded([&] { FormResize(); });
}

// Runs FormPaint when the native window is exposed, not at every paint event of a widget. An
// expose event also comes when the window is covered or hidden, hence the isExposed test. The
// event goes on to the base class in either case.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == exposed_ && exposed_->isExposed())
    Guarded([&] { FormPaint(); });
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The native window is made as the window is first shown (and made anew
  // should it be destroyed).
  if (windowHandle() != exposed_) {
    // The handle is remembered so that showing the window again does not install the filter anew,
    // and so that eventFilter knows which object to answer for.
    exposed_ = windowHandle();
    if (exposed_ != nullptr) exposed_->installEventFilter(this);
  }
}

// Called by the focus watch. The leaving actions are guarded here because the watch calls this
// method directly.
void TMainForm::LeaveField(QWidget* field) {
  if (field == ui_.EditDT) Guarded([&] { EditDTExit(); });
  if (field == ui_.Comment) Guarded([&] { CommentExit(); });
}

// Reached from Exit, from the window's close button and from close() in general, so a run in
// progress is heeded in each case.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (!run_->MayCloseNow()) {
    event->ignore();  // the run stops after its current step, then the window closes
    return;
  }
  QMainWindow::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // Keys reach the window only when the focused control did not use them.
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool escape = key == Qt::Key_Escape;
  // The Enter key of the number pad carries KeypadModifier, so it is let through beside the plain
  // keys. With Ctrl, Alt or Shift the key goes to the base class.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    // Read before the field is taken, so that both decisions below rest on the state in which the
    // key was pressed.
    const bool stopped = world_.StopRequested;
    // Enter in the time-step field takes the typed step first, as leaving the
    // field does (during a run too); a step that is no number presses nothing.
    if (enter && focusWidget() == ui_.EditDT) {
      const bool taken = RunGuarded(this, dialogs_, [&] { EditDTExit(); });
      // During a run Enter takes the new step and does no more; a stopped program goes on to press
      // Go, provided that the step was a number.
      if (!taken || !stopped) {
        event->accept();
        return;
      }
    }
    // Enter starts when stopped and Escape stops when running; Enter outside the step field during
    // a run, or Escape when stopped, goes to the base class.
    if ((enter && stopped) || (escape && !stopped)) {
      // The key counts as used even while Go is disabled, so it is not passed on to do something
      // else.
      if (ui_.Go->isEnabled()) ui_.Go->click();
      event->accept();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

void TMainForm::FormDragOver(QDropEvent* event) { event->acceptProposedAction(); }

void TMainForm::FormDragDrop(QDropEvent* event) {
  // The file name is taken from the mime data now, since the data belongs to the drop and may be
  // gone when the queued call runs. That call also runs outside the Guarded around this handler;
  // OpenNamedFile brings its own.
  event->acceptProposedAction();
  // Opened once the drop is over, so that its error box does not hold the
  // program the file came from.
  QMetaObject::invokeMethod(
      this, [this, file = FileDropWatch::DraggedConfiguration(event->mimeData())] { OpenNamedFile(file); },
      Qt::QueuedConnection);
}

// --- State ---

const QImage& TMainForm::pictureImage() const { return ui_.Picture->image(); }
corvanta::FlagByte TMainForm::showNumbers() const { return renderer_->ShowNumbers(); }
corvanta::FlagByte TMainForm::listVelocities() const { return listing_->listVelocities() ? 1 : 0; }
corvanta::FlagByte TMainForm::showTime() const { return run_->ShowTime(); }
const QString& TMainForm::startFilePath() const { return files_->StartFilePath(); }
int TMainForm::runDepth() const { return run_->Depth(); }

// E is not asked about: it is the answer when none of the other four is checked.
corvanta::Formula TMainForm::CurrentFormula() const {
  using corvanta::Formula;
  if (ui_.PPondons->isChecked()) return Formula::P;
  if (ui_.SEPondons->isChecked()) return Formula::SE;
  if (ui_.SPPondons->isChecked()) return Formula::SP;
  if (ui_.AcceleratZero->isChecked()) return Formula::Zero;
  return Formula::E;
}

// Checking one button unchecks its siblings. The starting value of button keeps the pointer valid
// should the formula match no case.
void TMainForm::SelectFormula(corvanta::Formula formula) {
  using corvanta::Formula;
  QRadioButton* button = ui_.EPondons;
  switch (formula) {
    case Formula::E: button = ui_.EPondons; break;
    case Formula::P: button = ui_.PPondons; break;
    case Formula::SE: button = ui_.SEPondons; break;
    case Formula::SP: button = ui_.SPPondons; break;
    case Formula::Zero: button = ui_.AcceleratZero; break;
  }
  button->setChecked(true);
}

// Includes the frame the window system draws, so it can be greater than the width of the picture.
int TMainForm::OuterWidth() const { return frameGeometry().width(); }
int TMainForm::PanTop() const { return ui_.Pan->y(); }

// The submenu and its items are switched together; a disabled item does not answer its shortcut
// either, here F5 of Velons1.
void TMainForm::SetImagesEnabled(bool enabled) {
  menus_.Images->menuAction()->setEnabled(enabled);
  actions_.Velons1->setEnabled(enabled);
  actions_.Spiral1->setEnabled(enabled);
}

// --- Drawing routines ---

void TMainForm::ClearPicture() { renderer_->ClearPicture(); }
void TMainForm::DrawScene() { renderer_->DrawScene(); }
void TMainForm::DrawFigure() { renderer_->DrawFigure(); }
void TMainForm::FillListing() { listing_->FillListing(world_); }
void TMainForm::RedrawView() { renderer_->RedrawView(); }

// Sets the world's centre from the current window size. It is called before start-up, at each
// exposure and at each resize, ahead of the drawing that uses it.
void TMainForm::ComputeCentre() {
  world_.CentreX = corvanta::PictureCentre(OuterWidth());
  world_.CentreY = corvanta::PictureCentre(PanTop());
}

// --- Window events ---

void TMainForm::FormCreate() {
  // Must come before StartUp, which is handed the centre.
  ComputeCentre();
  files_->StartUp(world_.CentreX, world_.CentreY);
  steps_ = corvanta::ViewSteps{};
}

void TMainForm::FormPaint() {
  ComputeCentre();
  // While a figure is shown, neither the start file nor the listing is touched.
  if (world_.FigureMode) {
    DrawFigure();
    return;
  }
  // Comes before the drawing, so that the picture and the listing both show the world as the call
  // leaves it.
  files_->FollowStartFile();
  DrawScene();
  FillListing();
}

// Fits the pages to the space left of Panel1 and redraws. With Panel1 at 352 the file name and the
// memo get 350, the pages 347, the table 345, and each column (352 - 35) / 6 = 52, rounded down.
// In a very narrow window Panel1 starts left of 0, and the helper turns the negative widths into
// 0.
void TMainForm::FormResize() {
  ComputeCentre();
  const int left = ui_.Panel1->x();
  const auto width = [](int w) { return std::max(0, w); };
  ui_.FName->resize(width(left - 2), ui_.FName->height());
  // The height follows the pages as AlignPanels left them: 152 - 29 = 123 at the designed size,
  // the height the memo was built with.
  ui_.Comment->resize(width(left - 2), width(ui_.PageControl->height() - 29));
  ui_.PageControl->resize(width(left - 5), ui_.PageControl->height());
  ui_.VelonsTable->resize(width(left - 7), ui_.VelonsTable->height());
  ui_.VelonsTable->setColumnWidth(width((left - 35) / 6));
  RedrawView();
}

// A drag is handled at its two ends: the start is noted here and FormMouseUp applies the whole
// movement, so the picture does not follow the mouse in between.
void TMainForm::FormMouseDown(Qt::MouseButton button, int x, int y) {
  corvanta::NoteDragStart(drag_, button == Qt::RightButton, x, y);
}

void TMainForm::FormMouseUp(Qt::MouseButton button, int x, int y) {
  corvanta::DragTo(world_, steps_, drag_, button == Qt::RightButton, x, y);
  RedrawView();
  // Comes after the redraw, which still needs the world as DragTo left it; the spin flag goes
  // along because the end of a drag depends on it.
  corvanta::EndDrag(world_, spinning_ != 0);
}

// --- Rotation pad, zoom, track bar, timer ---

void TMainForm::TurnByPad(Real Angles::*angle, Real change) {
  corvanta::PadTurn(world_, angle, change);
  RedrawView();
  corvanta::EndPadTurn(world_, angle);
}

void TMainForm::VelTetaClick() { TurnByPad(&Angles::Teta, -steps_.AngleStep); }
void TMainForm::VelTeta1Click() { TurnByPad(&Angles::Teta, steps_.AngleStep); }
void TMainForm::VelPsiClick() { TurnByPad(&Angles::Psi, -steps_.AngleStep); }
void TMainForm::VelPsi1Click() { TurnByPad(&Angles::Psi, steps_.AngleStep); }
// The signs are the other way round than for Teta and Psi: the first button of the pair adds the
// step and the second takes it away.
void TMainForm::VelPhiClick() { TurnByPad(&Angles::Phi, steps_.AngleStep); }
void TMainForm::VelPhi1Click() { TurnByPad(&Angles::Phi, -steps_.AngleStep); }

void TMainForm::VelStopClick() {
  world_.FigureAngles = Angles{};
  RedrawView();
}

void TMainForm::VelBackClick() {
  corvanta::ZoomOut(world_, steps_);
  RedrawView();
}

void TMainForm::VelForvardClick() {
  corvanta::ZoomIn(world_, steps_);
  RedrawView();
}

// Changes the size of the steps and not the view, so nothing is redrawn; the next turn, zoom or
// pan uses them.
void TMainForm::TrackBarChange() { corvanta::SetTrackBarSteps(steps_, ui_.TrackBar->value()); }

// Ticks every 300 ms whether or not the spin is shown, and redraws just when it is. The turning
// itself happens within the redraw.
void TMainForm::TimerTimer() {
  if (spinning_ != 0) RedrawView();
}

// --- Run control ---

void TMainForm::GoClick() { run_->GoClick(); }
void TMainForm::RunSteps(std::int32_t startCount) { run_->RunSteps(startCount); }
void TMainForm::LTimeDblClick() { run_->ToggleShowTime(); }

void TMainForm::EditDTKeyPress(QChar& key) {
  // Code 27, the Escape character, marks the key as refused; the filter's callback hands it back
  // through the reference.
  if (!NumericKeyFilter::Passes(key, *ui_.EditDT)) key = QChar(27);
}

// Takes the typed time step into the world, on leaving the field and on Enter in it. FieldValue
// throws before the assignment, so a text that is no number leaves the step as it was.
void TMainForm::EditDTExit() {
  try {
    world_.TimeStep = FieldValue(ui_.EditDT->text());
  } catch (const corvanta::ConversionError& e) {
    // The field shows the step in force again; the box names the field.
    ShowFromStart(*ui_.EditDT, RealText(world_.TimeStep));
    // Thrown on so that the caller learns of the failure: keyPressEvent then does not press Go.
    throw corvanta::ConversionError(std::string("dt: ") + e.what());
  }
}

void TMainForm::ShowListClick() {
  // Checking the box fills the listing at once; unchecking it leaves the rows as they stand.
  if (ui_.ShowList->isChecked()) FillListing();
}

// --- File commands, commentary, listing ---

void TMainForm::Null00Click() { files_->ResetVelocities(); }
void TMainForm::CommentChange() { commentary_->NoteChange(); }
void TMainForm::CommentExit() { commentary_->Leave(); }
void TMainForm::Open1Click() { files_->Open(); }
void TMainForm::Save1Click() { files_->Save(); }
void TMainForm::Saveas1Click() { files_->SaveAs(); }
void TMainForm::Velons1Click() { files_->ShowPondons(); }

void TMainForm::Examples1Show() {
  FillFileListMenu(menus_.Examples1, ExampleFiles(), FileItemText::FileName, QStringLiteral("No examples found"),
                   [this](const QString& file) { OpenNamedFile(file); });
}

void TMainForm::Recent1Show() {
  FillFileListMenu(menus_.Recent1, recent_->Files(), FileItemText::Numbered, QStringLiteral("No recent files"),
                   [this](const QString& file) { OpenNamedFile(file); });
}

// The common way in for the command line, the two file menus and a drop. It guards itself because
// some of these calls come from outside any other guard.
void TMainForm::OpenNamedFile(const QString& name) {
  Guarded([&] { files_->OpenNamed(name); });
}

void TMainForm::Spiral1Click() { files_->ShowSpiral(); }

void TMainForm::New1Click() {
  // Without an editor dialog handed over beforehand, New does nothing, and so does New Empty.
  if (editDlg_ != nullptr) files_->New(*editDlg_);
}

void TMainForm::NewEmpty1Click() {
  if (editDlg_ != nullptr) files_->NewEmpty(*editDlg_);
}

void TMainForm::VelonsTableDblClick() {
  // Switches what the listing shows and refills it at once, whether or not Show Listing is
  // checked.
  listing_->setListVelocities(!listing_->listVelocities());
  FillListing();
}

// --- View menu ---

void TMainForm::ShowSpinClick() { actions_.ShowSpin->toggle(); }
void TMainForm::ShowNumbersOfPointsClick() { actions_.ShowNumbersOfPoints->toggle(); }

// Does not redraw: with the spin on, the next tick of the timer does.
void TMainForm::SpinShown(bool on) { spinning_ = on ? 1 : 0; }

void TMainForm::NumbersShown(bool on) {
  renderer_->SetShowNumbers(on ? 1 : 0);
  RedrawView();
}

void TMainForm::MoveToCenterClick() {
  // Unchecked first, or the next step of a run would move the view to the live centre again.
  actions_.FollowCentre1->setChecked(false);
  corvanta::CentreView(world_);
  RedrawView();
}

// Panning leaves Follow Centre checked, so a run that follows the centre takes the view back at
// its next step.
void TMainForm::Left1Click() {
  corvanta::Pan(world_, steps_, corvanta::PanDirection::Left);
  RedrawView();
}

void TMainForm::Right1Click() {
  corvanta::Pan(world_, steps_, corvanta::PanDirection::Right);
  RedrawView();
}

void TMainForm::Up1Click() {
  corvanta::Pan(world_, steps_, corvanta::PanDirection::Up);
  RedrawView();
}

void TMainForm::Down1Click() {
  corvanta::Pan(world_, steps_, corvanta::PanDirection::Down);
  RedrawView();
}

// --- Exit, help, About ---

void TMainForm::Exit1Click() { close(); }

// A viewer handed to the window goes before its own. The own one is made at the first need and
// kept, so the reference stays valid between calls.
HelpViewer& TMainForm::Help() {
  if (help_ != nullptr) return *help_;
  if (!ownHelp_) ownHelp_ = std::make_unique<DesktopHelpViewer>(dialogs_);
  return *ownHelp_;
}

void TMainForm::ShowHelpFile(const char* fileName) {
  helpFile_ = QString::fromLatin1(fileName);
  Help().ShowContents(this, helpFile_);
}

void TMainForm::RusHelpClick() { ShowHelpFile("Lumtavru.hlp"); }
void TMainForm::PolHelpClick() { ShowHelpFile("Lumtavpl.hlp"); }
void TMainForm::Help1Click() { Help().ShowEnglishHelp(this); }

void TMainForm::About1Click() {
  if (aboutBox_ != nullptr) {
    aboutBox_->exec();
    return;
  }
  // Without a box handed over, one is made for this call; exec returns when it is closed, so it
  // can live on the stack.
  TAboutBox box(this);
  box.exec();
}

// --- Lab tools ---

void TMainForm::BackToStartClick() {
  lab_->BackToStart();
  // lab_ can stop the run but has no other hold on it, so the step shown on the status bar is
  // renewed here, as after Undo.
  run_->ShowStepStatus();
}

void TMainForm::RevertToFileClick() { lab_->RevertToFile(); }

void TMainForm::UndoClick() {
  lab_->Undo();
  run_->ShowStepStatus();
}

void TMainForm::StepClick() { run_->StepOnce(); }

corvanta::Integrator TMainForm::CurrentIntegrator() const { return run_->CurrentStepper().Kind(); }

void TMainForm::SelectIntegrator(corvanta::Integrator kind) {
  // A choice from the menu has checked the item already; one that comes from a commentary line has
  // not. setChecked emits no triggered, so this does not call itself again.
  for (QAction* item : actions_.Integrators->actions())
    if (item->data().toInt() == static_cast<int>(kind)) item->setChecked(true);
  run_->ChooseIntegrator(kind, tolerance_);
  // adaptive's steps differ in size: its plots are against t (the Curves
  // menu can set the step again).
  if (kind == corvanta::Integrator::Adaptive) {
    // Changes the page's plot and then the separate window's. Choosing another integrator later
    // leaves both axes as they are.
    plot_->ShowAgainst(corvanta::PlotHorizontal::Time);
    if (plotWindow_ != nullptr) plotWindow_->Plot()->ShowAgainst(corvanta::PlotHorizontal::Time);
  }
}

// A line with a known name selects that integrator. Any other name leaves the one in force and is
// reported on the status bar for ten seconds, not in an error box, so opening the file goes on.
void TMainForm::TakeIntegratorLine(const corvanta::CommentaryIntegratorLine& line) {
  if (line.Kind) {
    SelectIntegrator(*line.Kind);
    return;
  }
  statusBar()->showMessage(QStringLiteral("The commentary's line \"Integrator: %1\" names no integrator "
                                          "(euler, leapfrog, yoshida4, adaptive): ignored")
                               .arg(QString::fromStdString(line.BadName)),
                           kStatusMessageMs);
}

void TMainForm::ShowTolerance() {
  actions_.Tolerance1->setText(QStringLiteral("Tolerance (%1) ...").arg(RealText(tolerance_)));
}

void TMainForm::ToleranceClick() {
  const auto answer = dialogs_.AskText(this, QStringLiteral("Relative tolerance of adaptive (above 0, below 1):"),
                                       RealText(tolerance_));
  // A cancelled dialog changes nothing.
  if (!answer) return;
  Real tolerance = 0;
  try {
    tolerance = FieldValue(answer->trimmed());
  } catch (const corvanta::ConversionError& e) {
    throw corvanta::ConversionError(std::string("Tolerance: ") + e.what());
  }
  // Written as a negation so that a NaN, which fails every comparison, is refused too. 0 and 1 are
  // refused; 0.001 passes.
  if (!(tolerance > 0 && tolerance < 1))
    throw corvanta::ConversionError("Tolerance: " + answer->trimmed().toStdString() +
                                    " is not a number above 0 and below 1");
  // Stored after the checks, so a refused answer leaves the old tolerance in force.
  tolerance_ = tolerance;
  ShowTolerance();
  // Choosing the integrator again hands the new tolerance to the run. With another one in force
  // the number waits until SelectIntegrator passes it on.
  if (CurrentIntegrator() == corvanta::Integrator::Adaptive)
    run_->ChooseIntegrator(corvanta::Integrator::Adaptive, tolerance_);
}

void TMainForm::ReverseVelocitiesClick() {
  // The run's record starts at Go and ends at a fresh start (Open, New, a
  // rewind): without one there is no run to come back to.
  const corvanta::RunRecord& record = watch_->Record();
  run_->ReverseVelocities(record.Active() ? &record.Start() : nullptr);
}

void TMainForm::RunStepsClick() {
  const auto count = dialogs_.AskCount(this, QStringLiteral("Run how many steps?"), lastRunCount_,
                                       std::numeric_limits<std::int32_t>::max());
  if (!count) return;
  // Kept before the run starts, so the dialog offers this count next time however the run ends.
  lastRunCount_ = *count;
  run_->RunCount(*count);
}

// Checks the item of the speed and sets it in the run. A number that no item carries, say 250 from
// the settings, falls back to Fastest, the first item.
void TMainForm::ChooseSpeed(int stepsPerSecond, bool remember) {
  QAction* chosen = nullptr;
  for (QAction* speed : actions_.Speeds->actions())
    if (speed->data().toInt() == stepsPerSecond) chosen = speed;
  if (chosen == nullptr) chosen = actions_.Speeds->actions().front();  // Fastest
  chosen->setChecked(true);
  run_->SetSpeed(chosen->data().toInt());
  // Stores the speed the run has in force, which after a fallback is not the number asked for.
  if (remember) recent_->SetRunSpeed(run_->Speed());
}

int TMainForm::runSpeed() const { return run_->Speed(); }
void TMainForm::ExportPlotClick() { exports_->ExportPlot(*plot_); }
void TMainForm::ExportPlotDataClick() { exports_->ExportPlotData(); }

void TMainForm::TrailsClick() {
  // The action has changed its mark before triggered is emitted, so this reads the new state.
  renderer_->SetTrails(actions_.Trails1->isChecked());
  RedrawView();
}

void TMainForm::LargePointsClick() {
  renderer_->SetLargePoints(actions_.LargePoints1->isChecked());
  RedrawView();
}

void TMainForm::FitClick() { lab_->Fit(ui_.Picture->width(), ui_.Picture->height()); }

void TMainForm::FollowCentreChanged(bool on) {
  // Switching off leaves the view where it is, and a figure is not moved. Otherwise the view is
  // centred at once, without waiting for the next step.
  if (!on || world_.FigureMode) return;
  corvanta::CentreOnLivePondons(world_, ui_.Picture->width(), ui_.Picture->height());
  RedrawView();
}

// Closing the plot window unchecks the item and so comes back here with false; hiding a hidden
// window does nothing, so the circle ends there.
void TMainForm::PlotWindowShown(bool on) {
  if (!on) {
    plotWindow_->hide();
    return;
  }
  plotWindow_->show();
  // A window that is already open may lie behind others; show alone would leave it there.
  plotWindow_->raise();
  plotWindow_->activateWindow();
}
void TMainForm::ExportPictureClick() { exports_->ExportPicture(); }
void TMainForm::ExportRunClick() { exports_->ExportRun(); }
void TMainForm::ExportMovieClick() { exports_->ExportMovie(renderer_->ShowNumbers() != 0); }
bool TMainForm::exportingRun() const { return exports_->ExportingRun(); }
