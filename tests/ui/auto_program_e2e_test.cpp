// The whole job as an operator does it, through the real serial ports: four units of dravonsim
// on pseudo-terminals, the chip chosen in its dialog, a HEX file loaded through the file
// dialog, the panel filled in by keyboard and mouse, AutoProg pressed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <array>
#include <filesystem>

#include "app/production_record_setup.h"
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

using dravon::test::WhenDialogShows;
namespace fs = std::filesystem;

// Four paced units of dravonsim and the real window bound to them through QSerialPort.
class SimulatedLine : public test::WindowOnUnits<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartLine({"--units", "4", "--pace"}, kEnglishTexts));
    ASSERT_TRUE(RunFor(5000, [this] { return station->app.devicesFound == 4; }));
  }
  void TearDown() override {
    if (window) {
      window->Repaint();
      const QString shot = qEnvironmentVariable("DRAVON_E2E_SCREENSHOT");
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      if (!shot.isEmpty()) window->grab().save(shot + "-" + test->name() + ".png");
    }
    StopLine();
  }

  // Answers every message box that comes up with OK (or Yes), as an operator clicking through,
  // and keeps their texts; stops when the returned guard goes.
  std::shared_ptr<QTimer> ClickThroughBoxes(QStringList& texts) {
    auto timer = std::make_shared<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [&texts] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      texts << box->text();
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      if (!ok) ok = box->button(QMessageBox::Yes);
      ok->click();
    });
    timer->start(20);
    return timer;
  }
  void ExpectBars(bool blue) {
    window->Repaint();
    for (int k = 1; k <= 4; ++k) {
      auto* bar = Find<GaugeBar>(QStringLiteral("Gauge%1").arg(k));
      EXPECT_TRUE(bar->isVisible());
      EXPECT_EQ(bar->value(), bar->maximum());
      EXPECT_EQ(bar->fill() == QColor(0x1e, 0x50, 0xe0), blue) << k;
    }
  }
};

TEST_F(SimulatedLine, FourUnitsProgrammed) {
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, test::PatternHex(6000, 13, 1));
  OpenFile(hex);
  ASSERT_EQ(station->app.fileLoaded, 1);
  Click("AutoSpdBtn");
  EXPECT_TRUE(RunFor(30000, [this] { return Lines("Chip programming Successed!") == 4; }));
  ExpectBars(true);
}

