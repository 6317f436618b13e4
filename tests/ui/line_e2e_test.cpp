// A real station on the line: the window on four dravonsim units through the real serial ports,
// DravonLine.conf naming the tests' PostgreSQL server with serial numbers from it. Two AutoProg
// clicks through the window's own event loop, then the window closes: the server holds the
// eight chips with eight different numbers from its block, and the rest of the block on record
// as unused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <filesystem>
#include <set>

#include "app/production_record_setup.h"
#include "line/line_config.h"
#include "qt/qt_serial_port.h"
#include "support/line_test_server.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "ui_support.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;
namespace fs = std::filesystem;

// The line serial numbers the status bar says are at hand; -1 when it says none.
int NumbersShown(const QLabel* panel) {
  const QString text = panel->text();
  const int at = text.indexOf("S/N left: ");
  return at < 0 ? -1 : text.mid(at + 10).toInt();
}

bool RunFor(int ms, const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms && !done())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(LineStationE2e, TwoAutoRunsReachTheServerWithNumbersFromIt) {
  REQUIRE_TEST_SERVER(base);
  const std::string conninfo = test::FreshSchemaConninfo(base, "e2e");
  test::TempDir dir;
  fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "VelmorDRVs", dir.path() / "VelmorDRVs");
  fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "DravonLAPS.FWR", dir.path() / "DravonLAPS.FWR");
  test::WriteFile(dir.File(kLineConfigFileName),
                  "server=" + conninfo +
                      "\nserials=server\nproduct=E2E\nblock=6\nserial_first=0x00B00000\n"
                      "station=e2e-station\n");
  QProcess sim;
  sim.start(QString::fromUtf8(DRAVONSIM),
            {"--units", "4", "--pace", "--dir", QString::fromStdString(dir.path().string())});
  ASSERT_TRUE(sim.waitForStarted());
  ASSERT_TRUE(RunFor(5000, [&] { return fs::exists(dir.path() / "ConfigDqg.ini"); }));

  QtHost host;
  RegisterDialogs(host);
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator enumerator;
  std::array<qt::QtSerialPort, kChannelCount> ports;
  Platform platform{host, clock, random, enumerator, {}};
  for (int k = 0; k < kChannelCount; ++k)
    platform.ports[k] = &ports[k];
  auto station = MakeStation(platform, kEnglishTexts);
  auto window = std::make_unique<MainWindow>(*station, dir.path().string() + "/");
  host.SetParent(window.get());
  for (int k = 0; k < kChannelCount; ++k)
    ports[k].Attach(station.get(), k, [&] { window->ScheduleRepaint(); });
  // No box is expected: one that shows fails the test with its text instead of waiting.
  std::vector<std::string> boxes;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    }
  });
  closer.start(50);
  window->show();
  // As the program does once its window is up.
  OpenProductionRecord(*station);
  window->StartLine();
  ASSERT_TRUE(RunFor(5000, [&] { return station->app.devicesFound == 4; }));

  // The status bar says so once the thread has leased ahead.
  auto* panel = window->findChild<QLabel*>("LineServerPanel");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(RunFor(10000, [&] { return NumbersShown(panel) >= 10; }))
      << panel->text().toStdString();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->text().startsWith("Line server: connected")) << panel->text().toStdString();

  WhenDialogShows<QDialog>([](QDialog* d) { d->findChild<QPushButton*>("BitBtnOK")->click(); });
  window->findChild<QAbstractButton*>("DevButton")->click();
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, ":020000041000EA\r\n:0400000001020304F2\r\n:00000001FF\r\n");
  WhenDialogShows<QFileDialog>([hex](QFileDialog* d) {
    d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(hex));
    QMetaObject::invokeMethod(d, "accept");
  });
  window->findChild<QAbstractButton*>("SpdBtnOpen")->click();
  ASSERT_EQ(station->app.fileLoaded, 1);
  window->findChild<QAbstractButton*>("CheckBoxSN")->click();
  window->findChild<QAbstractButton*>("ChkBoxPCSN")->click();
  QLineEdit* address = window->findChild<QLineEdit*>("AddrEdit");
  address->selectAll();
  QTest::keyClicks(address, "0x10000100");

  auto lines = [&](const std::string& text) {
    int n = 0;
    for (const auto& l : station->info.Lines())
      n += l.find(text) != std::string::npos;
    return n;
  };
  for (int run = 1; run <= 2; ++run) {
    // The thread leases ahead between clicks: the click itself never waits for it.
    ASSERT_TRUE(RunFor(10000, [&] { return NumbersShown(panel) >= 4; }))
        << panel->text().toStdString();
    window->findChild<QAbstractButton*>("AutoSpdBtn")->click();
    ASSERT_TRUE(RunFor(60000, [&] { return lines("Chip with serial number") == 4 * run; })) << run;
  }
  for (const std::string& b : boxes)
    ADD_FAILURE() << "box: " << b;
  window->close();  // gives the blocks up and lets the last rows go
  window.reset();
  sim.terminate();
  sim.waitForFinished(3000);

  const auto rows = test::Query(conninfo,
                                "SELECT serial, passed, station FROM dravon_chip_records"
                                " ORDER BY seq");
  ASSERT_EQ(rows.size(), 8u);
  std::set<uint32_t> serials;
  for (const auto& r : rows) {
    serials.insert(static_cast<uint32_t>(std::stoul(*r[0])));
    EXPECT_EQ(r[1], "t");
    EXPECT_EQ(r[2], "e2e-station");
  }
  EXPECT_EQ(serials.size(), 8u);
  EXPECT_GE(*serials.begin(), 0x00B00000u);
  // Every other number leased is on record as unused, and none of the chips' is.
  const std::multiset<uint32_t> unused = test::UnusedNumbers(conninfo);
  const auto leased = test::Query(conninfo, "SELECT sum(count) FROM dravon_serial_blocks");
  ASSERT_EQ(leased.size(), 1u);
  EXPECT_EQ(std::stoll(*leased[0][0]) - static_cast<int64_t>(unused.size()), 8);
  for (uint32_t n : serials)
    EXPECT_EQ(unused.count(n), 0u) << n;
}

