#include "ui/spin_edit.h"

#include <QLineEdit>

#include "core/numbers.h"
#include "ui/qt_host.h"

namespace dravon::ui {
namespace {

// Only digits (after an optional sign) can still become a value; anything else is refused.
bool AllDigits(const QString& text) {
  const QString t = text.trimmed();
  const qsizetype start = (t.startsWith('-') || t.startsWith('+')) ? 1 : 0;
  if (start == t.size()) return false;
  for (qsizetype i = start; i < t.size(); ++i) {
    if (!t[i].isDigit()) return false;
  }
  return true;
}

}  // namespace

QValidator::State SpinEdit::validate(QString& text, int& position) const {
  const QValidator::State state = QSpinBox::validate(text, position);
  if (state != QValidator::Invalid || !AllDigits(text)) return state;
  // Too many for the range, but kept as typed: leaving the box makes it the maximum.
  return QValidator::Intermediate;
}

void SpinEdit::fixup(QString& text) const {
  // The value the engine reads from the same text: the minimum for no number, else clamped.
  text = QString::number(SpinBoxValue(FromQt(text), minimum(), maximum()));
}

}  // namespace dravon::ui
