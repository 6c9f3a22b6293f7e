#include "app/field_leave_watch.h"

#include <QFocusEvent>
#include <QWidget>
#include <utility>

FieldLeaveWatch::FieldLeaveWatch(QWidget* window, QWidget* menuBar, std::function<void(QWidget*)> left)
    : QObject(window), window_(window), menuBar_(menuBar), left_(std::move(left)) {}

void FieldLeaveWatch::Watch(QWidget* field) { fields_.append(field); }

bool FieldLeaveWatch::Watched(QObject* o) const {
  for (QWidget* f : fields_)
    if (f == o) return true;
  return false;
}

bool FieldLeaveWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && Watched(watched)) {
    auto* field = static_cast<QWidget*>(watched);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window or a popup menu gives the focus back: not leaving.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    if (reason == Qt::MenuBarFocusReason) {
      awayToMenu_ = field;
      return false;
    }
    left_(field);
  } else if (event->type() == QEvent::FocusIn && awayToMenu_ != nullptr) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget == menuBar_) return false;
    // Back in the field, or on to another control of this window instead:
    // then the field has been left after all.
    QWidget* field = awayToMenu_;
    if (widget == field) {
      awayToMenu_ = nullptr;
    } else if (widget->window() == window_) {
      awayToMenu_ = nullptr;
      left_(field);
    }
  }
  return false;
}