// One dravonctl station: its own installation folder, DravonLine.conf and dravonsim units.
struct CtlStation {
  CtlStation(const fs::path& root, const std::string& name, const std::string& conninfo)
      : prog(root / name) {
    fs::create_directories(prog);
    fs::copy(DRAVONCTL, prog / "dravonctl");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "VelmorDRVs", prog / "VelmorDRVs");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "DravonLAPS.FWR", prog / "DravonLAPS.FWR");
    test::WriteFile((prog / kLineConfigFileName).string(),
                    "server=" + conninfo +
                        "\nserials=server\nproduct=CTL\nblock=3\nserial_first=0x00C00000\n"
                        "station=" +
                        name + "\n");
    sim.start(QString::fromUtf8(DRAVONSIM),
              {"--units", "2", "--pace", "--dir", QString::fromStdString(prog.string())});
  }
  ~CtlStation() {
    sim.terminate();
    sim.waitForFinished(3000);
  }
  void Start(const std::string& hex) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(prog.string()));
    ctl.setProcessEnvironment(env);
    ctl.start(QString::fromStdString((prog / "dravonctl").string()),
              {"auto", "--chip", "ML630Q464", QString::fromStdString(hex), "--serial", "1",
               "--serial-address", "0x10000100", "--json", "--expect", "2"});
  }
  fs::path prog;
  QProcess sim;
  QProcess ctl;
};

// Two dravonctl stations on one server, each run twice at the same time as the other: every
// chip's number comes from the line, none twice, and the server holds every row.
TEST(LineStationE2e, TwoDravonctlStationsShareTheLinesNumbers) {
  REQUIRE_TEST_SERVER(base);
  const std::string conninfo = test::FreshSchemaConninfo(base, "ctl");
  test::TempDir dir;
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, ":020000041000EA\r\n:0400000001020304F2\r\n:00000001FF\r\n");
  CtlStation a(dir.path(), "ctl-a", conninfo);
  CtlStation b(dir.path(), "ctl-b", conninfo);
  for (CtlStation* s : {&a, &b}) {
    ASSERT_TRUE(s->sim.waitForStarted());
    ASSERT_TRUE(RunFor(5000, [&] { return fs::exists(s->prog / "ConfigDqg.ini"); }));
  }
  std::multiset<uint32_t> given;
  for (int run = 0; run < 2; ++run) {
    a.Start(hex);
    b.Start(hex);
    for (CtlStation* s : {&a, &b}) {
      ASSERT_TRUE(s->ctl.waitForFinished(120000)) << run;
      const std::string out = s->ctl.readAllStandardOutput().toStdString();
      const std::string err = s->ctl.readAllStandardError().toStdString();
      ASSERT_EQ(s->ctl.exitCode(), 0) << out << err;
      size_t at = 0;
      int summaries = 0;
      while ((at = out.find("\"event\":\"summary\"", at)) != std::string::npos) {
        const size_t serial = out.find("\"serial\":", at);
        ASSERT_NE(serial, std::string::npos);
        given.insert(static_cast<uint32_t>(std::stoul(out.substr(serial + 9))));
        const std::string source = "\"serial_source\":\"line\"";
        EXPECT_EQ(out.compare(out.find("\"serial_source\":", at), source.size(), source), 0) << out;
        ++summaries;
        ++at;
      }
      EXPECT_EQ(summaries, 2) << out;
    }
  }
  ASSERT_EQ(given.size(), 8u);
  EXPECT_EQ(std::set<uint32_t>(given.begin(), given.end()).size(), 8u);
  EXPECT_GE(*given.begin(), 0x00C00000u);
  const auto rows = test::Query(conninfo,
                                "SELECT count(*), count(DISTINCT serial),"
                                " count(DISTINCT station) FROM dravon_chip_records");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "8");
  EXPECT_EQ(rows[0][1], "8");
  EXPECT_EQ(rows[0][2], "2");
}

}  // namespace
}  // namespace dravon::ui
