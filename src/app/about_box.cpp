/*
 * Builds a fixed-size modal dialog in its constructor, placing each child by pixel coordinates
 * without a layout, and centres it when the program shows it. The dialog or its panel is the
 * parent of every widget, so Qt deletes them along with the box.
 */
#include "app/about_box.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "app/program_icon.h"
#include "app/screen_centre.h"
#include "core/version.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(343, 222);
  setModal(true);
  // A pixel size, unlike a point size, does not grow with the screen's DPI, so the text keeps to
  // the fixed rectangles below.
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setGeometry(8, 8, 327, 169);

  auto* icon = new QLabel(panel);
  icon->setObjectName(QStringLiteral("ProgramIcon"));
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  icon->setGeometry(8, 8, 65, 57);
  icon->setAlignment(Qt::AlignCenter);

  auto* name = new QLabel(QStringLiteral("The Corvanta"), panel);
  name->setObjectName(QStringLiteral("ProductName"));
  QFont big = f;
  big.setPixelSize(16);
  big.setBold(true);
  name->setFont(big);
  name->setGeometry(88, 16, 225, 24);

  auto* version =
      new QLabel(QStringLiteral("Version ") + QString::fromLatin1(corvanta::ProgramVersion), panel);
  version->setObjectName(QStringLiteral("Version"));
  version->setGeometry(88, 44, 225, 16);

  // The 48 is typed into the text and has to be changed by hand with the slot limit.
  auto* what = new QLabel(QStringLiteral("A simulator of up to 48 pondons moving in three "
                                         "dimensions under one of four pair formulas."),
                          panel);
  what->setObjectName(QStringLiteral("Comments"));
  what->setWordWrap(true);
  what->setGeometry(8, 80, 305, 64);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(135, 188, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, as on restoring a minimised window; skipping
  // it leaves the box where the user moved it.
  if (!event->spontaneous()) CentreOnScreen(*this);
}
