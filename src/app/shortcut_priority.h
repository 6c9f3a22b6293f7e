#pragma once
// The window's shortcuts win over the keys a focused control would take (a
// text field's Ctrl+S, F5 ...): a ShortcutOverride for a key that is an
// enabled shortcut of the window is refused, so the shortcut fires. Undo's
// key stays a text field's own there (it undoes the typing).
//
// The shortcuts are looked up in a table kept up to date as the actions
// change, never by going through every action at each key.

#include <QHash>
#include <QKeySequence>
#include <QObject>

class QAction;
class QWidget;

class ShortcutPriority : public QObject {
 public:
  // window: whose controls and actions; textUndo: the action a text field
  // keeps its key for. Installed on the application by the caller.
  ShortcutPriority(QWidget* window, QAction* textUndo);

  // The actions of the window now (call after the menus are built).
  void Track();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();

  QWidget* window_;
  QAction* textUndo_;
  QHash<QKeySequence, QAction*> byKey_;
};
