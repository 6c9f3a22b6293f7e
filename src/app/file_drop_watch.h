#pragma once
// A configuration (.zel) file dragged over or dropped on any control of a
// window is the window's: the text fields would take its name as text. The
// watch sees the application's drag and drop events (a drop may land on any
// control), takes those that bring a local .zel file to a control of its
// window, and hands them on; every other drop goes where it would.

#include <QObject>
#include <QString>
#include <functional>

class QDropEvent;
class QMimeData;
class QWidget;

class FileDropWatch : public QObject {
 public:
  // over: a drag of such a file entering or moving over the window; dropped:
  // its drop. Installed on the application by the caller.
  FileDropWatch(QWidget* window, std::function<void(QDropEvent*)> over, std::function<void(QDropEvent*)> dropped);

  // The first local .zel file among the dragged items, or "".
  static QString DraggedConfiguration(const QMimeData* mime);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<void(QDropEvent*)> over_, dropped_;
};
