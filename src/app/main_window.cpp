// The main window's controls, menu and event routing, Exit, help and About.
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app/about_box.h"
#include "app/help_viewer.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/numeric_key_filter.h"
#include "app/picture_area.h"
#include "app/program_icon.h"
#include "app/shape_widget.h"
#include "app/ui_style.h"
#include <QLayout>

namespace {

constexpr int kClientWidth = 596;
constexpr int kClientHeight = 385;
constexpr int kPanHeight = 182;
constexpr int kPanel1Width = 243;

// A font with the arrow glyphs of the pad captions.
QFont ArrowFont(int pixelSize) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixelSize);
  return f;
}

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QAction* MenuItem(QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& shortcut = {}) {
  auto* action = Named(new QAction(caption, menu), name);
  action->setShortcut(shortcut);
  menu->addAction(action);
  return action;
}

}  // namespace

TMainForm::TMainForm(corvanta::WorldState& world, DialogService& dialogs, QString startFilePath,
                     QWidget* parent)
    : QMainWindow(parent),
      world_(world),
      dialogs_(dialogs),
      startFilePath_(std::move(startFilePath)) {
  InitWindowResources();
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral(" << The Corvanta Kx21-3-7B2>>"));
  setWindowIcon(ProgramIcon());
  setFont(UiFont(11));
  CreateMenu();
  CreateControls();
  ConnectHandlers();
  qApp->installEventFilter(this);

  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  layout()->activate();  // the client area gets its size now, before FormCreate
  AlignPanels();
  // A hidden widget gets its resize event only when shown; the resize
  // handler's widths are wanted from the start.
  Guarded([&] { FormResize(); });
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  Guarded([&] { FormCreate(); });
}

TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  delete ownHelp_;
}

void TMainForm::CreateMenu() {
  File1 = Named(menuBar()->addMenu(QStringLiteral("File")), "File1");
  New1 = MenuItem(File1, "New1", QStringLiteral("New"), QKeySequence(Qt::Key_F2));
  Open1 = MenuItem(File1, "Open1", QStringLiteral("Open"), QKeySequence(Qt::Key_F3));
  Save1 = MenuItem(File1, "Save1", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
  Saveas1 = MenuItem(File1, "Saveas1", QStringLiteral("Save As ..."));
  File1->addSeparator()->setObjectName(QStringLiteral("N1"));
  Exit1 = MenuItem(File1, "Exit1", QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_X));

  View1 = Named(menuBar()->addMenu(QStringLiteral("View")), "View1");
  Images = Named(View1->addMenu(QStringLiteral("Show Images")), "Images");
  Velons1 = MenuItem(Images, "Velons1", QStringLiteral("Zelons"), QKeySequence(Qt::Key_F5));
  Spiral1 = MenuItem(Images, "Spiral1", QStringLiteral("Spiral"));
  ShowSpin = MenuItem(View1, "ShowSpin", QStringLiteral("ShowSpin"), QKeySequence(Qt::Key_F6));
  ShowSpin->setCheckable(true);
  ShowNumbersOfPoints = MenuItem(View1, "ShowNumbersOfPoints",
                                 QStringLiteral("Show Numbers of Points"), QKeySequence(Qt::Key_F7));
  ShowNumbersOfPoints->setCheckable(true);
  MoveToCenter =
      MenuItem(View1, "MoveToCenter", QStringLiteral("Move to center"), QKeySequence(Qt::Key_F8));

  // Never shown: its items act through their shortcuts, held by the window.
  Manager1 = Named(new QMenu(QStringLiteral("Manager"), this), "Manager1");
  Left1 = MenuItem(Manager1, "Left1", QStringLiteral("Left"), QKeySequence(Qt::CTRL | Qt::Key_Left));
  Right1 = MenuItem(Manager1, "Right1", QStringLiteral("Right"),
                    QKeySequence(Qt::CTRL | Qt::Key_Right));
  Up1 = MenuItem(Manager1, "Up1", QStringLiteral("Up"), QKeySequence(Qt::CTRL | Qt::Key_Up));
  Down1 = MenuItem(Manager1, "Down1", QStringLiteral("Down"), QKeySequence(Qt::CTRL | Qt::Key_Down));
  addActions(Manager1->actions());

  Help0 = Named(menuBar()->addMenu(QStringLiteral("Help")), "Help0");
  Help1 = MenuItem(Help0, "Help1", QStringLiteral("English Help"), QKeySequence(Qt::Key_F1));
  RusHelp = MenuItem(Help0, "RusHelp", QStringLiteral("Russian Help"),
                     QKeySequence(Qt::CTRL | Qt::Key_F1));
  PolHelp = MenuItem(Help0, "PolHelp", QStringLiteral("Poland Help"),
                     QKeySequence(Qt::SHIFT | Qt::Key_F1));
  About1 = MenuItem(Help0, "About1", QStringLiteral("About"));
}

