#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QWidget>

namespace dravon::ui {

// A channel's progress bar: a frame, the filled part, the percentage in the middle, the
// channel's caption on the left and its counts on the right. It repaints only what changes: the
// strip the filled part grew or shrank by, the percentage when it moves on, a text when the
// engine changed it; so a block reply that does not move the bar by a pixel costs nothing to
// paint. The percentages are laid out once for all bars, the two texts once per change, each
// cut with an ellipsis to the room beside the percentage so that nothing overlaps. The two
// texts are drawn once per change into two pictures of the bar, filled and empty, so the strip
// a block adds is copied from them, not drawn as text again.
class GaugeBar final : public QWidget {
  Q_OBJECT

 public:
  explicit GaugeBar(QWidget* parent = nullptr);

  void SetGauge(int value, int maximum, QColor fill);
  int value() const { return value_; }
  int maximum() const { return maximum_; }
  QColor fill() const { return fill_; }
  int Percent() const;
  void SetTexts(const QString& caption, const QString& tally);
  const QString& caption() const { return caption_; }
  const QString& tally() const { return tally_; }
  // What the bar shows of them: the whole text, or its start and an ellipsis.
  QString ShownCaption() const { return captionText_.text(); }
  QString ShownTally() const { return tallyText_.text(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QRect Inner() const;
  int FilledWidth() const;
  // Where the percentage is drawn.
  QRect TextRect(int percent) const;
  // The room left and right of the widest percentage.
  QRect LeftRoom() const;
  QRect RightRoom() const;
  // Cuts and lays out the two texts for the room and font they now have.
  void LayOutTexts();
  QPointF CaptionAt() const;
  QPointF TallyAt() const;
  // Draws the texts into the two pictures of the inside of the bar.
  void DrawPictures();

  int value_ = 0;
  int maximum_ = 100;
  QColor fill_;
  int shownPercent_ = 0;
  int shownWidth_ = 0;
  QString caption_;
  QString tally_;
  QStaticText captionText_;
  QStaticText tallyText_;
  // The inside of the bar all filled and all empty, with the texts; redrawn when stale.
  QPixmap filledPicture_;
  QPixmap emptyPicture_;
  bool picturesStale_ = true;
};

}  // namespace dravon::ui
