#pragma once
// The program's main window: it owns the controls (MainFormControls), makes
// its menu items (CreateActions, each with its caption, shortcut and
// handler; CreateMenus places them), wires every control event to one
// handler under its designed name, and runs each handler body through the
// one error guard.
// The handlers are one line each, handing the work to
//   SceneRenderer  the picture (scene and figure),
//   ListingModel   the listing,
//   RunController  runs, the run look and the step display,
//   FileCommands   start-up, the file commands, Show Images, the velocity reset,
//   CommentaryPage the Commentary memo,
//   core/view_commands.h  the turns, zooms and pans of the view,
// then redraw.

#include <QMainWindow>
#include <QPointer>
#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/error_guard.h"
#include "app/main_form_controls.h"
#include "core/commentary_integrator.h"
#include "core/formula.h"
#include "core/integrators/integrator.h"
#include "core/integrators/stepper.h"
#include "core/view.h"
#include "core/view_commands.h"
#include "core/world_state.h"

class CommentaryPage;
class ExportCommands;
class LabTools;
class PanSplitter;
class PlotWindow;
class RunPlotView;
class RunWatch;
class DialogService;
class FieldLeaveWatch;
class FileDropWatch;
class FileCommands;
class ShortcutPriority;
class HelpViewer;
class ListingModel;
class PictureArea;
class RecentFiles;
class RunController;
class SceneRenderer;
class StatusText;
class TAboutBox;
class TEditDlg;
class QAction;
class QActionGroup;
class QImage;
class QMenu;
class QWindow;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Builds every control and the menu, then runs FormCreate. startFilePath is
  // where the start file lives.
  TMainForm(corvanta::WorldState& world, DialogService& dialogs, QString startFilePath,
            QWidget* parent = nullptr);
  ~TMainForm() override;

  // The editor dialog File > New shows; the About box; the help layer (the
  // window makes its own desktop one when none is set).
  void setEditDialog(TEditDlg* dialog) { editDlg_ = dialog; }
  void setAboutBox(TAboutBox* box) { aboutBox_ = box; }
  void setHelpViewer(HelpViewer* viewer) { help_ = viewer; }

  // --- State, for tests and the other windows ---
  corvanta::WorldState& world() { return world_; }
  const QImage& pictureImage() const;
  PictureArea* pictureArea() const { return ui_.Picture; }
  ListingModel* listingModel() const { return listing_; }
  corvanta::ViewSteps& viewSteps() { return steps_; }
  corvanta::FlagByte showNumbers() const;
  corvanta::FlagByte listVelocities() const;
  corvanta::FlagByte showTime() const;
  corvanta::FlagByte spinning() const { return spinning_; }
  std::int32_t leftDownX() const { return drag_.LeftX; }
  std::int32_t leftDownY() const { return drag_.LeftY; }
  std::int32_t rightDownX() const { return drag_.RightX; }
  std::int32_t rightDownY() const { return drag_.RightY; }
  const QString& helpFile() const { return helpFile_; }
  const QString& startFilePath() const;
  int runDepth() const;  // runs on the stack: 0 or 1
  // The formula the radio buttons choose.
  corvanta::Formula CurrentFormula() const;
  // Checks the radio button of the formula.
  void SelectFormula(corvanta::Formula formula);
  // Width of the window frame as the toolkit reports it ("outer width").
  int OuterWidth() const;
  // Top edge of `Pan` in client coordinates: the bottom of the picture area.
  int PanTop() const;

  // --- Drawing routines ---
  void ClearPicture();
  void DrawScene();
  void DrawFigure();
  void FillListing();
  void RedrawView();
  // CentreX, CentreY from the window size.
  void ComputeCentre();

  // --- Window events ---
  void FormCreate();
  void FormPaint();
  void FormResize();
  void FormMouseDown(Qt::MouseButton button, int x, int y);
  void FormMouseUp(Qt::MouseButton button, int x, int y);

  // --- Rotation pad, zoom, track bar, timer ---
  void VelTetaClick();
  void VelTeta1Click();
  void VelPsiClick();
  void VelPsi1Click();
  void VelPhiClick();
  void VelPhi1Click();
  void VelStopClick();
  void VelBackClick();
  void VelForvardClick();
  void TrackBarChange();
  void TimerTimer();

  // --- Run control ---
  void GoClick();
  void RunSteps(std::int32_t startCount);
  void LTimeDblClick();
  // Per typed character of EditDT: a character that may not be typed becomes
  // Escape (27), which the field does not insert.
  void EditDTKeyPress(QChar& key);
  void EditDTExit();
  // Show Listing ticked: the listing shows the values in force.
  void ShowListClick();

  // --- File commands, commentary ---
  void Null00Click();
  void CommentChange();
  void CommentExit();
  void New1Click();
  void NewEmpty1Click();
  void Open1Click();
  void Save1Click();
  void Saveas1Click();
  void Velons1Click();
  // File > Examples and File > Recent Files list their files as they open.
  void Examples1Show();
  void Recent1Show();
  // Open of a file named outside the Open dialog: on the command line, by a
  // drop on the window, in File > Examples or File > Recent Files. Runs
  // through the error guard: a file that cannot be opened gets Open's
  // message, and the window stays as it was (FileCommands::OpenNamed).
  void OpenNamedFile(const QString& name);

  // --- Listing ---
  void VelonsTableDblClick();

  // --- Menu ---
  void Exit1Click();
  void Spiral1Click();
  void ShowSpinClick();
  void ShowNumbersOfPointsClick();
  void MoveToCenterClick();
  void Left1Click();
  void Right1Click();
  void Up1Click();
  void Down1Click();
  void Help1Click();
  void RusHelpClick();
  void PolHelpClick();
  void About1Click();

  // --- Lab tools: Run menu, View > Trails and Fit, File > Export ---
  void BackToStartClick();
  void RevertToFileClick();
  void UndoClick();
  void TrailsClick();
  void LargePointsClick();  // View > Large Points
  void FitClick();
  // View > Follow Centre: while it is checked, each step of a run moves the
  // live pondons' mean position to the picture's middle (Move to center ends it).
  void FollowCentreChanged(bool on);
  // View > Plot Window: the plot in a window of its own.
  void PlotWindowShown(bool on);
  void ExportPictureClick();
  void ExportRunClick();
  void ExportMovieClick();
  void ExportPlotClick();
  // Run > Integrator: the integrator of the steps from the next one on, its
  // item checked; Tolerance asks for adaptive's (ConversionError for a text
  // that is no number above 0 and below 1).
  void SelectIntegrator(corvanta::Integrator kind);
  corvanta::Integrator CurrentIntegrator() const;
  corvanta::Real Tolerance() const { return tolerance_; }
  void ToleranceClick();
  // An opened configuration's commentary line "Integrator: X": selects it; a
  // bad one is named on the status bar and changes nothing.
  void TakeIntegratorLine(const corvanta::CommentaryIntegratorLine& line);
  // Run > Reverse Velocities: every live velocity negated; the return to the
  // run's start is measured (RunController::ReverseVelocities).
  void ReverseVelocitiesClick();
  void ExportPlotDataClick();
  // Run > Step (F10), Run > Run Steps (Ctrl+G), Run > Speed.
  void StepClick();
  void RunStepsClick();
  // Chooses the speed's item (Fastest for a speed the menu does not have);
  // remembered with the recent files when asked.
  void ChooseSpeed(int stepsPerSecond, bool remember);
  int runSpeed() const;
  RunWatch& runWatch() { return *watch_; }
  RunController& runController() { return *run_; }
  const SceneRenderer& sceneRenderer() const { return *renderer_; }
  RunPlotView* plotView() const { return plot_; }
  PlotWindow* plotWindow() const { return plotWindow_; }
  // Export Run as CSV is writing in the background.
  bool exportingRun() const;

  // Enables or disables the "Show Images" submenu with its items and their
  // shortcuts (a run disables it).
  void SetImagesEnabled(bool enabled);

 protected:
  // The exposure of the window's own native window (a QWindow, which has no
  // handler a widget could override).
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window's native window exists from here: its exposure is watched.
  void showEvent(QShowEvent* event) override;
  // Closing during a run stops it after its current step, then closes.
  void closeEvent(QCloseEvent* event) override;
  // Enter presses Go while stopped, Esc while running, when no control used
  // the key; Enter in EditDT takes the typed step first.
  void keyPressEvent(QKeyEvent* event) override;
  // A .zel file dragged over the window (or any of its controls) may be
  // dropped; dropped, it is opened.
  void FormDragOver(QDropEvent* event);
  void FormDragDrop(QDropEvent* event);

 private:
  // The menu items. One added: its member here, a line in CreateActions
  // (caption, shortcut, handler) and its place in CreateMenus.
  struct Actions {
    // File
    QAction *New1, *Open1, *Save1, *Saveas1, *NewEmpty1, *Exit1;
    QAction *ExportPicture1, *ExportRun1, *ExportPlot1, *ExportMovie1, *ExportPlotData1;
    // View, Show Images
    QAction *Velons1, *Spiral1, *ShowSpin, *ShowNumbersOfPoints, *MoveToCenter;
    QAction *Trails1, *LargePoints1, *Fit1, *FollowCentre1, *PlotWindow1;
    // Run; Speed's items each hold their steps per second (0: Fastest)
    QAction *BackToStart1, *RevertToFile1, *Undo1, *Step1, *RunSteps1;
    QActionGroup* Speeds;
    // Run > Integrator's items each hold their Integrator; its Tolerance item
    QActionGroup* Integrators;
    QActionGroup* Precisions;
    QAction *Tolerance1, *ReverseVelocities1;
    // The hidden menu Manager1: its items act through their shortcuts.
    QAction *Left1, *Right1, *Up1, *Down1;
    // Help
    QAction *Help1, *RusHelp, *PolHelp, *About1;
  };
  // The submenus the handlers fill or switch.
  struct Menus {
    QMenu *Examples1, *Recent1, *Images, *Speed1;
  };

  // The steps that build the window, in order.
  void SetUpWindow();      // title, icon, font
  void CreateControls();   // the client area's controls (MainFormControls)
  void CreateActions();    // every menu item with its shortcut and handler
  void CreateMenus();      // the menu bar and the hidden Manager menu
  void CreateStatusBar();  // the step count and simulated time
  void CreateCommands(QString startFilePath);  // the parts the handlers hand work to
  void ConnectCommands();  // their hooks into each other
  void ConnectControls();  // the controls' events to their handlers
  void WatchKeysAndFocus();  // the time-step field's keys, shortcuts over fields, leaving a field, drops
  void ReadSettings();     // the run speed kept with the recent files
  void ShowAtStartSize();  // the designed size, panels aligned, centred on the screen

  // A menu item under `name` running `handler` through the error guard.
  QAction* Action(const char* name, const char* caption, QKeySequence shortcut,
                  void (TMainForm::*handler)());
  // A check item whose check mark is the state; its change runs `changed`.
  QAction* CheckAction(const char* name, const char* caption, QKeySequence shortcut,
                       void (TMainForm::*changed)(bool));
  // Runs body through the one error guard, with this window as parent.
  template <typename Body>
  void Guarded(Body&& body) {
    RunGuarded(this, dialogs_, std::forward<Body>(body));
  }
  // The focus-leave handler of the time-step field or of the memo.
  void LeaveField(QWidget* field);
  // The client area's new size: the panels aligned, then FormResize.
  void ClientResized();
  // The check items' changes (QAction::toggled).
  void SpinShown(bool on);
  void NumbersShown(bool on);
  void AlignPanels();  // Pan to the bottom, Panel1 to Pan's right, the picture above
  void SplitAt(int y);  // the splitter dragged to row y: the panel from there down
  HelpViewer& Help();
  void ShowHelpFile(const char* fileName);
  // The Tolerance item's caption names the tolerance in force.
  void ShowTolerance();
  // A pad button's turn of one angle by `change`, drawn.
  void TurnByPad(corvanta::Real corvanta::Angles::*angle, corvanta::Real change);

  corvanta::WorldState& world_;
  DialogService& dialogs_;
  TEditDlg* editDlg_ = nullptr;
  TAboutBox* aboutBox_ = nullptr;
  HelpViewer* help_ = nullptr;
  std::unique_ptr<HelpViewer> ownHelp_;  // the desktop help layer, made on demand
  QString helpFile_;                     // the help file last set

  corvanta::ViewSteps steps_;      // PanStep, ZoomStep, AngleStep
  corvanta::DragStarts drag_;      // where the last drags started
  corvanta::FlagByte spinning_ = 0;    // the timer redraws the view
  ShortcutPriority* shortcuts_ = nullptr;  // the window's shortcuts over the fields' keys
  FieldLeaveWatch* leaving_ = nullptr;     // leaving EditDT or Comment
  FileDropWatch* drops_ = nullptr;         // a .zel file dropped on any control
  std::int64_t lastRunCount_ = 1000;  // Run Steps offers the last count
  corvanta::Real tolerance_ = corvanta::DefaultTolerance;  // adaptive's, whichever integrator is chosen

  ListingModel* listing_ = nullptr;  // made before the controls, which show it
  MainFormControls ui_{};
  Actions actions_{};
  Menus menus_{};
  StatusText* stepStatus_ = nullptr;  // the status bar's step count and simulated time
  QPointer<QWindow> exposed_;         // the native window whose exposure is watched
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<CommentaryPage> commentary_;
  std::unique_ptr<RecentFiles> recent_;
  std::unique_ptr<FileCommands> files_;
  std::unique_ptr<RunController> run_;
  std::unique_ptr<RunWatch> watch_;
  RunPlotView* plot_ = nullptr;  // on the Plot page
  PlotWindow* plotWindow_ = nullptr;  // View > Plot Window
  PanSplitter* splitter_ = nullptr;   // between the picture and the panel
  int panHeight_ = kPanHeight;        // the panel's, as the splitter left it
  std::unique_ptr<LabTools> lab_;
  std::unique_ptr<ExportCommands> exports_;
};
