// The channel bars repaint only when what they show changes: ten of them move at once while a
// job runs, and every needless paint is CPU the receive path does not get.
#include "ui/gauge_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>

namespace dravon::ui {
namespace {

struct PaintCounter : QObject {
  int paints = 0;
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      painted += static_cast<QPaintEvent*>(e)->region();
    }
    return false;
  }
};

TEST(GaugeBar, RepaintsOnlyWhenThePictureChanges) {
  GaugeBar bar;
  bar.setGeometry(0, 0, 102, 18);  // 100 pixels inside the frame
  const QColor blue(0x1e, 0x50, 0xe0);
  bar.SetGauge(0, 1000, blue);
  bar.show();
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);

  struct Step {
    int value;
    int maximum;
    QColor fill;
    bool paints;
  };
  const Step steps[] = {
      {5, 1000, blue, false},               // half a pixel, still 0 %
      {10, 1000, blue, true},               // 1 % and one pixel
      {19, 1000, blue, false},              // same pixel, same percentage
      {19, 1000, QColor(Qt::red), true},    // colour
      {1000, 1000, QColor(Qt::red), true},  // full
      {2000, 1000, QColor(Qt::red), false}  // past the end shows full
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    counter.paints = 0;
    bar.SetGauge(s.value, s.maximum, s.fill);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints > 0, s.paints);
  }
  EXPECT_EQ(bar.Percent(), 100);
  bar.SetGauge(3, 0, blue);
  EXPECT_EQ(bar.Percent(), 0);  // no maximum yet: nothing done
}

// A step repaints the strip the filled part moved by and, when the percentage moves on, the
// percentage; what the screen then shows is the picture a whole repaint gives.
TEST(GaugeBar, RepaintsOnlyWhatChanged) {
  GaugeBar bar;
  bar.setGeometry(0, 0, 202, 18);  // 200 pixels inside the frame: 2 pixels a percent
  const QColor blue(0x1e, 0x50, 0xe0);
  bar.SetGauge(0, 1000, blue);
  bar.show();
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);

  bar.SetGauge(10, 1000, blue);  // 1 %: pixels 1 and 2 and the percentage
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  EXPECT_TRUE(counter.painted.contains(QRect(1, 1, 2, 16)));
  EXPECT_FALSE(counter.painted.contains(QPoint(3, 5)));
  EXPECT_FALSE(counter.painted.contains(QPoint(200, 5)));

  counter.painted = QRegion();
  bar.SetGauge(15, 1000, blue);  // one more pixel, still 1 %
  QApplication::processEvents();
  EXPECT_EQ(counter.painted, QRegion(3, 1, 1, 16));

  // Across the middle, where the percentage is, and back.
  for (int v : {200, 480, 500, 520, 777, 350, 1000, 999})
    bar.SetGauge(v, 1000, blue);
  QApplication::processEvents();
  for (int v = 0; v <= 1000; v += 7) {
    bar.SetGauge(v, 1000, blue);
    if (v % 3 == 0) QApplication::processEvents();
  }
  bar.SetGauge(512, 1000, blue);
  QApplication::processEvents();
  const auto shownIsWhole = [&bar] {
    const QImage shown =
        bar.screen()->grabWindow(bar.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shown.size() == whole.size() && shown == whole;
  };
  EXPECT_TRUE(shownIsWhole()) << "partial repaints left a different picture at 51 %";

  // From "100%" to the narrower "99%" with one pixel at the far end: the old text goes too.
  bar.SetGauge(1000, 1000, blue);
  QApplication::processEvents();
  bar.SetGauge(995, 1000, blue);
  QApplication::processEvents();
  EXPECT_TRUE(shownIsWhole()) << "partial repaints left a different picture at 99 %";
  const QImage whole = bar.grab().toImage();
  EXPECT_EQ(QColor(whole.pixel(10, 3)), blue);
  EXPECT_EQ(QColor(whole.pixel(199, 3)), blue);
  EXPECT_EQ(QColor(whole.pixel(200, 3)), QColor(Qt::white));
}

