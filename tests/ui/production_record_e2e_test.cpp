// The production record of a real line: the window on four units of dravonsim through the real
// serial ports, serial numbers on, one unit keeping a wrong byte; two AutoProg clicks, then
// dravonrecords, run in the program's folder, lists every chip with its number, its result,
// its image and the image's checksums.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <filesystem>
#include <set>

#include "app/production_record_setup.h"
#include "operations/attempts.h"
#include "persistence/production_record.h"
#include "qt/qt_serial_port.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "ui_support.h"
#include "window_line.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;
namespace fs = std::filesystem;

struct Output {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class RecordedLine : public test::WindowOnUnits<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        StartLine({"--units", "4", "--pace", "--fault", "2:difference"}, kEnglishTexts));
    // As the program does once its window is up.
    OpenProductionRecord(*station);
    ASSERT_TRUE(StationRecord(*station));
    ASSERT_TRUE(RunFor(5000, [this] { return station->app.devicesFound == 4; }));
  }
  void TearDown() override { StopLine(); }

  // dravonrecords run in the program's folder, as a quality engineer would.
  Output Records(const QStringList& arguments) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    p.start(QString::fromUtf8(DRAVONRECORDS), arguments);
    Output r;
    if (!p.waitForFinished(10000)) return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }
};

TEST_F(RecordedLine, TwoAutoRunsListedByDravonrecords) {
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, test::PatternHex(6000, 7, 3));
  OpenFile(hex);
  ASSERT_EQ(station->app.fileLoaded, 1);
  Find<QAbstractButton>("CheckBoxSN")->click();
  Find<QAbstractButton>("ChkBoxPCSN")->click();
  Type("SNEdit1", "0x00A00001");
  Type("GainEdit", "1");
  Type("AddrEdit", "0x10001000");

  // The mismatch boxes of unit 1 are answered Yes, as an operator looking at each byte.
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      (yes ? yes : box->button(QMessageBox::Ok))->click();
    }
  });
  boxes.start(20);
  for (int run = 1; run <= 2; ++run) {
    Click("AutoSpdBtn");
    ASSERT_TRUE(RunFor(60000, [&] { return Lines("Chip with serial number") == 4 * run; }));
  }
  boxes.stop();

  // What every chip was given: the image's used range with the serial number's bytes after it.
  const uint32_t used = station->chip.mainUsedSize;
  const uint32_t crc =
      static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), station->mainImage.bytes.data(), used));

  const Output json = Records({"--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const QList<QByteArray> lines = QByteArray::fromStdString(json.out).split('\n');
  ASSERT_EQ(lines.size(), 9) << json.out;  // eight rows and the end of the last line
  EXPECT_TRUE(lines.back().isEmpty());
  std::set<uint32_t> serials;
  std::set<QString> uids;
  for (int i = 0; i < 8; ++i) {
    QJsonParseError error{};
    const QJsonObject row = QJsonDocument::fromJson(lines[i], &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
    SCOPED_TRACE(lines[i].toStdString());
    EXPECT_EQ(row["id"].toInt(), i + 1);
    uids.insert(row["uid"].toString());
    const int channel = row["channel"].toInt();
    const uint32_t serial = row["serial"].toString().toUInt(nullptr, 16);
    serials.insert(serial);
    // Each click numbers its four chips in channel order from the next unused number.
    const int runIndex = static_cast<int>(serial - 0xA00001) / 4;
    EXPECT_EQ(serial, 0xA00001u + static_cast<uint32_t>(runIndex * 4 + channel - 1));
    EXPECT_EQ(row["operation"].toString(), "auto");
    EXPECT_EQ(row["chip"].toString(), "ML630Q464");
    EXPECT_EQ(row["image"].toString(), "firmware.hex");
    EXPECT_EQ(row["image_crc32"].toString().toUInt(nullptr, 16), crc);
    EXPECT_EQ(row["image_acc32"].toString().toUInt(nullptr, 16), station->sums.fileAcc32);
    EXPECT_EQ(row["image_sha256"].toString().size(), 64);
    EXPECT_EQ(row["firmware"].toString(), "V1.06");
    EXPECT_TRUE(row["port"].toString().startsWith("/dev/")) << row["port"].toString().toStdString();
    EXPECT_TRUE(row["programmer"].toString().startsWith("DravonQ40LAP"));
    if (channel == 2) {
      EXPECT_EQ(row["result"].toString(), "fail");
      EXPECT_EQ(row["result_code"].toInt(), 0x31);
      EXPECT_EQ(row["message"].toString(), "Chip Data Verify error!");
    } else {
      EXPECT_EQ(row["result"].toString(), "pass");
      EXPECT_EQ(row["message"].toString(), "Chip programming Successed!");
    }
  }
  EXPECT_EQ(serials.size(), 8u);
  EXPECT_EQ(uids.size(), 8u);

  // The quality engineer's question, by number; the failures; CSV by default.
  const Output one = Records({"--json", "--serial", "0xA00006"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find(R"("serial":"0x00A00006","result":"fail")"), std::string::npos) << one.out;
  const Output failed = Records({"--result", "fail"});
  ASSERT_EQ(failed.exitCode, 0) << failed.err;
  EXPECT_EQ(std::count(failed.out.begin(), failed.out.end(), '\n'), 3);  // header and two rows
  EXPECT_EQ(failed.out.rfind("id,uid,time_utc,", 0), 0u);
  const Output third = Records({"--channel", "3", "--json"});
  EXPECT_EQ(std::count(third.out.begin(), third.out.end(), '\n'), 2);
}

// Through the real event loop: while another program holds the record's write lock, a chip
// that has ended waits for its row, and its result is neither in the list nor on the window;
// once the lock goes, the writer's commit wakes the window and the result appears.
TEST_F(RecordedLine, TheWindowShowsAResultOnceItsRowIsKept) {
  window->FollowRecord();
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::string hex = dir.File("firmware.hex");
  test::WriteFile(hex, test::PatternHex(6000, 7, 3));
  OpenFile(hex);
  ASSERT_EQ(station->app.fileLoaded, 1);
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      (yes ? yes : box->button(QMessageBox::Ok))->click();
    }
  });
  boxes.start(20);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(station->record.path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string result = "Chip programming Successed!";
  auto waiting = [&] {
    for (const auto& held : station->info.Held()) {
      if (held.line.find(result) != std::string::npos) return true;
    }
    return false;
  };
  auto* memo = Find<QPlainTextEdit>("InfoMemo");
  Click("AutoSpdBtn");
  const bool ended = RunFor(60000, waiting);
  const QString shown = memo->toPlainText();
  const int listed = Lines(result);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(shown.contains(QString::fromStdString(result))) << shown.toStdString();
  EXPECT_EQ(listed, 0);
  ASSERT_TRUE(
      RunFor(10000, [&] { return memo->toPlainText().contains(QString::fromStdString(result)); }));
  ASSERT_TRUE(RunFor(60000, [&] {
    return std::none_of(station->channels.begin(), station->channels.end(),
                        [](const Channel& c) { return c.busy; }) &&
           !RecordPending(*station);
  }));
  boxes.stop();
  std::vector<StoredAttempt> rows;
  std::string error;
  ASSERT_TRUE(StationRecord(*station)->Query({}, rows, error)) << error;
  EXPECT_EQ(rows.size(), 4u);
}

// Usage faults end with 2 and say why; a record that cannot be read ends with 1. A copy of the
// program in a folder of its own finds the record beside itself when the current folder has none.
TEST(Dravonrecords, ExitStatusAndWhereItLooks) {
  test::TempDir dir;
  const fs::path bin = dir.path() / "bin";
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(bin);
  fs::create_directories(elsewhere);
  fs::copy(DRAVONRECORDS, bin / "dravonrecords");
  const std::string foreign = dir.File("foreign.db");
  test::WriteFile(foreign, "not a database at all, just text\n");
  auto run = [&](const QStringList& arguments, std::string& out, std::string& err) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(elsewhere.string()));
    p.start(QString::fromStdString((bin / "dravonrecords").string()), arguments);
    if (!p.waitForFinished(10000)) return -1;
    out = p.readAllStandardOutput().toStdString();
    err = p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* said;  // on stderr, or on stdout for 0
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: dravonrecords"},
      {{"--version"}, 0, "dravonrecords "},
      {{"--channel", "11"}, 2, "not a channel 1..10"},
      {{"--channel", "0"}, 2, "not a channel 1..10"},
      {{"--serial", "0x1FFFFFFFF"}, 2, "not a serial number"},
      {{"--serial", "-1"}, 2, "not a serial number"},
      {{"--serial", "12ab"}, 2, "not a serial number"},
      {{"--result", "maybe"}, 2, "pass or fail"},
      {{"--from", "yesterday"}, 2, "not an ISO 8601 date"},
      {{"--to"}, 2, "--to needs"},
      {{"--frobnicate"}, 2, "unknown argument"},
      {{"--offline", "--serial", "5"}, 2, "does not apply"},
      {{}, 1, "no DravonRecord.db"},
      {{"--db", QString::fromStdString(dir.File("missing.db"))}, 1, "no such file"},
      {{"--db", QString::fromStdString(foreign)}, 1, "is not a production record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    std::string out, err;
    EXPECT_EQ(run(c.arguments, out, err), c.exitCode);
    const std::string& said = c.exitCode == 0 ? out : err;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists(dir.File("missing.db")));
  EXPECT_EQ(test::ReadFile(foreign), "not a database at all, just text\n");

  // A record beside the program, none in the current folder: that one is read.
  std::string error;
  auto record = ProductionRecord::Open((bin / kRecordFileName).string(),
                                       ProductionRecord::Mode::Write, error);
  ASSERT_TRUE(record) << error;
  ChipAttempt a;
  a.operation = ChipOperation::Erase;
  a.passed = true;
  ASSERT_TRUE(record->AddAttempt(a, error)) << error;
  std::string out, err;
  EXPECT_EQ(run({"--offline"}, out, err), 0) << err;
  EXPECT_EQ(out.rfind("id,uid,", 0), 0u);
  EXPECT_EQ(run({}, out, err), 0) << err;
  EXPECT_NE(out.find(",erase,"), std::string::npos) << out;
}

}  // namespace
}  // namespace dravon::ui
