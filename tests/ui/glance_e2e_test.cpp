// The channels at a glance in the real window: ten units of dravonsim on pseudo-terminals, one
// whose chip fails its verify and one that vanishes mid-run. Every bar names its programmer,
// its step while it runs and PASS or FAIL after, with its counts; the totals line sums them;
// in both editions nothing is cut off. DRAVON_E2E_SCREENSHOT=PREFIX saves the window mid-run
// and after the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QToolButton>
#include <array>
#include <filesystem>

#include "chips/families.h"
#include "core/channel_glance.h"
#include "core/format.h"
#include "core/production.h"
#include "images/checksums.h"
#include "qt/qt_serial_port.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/gauge_bar.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "ui_support.h"
#include "window_line.h"

namespace dravon::ui {
namespace {

namespace fs = std::filesystem;

class GlanceLine : public test::WindowOnUnits<::testing::TestWithParam<const Texts*>> {
 protected:
  void SetUp() override {
    // Unit 2's chip keeps a wrong byte; unit 6 goes away after its fifth command.
    ASSERT_NO_FATAL_FAILURE(StartLine(
        {"--units", "10", "--pace", "--fault", "3:difference", "--hangup", "7:5"}, *GetParam()));
    ASSERT_TRUE(RunFor(8000, [this] { return station->app.devicesFound == 10; }));
    // The chip and a 20 KiB image, as the chip dialog and a file would leave them.
    Station& s = *station;
    s.app.chipSelected = 1;
    s.chip.chipName = "ML630Q464";
    SetupLapis(s, "ML630Q464", 0);
    s.chip.vendor = kVendorLapis;
    for (size_t i = 0; i < 20 * 1024; ++i)
      s.mainImage.bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    s.chip.mainUsedSize = 20 * 1024;
    ShowImageChecksums(s);  // as a load does: the programmers check them
    s.app.fileLoaded = 1;
  }
  void TearDown() override { StopLine(); }
  GaugeBar* Bar(int k) {
    return window->findChild<GaugeBar*>(QStringLiteral("Gauge%1").arg(k + 1));
  }
  void Shot(const char* when) {
    window->Repaint();
    const QString prefix = qEnvironmentVariable("DRAVON_E2E_SCREENSHOT");
    if (prefix.isEmpty()) return;
    const QString edition = GetParam() == &kEnglishTexts ? "en" : "zh";
    window->grab().save(prefix + "-glance-" + edition + "-" + when + ".png");
  }
  // Every bar shows its texts whole, and the totals line fits its label.
  void ExpectNothingCut() {
    for (int k = 0; k < kChannelCount; ++k) {
      EXPECT_EQ(Bar(k)->ShownCaption(), Bar(k)->caption()) << k;
      EXPECT_EQ(Bar(k)->ShownTally(), Bar(k)->tally()) << k;
    }
    auto* totals = window->findChild<QLabel*>("LabelTotals");
    ASSERT_NE(totals, nullptr);
    EXPECT_TRUE(totals->isVisible());
    EXPECT_LE(totals->fontMetrics().horizontalAdvance(totals->text()), totals->width());
    EXPECT_LT(totals->geometry().bottom(), Bar(0)->geometry().top());
  }
};

TEST_P(GlanceLine, BarsNameTheirProgrammerStepAndOutcomeWithTheCounts) {
  const Texts& t = *GetParam();
  // The mismatch box is answered with Abort, as an operator who saw a bad chip.
  QTimer abort;
  QObject::connect(&abort, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (QAbstractButton* b = box->button(QMessageBox::Abort)) b->click();
    }
  });
  abort.start(20);
  window->findChild<QToolButton*>("AutoSpdBtn")->click();
  ASSERT_TRUE(RunFor(10000, [this] {
    return station->channels[0].state == ChannelState::ProgramMain &&
           station->channels[0].blockIndex >= 4;
  }));
  window->Repaint();
  const QString port0 = QString::fromStdString(station->channels[0].port->Name());
  EXPECT_EQ(Bar(0)->caption(), QStringLiteral("%1  %2  V1.06  %3")
                                   .arg(QString::fromUtf8(Format(t.glanceChannel, {1})), port0,
                                        QString::fromUtf8(t.glanceStepProgram)));
  ExpectNothingCut();
  Shot("midrun");

