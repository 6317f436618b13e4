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

constexpr int kTextMargin = 4;
// Between a side text and the widest percentage.
constexpr int kTextGap = 8;

void Prepare(QStaticText& text, const QString& value, const QFont& font) {
  text.setTextFormat(Qt::PlainText);
  text.setPerformanceHint(QStaticText::AggressiveCaching);
  text.setText(value);
  text.prepare(QTransform(), font);
}

// Paints a text white over the filled part and black over the rest.
void DrawOverFill(QPainter& p, const QPointF& at, const QStaticText& text, const QRect& filled,
                  const QRect& empty) {
  if (text.text().isEmpty()) return;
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

}  // namespace

GaugeBar::GaugeBar(QWidget* parent) : QWidget(parent) {
  // The bar paints every pixel it owns, so nothing beneath it is repainted with it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect GaugeBar::LeftRoom() const {
  const QRect inner = Inner();
  const int widest = static_cast<int>(PercentText(100, font()).size().width());
  const int right = inner.left() + (inner.width() - widest) / 2 - kTextGap;
  return QRect(QPoint(inner.left() + kTextMargin, inner.top()), QPoint(right, inner.bottom()));
}

QRect GaugeBar::RightRoom() const {
  const QRect inner = Inner();
  const int widest = static_cast<int>(PercentText(100, font()).size().width());
  const int left = inner.left() + (inner.width() + widest) / 2 + kTextGap;
  return QRect(QPoint(left, inner.top()), QPoint(inner.right() - kTextMargin, inner.bottom()));
}

void GaugeBar::LayOutTexts() {
  const QFontMetrics metrics(font());
  const QString caption =
      metrics.elidedText(caption_, Qt::ElideRight, std::max(0, LeftRoom().width()));
  const QString tally =
      metrics.elidedText(tally_, Qt::ElideRight, std::max(0, RightRoom().width()));
  if (caption != captionText_.text()) Prepare(captionText_, caption, font());
  if (tally != tallyText_.text()) Prepare(tallyText_, tally, font());
  picturesStale_ = true;
}

void GaugeBar::DrawPictures() {
  picturesStale_ = false;
  const QRect inner = Inner();
  const qreal ratio = devicePixelRatioF();
  auto draw = [&](QPixmap& picture, const QColor& background, const QColor& pen) {
    picture = QPixmap(inner.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(background);
    QPainter p(&picture);
    p.translate(-inner.topLeft());
    p.setPen(pen);
    p.setFont(font());
    if (!captionText_.text().isEmpty()) p.drawStaticText(CaptionAt(), captionText_);
    if (!tallyText_.text().isEmpty()) p.drawStaticText(TallyAt(), tallyText_);
  };
  draw(filledPicture_, fill_, Qt::white);
  draw(emptyPicture_, Qt::white, Qt::black);
}

QPointF GaugeBar::CaptionAt() const {
  const QRect room = LeftRoom();
  return QPointF(room.left(), room.top() + (room.height() - captionText_.size().height()) / 2);
}

QPointF GaugeBar::TallyAt() const {
  const QRect room = RightRoom();
  const QSizeF size = tallyText_.size();
  return QPointF(room.right() + 1 - size.width(), room.top() + (room.height() - size.height()) / 2);
}

void GaugeBar::SetTexts(const QString& caption, const QString& tally) {
  const bool captionChanged = caption != caption_;
  const bool tallyChanged = tally != tally_;
  if (!captionChanged && !tallyChanged) return;
  caption_ = caption;
  tally_ = tally;
  LayOutTexts();
  if (captionChanged) update(LeftRoom());
  if (tallyChanged) update(RightRoom());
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
    picturesStale_ = true;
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
  LayOutTexts();
}

void GaugeBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Both texts are laid out again for the new font, even when they are cut the same way.
    Prepare(captionText_, captionText_.text(), font());
    Prepare(tallyText_, tallyText_.text(), font());
    LayOutTexts();
    update();
  }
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
  // The texts read white over the filled part and black over the rest: both parts come from
  // their picture, only as much as the repaint needs.
  // A resize or a screen with another pixel ratio needs pictures of their own.
  if (picturesStale_ || filledPicture_.deviceIndependentSize().toSize() != inner.size() ||
      filledPicture_.devicePixelRatio() != devicePixelRatioF()) {
    DrawPictures();
  }
  const QRect needed = event->rect();
  const qreal ratio = filledPicture_.devicePixelRatio();
  // Where the texts are; elsewhere a plain fill is cheaper than a copy.
  const QRect captionBox = QRectF(CaptionAt(), captionText_.size()).toAlignedRect();
  const QRect tallyBox = QRectF(TallyAt(), tallyText_.size()).toAlignedRect();
  auto copy = [&](const QRect& part, const QPixmap& picture) {
    const QRect target = part.intersected(needed);
    if (target.isEmpty()) return;
    if (!target.intersects(captionBox) && !target.intersects(tallyBox)) {
      p.fillRect(target, &picture == &filledPicture_ ? fill_ : QColor(Qt::white));
      return;
    }
    const QRectF source = QRectF(target.translated(-inner.topLeft()));
    p.drawPixmap(QRectF(target), picture, QRectF(source.topLeft() * ratio, source.size() * ratio));
  };
  copy(filled, filledPicture_);
  copy(empty, emptyPicture_);
  if (!event->region().intersects(TextRect(percent))) return;
  const QStaticText& text = PercentText(percent, font());
  const QSizeF size = text.size();
  const QPointF at(inner.left() + (inner.width() - size.width()) / 2,
                   inner.top() + (inner.height() - size.height()) / 2);
  DrawOverFill(p, at, text, filled, empty);
}

}  // namespace dravon::ui
