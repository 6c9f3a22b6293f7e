/*
 * Runs the main window: it builds the controls, makes the objects that do the work and passes
 * menu, button, key, mouse and drop events on to them through guarded handlers. The turn, zoom and
 * pan commands change world_ by the step sizes in steps_ and then call RedrawView; file, run, lab
 * and export commands go to files_, run_, lab_ and exports_. These share one world, and hooks set
 * in the constructor let watch_, lab_ and plot_ follow its changes. The order of construction
 * matters, since later objects are handed earlier ones.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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
#include "app/commentary_page.h"
#include "app/export_commands.h"
#include "app/file_commands.h"
#include "app/field_leave_watch.h"
#include "app/file_list_menu.h"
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
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "app/scene_renderer.h"
#include "app/screen_centre.h"
#include "app/shortcut_priority.h"
#include "app/ui_style.h"
#include "app/window_numbers.h"
#include "core/errors.h"
#include "core/version.h"

using corvanta::Angles;
using corvanta::Real;

namespace {

// How long a passing note stays on the status bar.
constexpr int kStatusMessageMs = 10000;

// The first local .zel file among the dragged items, or "".
QString DraggedConfiguration(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    // A URL that names no local file gives an empty string here and is passed over. The ending is
    // compared without case, so a.ZEL counts too.
    const QString file = url.toLocalFile();
    if (!file.isEmpty() && file.endsWith(QStringLiteral(".zel"), Qt::CaseInsensitive)) return file;
  }
  return {};
}

}  // namespace

TMainForm::TMainForm(corvanta::WorldState& world, DialogService& dialogs, QString startFilePath,
                     QWidget* parent)
    : QMainWindow(parent), world_(world), dialogs_(dialogs) {
  InitWindowResources();
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral(" << The Corvanta %1>>").arg(QLatin1String(corvanta::ProgramVersion)));
  setWindowIcon(ProgramIcon());
  setFont(UiFont(11));
  listing_ = new ListingModel(this);
  listing_->setObjectName(QStringLiteral("VelonsTableModel"));
  ui_ = BuildMainFormControls(*this, listing_);

  // The size is asked for through a callback, so that it follows the window as it is resized. It
  // is the same pair of lengths from which ComputeCentre works out the centre; change one and the
  // other must follow.
  renderer_ = std::make_unique<SceneRenderer>(world_, *ui_.Picture, *this, [this] {
    return QSize(OuterWidth(), PanTop());
  });
  commentary_ = std::make_unique<CommentaryPage>(this, world_, dialogs_, *ui_.Comment);
  // The list is a convenience: a failure to keep it is a line on the status
  // bar for a while, never an error box.
  recent_ = std::make_unique<RecentFiles>(startFilePath, [this](const QString& text) {
    statusBar()->showMessage(text, kStatusMessageMs);
  });
  // recent_ is made before this because it needs startFilePath, which is moved away here, and
  // because FileCommands is handed *recent_ as well.
  files_ = std::make_unique<FileCommands>(
      this, world_, dialogs_, std::move(startFilePath), *renderer_, *listing_, *commentary_, *recent_,
      FileCommands::Controls{ui_.FName, ui_.EditDT, ui_.LTime, ui_.Go, ui_.Null00});
  run_ = std::make_unique<RunController>(
      this, world_, dialogs_, *renderer_, *listing_,
      RunController::Controls{ui_.Go, ui_.ShapeLime, ui_.ShapeRed, ui_.Null00, ui_.LTime,
                              ui_.ShowList, ui_.Picture, ui_.VelonsTable, ui_.StepStatus},
      [this] { return CurrentFormula(); }, [this](bool on) { SetImagesEnabled(on); });
  watch_ = std::make_unique<RunWatch>(world_);
  plot_ = new RunPlotView(*watch_, ui_.PlotPage);
  plot_->setObjectName(QStringLiteral("Plot"));
  ui_.PlotPage->layout()->addWidget(plot_);
  plot_->SetEnergyShownHook([this](bool on) { watch_->MeasureEnergy(on); });
  lab_ = std::make_unique<LabTools>(this, world_, dialogs_, *watch_, *files_, *renderer_, *plot_,
                                    [this] { run_->Stop(); });
  exports_ = std::make_unique<ExportCommands>(this, world_, dialogs_, *ui_.Picture, *watch_);
  // The hooks use watch_, lab_ and run_, so they are set once all three exist, and before
  // FormCreate starts the first file work. The second calls StartAfresh before ShowStepStatus, so
  // that the status bar shows the state after it.
  files_->SetHooks({[this] { watch_->NoteBeforeChange(); },
                    [this] {
                      lab_->StartAfresh();
                      run_->ShowStepStatus();
                    },
                    [this](corvanta::Formula f) { SelectFormula(f); }});
  RunController::Hooks runHooks;
  // A run and a single step both call NoteBeforeChange first, then note their own kind of start
  // with the formula chosen at that moment. BeforeStep and Stepped get the formula from the run
  // instead.
  runHooks.Started = [this] {
    watch_->NoteBeforeChange();
    watch_->NoteRunStart(CurrentFormula());
  };
  runHooks.SingleStep = [this] {
    watch_->NoteBeforeChange();
    watch_->NoteSingleStep(CurrentFormula());
  };
  runHooks.BeforeStep = [this](corvanta::Formula f) { watch_->NoteBeforeStep(f); };
  runHooks.Stepped = [this](corvanta::Formula f) { watch_->NoteStep(f); };
  runHooks.Presented = [this] { plot_->Refresh(); };
  run_->SetHooks(std::move(runHooks));
  ChooseSpeed(recent_->RunSpeed(), false);
  ConnectHandlers();
  // ConnectHandlers must have run by now, since it makes shortcuts_ and leaving_. Qt asks the
  // filter installed last first, so leaving_ sees an event before shortcuts_, and this window sees
  // it last.
  qApp->installEventFilter(this);
  qApp->installEventFilter(shortcuts_);
  qApp->installEventFilter(leaving_);
  setAcceptDrops(true);  // a drop anywhere on the window reaches eventFilter

  // The status bar adds below the designed client area, as the menu bar above.
  resize(kMainClientWidth,
         kMainClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  layout()->activate();  // the client area gets its size now, before FormCreate
  AlignPanels();
  // A hidden widget gets its resize event only when shown; the resize
  // handler's widths are wanted from the start.
  Guarded([&] { FormResize(); });
  CentreOnScreen(*this);
  // Start-up comes last: it uses the centre, which needs the panels in place, and the hooks and
  // handlers set above.
  Guarded([&] { FormCreate(); });
}

// The filters come off before the members and child widgets are destroyed; events caused by that
// destruction would otherwise reach a half-destroyed window.
TMainForm::~TMainForm() {
  qApp->removeEventFilter(leaving_);
  qApp->removeEventFilter(shortcuts_);
  qApp->removeEventFilter(this);
}

// --- Wiring ---

void TMainForm::ConnectHandlers() {
  ConnectMenu();
  ConnectControls();
  // The time-step field's key filter asks EditDTKeyPress about every character.
  ui_.EditDT->installEventFilter(new NumericKeyFilter(ui_.EditDT, [this](QChar& key) {
    if (!RunGuarded(this, dialogs_, [&] { EditDTKeyPress(key); })) key = QChar(27);
  }));
  // The window's shortcuts win over the keys the focused field would take.
  shortcuts_ = new ShortcutPriority(this, ui_.Undo1);
  shortcuts_->Track();
  // Leaving the time-step field or the memo.
  leaving_ = new FieldLeaveWatch(this, menuBar(), [this](QWidget* field) { LeaveField(field); });
  leaving_->Watch(ui_.EditDT);
  leaving_->Watch(ui_.Comment);
  // Double-clicks, resize and exposure reach eventFilter, the
  // application-wide filter installed by the constructor.
}

void TMainForm::ConnectMenu() {
  // The lambda copies the handler, because the connection lives on after this function and its
  // locals are gone. Guarded surrounds the whole call, so a handler may throw.
  const auto item = [&](QAction* action, void (TMainForm::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  item(ui_.New1, &TMainForm::New1Click);
  item(ui_.NewEmpty1, &TMainForm::NewEmpty1Click);
  item(ui_.Open1, &TMainForm::Open1Click);
  item(ui_.Save1, &TMainForm::Save1Click);
  item(ui_.Saveas1, &TMainForm::Saveas1Click);
  item(ui_.Exit1, &TMainForm::Exit1Click);
  item(ui_.Velons1, &TMainForm::Velons1Click);
  item(ui_.Spiral1, &TMainForm::Spiral1Click);
  item(ui_.MoveToCenter, &TMainForm::MoveToCenterClick);
  item(ui_.Left1, &TMainForm::Left1Click);
  item(ui_.Right1, &TMainForm::Right1Click);
  item(ui_.Up1, &TMainForm::Up1Click);
  item(ui_.Down1, &TMainForm::Down1Click);
  item(ui_.Help1, &TMainForm::Help1Click);
  item(ui_.RusHelp, &TMainForm::RusHelpClick);
  item(ui_.PolHelp, &TMainForm::PolHelpClick);
  item(ui_.About1, &TMainForm::About1Click);
  // The two check items: the check mark is the state; its change does the rest.
  connect(ui_.ShowSpin, &QAction::toggled, this, [this](bool on) { Guarded([&] { SpinShown(on); }); });
  connect(ui_.ShowNumbersOfPoints, &QAction::toggled, this,
          [this](bool on) { Guarded([&] { NumbersShown(on); }); });
  // The two file lists are filled as they open.
  const auto fileList = [&](QMenu* menu, void (TMainForm::*handler)()) {
    connect(menu, &QMenu::aboutToShow, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  fileList(ui_.Examples1, &TMainForm::Examples1Show);
  fileList(ui_.Recent1, &TMainForm::Recent1Show);
  // The lab tools.
  item(ui_.BackToStart1, &TMainForm::BackToStartClick);
  item(ui_.RevertToFile1, &TMainForm::RevertToFileClick);
  item(ui_.Undo1, &TMainForm::UndoClick);
  // Trails and Large Points answer to triggered, which Qt sends for the user's choice after the
  // mark has changed; a setChecked from code would not run their handlers. ShowSpin and
  // ShowNumbersOfPoints use toggled and follow both.
  item(ui_.Trails1, &TMainForm::TrailsClick);
  item(ui_.LargePoints1, &TMainForm::LargePointsClick);
  item(ui_.Step1, &TMainForm::StepClick);
  item(ui_.RunSteps1, &TMainForm::RunStepsClick);
  item(ui_.ExportPlot1, &TMainForm::ExportPlotClick);
  for (QAction* speed : ui_.Speed1->actions())
    connect(speed, &QAction::triggered, this,
            [this, speed] { Guarded([&] { ChooseSpeed(speed->data().toInt(), true); }); });
  item(ui_.Fit1, &TMainForm::FitClick);
  item(ui_.ExportPicture1, &TMainForm::ExportPictureClick);
  item(ui_.ExportRun1, &TMainForm::ExportRunClick);
}

void TMainForm::ConnectControls() {
  const auto button = [&](QAbstractButton* b, void (TMainForm::*handler)()) {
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

  connect(ui_.ShowList, &QCheckBox::toggled, this, [this] { Guarded([&] { ShowListClick(); }); });
  connect(ui_.TrackBar, &QSlider::valueChanged, this, [this] { Guarded([&] { TrackBarChange(); }); });
  connect(ui_.Timer, &QTimer::timeout, this, [this] { Guarded([&] { TimerTimer(); }); });
  // textChanged is sent for text set by code as well as for typed text, unless signals are
  // blocked, so CommentChange cannot take a call as proof of typing.
  connect(ui_.Comment, &QPlainTextEdit::textChanged, this, [this] { Guarded([&] { CommentChange(); }); });
  connect(ui_.Picture, &PictureArea::mousePressed, this, [this](Qt::MouseButton b, int x, int y) {
    Guarded([&] { FormMouseDown(b, x, y); });
  });
  connect(ui_.Picture, &PictureArea::mouseReleased, this, [this](Qt::MouseButton b, int x, int y) {
    Guarded([&] { FormMouseUp(b, x, y); });
  });
}

// Pan keeps its height at the bottom, Panel1 its width at the right, and the picture gets the
// rest. For 596 x 385, Pan starts at y 203, Panel1 at x 352, and the picture is 596 x 203. In a
// client area lower than 182 the picture's height is 0 instead of negative.
void TMainForm::AlignPanels() {
  QWidget* client = centralWidget();
  const int w = client->width(), h = client->height();
  ui_.Pan->setGeometry(0, h - kPanHeight, w, kPanHeight);
  ui_.Panel1->setGeometry(w - 1 - kPanel1Width, 1, kPanel1Width, kPanHeight - 2);
  ui_.Picture->setGeometry(0, 0, w, std::max(0, h - kPanHeight));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // What reaches the window through the application-wide filter: the
  // window's exposure, its client area's resize, drops on any control, the
  // double-clicks of LTime and the listing. (Keys and focus have filters of
  // their own: NumericKeyFilter, ShortcutPriority, FieldLeaveWatch.)
  switch (event->type()) {
    case QEvent::EnabledChange:
      // Step and Run Steps are enabled where Go is.
      if (watched == ui_.Go) {
        ui_.Step1->setEnabled(ui_.Go->isEnabled());
        ui_.RunSteps1->setEnabled(ui_.Go->isEnabled());
      }
      break;
    case QEvent::Expose:
      // Before the native window exists windowHandle() is null; watched is not, so the comparison
      // fails and isExposed() is not called.
      if (watched == windowHandle() && windowHandle()->isExposed()) Guarded([&] { FormPaint(); });
      break;
    case QEvent::Resize:
      if (watched == centralWidget()) {
        // AlignPanels goes first, because FormResize takes its widths from the new place of
        // Panel1.
        AlignPanels();
        Guarded([&] { FormResize(); });
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // Drag enter and drag move events are derived from QDropEvent, so one cast serves all three.
      // Returning true keeps the event from the control under the pointer.
      if (TakeDrop(watched, static_cast<QDropEvent*>(event))) return true;
      break;
    case QEvent::MouseButtonDblClick:
      DoubleClicked(watched);
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::TakeDrop(QObject* watched, QDropEvent* drop) {
  // A configuration dropped on any control is the window's; the text
  // fields would take its name as text.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this || DraggedConfiguration(drop->mimeData()).isEmpty())
    return false;
  if (drop->type() == QEvent::Drop)
    Guarded([&] { FormDragDrop(drop); });
  else
    Guarded([&] { FormDragOver(drop); });
  return true;
}

void TMainForm::DoubleClicked(QObject* watched) {
  // Scroll areas get mouse events on their viewports, so the table, its two headers and the corner
  // label each have to be compared.
  const ListingView* table = ui_.VelonsTable;
  if (watched == ui_.LTime) {
    Guarded([&] { LTimeDblClick(); });
  } else if (watched == table->viewport() || watched == table->horizontalHeader()->viewport() ||
             watched == table->verticalHeader()->viewport() || watched == table->cornerLabel()) {
    Guarded([&] { VelonsTableDblClick(); });
  }
}

void TMainForm::LeaveField(QWidget* field) {
  if (field == ui_.EditDT) Guarded([&] { EditDTExit(); });
  if (field == ui_.Comment) Guarded([&] { CommentExit(); });
}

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
  // Enter on the number pad carries KeypadModifier, so it is let in beside plain keys.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    // Read before EditDTExit, so that the rest of the method goes by the state at the key press.
    // Enter clicks Go only when stopped and Escape only while running; outside the time-step field
    // the opposite cases go on to the base class.
    const bool stopped = world_.StopRequested;
    // Enter in the time-step field takes the typed step first, as leaving the
    // field does (during a run too); a step that is no number presses nothing.
    if (enter && focusWidget() == ui_.EditDT) {
      const bool taken = RunGuarded(this, dialogs_, [&] { EditDTExit(); });
      // With a valid step, Enter goes on to Go only if the run was stopped; during a run the new
      // step is stored and the key ends here.
      if (!taken || !stopped) {
        event->accept();
        return;
      }
    }
    if ((enter && stopped) || (escape && !stopped)) {
      if (ui_.Go->isEnabled()) ui_.Go->click();
      event->accept();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

void TMainForm::FormDragOver(QDropEvent* event) { event->acceptProposedAction(); }

void TMainForm::FormDragDrop(QDropEvent* event) {
  // The file name is taken from the mime data now and travels in the lambda below, because the
  // event and its data are gone by the time the queued call runs.
  event->acceptProposedAction();
  // Opened once the drop is over, so that its error box does not hold the
  // program the file came from.
  QMetaObject::invokeMethod(
      this, [this, file = DraggedConfiguration(event->mimeData())] { OpenNamedFile(file); },
      Qt::QueuedConnection);
}

// --- State ---

const QImage& TMainForm::pictureImage() const { return ui_.Picture->image(); }
corvanta::Flag TMainForm::showNumbers() const { return renderer_->ShowNumbers(); }
corvanta::Flag TMainForm::listVelocities() const { return listing_->listVelocities() ? 1 : 0; }
corvanta::Flag TMainForm::showTime() const { return run_->ShowTime(); }
const QString& TMainForm::startFilePath() const { return files_->StartFilePath(); }
int TMainForm::runDepth() const { return run_->Depth(); }

// E is the answer when no other button is checked, so the function needs no error case.
corvanta::Formula TMainForm::CurrentFormula() const {
  using corvanta::Formula;
  if (ui_.PPondons->isChecked()) return Formula::P;
  if (ui_.SEPondons->isChecked()) return Formula::SE;
  if (ui_.SPPondons->isChecked()) return Formula::SP;
  if (ui_.AcceleratZero->isChecked()) return Formula::Zero;
  return Formula::E;
}

// Starting from E means that a value outside the five cases selects E. Checking a button unchecks
// its neighbours, and ConnectControls ties no handler to them: the choice is read through
// CurrentFormula when it is needed.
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

int TMainForm::OuterWidth() const { return frameGeometry().width(); }
int TMainForm::PanTop() const { return ui_.Pan->y(); }

void TMainForm::SetImagesEnabled(bool enabled) {
  ui_.Images->menuAction()->setEnabled(enabled);
  ui_.Velons1->setEnabled(enabled);
  ui_.Spiral1->setEnabled(enabled);
}

// --- Drawing routines ---

void TMainForm::ClearPicture() { renderer_->ClearPicture(); }
void TMainForm::DrawScene() { renderer_->DrawScene(); }
void TMainForm::DrawFigure() { renderer_->DrawFigure(); }
void TMainForm::FillListing() { listing_->FillListing(world_); }
void TMainForm::RedrawView() { renderer_->RedrawView(); }

// The centre depends on the framed width and the top of Pan, so it has to be worked out again
// before drawing whenever either may have changed; start-up, exposure and resizing each call this
// first.
void TMainForm::ComputeCentre() {
  world_.CentreX = corvanta::PictureCentre(OuterWidth());
  world_.CentreY = corvanta::PictureCentre(PanTop());
}

// --- Window events ---

void TMainForm::FormCreate() {
  ComputeCentre();
  files_->StartUp(world_.CentreX, world_.CentreY);
  steps_ = corvanta::ViewSteps{};
}

void TMainForm::FormPaint() {
  ComputeCentre();
  // In figure mode the figure alone is redrawn. Otherwise FollowStartFile goes before the drawing,
  // so that the picture and the listing show the world as that call leaves it.
  if (world_.FigureMode) {
    DrawFigure();
    return;
  }
  files_->FollowStartFile();
  DrawScene();
  FillListing();
}

// Fits the left side of Pan to the place of Panel1, which AlignPanels must have set. With Panel1
// at 352, FName is 350 wide, the pages 347 and the table 345. Widths stop at 0 when the window is
// too narrow.
void TMainForm::FormResize() {
  ComputeCentre();
  const int left = ui_.Panel1->x();
  const auto width = [](int w) { return std::max(0, w); };
  ui_.FName->resize(width(left - 2), ui_.FName->height());
  ui_.Comment->resize(width(left - 2), width(ui_.PageControl->height() - 29));
  ui_.PageControl->resize(width(left - 5), ui_.PageControl->height());
  ui_.VelonsTable->resize(width(left - 7), ui_.VelonsTable->height());
  // The 6 is the grid's column count, the fixed one included. For 352 this is 317 / 6, cut down to
  // 52, which is also ListingView's starting width; dragged columns go back to it.
  ui_.VelonsTable->setColumnWidth(width((left - 35) / 6));
  RedrawView();
}

void TMainForm::FormMouseDown(Qt::MouseButton button, int x, int y) {
  corvanta::NoteDragStart(drag_, button == Qt::RightButton, x, y);
}

// A drag has no effect until release: moves are not followed, and DragTo gets the end point
// together with the start kept in drag_. EndDrag is called after the redraw and is told whether
// spinning is on.
void TMainForm::FormMouseUp(Qt::MouseButton button, int x, int y) {
  corvanta::DragTo(world_, steps_, drag_, button == Qt::RightButton, x, y);
  RedrawView();
  corvanta::EndDrag(world_, spinning_ != 0);
}

// --- Rotation pad, zoom, track bar, timer ---

void TMainForm::TurnByPad(Real Angles::*angle, Real change) {
  // The pointer to member picks the angle to turn, so one function serves six buttons. The picture
  // is drawn between PadTurn and EndPadTurn, so it shows the turned angle before EndPadTurn deals
  // with it.
  corvanta::PadTurn(world_, angle, change);
  RedrawView();
  corvanta::EndPadTurn(world_, angle);
}

void TMainForm::VelTetaClick() { TurnByPad(&Angles::Teta, -steps_.AngleStep); }
void TMainForm::VelTeta1Click() { TurnByPad(&Angles::Teta, steps_.AngleStep); }
void TMainForm::VelPsiClick() { TurnByPad(&Angles::Psi, -steps_.AngleStep); }
void TMainForm::VelPsi1Click() { TurnByPad(&Angles::Psi, steps_.AngleStep); }
// Phi has its signs the other way round: VelPhi adds the step and VelPhi1 takes it away, unlike
// the Teta and Psi pairs.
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

void TMainForm::TrackBarChange() { corvanta::SetTrackBarSteps(steps_, ui_.TrackBar->value()); }

void TMainForm::TimerTimer() {
  if (spinning_ != 0) RedrawView();
}

// --- Run control ---

void TMainForm::GoClick() { run_->GoClick(); }
void TMainForm::RunSteps(std::int32_t startCount) { run_->RunSteps(startCount); }
void TMainForm::LTimeDblClick() { run_->ToggleShowTime(); }

void TMainForm::EditDTKeyPress(QChar& key) {
  if (!NumericKeyFilter::Passes(key, *ui_.EditDT)) key = QChar(27);
}

void TMainForm::EditDTExit() {
  try {
    // FieldValue throws before the assignment, so a bad entry leaves the old step in force.
    world_.TimeStep = FieldValue(ui_.EditDT->text());
  } catch (const corvanta::ConversionError& e) {
    // The field shows the step in force again; the box names the field.
    ShowFromStart(*ui_.EditDT, RealText(world_.TimeStep));
    // Thrown on to the guard around the call; for Enter, this is what makes keyPressEvent stop
    // before it clicks Go.
    throw corvanta::ConversionError(std::string("dt: ") + e.what());
  }
}

void TMainForm::ShowListClick() {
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
  FillFileListMenu(ui_.Examples1, ExampleFiles(), FileItemText::FileName, QStringLiteral("No examples found"),
                   [this](const QString& file) { OpenNamedFile(file); });
}

void TMainForm::Recent1Show() {
  FillFileListMenu(ui_.Recent1, recent_->Files(), FileItemText::Numbered, QStringLiteral("No recent files"),
                   [this](const QString& file) { OpenNamedFile(file); });
}

// Guards itself because its callers hand it over to run later: the items of the file lists, a
// queued drop and the timer in main. By then the guard around the handler that set them up has
// ended.
void TMainForm::OpenNamedFile(const QString& name) {
  Guarded([&] { files_->OpenNamed(name); });
}

void TMainForm::Spiral1Click() { files_->ShowSpiral(); }

void TMainForm::New1Click() {
  // The dialog is handed over after the window is built; until then the command does nothing.
  if (editDlg_ != nullptr) files_->New(*editDlg_);
}

void TMainForm::NewEmpty1Click() {
  if (editDlg_ != nullptr) files_->NewEmpty(*editDlg_);
}

void TMainForm::VelonsTableDblClick() {
  listing_->setListVelocities(!listing_->listVelocities());
  FillListing();
}

// --- View menu ---

void TMainForm::ShowSpinClick() { ui_.ShowSpin->toggle(); }
void TMainForm::ShowNumbersOfPointsClick() { ui_.ShowNumbersOfPoints->toggle(); }

// Nothing is redrawn here; the timer's handler finds the flag at its next tick, normally within
// 300 ms.
void TMainForm::SpinShown(bool on) { spinning_ = on ? 1 : 0; }

void TMainForm::NumbersShown(bool on) {
  renderer_->SetShowNumbers(on ? 1 : 0);
  RedrawView();
}

void TMainForm::MoveToCenterClick() {
  corvanta::CentreView(world_);
  RedrawView();
}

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

// help_ goes first if it is set. Otherwise a viewer is made at the first request and kept, so
// later calls use the same one.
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
  // With no box handed over, a temporary one serves; exec() returns only when it is closed, so a
  // local object lives long enough.
  TAboutBox box(this);
  box.exec();
}

// --- Lab tools ---

void TMainForm::BackToStartClick() {
  lab_->BackToStart();
  run_->ShowStepStatus();
}

void TMainForm::RevertToFileClick() { lab_->RevertToFile(); }

void TMainForm::UndoClick() {
  lab_->Undo();
  run_->ShowStepStatus();
}

void TMainForm::StepClick() { run_->StepOnce(); }

void TMainForm::RunStepsClick() {
  const auto count = dialogs_.AskCount(this, QStringLiteral("Run how many steps?"), lastRunCount_,
                                       std::numeric_limits<std::int32_t>::max());
  // An empty answer starts no run, and the count offered next time stays as it was.
  if (!count) return;
  lastRunCount_ = *count;
  run_->RunCount(*count);
}

// Makes the menu mark, the run's speed and, if asked, the stored speed agree. A number not among
// the items, such as 500, falls back to the first, Fastest (0). setChecked sends toggled but not
// triggered, so the menu handler does not call this again.
void TMainForm::ChooseSpeed(int stepsPerSecond, bool remember) {
  QAction* chosen = nullptr;
  for (QAction* speed : ui_.Speed1->actions())
    if (speed->data().toInt() == stepsPerSecond) chosen = speed;
  if (chosen == nullptr) chosen = ui_.Speed1->actions().front();  // Fastest
  chosen->setChecked(true);
  run_->SetSpeed(chosen->data().toInt());
  if (remember) recent_->SetRunSpeed(run_->Speed());
}

int TMainForm::runSpeed() const { return run_->Speed(); }
void TMainForm::ExportPlotClick() { exports_->ExportPlot(*plot_); }

void TMainForm::TrailsClick() {
  renderer_->SetTrails(ui_.Trails1->isChecked());
  RedrawView();
}

void TMainForm::LargePointsClick() {
  renderer_->SetLargePoints(ui_.LargePoints1->isChecked());
  RedrawView();
}

// Uses the picture's own size, not the framed width that ComputeCentre takes.
void TMainForm::FitClick() { lab_->Fit(ui_.Picture->width(), ui_.Picture->height()); }
void TMainForm::ExportPictureClick() { exports_->ExportPicture(); }
void TMainForm::ExportRunClick() { exports_->ExportRun(); }