  ASSERT_TRUE(RunFor(30000, [this] {
    return std::none_of(station->channels.begin(), station->channels.end(),
                        [](const Channel& c) { return c.busy; });
  }));
  window->Repaint();
  for (int k = 0; k < kChannelCount; ++k) {
    const bool failed = k == 2 || k == 6;
    const QString port = QString::fromStdString(station->channels[k].port->Name());
    EXPECT_EQ(Bar(k)->caption(), QStringLiteral("%1  %2  V1.06  %3")
                                     .arg(QString::fromUtf8(Format(t.glanceChannel, {k + 1})), port,
                                          QString::fromUtf8(failed ? t.glanceFail : t.glancePass)))
        << k;
    EXPECT_EQ(Bar(k)->fill() == QColor(0xe0, 0x20, 0x20), failed) << k;
    EXPECT_EQ(Bar(k)->tally().toStdString(),
              Format(t.glanceTally, {failed ? 0 : 1, failed ? 1 : 0, failed ? "0.0%" : "100.0%",
                                     failed ? 0 : 1, failed ? 1 : 0}))
        << k;
  }
  EXPECT_EQ(window->findChild<QLabel*>("LabelTotals")->text().toStdString(),
            Format(t.glanceTotals, {8, 2, "80.0%", 8, 2, "80.0%"}));
  ExpectNothingCut();
  Shot("after");
}

// A record that cannot be written is said where the operator looks: every bar says its chip is
// not recorded, and the totals line says how many rows the record lacks, whole in both editions.
class UnwritableRecord final : public ImmediateSink {
 public:
  int64_t NowUs() override { return 0; }
  bool AddAttempt(const ChipAttempt&, std::string& error) override {
    error = "disk I/O error";
    return false;
  }
  bool AddOfflineReport(const OfflineReport&, std::string& error) override {
    error = "disk I/O error";
    return false;
  }
};

TEST_P(GlanceLine, AnUnwritableRecordIsSaidOnEveryBarAndTheTotals) {
  const Texts& t = *GetParam();
  station->record.sink = std::make_unique<UnwritableRecord>();
  QTimer abort;
  QObject::connect(&abort, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (QAbstractButton* b = box->button(QMessageBox::Abort)) b->click();
    }
  });
  abort.start(20);
  window->findChild<QToolButton*>("AutoSpdBtn")->click();
  ASSERT_TRUE(RunFor(60000, [this] {
    return std::all_of(station->channels.begin(), station->channels.end(),
                       [](const Channel& c) { return c.gauge.outcome != RunOutcome::None; });
  }));
  window->Repaint();
  for (int k = 0; k < kChannelCount; ++k) {
    const bool failed = k == 2 || k == 6;
    EXPECT_EQ(Bar(k)->caption(), QStringLiteral("%1  %2  %3")
                                     .arg(QString::fromUtf8(Format(t.glanceChannel, {k + 1})),
                                          QString::fromUtf8(failed ? t.glanceFail : t.glancePass),
                                          QString::fromUtf8(t.glanceUnrecorded)))
        << k;
  }
  EXPECT_EQ(window->findChild<QLabel*>("LabelTotals")->text().toStdString(),
            Format(t.glanceTotalsJob, {8, 2, "80.0%"}) + Format(t.glanceRowsMissing, {10}));
  ExpectNothingCut();
  Shot("unrecorded");
}

INSTANTIATE_TEST_SUITE_P(Editions, GlanceLine, ::testing::Values(&kEnglishTexts, &kChineseTexts),
                         [](const auto& info) {
                           return std::string(info.param == &kEnglishTexts ? "English" : "Chinese");
                         });

}  // namespace
}  // namespace dravon::ui
