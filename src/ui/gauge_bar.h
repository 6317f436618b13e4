#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

namespace dravon::ui {

// A channel's progress bar: a frame, the filled part and the percentage. It repaints only what
// changes: the strip the filled part grew or shrank by, and the percentage when it moves on, so
// a block reply that does not move the bar by a pixel costs nothing to paint. The percentages
// are laid out once for all bars.
class GaugeBar final : public QWidget {
  Q_OBJECT

 public:
  explicit GaugeBar(QWidget* parent = nullptr);

  void SetGauge(int value, int maximum, QColor fill);
  int value() const { return value_; }
  int maximum() const { return maximum_; }
  QColor fill() const { return fill_; }
  int Percent() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QRect Inner() const;
  int FilledWidth() const;
  // Where the percentage is drawn.
  QRect TextRect(int percent) const;

  int value_ = 0;
  int maximum_ = 100;
  QColor fill_;
  int shownPercent_ = 0;
  int shownWidth_ = 0;
};

}  // namespace dravon::ui
