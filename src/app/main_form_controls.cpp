/*
 * Builds the widgets of the main window at fixed pixel places and returns plain pointers to them
 * in a struct. The client area comes first, then the picture and the bottom panel on it, then the
 * control panel on the bottom panel; the group builders follow and hang their widgets on those
 * frames. Qt's parent links own the widgets, so the struct can be copied freely and frees nothing.
 * No signal is connected here: the initial values and check marks set along the way reach no
 * handler of the window, which connects them afterwards.
 */
#include "app/main_form_controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QToolButton>

#include "app/client_area.h"
#include "app/double_click_label.h"
#include "app/go_button.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/picture_area.h"
#include "app/reset_mark.h"
#include "app/shape_widget.h"
#include "app/ui_style.h"
#include "app/window_fonts.h"

namespace palette = corvanta::palette;

namespace {

// A font with the arrow glyphs of the pad captions.
QFont ArrowFont(int pixelSize) { return ChosenFont(InstalledFamily(), pixelSize); }

// Gives back the pointer it was handed, with its own type, so that making, naming and storing a
// widget fit in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The formula group (the group box is only a frame; the buttons are Panel1's).
void BuildFormulaGroup(MainFormControls& c) {
  // The box and the buttons are siblings on Panel1. Made first, the box lies below the buttons in
  // the stacking order and does not cover them; five rows of 16 from top 16 end at 80 + 17 = 97,
  // inside its 105.
  Named(new QGroupBox(QStringLiteral("Formula"), c.Panel1), "RadioGroup1")
      ->setGeometry(8, 0, 105, 105);
  // Radio buttons with the same parent exclude one another, so Panel1 as the common parent is what
  // makes the five one choice.
  const auto radio = [&](const char* name, const char* caption, int top, int width) {
    auto* b = Named(new QRadioButton(QString::fromLatin1(caption), c.Panel1), name);
    b->setGeometry(16, top, width, 17);
    return b;
  };
  c.EPondons = radio("EPondons", "E-Pondons", 16, 81);
  c.PPondons = radio("PPondons", "P-Pondons", 32, 81);
  c.SEPondons = radio("SEPondons", "SE-Pondons", 48, 81);
  c.SPPondons = radio("SPPondons", "SP-Pondons", 64, 81);
  c.AcceleratZero = radio("AcceleratZero", "AcceleratZero", 80, 89);
  // One formula is chosen from the start; CurrentFormula in the window falls back to the same one.
  c.EPondons->setChecked(true);
}

// The rotation pad and the zoom buttons beside it.
void BuildPad(MainFormControls& c) {
  // A glyph of 0 leaves the button without text, as for VelStop. With NoFocus a click leaves the
  // keyboard focus in the field that has it.
  const auto pad = [&](const char* name, char16_t glyph, int left, int top, int width, int px) {
    auto* b = Named(new QToolButton(c.Panel1), name);
    if (glyph != 0) b->setText(QString(QChar(glyph)));
    b->setFont(ArrowFont(px));
    b->setGeometry(left, top, width, 22);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  c.VelBack = pad("VelBack", u'\u2B08', 12, 107, 37, 19);
  c.VelTeta = pad("VelTeta", u'\u21E7', 60, 107, 23, 19);
  c.VelPsi = pad("VelPsi", u'\u2B01', 84, 107, 23, 19);
  c.VelPhi = pad("VelPhi", u'\u21E6', 36, 131, 23, 16);
  c.VelStop = pad("VelStop", 0, 60, 131, 23, 16);
  c.VelPhi1 = pad("VelPhi1", u'\u21E8', 84, 131, 23, 16);
  c.VelForvard = pad("VelForvard", u'\u2B0B', 12, 155, 37, 19);
  c.VelTeta1 = pad("VelTeta1", u'\u21E9', 60, 155, 23, 19);
  c.VelPsi1 = pad("VelPsi1", u'\u2B03', 84, 155, 23, 19);
  // A held arrow repeats its turn or zoom; a click is one step.
  for (QToolButton* arrow : {c.VelBack, c.VelTeta, c.VelPsi, c.VelPhi, c.VelPhi1, c.VelForvard, c.VelTeta1,
                             c.VelPsi1}) {
    // A repeating button emits clicked at each repeat, so the window's click handlers serve both
    // cases. VelStop is left out: its handler sets the same angles each time.
    arrow->setAutoRepeat(true);
    arrow->setAutoRepeatDelay(kPadRepeatDelayMs);
    arrow->setAutoRepeatInterval(kPadRepeatIntervalMs);
  }
}

// The step counter, Show Listing, the time step and the velocity reset.
void BuildRunFields(MainFormControls& c) {
  auto* time = Named(new QLabel(QStringLiteral("Time:"), c.Panel1), "Label1");
  time->setGeometry(120, 8, 40, 16);
  time->setFont(UiFont(13, true));
  SetColour(time, QPalette::WindowText, palette::Navy);
  c.LTime = Named(new DoubleClickLabel(QStringLiteral("0"), c.Panel1), "LTime");
  c.LTime->setGeometry(168, 8, 9, 16);
  c.LTime->setFont(UiFont(13, true));
  c.LTime->setMinimumWidth(9);

  c.ShowList = Named(new QCheckBox(QStringLiteral("Show Listing"), c.Panel1), "ShowList");
  c.ShowList->setGeometry(120, 32, 89, 17);
  c.ShowList->setChecked(true);

  Named(new QLabel(QStringLiteral("dt ="), c.Panel1), "DtLabel")->setGeometry(120, 60, 18, 13);
  c.EditDT = Named(new QLineEdit(QStringLiteral("0"), c.Panel1), "EditDT");
  c.EditDT->setGeometry(144, 56, 49, 21);

  c.Null00 = Named(new QToolButton(c.Panel1), "Null00");
  c.Null00->setText(QStringLiteral("0"));
  c.Null00->setFont(ResetButtonFont());
  c.Null00->setGeometry(200, 54, 25, 25);
  c.Null00->setToolTip(QStringLiteral("Make null of velocity"));
  c.Null00->setFocusPolicy(Qt::NoFocus);
}

// The track bar, the two lamps and Go.
void BuildRunButtons(QMainWindow& window, MainFormControls& c) {
  c.TrackBar = Named(new QSlider(Qt::Horizontal, c.Panel1), "TrackBar");
  c.TrackBar->setGeometry(114, 81, 119, 33);
  c.TrackBar->setRange(0, 10);
  c.TrackBar->setTickInterval(1);
  c.TrackBar->setSingleStep(1);
  c.TrackBar->setPageStep(1);
  c.TrackBar->setTickPosition(QSlider::TicksBelow);
  // The middle of 0 to 10. The window's handler for the slider is not connected yet, so this value
  // does not set the view steps.
  c.TrackBar->setValue(5);
  c.TrackBar->setToolTip(QStringLiteral("Amplitude"));

  c.ShapeLime = Named(new ShapeWidget(PaletteColour(palette::Lime), c.Panel1), "ShapeLime");
  c.ShapeLime->setGeometry(150, 113, 19, 21);
  c.ShapeRed = Named(new ShapeWidget(PaletteColour(palette::Maroon), c.Panel1), "ShapeRed");
  c.ShapeRed->setGeometry(174, 113, 19, 21);

  c.Go = Named(new GoButton(window.style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("Go"), c.Panel1),
               "Go");
  c.Go->setGeometry(131, 140, 86, 29);
  // The window copies this state to its Step, Run Steps and Reverse Velocities items when it
  // connects them.
  c.Go->setEnabled(false);
}

// The file name field and the two pages of Pan.
void BuildPages(MainFormControls& c, ListingModel* listing) {
  // Names the file Save writes; it is shown, never typed into.
  c.FName = Named(new QLineEdit(QStringLiteral("File Name"), c.Pan), "FName");
  c.FName->setReadOnly(true);
  c.FName->setGeometry(0, kFileNameTop, 353, 21);
  c.FName->setFont(UiFont(11, true));
  SetColour(c.FName, QPalette::Base, palette::Silver);
  SetColour(c.FName, QPalette::Text, palette::Blue);

  c.PageControl = Named(new QTabWidget(c.Pan), "PageControl");
  c.PageControl->setGeometry(2, 0, 349, kPageControlHeight);
  // Made without a parent: addTab takes the page over and the tab widget then owns it.
  auto* listingPage = Named(new QWidget, "TabSheet1");
  c.PageControl->addTab(listingPage, QStringLiteral("Listing"));
  c.VelonsTable = Named(new ListingView(listingPage), "VelonsTable");
  // The negative offsets push the top and left edges of the view outside the page, which clips
  // them.
  c.VelonsTable->setGeometry(-1, -2, 342, kListingHeight);
  c.VelonsTable->setListingModel(listing);
  auto* commentaryPage = Named(new QWidget, "TabSheet2");
  c.PageControl->addTab(commentaryPage, QStringLiteral("Commentary"));
  c.Comment = Named(new QPlainTextEdit(QStringLiteral("No Comment"), commentaryPage), "Comment");
  c.Comment->setGeometry(0, 0, 341, 123);
  c.PlotPage = Named(new QWidget, "TabSheet3");
  c.PageControl->addTab(c.PlotPage, QStringLiteral("Plot"));
  // Left empty here. The main window adds its plot through PlotPage->layout(), so the page must
  // have a layout by then.
  auto* plotLayout = new QVBoxLayout(c.PlotPage);
  plotLayout->setContentsMargins(0, 0, 0, 0);
  c.PageControl->setCurrentIndex(0);
}

}  // namespace

MainFormControls BuildMainFormControls(QMainWindow& window, ListingModel* listing) {
  MainFormControls c{};
  c.Client = Named(new ClientArea(&window), "ClientArea");
  window.setCentralWidget(c.Client);
  c.Picture = Named(new PictureArea(c.Client), "Picture");
  c.Pan = Named(new QFrame(c.Client), "Pan");
  c.Pan->setFrameStyle(QFrame::Panel | QFrame::Raised);
  c.Pan->setLineWidth(1);
  // Top 385 - 182 = 203 at the full width of 596, the same place the window's AlignPanels works
  // out for the designed size.
  c.Pan->setGeometry(0, kMainClientHeight - kPanHeight, kMainClientWidth, kPanHeight);
  c.Panel1 = Named(new QFrame(c.Pan), "Panel1");
  c.Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  c.Panel1->setLineWidth(1);
  // 596 - 1 - 243 = 352 from the left and 182 - 2 = 180 high, again as AlignPanels has it.
  c.Panel1->setGeometry(352, 1, kPanel1Width, 180);

  BuildFormulaGroup(c);
  BuildPad(c);
  BuildRunFields(c);
  BuildRunButtons(window, c);
  BuildPages(c, listing);

  c.Timer = Named(new QTimer(&window), "Timer");
  c.Timer->setInterval(300);
  // Started before anything is connected; a timeout is delivered by an event loop, so none is lost
  // to a handler during the building.
  c.Timer->start();
  return c;
}
