#pragma once
// The program's main window: the picture area above, the bottom panel `Pan`
// with the listing and commentary tabs, the file name field and the control
// panel, the menu with its shortcuts, and one handler per window event. Every
// handler body runs through RunGuarded; the routing lives in main_window.cpp.
//
// Handlers are spread over files by subject: view_commands.cpp (pad, zoom,
// track bar, pan, drags, spin, numbering, resize, paint), scene_drawing.cpp
// and figure_drawing.cpp (the drawing routines), listing_fill.cpp (listing),
// run_control.cpp (runs and the time-step field), file_commands.cpp
// (start-up, file commands, commentary), editor_commands.cpp (File > New).

#include <QMainWindow>
#include <QString>
#include <cstdint>

#include "app/error_guard.h"
#include "core/formula.h"
#include "core/view.h"
#include "core/world_state.h"

class DialogService;
class HelpViewer;
class ListingModel;
class ListingView;
class PictureArea;
class ShapeWidget;
class TAboutBox;
class TEditDlg;

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;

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
  void setHelpViewer(HelpViewer* viewer);

  // --- State for tests and the other windows ---
  corvanta::WorldState& world() { return world_; }
  const QImage& pictureImage() const;
  PictureArea* pictureArea() const { return picture_; }
  ListingModel* listingModel() const { return listing_; }
  corvanta::ViewSteps& viewSteps() { return steps_; }
  corvanta::Flag showNumbers() const { return ShowNumbers; }
  corvanta::Flag listVelocities() const { return ListVelocities; }
  corvanta::Flag showTime() const { return ShowTime; }
  corvanta::Flag spinning() const { return Spinning; }
  std::int32_t leftDownX() const { return LeftDownX; }
  std::int32_t leftDownY() const { return LeftDownY; }
  std::int32_t rightDownX() const { return RightDownX; }
  std::int32_t rightDownY() const { return RightDownY; }
  const QString& helpFile() const { return helpFile_; }
  const QString& startFilePath() const { return startFilePath_; }
  // The formula the radio buttons choose.
  corvanta::Formula CurrentFormula() const;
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

  // --- File commands, commentary ---
  void Null00Click();
  void CommentChange();
  void CommentExit();
  void New1Click();
  void Open1Click();
  void Save1Click();
  void Saveas1Click();
  void Velons1Click();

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

  // Enables or disables the "Show Images" submenu with its items and their
  // shortcuts (a run disables it).
  void SetImagesEnabled(bool enabled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Closing during a run stops it after its current step, then closes.
  void closeEvent(QCloseEvent* event) override;
  // Enter presses Go while stopped, Esc while running, when no control used the key.
  void keyPressEvent(QKeyEvent* event) override;

  // Runs body through the one error guard, with this window as parent.
  template <typename Body>
  void Guarded(Body&& body);

  // --- State ---
  corvanta::WorldState& world_;
  DialogService& dialogs_;
  QString startFilePath_;
  TEditDlg* editDlg_ = nullptr;
  TAboutBox* aboutBox_ = nullptr;
  HelpViewer* help_ = nullptr;
  HelpViewer* ownHelp_ = nullptr;  // the desktop help layer made on demand
  QString helpFile_;               // the help file last set

  corvanta::ViewSteps steps_;       // PanStep, ZoomStep, AngleStep
  corvanta::Flag ShowNumbers = 0;   // slot numbers in the picture
  corvanta::Flag ListVelocities = 0;  // listing shows velocities, not positions
  corvanta::Flag ShowTime = 0;      // LTime follows StepCount during a run
  corvanta::Flag Spinning = 0;      // the timer redraws the view
  corvanta::Flag CommentChanged = 0;  // Comment's text changed since last asked
  std::int32_t LeftDownX = 0, LeftDownY = 0;    // last press of a non-right button
  std::int32_t RightDownX = 0, RightDownY = 0;  // last right-button press
  int runDepth_ = 0;           // RunSteps calls in progress (a run can start inside a run)
  bool pendingClose_ = false;  // the window closes when the outermost run ends

  // --- Controls (objectName = the member's name) ---
  PictureArea* picture_ = nullptr;  // the picture area above Pan
  QFrame* Bevel = nullptr;
  QFrame* Pan = nullptr;
  QFrame* Panel1 = nullptr;
  QToolButton* VelBack = nullptr;
  QToolButton* VelTeta = nullptr;
  QToolButton* VelPsi = nullptr;
  QToolButton* VelPhi = nullptr;
  QToolButton* VelStop = nullptr;
  QToolButton* VelPhi1 = nullptr;
  QToolButton* VelForvard = nullptr;
  QToolButton* VelTeta1 = nullptr;
  QToolButton* VelPsi1 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QRadioButton* EPondons = nullptr;
  QRadioButton* PPondons = nullptr;
  QRadioButton* SEPondons = nullptr;
  QRadioButton* SPPondons = nullptr;
  QRadioButton* AcceleratZero = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* LTime = nullptr;
  QCheckBox* ShowList = nullptr;
  QLabel* DtLabel = nullptr;
  QLineEdit* EditDT = nullptr;
  QToolButton* Null00 = nullptr;
  QSlider* TrackBar = nullptr;
  ShapeWidget* ShapeLime = nullptr;
  ShapeWidget* ShapeRed = nullptr;
  QPushButton* Go = nullptr;
  QLineEdit* FName = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet1 = nullptr;
  ListingView* VelonsTable = nullptr;
  ListingModel* listing_ = nullptr;
  QWidget* TabSheet2 = nullptr;
  QPlainTextEdit* Comment = nullptr;
  QTimer* Timer = nullptr;

  // --- Menu ---
  QMenu* File1 = nullptr;
  QAction* New1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Saveas1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* View1 = nullptr;
  QMenu* Images = nullptr;
  QAction* Velons1 = nullptr;
  QAction* Spiral1 = nullptr;
  QAction* ShowSpin = nullptr;
  QAction* ShowNumbersOfPoints = nullptr;
  QAction* MoveToCenter = nullptr;
  QMenu* Manager1 = nullptr;  // never shown; its shortcuts act
  QAction* Left1 = nullptr;
  QAction* Right1 = nullptr;
  QAction* Up1 = nullptr;
  QAction* Down1 = nullptr;
  QMenu* Help0 = nullptr;
  QAction* Help1 = nullptr;
  QAction* RusHelp = nullptr;
  QAction* PolHelp = nullptr;
  QAction* About1 = nullptr;

 private:
  void CreateControls();
  void CreateMenu();
  void ConnectHandlers();
  void AlignPanels();  // Pan to the bottom, Panel1 to Pan's right, the picture above
  HelpViewer& Help();
  // Run look: Go's caption and kind, the lamp, Images and Null00.
  void SetRunLook(bool running);
  // Picture and listing reach the screen at most at the display rate during a run.
  void HoldPresentation(bool hold);
  // The commentary file of CurrentFile into Comment, and Comment into it.
  void LoadCommentary();
  void SaveCommentary();
  // Adds a pad turn to one angle (see VelTetaClick and the others).
  void PadTurn(corvanta::Real corvanta::Angles::*angle, corvanta::Real change);
};

template <typename Body>
void TMainForm::Guarded(Body&& body) {
  RunGuarded(this, dialogs_, std::forward<Body>(body));
}
