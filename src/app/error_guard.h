#pragma once
// The one guard every event handler runs through: the program's errors (and
// any std::exception) are shown in the error box and the program goes on. No
// exception ever crosses into Qt.

#include <QString>
#include <exception>
#include <utility>

#include "app/dialog_service.h"
#include "core/errors.h"

class QWidget;

// Runs body(); returns true when it finished without an error.
template <typename Body>
bool RunGuarded(QWidget* parent, DialogService& dialogs, Body&& body) {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const corvanta::ArithmeticError& e) {
    dialogs.ShowError(parent, QString::fromStdString(e.Text()));  // with its pair
  } catch (const std::exception& e) {
    dialogs.ShowError(parent, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    dialogs.ShowError(parent, QStringLiteral("Unknown error"));
  }
  return false;
}
