#pragma once
// The main window's controls and menu items, each at its designed place with
// its designed name as objectName: the picture area above, the bottom panel
// `Pan` with the Listing and Commentary pages and the file name field, the
// control panel `Panel1` on its right, and the menu with its shortcuts.
// Frames, captions, pages and menus that nothing uses after building are
// not kept.

class ListingModel;
class ListingView;
class PictureArea;
class ShapeWidget;
class StatusText;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

// The designed sizes: the client area, the bottom panel's height and the
// control panel's width.
inline constexpr int kMainClientWidth = 596;
inline constexpr int kMainClientHeight = 385;
inline constexpr int kPanHeight = 182;
inline constexpr int kPanel1Width = 243;
// A pad arrow held down repeats after this delay, then at this interval.
inline constexpr int kPadRepeatDelayMs = 400;
inline constexpr int kPadRepeatIntervalMs = 50;

// The speeds of Run > Speed, in steps per second (0: Fastest, no limit).
inline constexpr int kSpeeds[] = {0, 10000, 1000, 100, 10};
inline constexpr int kSpeedCount = 5;

struct MainFormControls {
  PictureArea* Picture;  // the picture area above Pan
  QFrame* Pan;
  QFrame* Panel1;
  QToolButton *VelBack, *VelTeta, *VelPsi, *VelPhi, *VelStop, *VelPhi1, *VelForvard, *VelTeta1,
      *VelPsi1;
  QRadioButton *EPondons, *PPondons, *SEPondons, *SPPondons, *AcceleratZero;
  QLabel* LTime;
  QCheckBox* ShowList;
  QLineEdit* EditDT;
  QToolButton* Null00;
  QSlider* TrackBar;
  ShapeWidget *ShapeLime, *ShapeRed;
  QPushButton* Go;
  QLineEdit* FName;
  QTabWidget* PageControl;
  ListingView* VelonsTable;
  QPlainTextEdit* Comment;
  QWidget* PlotPage;  // the run's plot goes here, filling the page
  QTimer* Timer;

  // File; Examples and Recent Files list files when they open
  QAction *New1, *Open1, *Save1, *Saveas1, *Exit1;
  QAction* NewEmpty1;  // the editor on an empty world
  QAction *ExportPicture1, *ExportRun1, *ExportPlot1;
  QMenu *Examples1, *Recent1;
  // View; Show Images
  QMenu* Images;
  QAction *Velons1, *Spiral1, *ShowSpin, *ShowNumbersOfPoints, *MoveToCenter;
  QAction *Trails1, *LargePoints1, *Fit1;
  // Run
  QAction *BackToStart1, *RevertToFile1, *Undo1;
  QAction *Step1, *RunSteps1;
  QMenu* Speed1;  // one checkable item a speed, each holding its steps per second (0: Fastest)
  StatusText* StepStatus;  // the status bar's step count and simulated time
  // The hidden menu Manager1: its items act through their shortcuts.
  QAction *Left1, *Right1, *Up1, *Down1;
  // Help
  QAction *Help1, *RusHelp, *PolHelp, *About1;
};

// Builds the menu bar and every control of the window (client area
// kMainClientWidth x kMainClientHeight, as designed); the listing shows `listing`.
MainFormControls BuildMainFormControls(QMainWindow& window, ListingModel* listing);