void TMainForm::CreateControls() {
  auto* client = Named(new QWidget(this), "ClientArea");
  setCentralWidget(client);

  picture_ = Named(new PictureArea(client), "Picture");
  Bevel = Named(new QFrame(client), "Bevel");
  Bevel->setGeometry(0, 0, 4, 4);
  Bevel->hide();

  Pan = Named(new QFrame(client), "Pan");
  Pan->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Pan->setLineWidth(1);
  Pan->setGeometry(0, kClientHeight - kPanHeight, kClientWidth, kPanHeight);

  Panel1 = Named(new QFrame(Pan), "Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);
  Panel1->setGeometry(352, 1, kPanel1Width, 180);

  // Formula group (the group box is only a frame; the buttons are Panel1's).
  RadioGroup1 = Named(new QGroupBox(QStringLiteral("Formula"), Panel1), "RadioGroup1");
  RadioGroup1->setGeometry(8, 0, 105, 105);
  const auto radio = [&](const char* name, const char* caption, int top, int width) {
    auto* b = Named(new QRadioButton(QString::fromLatin1(caption), Panel1), name);
    b->setGeometry(16, top, width, 17);
    return b;
  };
  EPondons = radio("EPondons", "E-Pondons", 16, 81);
  PPondons = radio("PPondons", "P-Pondons", 32, 81);
  SEPondons = radio("SEPondons", "SE-Pondons", 48, 81);
  SPPondons = radio("SPPondons", "SP-Pondons", 64, 81);
  AcceleratZero = radio("AcceleratZero", "AcceleratZero", 80, 89);
  EPondons->setChecked(true);

  // Rotation pad.
  const auto pad = [&](const char* name, char16_t glyph, int left, int top, int width, int px) {
    auto* b = Named(new QToolButton(Panel1), name);
    if (glyph != 0) b->setText(QString(QChar(glyph)));
    b->setFont(ArrowFont(px));
    b->setGeometry(left, top, width, 22);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  VelBack = pad("VelBack", u'\u2B08', 12, 107, 37, 19);
  VelTeta = pad("VelTeta", u'\u21E7', 60, 107, 23, 19);
  VelPsi = pad("VelPsi", u'\u2B01', 84, 107, 23, 19);
  VelPhi = pad("VelPhi", u'\u21E6', 36, 131, 23, 16);
  VelStop = pad("VelStop", 0, 60, 131, 23, 16);
  VelPhi1 = pad("VelPhi1", u'\u21E8', 84, 131, 23, 16);
  VelForvard = pad("VelForvard", u'\u2B0B', 12, 155, 37, 19);
  VelTeta1 = pad("VelTeta1", u'\u21E9', 60, 155, 23, 19);
  VelPsi1 = pad("VelPsi1", u'\u2B03', 84, 155, 23, 19);

  Label1 = Named(new QLabel(QStringLiteral("Time:"), Panel1), "Label1");
  Label1->setGeometry(120, 8, 40, 16);
  Label1->setFont(UiFont(13, true));
  SetColour(Label1, QPalette::WindowText, QColor(0, 0, 128));
  LTime = Named(new QLabel(QStringLiteral("0"), Panel1), "LTime");
  LTime->setGeometry(168, 8, 9, 16);
  LTime->setFont(UiFont(13, true));
  LTime->setMinimumWidth(9);

  ShowList = Named(new QCheckBox(QStringLiteral("Show Listing"), Panel1), "ShowList");
  ShowList->setGeometry(120, 32, 89, 17);
  ShowList->setChecked(true);

  DtLabel = Named(new QLabel(QStringLiteral("dt ="), Panel1), "DtLabel");
  DtLabel->setGeometry(120, 60, 18, 13);
  EditDT = Named(new QLineEdit(QStringLiteral("0"), Panel1), "EditDT");
  EditDT->setGeometry(144, 56, 49, 21);

  Null00 = Named(new QToolButton(Panel1), "Null00");
  Null00->setText(QStringLiteral("0"));
  {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    f.setBold(true);
    Null00->setFont(f);
  }
  Null00->setGeometry(200, 54, 25, 25);
  Null00->setToolTip(QStringLiteral("Make null of velocity"));
  Null00->setFocusPolicy(Qt::NoFocus);

  TrackBar = Named(new QSlider(Qt::Horizontal, Panel1), "TrackBar");
  TrackBar->setGeometry(114, 81, 119, 33);
  TrackBar->setRange(0, 10);
  TrackBar->setTickInterval(1);
  TrackBar->setSingleStep(1);
  TrackBar->setPageStep(1);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  TrackBar->setValue(5);
  TrackBar->setToolTip(QStringLiteral("Amplitude"));

  ShapeLime = Named(new ShapeWidget(QColor(0, 255, 0), Panel1), "ShapeLime");
  ShapeLime->setGeometry(150, 113, 19, 21);
  ShapeRed = Named(new ShapeWidget(QColor(128, 0, 0), Panel1), "ShapeRed");
  ShapeRed->setGeometry(174, 113, 19, 21);

  Go = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                             QStringLiteral("Go"), Panel1),
             "Go");
  Go->setGeometry(131, 140, 86, 29);
  Go->setEnabled(false);

  FName = Named(new QLineEdit(QStringLiteral("File Name"), Pan), "FName");
  FName->setGeometry(0, 153, 353, 21);
  FName->setFont(UiFont(11, true));
  SetColour(FName, QPalette::Base, QColor(192, 192, 192));
  SetColour(FName, QPalette::Text, QColor(0, 0, 255));

  PageControl = Named(new QTabWidget(Pan), "PageControl");
  PageControl->setGeometry(2, 0, 349, 152);
  TabSheet1 = Named(new QWidget, "TabSheet1");
  PageControl->addTab(TabSheet1, QStringLiteral("Listing"));
  VelonsTable = Named(new ListingView(TabSheet1), "VelonsTable");
  VelonsTable->setGeometry(-1, -2, 342, 125);
  listing_ = Named(new ListingModel(this), "VelonsTableModel");
  VelonsTable->setListingModel(listing_);
  TabSheet2 = Named(new QWidget, "TabSheet2");
  PageControl->addTab(TabSheet2, QStringLiteral("Commentary"));
  Comment = Named(new QPlainTextEdit(QStringLiteral("No Comment"), TabSheet2), "Comment");
  Comment->setGeometry(0, 0, 341, 123);
  PageControl->setCurrentIndex(0);

  Timer = Named(new QTimer(this), "Timer");
  Timer->setInterval(300);
  Timer->start();
}