// The README's first steps as written, read from the README itself: the chip it picks (the one
// the chip dialog offers first), the sample the build makes that it opens, AutoProg on four
// units, then dravonrecords started from the clone's root lists the four chips (the record is
// found beside the program, not in the clone).
TEST_F(SimulatedLine, TheReadmesFirstSteps) {
  QFile file(QString::fromUtf8(DRAVON_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString readme = QString::fromUtf8(file.readAll()).simplified();
  const QRegularExpressionMatch chip = QRegularExpression(R"(pick \*\*(\S+)\*\*)").match(readme);
  const QRegularExpressionMatch sample =
      QRegularExpression(R"(open `build/default/src/ui/(\S+)`)").match(readme);
  ASSERT_TRUE(chip.hasMatch() && sample.hasMatch()) << "the first steps name no chip or file";
  const std::string chipName = chip.captured(1).toStdString();
  const std::string sampleFile = sample.captured(1).toStdString();
  // As the program does once its window is up.
  OpenProductionRecord(*station);
  window->FollowRecord();
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  ASSERT_EQ(station->chip.chipName, chipName);
  OpenFile(std::string(DRAVON_PROGRAM_DIR) + sampleFile);
  ASSERT_EQ(station->app.fileLoaded, 1);
  EXPECT_EQ(Lines("out of Chip"), 0);
  Click("AutoSpdBtn");
  EXPECT_TRUE(RunFor(60000, [this] { return Lines("Chip programming Successed!") == 4; }));
  ExpectBars(true);
  window->Repaint();
  const QString totals = Find<QLabel>("LabelTotals")->text();
  EXPECT_TRUE(totals.contains("Job: 4 OK, 0 NG, yield 100.0%")) << totals.toStdString();

  const fs::path records = dir.path() / "dravonrecords";
  fs::copy(DRAVONRECORDS, records);
  QProcess p;
  p.setWorkingDirectory(QString::fromUtf8(DRAVON_SOURCE_DIR));
  p.start(QString::fromStdString(records.string()), {});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList rows = out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 5) << out.toStdString();  // the header and the four chips
  for (int i = 1; i < 5; ++i) {
    EXPECT_TRUE(rows[i].contains(QString::fromStdString(chipName))) << rows[i].toStdString();
    EXPECT_TRUE(rows[i].contains(QString::fromStdString(fs::path(sampleFile).filename().string())))
        << rows[i].toStdString();
  }
}

// AutoProg again while the programmers work: the box that says so goes by itself once they are
// done, so it never takes the operator's next Enter, which starts the next run.
TEST_F(SimulatedLine, TheBusyBoxGoesWhenTheProgrammersAreDone) {
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, test::PatternHex(30000, 13, 1));
  OpenFile(hex);
  ASSERT_EQ(station->app.fileLoaded, 1);
  Click("AutoSpdBtn");
  ASSERT_TRUE(station->channels[0].busy);

  // The second click's box holds its own event loop: what happens meanwhile is watched from a
  // timer. A box still open well after the run ended is closed by the watcher, as a failure.
  QString shown;
  bool closedByWatcher = false;
  QElapsedTimer sinceShown;
  QElapsedTimer sinceDone;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && shown.isEmpty()) {
      shown = box->text();
      sinceShown.start();
    }
    const bool done = std::none_of(station->channels.begin(), station->channels.end(),
                                   [](const Channel& c) { return c.busy; });
    if (done && !sinceDone.isValid()) sinceDone.start();
    const bool overdue = (sinceDone.isValid() && sinceDone.elapsed() > 20000) ||
                         (sinceShown.isValid() && sinceShown.elapsed() > 120000);
    if (box && overdue) {
      closedByWatcher = true;
      box->button(QMessageBox::Ok)->click();
    }
  });
  watcher.start(20);
  bool returned = false;
  int passedWhenClosed = -1;
  QTimer::singleShot(0, [&] {
    Click("AutoSpdBtn");
    passedWhenClosed = Lines("Chip programming Successed!");
    returned = true;
  });
  ASSERT_TRUE(RunFor(120000, [&] { return returned; }));
  EXPECT_EQ(shown, "Programmers are still working; wait until they finish!");
  EXPECT_FALSE(closedByWatcher);
  EXPECT_EQ(passedWhenClosed, 4);
  EXPECT_EQ(Lines("Start Auto-Programming"), 4);

  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWindow* handle = window->windowHandle();
  QTest::keyPress(handle, Qt::Key_Return);
  QTest::keyRelease(handle, Qt::Key_Return);
  EXPECT_TRUE(RunFor(60000, [this] { return Lines("Chip programming Successed!") == 8; }));
  EXPECT_EQ(Lines("Start Auto-Programming"), 8);
}

// Serial numbers typed into the panel: one Auto click gives the four chips four numbers, each
// read back and compared on the PC, and the panel shows the next unused one; the next click
// goes on from there.
TEST_F(SimulatedLine, EachChipItsOwnSerialNumber) {
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, test::PatternHex(6000, 13, 1));
  OpenFile(hex);
  ASSERT_EQ(station->app.fileLoaded, 1);
  Find<QAbstractButton>("CheckBoxSN")->click();
  Find<QAbstractButton>("ChkBoxPCSN")->click();
  Type("SNEdit1", "0x00A00001");
  Type("GainEdit", "2");
  Type("AddrEdit", "0x10001000");  // past the 6,000 bytes of the file
  Click("AutoSpdBtn");
  EXPECT_TRUE(RunFor(30000, [this] { return Lines("Chip programming Successed!") == 4; }));
  for (uint32_t n : {0xA00001u, 0xA00003u, 0xA00005u, 0xA00007u}) {
    char text[64];
    std::snprintf(text, sizeof text, "Chip with serial number 0x%08X passed.", n);
    EXPECT_EQ(Lines(text), 1) << text;
  }
  EXPECT_EQ(Find<QLineEdit>("SNEdit1")->text(), "0x00A00009");
  ExpectBars(true);

  Click("AutoSpdBtn");
  EXPECT_TRUE(RunFor(60000, [this] { return Lines("Chip programming Successed!") == 8; }));
  EXPECT_EQ(Lines("Chip with serial number 0x00A0000F passed."), 1);
  EXPECT_EQ(Find<QLineEdit>("SNEdit1")->text(), "0x00A00011");
}

