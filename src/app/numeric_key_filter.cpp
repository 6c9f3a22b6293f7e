#include "app/numeric_key_filter.h"

#include <QKeyEvent>
#include <utility>

NumericKeyFilter::NumericKeyFilter(QObject* parent, std::function<void(QChar&)> onKey)
    : QObject(parent), onKey_(std::move(onKey)) {}

bool NumericKeyFilter::Passes(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || u == 8 || u == u',' || u == u'-' || u == u'.';
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Shortcuts and clipboard keys (Ctrl+C, Ctrl+V, Alt+...) are not typing.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (c.unicode() == 8) continue;  // backspace
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;  // Enter, Tab, Delete, ...
    QChar typed = c;
    if (onKey_) {
      onKey_(typed);
      if (typed.unicode() == 27) return true;
    } else if (!Passes(typed)) {
      return true;
    }
  }
  return false;
}