void TMainForm::ConnectHandlers() {
  // Menu items.
  const auto item = [&](QAction* action, void (TMainForm::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  item(New1, &TMainForm::New1Click);
  item(Open1, &TMainForm::Open1Click);
  item(Save1, &TMainForm::Save1Click);
  item(Saveas1, &TMainForm::Saveas1Click);
  item(Exit1, &TMainForm::Exit1Click);
  item(Velons1, &TMainForm::Velons1Click);
  item(Spiral1, &TMainForm::Spiral1Click);
  item(MoveToCenter, &TMainForm::MoveToCenterClick);
  item(Left1, &TMainForm::Left1Click);
  item(Right1, &TMainForm::Right1Click);
  item(Up1, &TMainForm::Up1Click);
  item(Down1, &TMainForm::Down1Click);
  item(Help1, &TMainForm::Help1Click);
  item(RusHelp, &TMainForm::RusHelpClick);
  item(PolHelp, &TMainForm::PolHelpClick);
  item(About1, &TMainForm::About1Click);
  // The two check items: their handlers read the check mark as it was and set
  // it themselves, so the toolkit's own toggle is taken back first.
  const auto checkItem = [&](QAction* action, void (TMainForm::*handler)()) {
    connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
      action->setChecked(!checked);
      Guarded([&] { (this->*handler)(); });
    });
  };
  checkItem(ShowSpin, &TMainForm::ShowSpinClick);
  checkItem(ShowNumbersOfPoints, &TMainForm::ShowNumbersOfPointsClick);

  // Buttons.
  const auto button = [&](QAbstractButton* b, void (TMainForm::*handler)()) {
    connect(b, &QAbstractButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  button(VelTeta, &TMainForm::VelTetaClick);
  button(VelTeta1, &TMainForm::VelTeta1Click);
  button(VelPsi, &TMainForm::VelPsiClick);
  button(VelPsi1, &TMainForm::VelPsi1Click);
  button(VelPhi, &TMainForm::VelPhiClick);
  button(VelPhi1, &TMainForm::VelPhi1Click);
  button(VelStop, &TMainForm::VelStopClick);
  button(VelBack, &TMainForm::VelBackClick);
  button(VelForvard, &TMainForm::VelForvardClick);
  button(Go, &TMainForm::GoClick);
  button(Null00, &TMainForm::Null00Click);

  connect(TrackBar, &QSlider::valueChanged, this, [this] { Guarded([&] { TrackBarChange(); }); });
  connect(Timer, &QTimer::timeout, this, [this] { Guarded([&] { TimerTimer(); }); });
  connect(Comment, &QPlainTextEdit::textChanged, this, [this] { Guarded([&] { CommentChange(); }); });
  connect(picture_, &PictureArea::mousePressed, this, [this](Qt::MouseButton b, int x, int y) {
    Guarded([&] { FormMouseDown(b, x, y); });
  });
  connect(picture_, &PictureArea::mouseReleased, this, [this](Qt::MouseButton b, int x, int y) {
    Guarded([&] { FormMouseUp(b, x, y); });
  });

  // The time-step field's key filter asks EditDTKeyPress about every character.
  EditDT->installEventFilter(new NumericKeyFilter(EditDT, [this](QChar& key) {
    if (!RunGuarded(this, dialogs_, [&] { EditDTKeyPress(key); })) key = QChar(27);
  }));
  // Focus leaving, double-clicks, resize and exposure reach eventFilter, the
  // application-wide filter installed by the constructor.
}

void TMainForm::AlignPanels() {
  QWidget* client = centralWidget();
  const int w = client->width(), h = client->height();
  Pan->setGeometry(0, h - kPanHeight, w, kPanHeight);
  Panel1->setGeometry(w - 1 - kPanel1Width, 1, kPanel1Width, kPanHeight - 2);
  picture_->setGeometry(0, 0, w, std::max(0, h - kPanHeight));
}

void TMainForm::setHelpViewer(HelpViewer* viewer) { help_ = viewer; }

HelpViewer& TMainForm::Help() {
  if (help_ != nullptr) return *help_;
  if (ownHelp_ == nullptr) ownHelp_ = new DesktopHelpViewer(dialogs_);
  return *ownHelp_;
}

const QImage& TMainForm::pictureImage() const { return picture_->image(); }

corvanta::Formula TMainForm::CurrentFormula() const {
  using corvanta::Formula;
  if (PPondons->isChecked()) return Formula::P;
  if (SEPondons->isChecked()) return Formula::SE;
  if (SPPondons->isChecked()) return Formula::SP;
  if (AcceleratZero->isChecked()) return Formula::Zero;
  return Formula::E;
}

int TMainForm::OuterWidth() const { return frameGeometry().width(); }

int TMainForm::PanTop() const { return Pan->y(); }

void TMainForm::SetImagesEnabled(bool enabled) {
  Images->menuAction()->setEnabled(enabled);
  Velons1->setEnabled(enabled);
  Spiral1->setEnabled(enabled);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // The window's shortcuts win over the keys a focused field would take.
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget == nullptr || widget->window() != this) break;
      auto* key = static_cast<QKeyEvent*>(event);
      const QKeySequence pressed(
          QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
      for (QAction* action : findChildren<QAction*>()) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
          event->ignore();
          return true;
        }
      }
      break;
    }
    case QEvent::Expose:
      if (watched == windowHandle() && windowHandle()->isExposed()) Guarded([&] { FormPaint(); });
      break;
    case QEvent::Resize:
      if (watched == centralWidget()) {
        AlignPanels();
        Guarded([&] { FormResize(); });
      }
      break;
    case QEvent::FocusOut: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      if (watched == EditDT) Guarded([&] { EditDTExit(); });
      if (watched == Comment) Guarded([&] { CommentExit(); });
      break;
    }
    case QEvent::MouseButtonDblClick:
      if (watched == LTime) {
        Guarded([&] { LTimeDblClick(); });
      } else if (watched == VelonsTable->viewport() ||
                 watched == VelonsTable->horizontalHeader()->viewport() ||
                 watched == VelonsTable->verticalHeader()->viewport() ||
                 watched == VelonsTable->cornerLabel()) {
        Guarded([&] { VelonsTableDblClick(); });
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Exit, help, About ---

void TMainForm::Exit1Click() { close(); }

void TMainForm::RusHelpClick() {
  helpFile_ = QStringLiteral("Lumtavru.hlp");
  Help().ShowContents(this, helpFile_);
}

void TMainForm::PolHelpClick() {
  helpFile_ = QStringLiteral("Lumtavpl.hlp");
  Help().ShowContents(this, helpFile_);
}

void TMainForm::Help1Click() { Help().ShowEnglishHelp(this); }

void TMainForm::About1Click() {
  if (aboutBox_ != nullptr) {
    aboutBox_->exec();
    return;
  }
  TAboutBox box(this);
  box.exec();
}

// --- The time-step field's key filter ---

void TMainForm::EditDTKeyPress(QChar& key) {
  if (!NumericKeyFilter::Passes(key)) key = QChar(27);
}
