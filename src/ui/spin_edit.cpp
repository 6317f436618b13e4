#include "ui/spin_edit.h"

#include <QLineEdit>

#include "core/numbers.h"
#include "ui/qt_host.h"

namespace dravon::ui {

using qt::FromQt;

namespace {

// Only digits can still become a value; a sign or anything else is left to the spin box.
bool AllDigits(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  for (QChar c : t) {
    if (c < u'0' || c > u'9') return false;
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
