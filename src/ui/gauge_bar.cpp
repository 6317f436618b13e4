#include "ui/gauge_bar.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStaticText>
#include <algorithm>
#include <array>

namespace dravon::ui {
namespace {

// "0%" to "100%", each laid out once for the font the bars use: laying the text out again on
// every step was most of what a bar cost to paint. Owned by the application, so it goes before
// the fonts do.
class PercentTexts final : public QObject {
 public:
  using QObject::QObject;

  const QStaticText& Get(int percent, const QFont& font) {
    if (font != font_) {
      font_ = font;
      ready_.fill(false);
    }
    QStaticText& text = texts_[static_cast<size_t>(percent)];
    if (!ready_[static_cast<size_t>(percent)]) {
      text.setTextFormat(Qt::PlainText);
      text.setPerformanceHint(QStaticText::AggressiveCaching);
      text.setText(QStringLiteral("%1%").arg(percent));
      text.prepare(QTransform(), font);
      ready_[static_cast<size_t>(percent)] = true;
    }
    return text;
  }

 private:
  QFont font_;
  std::array<QStaticText, 101> texts_;
  std::array<bool, 101> ready_{};
};

const QStaticText& PercentText(int percent, const QFont& font) {
  static QPointer<PercentTexts> texts;
  if (!texts) texts = new PercentTexts(QCoreApplication::instance());
  return texts->Get(std::clamp(percent, 0, 100), font);
}

}  // namespace

GaugeBar::GaugeBar(QWidget* parent) : QWidget(parent) {
  // The bar paints every pixel it owns, so nothing beneath it is repainted with it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int GaugeBar::Percent() const {
  if (maximum_ <= 0) return 0;
  return static_cast<int>(static_cast<int64_t>(std::clamp(value_, 0, maximum_)) * 100 / maximum_);
}

QRect GaugeBar::Inner() const {
  return rect().adjusted(1, 1, -1, -1);
}

int GaugeBar::FilledWidth() const {
  const int inner = std::max(0, width() - 2);
  if (maximum_ <= 0) return 0;
  return static_cast<int>(static_cast<int64_t>(std::clamp(value_, 0, maximum_)) * inner / maximum_);
}

QRect GaugeBar::TextRect(int percent) const {
  const QSizeF size = PercentText(percent, font()).size();
  const QRect inner = Inner();
  const QPointF at(inner.left() + (inner.width() - size.width()) / 2,
                   inner.top() + (inner.height() - size.height()) / 2);
  // Whole pixels around the text, with one to spare for anti-aliasing.
  return QRectF(at, size).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void GaugeBar::SetGauge(int value, int maximum, QColor fill) {
  value_ = value;
  maximum_ = maximum;
  const int percent = Percent();
  const int width = FilledWidth();
  if (fill != fill_) {
    fill_ = fill;
    update();
  } else {
    // Only the strip between the old and the new end of the filled part changes colour.
    if (width != shownWidth_) {
      const QRect inner = Inner();
      update(inner.left() + std::min(width, shownWidth_), inner.top(),
             std::abs(width - shownWidth_), inner.height());
    }
    if (percent != shownPercent_) update(TextRect(shownPercent_).united(TextRect(percent)));
  }
  shownPercent_ = percent;
  shownWidth_ = width;
}

void GaugeBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize repaints the whole bar anyway.
  shownWidth_ = FilledWidth();
}

void GaugeBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) update();
}

void GaugeBar::paintEvent(QPaintEvent* event) {
  const int percent = Percent();
  const int width = FilledWidth();
  QPainter p(this);
  const QRect inner = Inner();
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect filled(inner.left(), inner.top(), width, inner.height());
  const QRect empty(inner.left() + width, inner.top(), inner.width() - width, inner.height());
  p.fillRect(filled, fill_);
  p.fillRect(empty, Qt::white);
  // The percentage reads white over the filled part and black over the rest; a repaint of a
  // strip away from it leaves it alone.
  if (!event->region().intersects(TextRect(percent))) return;
  const QStaticText& text = PercentText(percent, font());
  const QSizeF size = text.size();
  const QPointF at(inner.left() + (inner.width() - size.width()) / 2,
                   inner.top() + (inner.height() - size.height()) / 2);
  if (!filled.isEmpty()) {
    p.setClipRect(filled);
    p.setPen(Qt::white);
    p.drawStaticText(at, text);
  }
  if (!empty.isEmpty()) {
    p.setClipRect(empty);
    p.setPen(Qt::black);
    p.drawStaticText(at, text);
  }
}

}  // namespace dravon::ui