// The caption and the counts are laid out once per change: the same texts again paint nothing,
// a new caption repaints the left of the bar only, new counts the right only, and what the
// screen then shows is what a whole repaint gives.
TEST(GaugeBar, TextsRepaintOnlyTheirSideWhenTheyChange) {
  GaugeBar bar;
  bar.setGeometry(0, 0, 560, 18);
  const QColor blue(0x1e, 0x50, 0xe0);
  bar.SetGauge(300, 1000, blue);
  bar.SetTexts("C1  /dev/ttyUSB0  V1.06  Program", "Job 1 OK 0 NG 100.0% | Session 1/0");
  bar.show();
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);

  struct Step {
    const char* caption;
    const char* tally;
    bool left, right;  // which side repaints
  };
  const Step steps[] = {
      {"C1  /dev/ttyUSB0  V1.06  Program", "Job 1 OK 0 NG 100.0% | Session 1/0", false, false},
      {"C1  /dev/ttyUSB0  V1.06  Verify", "Job 1 OK 0 NG 100.0% | Session 1/0", true, false},
      {"C1  /dev/ttyUSB0  V1.06  Verify", "Job 1 OK 1 NG 50.0% | Session 1/1", false, true},
      {"C1  /dev/ttyUSB0  V1.06  FAIL", "Job 1 OK 2 NG 33.3% | Session 1/2", true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.caption);
    counter.paints = 0;
    counter.painted = QRegion();
    bar.SetTexts(s.caption, s.tally);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints > 0, s.left || s.right);
    EXPECT_EQ(counter.painted.contains(QPoint(20, 9)), s.left);
    EXPECT_EQ(counter.painted.contains(QPoint(540, 9)), s.right);
    EXPECT_FALSE(counter.painted.contains(QPoint(280, 9)));  // the percentage stays
  }
  EXPECT_EQ(bar.ShownCaption(), "C1  /dev/ttyUSB0  V1.06  FAIL");
  // A strip of the fill moving under the caption repaints the caption with it.
  for (int v = 0; v <= 1000; v += 9) {
    bar.SetGauge(v, 1000, v > 500 ? QColor(Qt::red) : blue);
    if (v % 4 == 0) QApplication::processEvents();
  }
  bar.SetGauge(120, 1000, blue);
  QApplication::processEvents();
  const QImage shown =
      bar.screen()->grabWindow(bar.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage whole = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, whole) << "partial repaints left a different picture";
  // The margins before the caption and after the counts show the fill and the empty part;
  // a new colour reaches the cached picture of the texts.
  EXPECT_EQ(QColor(whole.pixel(2, 9)), blue);
  EXPECT_EQ(QColor(whole.pixel(556, 9)), QColor(Qt::white));
  bar.SetGauge(120, 1000, QColor(Qt::red));
  QApplication::processEvents();
  EXPECT_EQ(QColor(bar.grab().toImage().pixel(2, 9)), QColor(Qt::red));
}

// Texts longer than their room are cut with an ellipsis before the percentage, on both sides,
// so that the percentage reads as it does on a bar without texts.
TEST(GaugeBar, LongTextsAreCutBeforeThePercentage) {
  const QColor blue(0x1e, 0x50, 0xe0);
  GaugeBar plain;
  GaugeBar texts;
  for (GaugeBar* bar : {&plain, &texts}) {
    bar->setGeometry(0, 0, 400, 18);
    bar->SetGauge(500, 1000, blue);
  }
  const QString longCaption =
      "C10  /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0  V1.06  Firmware "
      "upgrade";
  const QString longTally = "Job 2147483647 OK 2147483647 NG 50.0% | Session 2147483647/2147483647";
  texts.SetTexts(longCaption, longTally);
  EXPECT_TRUE(texts.ShownCaption().endsWith(QChar(0x2026))) << texts.ShownCaption().toStdString();
  EXPECT_TRUE(texts.ShownTally().endsWith(QChar(0x2026))) << texts.ShownTally().toStdString();
  EXPECT_EQ(texts.caption(), longCaption);  // kept whole for a wider bar
  const QImage a = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage b = texts.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int percentWidth = texts.fontMetrics().horizontalAdvance("100%");
  const QRect middle(200 - percentWidth / 2 - 2, 0, percentWidth + 4, 18);
  EXPECT_EQ(a.copy(middle), b.copy(middle));
  // A wider bar has room for the whole caption.
  texts.show();
  texts.resize(1400, 18);
  QApplication::processEvents();
  EXPECT_EQ(texts.ShownCaption(), longCaption);
}

}  // namespace
}  // namespace dravon::ui
