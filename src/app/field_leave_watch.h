#pragma once
// When the user leaves one of the fields that take their text on leaving
// (the time-step field, the memo). Another window or a popup menu taking the
// focus for a while is no leaving; the menu bar (Alt) taking it is one only
// when the focus then goes on to another control of the window instead of
// back to the field.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class FieldLeaveWatch : public QObject {
 public:
  // left: called with the field that was left. Installed on the application
  // by the caller (a focus may come back to any control).
  FieldLeaveWatch(QWidget* window, QWidget* menuBar, std::function<void(QWidget*)> left);

  void Watch(QWidget* field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Watched(QObject* o) const;

  QWidget* window_;
  QWidget* menuBar_;
  std::function<void(QWidget*)> left_;
  QList<QWidget*> fields_;
  QPointer<QWidget> awayToMenu_;  // the field whose focus the menu bar took
};
