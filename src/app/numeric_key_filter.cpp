/*
 * Decides whether a key press reaches the watched widget: eventFilter returns true to swallow it
 * and false to let it through. Each printable character goes to the callback if there is one, else
 * to Passes, which for a QLineEdit also weighs the text around the cursor.
 */
#include "app/numeric_key_filter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

NumericKeyFilter::NumericKeyFilter(QObject* parent, std::function<void(QChar&)> onKey)
    : QObject(parent), onKey_(std::move(onKey)) {}

bool NumericKeyFilter::Passes(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || u == 8 || u == u',' || u == u'-' || u == u'.';
}

bool NumericKeyFilter::Passes(QChar c, const QLineEdit& field) {
  if (Passes(c)) return true;
  const char16_t u = c.unicode();
  if (u != u'e' && u != u'E' && u != u'+') return false;
  // The text on both sides of where c goes; a selection is replaced by it.
  const QString text = field.text();
  int from = field.cursorPosition();
  int to = from;
  if (field.hasSelectedText()) {
    from = field.selectionStart();
    to = field.selectionEnd();
  }
  const QString before = text.left(from);
  const char16_t previous = before.isEmpty() ? 0 : before.back().unicode();
  // A "-" needs no such test, as the first check lets it through anywhere.
  if (u == u'+') return previous == u'e' || previous == u'E';
  // With "12" and the cursor at its end, "e" passes; in "1e5" another is refused unless the
  // selection being replaced holds the first.
  const bool hasExponent = before.contains(QLatin1Char('e'), Qt::CaseInsensitive) ||
                           text.mid(to).contains(QLatin1Char('e'), Qt::CaseInsensitive);
  return !hasExponent && previous >= u'0' && previous <= u'9';
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Shortcuts and clipboard keys (Ctrl+C, Ctrl+V, ...) are not typing. A
  // character with Alt held is: the field would insert it.
  const Qt::KeyboardModifiers mods = key->modifiers();
  if (mods & Qt::MetaModifier) return false;
  // Windows reports AltGr as Ctrl+Alt, so that pair still counts as typing.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
  const QString text = key->text();
  if (text.isEmpty()) return false;
  const auto* field = qobject_cast<const QLineEdit*>(watched);
  for (QChar c : text) {
    if (c.unicode() == 8) continue;  // backspace
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;  // Enter, Tab, Delete, ...
    QChar typed = c;
    if (onKey_) {
      onKey_(typed);
      // Only 27 has an effect: any other replacement is dropped, since the event keeps its own
      // text.
      if (typed.unicode() == 27) return true;
    } else if (!(field ? Passes(typed, *field) : Passes(typed))) {
      return true;
    }
  }
  return false;
}
