#pragma once
// The main window's controls, each at its designed place with its designed
// name as objectName, on the client area: the picture area above, the
// bottom panel `Pan` with the Listing, Commentary and Plot pages and the
// file name field, and the control panel `Panel1` on its right. Frames,
// captions and pages that nothing uses after building are not kept. (The
// window makes its menus and its status bar itself.)

class ClientArea;
class DoubleClickLabel;
class GoButton;
class ListingModel;
class ListingView;
class PictureArea;
class ShapeWidget;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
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
// The pages' designed heights, on a panel kPanHeight tall; a taller panel
// (the splitter) makes them taller by as much.
inline constexpr int kPageControlHeight = 152;
inline constexpr int kFileNameTop = 153;
inline constexpr int kListingHeight = 125;
// The splitter leaves the picture this many rows at the least.
inline constexpr int kLeastPictureHeight = 60;
// A pad arrow held down repeats after this delay, then at this interval.
inline constexpr int kPadRepeatDelayMs = 400;
inline constexpr int kPadRepeatIntervalMs = 50;

// The speeds of Run > Speed, in steps per second (0: Fastest, no limit).
inline constexpr int kSpeeds[] = {0, 10000, 1000, 100, 10};
inline constexpr int kSpeedCount = 5;

struct MainFormControls {
  ClientArea* Client;    // the window's central widget, holding all below
  PictureArea* Picture;  // the picture area above Pan
  QFrame* Pan;
  QFrame* Panel1;
  QToolButton *VelBack, *VelTeta, *VelPsi, *VelPhi, *VelStop, *VelPhi1, *VelForvard, *VelTeta1,
      *VelPsi1;
  QRadioButton *EPondons, *PPondons, *SEPondons, *SPPondons, *AcceleratZero;
  DoubleClickLabel* LTime;
  QCheckBox* ShowList;
  QLineEdit* EditDT;
  QToolButton* Null00;
  QSlider* TrackBar;
  ShapeWidget *ShapeLime, *ShapeRed;
  GoButton* Go;
  QLineEdit* FName;
  QTabWidget* PageControl;
  ListingView* VelonsTable;
  QPlainTextEdit* Comment;
  QWidget* PlotPage;  // the run's plot goes here, filling the page
  QTimer* Timer;

};

// Builds every control of the window on a client area of kMainClientWidth x
// kMainClientHeight, as designed, and makes it the window's central widget;
// the listing shows `listing`.
MainFormControls BuildMainFormControls(QMainWindow& window, ListingModel* listing);