// A text file named .hex and a file for another chip: the operator clicks through a few boxes,
// nothing is left loaded, and AutoProg refuses to program anything.
TEST_F(SimulatedLine, AFileThatDidNotLoadCannotBeProgrammed) {
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::string good = dir.File("firmware.hex");
  test::WriteFile(good, test::PatternHex(6000, 13, 1));
  OpenFile(good);
  ASSERT_EQ(station->app.fileLoaded, 1);

  std::string notes;
  for (int i = 0; i < 40; ++i)
    notes += "Release notes, line " + std::to_string(i) + "\r\n";
  const std::string text = dir.File("notes.hex");
  test::WriteFile(text, notes);
  // The same data for a chip whose flash starts elsewhere: every address is out of this chip.
  std::string other = test::PatternHex(10000, 13, 1);
  other.replace(0, 15, ":020000042000DA");
  const std::string foreign = dir.File("other-chip.hex");
  test::WriteFile(foreign, other);

  for (const std::string& file : {text, foreign}) {
    SCOPED_TRACE(file);
    QStringList boxes;
    {
      auto clicker = ClickThroughBoxes(boxes);
      OpenFile(file);
      RunFor(500, [] { return false; });
    }
    EXPECT_GE(boxes.size(), 1);
    EXPECT_LE(boxes.size(), 3) << boxes.join(" | ").toStdString();
    EXPECT_EQ(station->app.fileLoaded, 0);

    boxes.clear();
    auto clicker = ClickThroughBoxes(boxes);
    Click("AutoSpdBtn");
    RunFor(500, [] { return false; });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Please load the object file first!");
    EXPECT_EQ(Lines("Start Auto-Programming"), 0);
  }
}

// Units that repeat no command code in their replies (zeros in header bytes 0..5), two of them
// on older firmware: the window upgrades those two at start-up and finds all four again, then
// programs and verifies four chips, downloads the job and reads channel 1's chip back.
class NoEchoLine : public SimulatedLine {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        StartLine({"--units", "4", "--pace", "--no-echo", "--old", "2:V1.05", "--old", "4:V1.05"},
                  kEnglishTexts));
    ASSERT_TRUE(RunFor(60000, [this] {
      return Lines("Firmware Fpgrade Completed!") == 2 && station->app.devicesFound == 4 &&
             !station->app.timer2Enabled;
    }));
  }
};

TEST_F(NoEchoLine, UpgradeAutoDownloadAndReads) {
  for (const char* unit :
       {"C2 : Find Device: DravonQ40LAP V1.06!", "C4 : Find Device: DravonQ40LAP V1.06!"})
    EXPECT_EQ(Lines(unit), 1) << unit;
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, test::PatternHex(6000, 13, 1));
  OpenFile(hex);
  ASSERT_EQ(station->app.fileLoaded, 1);
  Click("AutoSpdBtn");
  EXPECT_TRUE(RunFor(30000, [this] { return Lines("Chip programming Successed!") == 4; }));
  ExpectBars(true);

  Click("SpdBtnDownLoad");
  EXPECT_TRUE(RunFor(30000, [this] { return Lines("Data Donwload Success!") == 4; }));

  // Channel 1's chip read back into the image: the bytes programmed come back.
  std::fill(station->mainImage.bytes.begin(), station->mainImage.bytes.begin() + 6000, 0);
  window->findChild<QAction*>("ReadChipMemory1")->trigger();
  EXPECT_TRUE(RunFor(30000, [this] { return Lines("Main Flash Has been read out!") == 1; }));
  for (size_t i = 0; i < 6000; ++i) {
    ASSERT_EQ(station->mainImage.bytes[i], static_cast<uint8_t>(i * 13 + 1)) << i;
  }
  window->findChild<QAction*>("ReadChipCheckSum1")->trigger();
  EXPECT_TRUE(RunFor(10000, [this] { return !station->channels[0].busy; }));
  window->findChild<QAction*>("ReadOptionByte1")->trigger();
  EXPECT_TRUE(RunFor(10000, [this] { return !station->channels[0].busy; }));
  EXPECT_EQ(Lines("Command Executed Time Out!"), 0);
  EXPECT_EQ(Lines("The programmer answered"), 0);
}

}  // namespace
}  // namespace dravon::ui
