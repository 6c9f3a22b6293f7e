#pragma once
// A main window on its own world, with scripted dialogs, a recording help
// layer and a start file in a fresh temporary folder. Shared by the window
// tests.

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/help_viewer.h"
#include "app/main_window.h"
#include "core/real.h"
#include "core/world_state.h"
#include "scripted_dialogs.h"
#include "support/test_folder.h"
#include "support/test_world.h"

using corvanta::test::TestPondon;

// Records what the window asks of the help layer.
class RecordingHelp : public HelpViewer {
 public:
  QStringList Contents;  // files asked for, in order
  int EnglishCalls = 0;
  void ShowContents(QWidget*, const QString& fileName) override { Contents << fileName; }
  void ShowEnglishHelp(QWidget*) override { ++EnglishCalls; }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tmp_ = std::make_unique<corvanta::test::TestFolder>();
    world_ = std::make_unique<corvanta::WorldState>();
    form_ = std::make_unique<TMainForm>(*world_, dialogs_, TmpPath("Start.048"));
    form_->setHelpViewer(&help_);
  }

  void TearDown() override {
    form_.reset();
    tmp_.reset();
    QLocale::setDefault(savedLocale_);
  }

  // Shows the window and makes it the active one, as a user would see it.
  void ShowActive() {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  template <typename T>
  T* Control(const char* name) const {
    T* w = form_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // A file in the test's folder.
  QString TmpPath(const char* name) const { return QString::fromStdString(*tmp_ / name); }

  // Pondon mode with exactly the given live slots (all others absent), the
  // scene unturned, Scale 120, no pan, and the centre at (cx, cy).
  void UsePondons(const std::vector<TestPondon>& pondons, int cx = 200, int cy = 100) {
    corvanta::WorldState& w = *world_;
    w.FigureMode = false;
    corvanta::test::PlacePondons(w, pondons);
    w.SceneAngles = corvanta::Angles{};
    w.FigureAngles = corvanta::Angles{};
    w.Scale = 120;
    w.ShiftX = w.ShiftY = 0;
    w.CentreX = cx;
    w.CentreY = cy;
  }

  QRgb Pixel(int x, int y) const { return form_->pictureImage().pixel(x, y) & 0xFFFFFF; }

  // Pixels of the picture with the given colour (0xRRGGBB).
  std::vector<QPoint> PixelsOf(QRgb colour) const {
    std::vector<QPoint> found;
    const QImage& image = form_->pictureImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == colour) found.emplace_back(x, y);
    return found;
  }

  // The spiral at a fixed place and scale, unturned, drawn.
  void ShowFigure() {
    form_->Spiral1Click();
    world_->CentreX = 250;
    world_->CentreY = 110;
    world_->Scale = 120;
    world_->ShiftX = world_->ShiftY = 0;
    world_->FigureAngles = corvanta::Angles{};
    form_->DrawFigure();
  }

  QLocale savedLocale_;
  std::unique_ptr<corvanta::test::TestFolder> tmp_;
  std::unique_ptr<corvanta::WorldState> world_;
  ScriptedDialogs dialogs_;
  RecordingHelp help_;
  std::unique_ptr<TMainForm> form_;
};

inline constexpr QRgb kLimeRgb = 0x00FF00;
inline constexpr QRgb kWhiteRgb = 0xFFFFFF;
inline constexpr QRgb kRedRgb = 0xFF0000;
inline constexpr QRgb kBlackRgb = 0x000000;
