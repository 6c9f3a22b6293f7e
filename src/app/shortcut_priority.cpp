/*
 * Decides, in an event filter, whether a key goes to the focused control or to a window shortcut.
 * Track fills the key table and ties it to the actions' changed signals, so it must run again when
 * actions are added.
 */
#include "app/shortcut_priority.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

ShortcutPriority::ShortcutPriority(QWidget* window, QAction* textUndo)
    : QObject(window), window_(window), textUndo_(textUndo) {}

void ShortcutPriority::Track() {
  for (QAction* action : window_->findChildren<QAction*>())
    connect(action, &QAction::changed, this, &ShortcutPriority::Rebuild, Qt::UniqueConnection);
  Rebuild();
}

void ShortcutPriority::Rebuild() {
  byKey_.clear();
  for (QAction* action : window_->findChildren<QAction*>())
    if (!action->shortcut().isEmpty()) byKey_.insert(action->shortcut(), action);
}

bool ShortcutPriority::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != window_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad flag is dropped so that a keypad key matches a shortcut written without it.
  const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
  const QAction* action = byKey_.value(pressed);
  if (action == nullptr || !action->isEnabled()) return false;
  const bool textField =
      qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<QPlainTextEdit*>(widget) != nullptr;
  if (textField && action == textUndo_) return false;
  // Returning true keeps the event from the control, which therefore cannot accept it and claim
  // the key.
  event->ignore();
  return true;
}
