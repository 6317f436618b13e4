// The spin box of the window and its dialogs: a number typed past either end of the range
// becomes that end, instead of the last digit being refused.
#pragma once

#include <QSpinBox>

class QLineEdit;

namespace dravon::ui {

class SpinEdit final : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  QLineEdit* Editor() const { return lineEdit(); }

 protected:
  QValidator::State validate(QString& text, int& position) const override;
  void fixup(QString& text) const override;
};

}  // namespace dravon::ui
