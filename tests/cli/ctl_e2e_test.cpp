// dravonctl as a test rack runs it: the real program in an installation folder against dravonsim
// on pseudo-terminals, judged by its exit status, its output and what the simulated chips hold
// when dravonsim stops (--dump).
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "app/project_commands.h"
#include "operations/job_options.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"
#include "release/release.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint8_t PatternByte(size_t i) {
  return static_cast<uint8_t>(i * 13 + 1);
}

// Intel HEX of count pattern bytes from base.
std::string PatternHex(size_t count, uint32_t base = 0x10000000) {
  std::string text;
  char buf[80];
  std::snprintf(buf, sizeof buf, ":02000004%04X", base >> 16);
  unsigned head = 2 + 4 + (base >> 24) + ((base >> 16) & 0xFF);
  text += buf;
  std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (head & 0xFF)) & 0xFF);
  text += buf;
  for (size_t a = 0; a < count; a += 16) {
    if (a > 0 && (a & 0xFFFF) == 0) {
      const unsigned upper = (base >> 16) + static_cast<unsigned>(a >> 16);
      std::snprintf(buf, sizeof buf, ":02000004%04X%02X\r\n", upper,
                    (0x100 - ((6 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
      text += buf;
    }
    const size_t n = std::min<size_t>(16, count - a);
    const size_t low = a & 0xFFFF;
    unsigned sum = static_cast<unsigned>(n + (low >> 8) + (low & 0xFF));
    std::snprintf(buf, sizeof buf, ":%02zX%04zX00", n, low);
    text += buf;
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", PatternByte(a + i));
      text += buf;
      sum += PatternByte(a + i);
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += buf;
  }
  return text + ":00000001FF\r\n";
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

struct Outcome {
  int status = -1;  // -1: did not end in time
  std::string out;
  std::string err;
};

// An installation folder with dravonctl, the drivers and the firmware, and dravonsim beside it.
class CtlLine : public ::testing::Test {
 protected:
  void SetUp() override {
    prog = dir.path() / "prog";
    home = dir.path() / "home";
    dump = dir.path() / "chips";
    for (const fs::path& p : {prog, home, dump})
      fs::create_directories(p);
    fs::copy(DRAVONCTL, prog / "dravonctl");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "VelmorDRVs", prog / "VelmorDRVs");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "DravonLAPS.FWR", prog / "DravonLAPS.FWR");
  }
  void TearDown() override {
    if (sim.state() != QProcess::NotRunning) StopSim();
  }

  void StartSim(int units, const QStringList& more = {}) {
    sim.start(QString::fromUtf8(DRAVONSIM),
              QStringList{"--units", QString::number(units), "--pace", "--dir",
                          QString::fromStdString(prog.string()), "--dump",
                          QString::fromStdString(dump.string())} +
                  more);
    ASSERT_TRUE(sim.waitForStarted());
    for (int i = 0; i < 100 && !fs::exists(prog / "ConfigDqg.ini"); ++i)
      sim.waitForReadyRead(50);
    ASSERT_TRUE(fs::exists(prog / "ConfigDqg.ini"));
  }
  void StopSim() {
    sim.terminate();
    sim.waitForFinished(5000);
  }
  // Unit u's main flash as dravonsim left it.
  std::string Chip(int u) {
    return ReadText(dump / ("unit" + std::to_string(u + 1) + "-main.bin"));
  }

  void Start(QProcess& p, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.string()));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    if (childModifier) p.setChildProcessModifier(childModifier);
    p.start(QString::fromStdString((prog / "dravonctl").string()), arguments);
  }
  Outcome Ctl(const QStringList& arguments, int waitMs = 60000) {
    QProcess p;
    Start(p, arguments);
    Outcome r;
    if (!p.waitForStarted()) return r;
    if (!p.waitForFinished(waitMs)) {
      p.kill();
      p.waitForFinished(3000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
      r.status = p.exitCode();
    }
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }
  std::string WriteHex(const std::string& name, size_t bytes) {
    const std::string path = dir.File(name);
    dravon::test::WriteFile(path, PatternHex(bytes));
    return path;
  }

  dravon::test::TempDir dir;
  fs::path prog, home, dump;
  QProcess sim;
  std::function<void()> childModifier;  // run in dravonctl's process before it starts
};

TEST_F(CtlLine, AutoOnFourUnitsPassesAndTheChipsHoldTheImage) {
  StartSim(4);
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  EXPECT_EQ(r.status, 0) << r.err;
  // Not a terminal: one line per step, the last of each channel its verdict.
  EXPECT_EQ(Count(r.out, "Chip programming Successed!  100%  PASS"), 4) << r.out;
  EXPECT_EQ(Count(r.out, "FAIL"), 0) << r.out;
  EXPECT_NE(r.out.find("4 of 4 channel(s) passed."), std::string::npos);
  // The record as CSV into a file: a header and one line per chip.
  const std::string csv = dir.File("record.csv");
  std::ofstream(csv) << "an older export";
  EXPECT_EQ(Ctl({"export", QString::fromStdString(csv)}).status, 0);
  EXPECT_EQ(Count(ReadText(csv), "\r\n"), 5) << ReadText(csv);
  EXPECT_EQ(Ctl({"export", "--db", QString::fromStdString(dir.File("none.db"))}).status, 2);
  StopSim();
  for (int u = 0; u < 4; ++u) {
    const std::string chip = Chip(u);
    ASSERT_GE(chip.size(), 0x8000u) << u;
    for (size_t i = 0; i < 6000; ++i)
      ASSERT_EQ(static_cast<uint8_t>(chip[i]), PatternByte(i)) << "unit " << u << " byte " << i;
    // Nothing past the image was written.
    EXPECT_EQ(chip.find_first_not_of('\xFF', 6000), std::string::npos) << u;
  }
}

// The words of the README's line that starts with start (its command lines), or none.
std::vector<std::string> ReadmeCommand(const std::string& start) {
  const std::string readme = ReadText(fs::path(DRAVON_SOURCE_DIR) / "README.md");
  std::vector<std::string> words;
  for (size_t at = 0; at < readme.size();) {
    size_t end = readme.find('\n', at);
    if (end == std::string::npos) end = readme.size();
    const std::string line = readme.substr(at, end - at);
    at = end + 1;
    if (line.rfind(start, 0) != 0) continue;
    const std::string command = line.substr(0, line.find_first_of("&#"));
    for (size_t w = 0; w < command.size();) {
      const size_t from = command.find_first_not_of(' ', w);
      if (from == std::string::npos) break;
      const size_t to = std::min(command.find(' ', from), command.size());
      words.push_back(command.substr(from, to - from));
      w = to;
    }
    break;
  }
  return words;
}

// The README's first run from the command line, as its first steps write it: the simulated
// units its dravonsim line starts, and its dravonctl line with the build's program folder for
// build/default/src/ui/. The sample the build ships for the chip it names passes on every unit.
TEST_F(CtlLine, TheShippedSampleProgramsTheReadmesChip) {
  const std::string folder = "build/default/src/ui/";
  const std::vector<std::string> simLine = ReadmeCommand("build/default/sim/dravonsim ");
  const std::vector<std::string> ctlLine = ReadmeCommand(folder + "dravonctl ");
  const auto units = std::find(simLine.begin(), simLine.end(), "--units");
  ASSERT_TRUE(units != simLine.end() && units + 1 != simLine.end()) << "no dravonsim line";
  ASSERT_GT(ctlLine.size(), 1u) << "no dravonctl line";
  const int n = std::stoi(*(units + 1));
  StartSim(n);
  QStringList arguments;
  for (size_t i = 1; i < ctlLine.size(); ++i) {
    std::string word = ctlLine[i];
    if (word.rfind(folder, 0) == 0) word = DRAVON_PROGRAM_DIR + word.substr(folder.size());
    arguments << QString::fromStdString(word);
  }
  const Outcome r = Ctl(arguments);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "PASS"), n) << r.out;
  const std::string passed = std::to_string(n) + " of " + std::to_string(n) + " channel(s) passed.";
  EXPECT_NE(r.out.find(passed), std::string::npos) << r.out;
  // What the README says the run prints (its lines may break anywhere).
  std::string readme = ReadText(fs::path(DRAVON_SOURCE_DIR) / "README.md");
  std::replace(readme.begin(), readme.end(), '\n', ' ');
  EXPECT_NE(readme.find('"' + passed + '"'), std::string::npos) << passed;
}

// While the record's rows wait for the disk (here: another program holds the record's write
// lock for the whole run, so every commit waits and then fails), no channel's verdict is
// printed: when it is, it names the chip's own result line, which waited with its row.
TEST_F(CtlLine, AVerdictWaitsForItsRow) {
  StartSim(2);
  const std::string hex = WriteHex("app.hex", 6000);
  const std::string record = (prog / dravon::kRecordFileName).string();
  std::string error;
  ASSERT_TRUE(dravon::ProductionRecord::Open(record, dravon::ProductionRecord::Mode::Write, error))
      << error;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(record.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The record stayed locked to the end: the chips passed, but their rows are not in it.
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("The production record lacks 2 row(s) of this run"), std::string::npos)
      << r.err;
  EXPECT_EQ(Count(r.out, "Chip programming Successed!  100%  PASS"), 2) << r.out;
  EXPECT_EQ(Count(r.out, "PASS"), 2) << r.out;
  EXPECT_NE(r.out.find("2 of 2 channel(s) passed."), std::string::npos) << r.out;
}

TEST_F(CtlLine, AVerifyDifferenceFailsItsChannelOnly) {
  StartSim(4, {"--fault", "3:difference"});
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex), "--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> summaries;
  size_t start = 0;
  for (size_t end = r.out.find('\n'); end != std::string::npos;
       start = end + 1, end = r.out.find('\n', start)) {
    const std::string line = r.out.substr(start, end - start);
    ASSERT_EQ(line.front(), '{') << line;
    ASSERT_EQ(line.back(), '}') << line;
    if (line.find("\"event\":\"summary\"") != std::string::npos) summaries.push_back(line);
  }
  ASSERT_EQ(summaries.size(), 4u) << r.out;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(summaries[k]);
    EXPECT_NE(summaries[k].find("\"channel\":" + std::to_string(k + 1) + ","), std::string::npos);
    if (k == 2) {
      EXPECT_NE(summaries[k].find("\"result\":\"FAIL\",\"code\":49"), std::string::npos);
      EXPECT_NE(summaries[k].find("Verify error"), std::string::npos);
      // The mismatch box is never answered "Yes, continue": its text is the failure's.
      EXPECT_NE(summaries[k].find("Chip 3: Address=0x"), std::string::npos);
    } else {
      EXPECT_NE(summaries[k].find("\"result\":\"PASS\",\"code\":0"), std::string::npos);
    }
  }
  EXPECT_NE(r.err.find("Chip 3: Address=0x"), std::string::npos) << r.err;

  // The production record kept every attempt; the failed one is found by its result.
  const Outcome failed = Ctl({"export", "--result", "fail", "--json"});
  EXPECT_EQ(failed.status, 0) << failed.err;
  EXPECT_EQ(Count(failed.out, "\n"), 1) << failed.out;
  EXPECT_NE(failed.out.find("\"channel\":3"), std::string::npos) << failed.out;
  const Outcome channel = Ctl({"export", "--channel", "2", "--result", "pass", "--json"});
  EXPECT_EQ(Count(channel.out, "\n"), 1) << channel.out;
}

// A unit refuses a block and then reports programming on its own: the channel stays failed in
// the verdict, the exit status and the record.
TEST_F(CtlLine, AReportAfterARefusedBlockKeepsItsChannelFailed) {
  StartSim(4, {"--fault", "3:refuseblock"});
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "Chip programming Successed!  100%  PASS"), 3) << r.out;
  EXPECT_EQ(Count(r.out, "PASS"), 3) << r.out;
  EXPECT_EQ(Count(r.out, "FAIL"), 1) << r.out;
  EXPECT_NE(r.out.find("3 of 4 channel(s) passed."), std::string::npos) << r.out;
  const Outcome failed = Ctl({"export", "--result", "fail", "--json"});
  EXPECT_EQ(failed.status, 0) << failed.err;
  EXPECT_EQ(Count(failed.out, "\n"), 1) << failed.out;
  EXPECT_NE(failed.out.find("\"channel\":3"), std::string::npos) << failed.out;
}

// The "serial" value of each summary line of a --json run.
std::vector<uint32_t> SummarySerials(const std::string& out, const std::string& source) {
  std::vector<uint32_t> serials;
  size_t start = 0;
  for (size_t end = out.find('\n'); end != std::string::npos;
       start = end + 1, end = out.find('\n', start)) {
    const std::string line = out.substr(start, end - start);
    if (line.find("\"event\":\"summary\"") == std::string::npos) continue;
    const size_t at = line.find("\"serial\":");
    if (at == std::string::npos) continue;
    serials.push_back(static_cast<uint32_t>(std::stoul(line.substr(at + 9))));
    EXPECT_NE(line.find("\"serial_source\":\"" + source + "\""), std::string::npos) << line;
  }
  return serials;
}

// Three runs of one job in one folder, each starting its numbers at 100: every chip of the
// twelve gets a number of its own, each run continuing after the last one's.
TEST_F(CtlLine, ThreeRunsInOneFolderGiveTwelveNumbers) {
  StartSim(4);
  const std::string hex = WriteHex("app.hex", 6000);
  std::vector<uint32_t> all;
  for (int run = 0; run < 3; ++run) {
    const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex), "--serial",
                           "100", "--serial-address", "0x10000100", "--json", "--expect", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto serials = SummarySerials(r.out, "panel");
    ASSERT_EQ(serials.size(), 4u) << r.out;
    all.insert(all.end(), serials.begin(), serials.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 100u);
  EXPECT_EQ(all.back(), 111u);
}

// Off-line numbers in one folder: without a count limit a programmer could number on into the
// next download's numbers, so that download is refused; with --count each programmer gets its
// own run and the next download continues after them.
TEST_F(CtlLine, OfflineSerialNumbersNeedACount) {
  StartSim(4);
  const std::string hex = WriteHex("app.hex", 6000);
  const QStringList job{"download", "--chip", "ML630Q464",        QString::fromStdString(hex),
                        "--serial", "100",    "--serial-address", "0x10000100"};
  const Outcome refused = Ctl(job);
  EXPECT_NE(refused.status, 0) << refused.out;
  EXPECT_NE((refused.out + refused.err).find("tick the count limit"), std::string::npos)
      << refused.out << refused.err;
  EXPECT_EQ(Count(refused.out, "PASS"), 0) << refused.out;
  for (int run = 0; run < 2; ++run) {
    const Outcome r = Ctl(job + QStringList{"--count", "5"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "PASS"), 4) << r.out;
  }
  // Four programmers of five chips each, twice: the chips numbered on line come after all 40.
  const Outcome online =
      Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex), "--serial", "100",
           "--serial-address", "0x10000100", "--json", "--expect", "4"});
  ASSERT_EQ(online.status, 0) << online.err;
  const auto serials = SummarySerials(online.out, "panel");
  ASSERT_EQ(serials.size(), 4u) << online.out;
  EXPECT_GE(*std::min_element(serials.begin(), serials.end()), 140u) << online.out;
}

// download --start: every programmer gets the job, and only then is off-line programming
// started on each, as the window's Start Off-line command does.
TEST_F(CtlLine, DownloadThenStartOffline) {
  StartSim(4);
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome r =
      Ctl({"download", "--chip", "ML630Q464", QString::fromStdString(hex), "--start"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(r.out, "PASS"), 4) << r.out;
  StopSim();
  const std::string said = sim.readAllStandardOutput().toStdString();
  EXPECT_EQ(Count(said, ": off-line started\n"), 4) << said;
  EXPECT_EQ(Count(said, "job good"), 4) << said;
  for (int u = 0; u < 4; ++u)
    EXPECT_NE(said.find("unit " + std::to_string(u + 1) + ": job good"), std::string::npos) << said;
}

// Units that repeat no command code in their replies, one on older firmware: dravonctl
// upgrades it, programs and verifies four chips, and downloads the job and starts it off line.
TEST_F(CtlLine, UnitsWithoutEchoAreUpgradedProgrammedAndGetTheirJob) {
  StartSim(4, {"--no-echo", "--old", "3:V1.05"});
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome a = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  EXPECT_EQ(a.status, 0) << a.out << a.err;
  EXPECT_EQ(Count(a.out, "Chip programming Successed!  100%  PASS"), 4) << a.out;
  const Outcome d =
      Ctl({"download", "--chip", "ML630Q464", QString::fromStdString(hex), "--start"});
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_EQ(Count(d.out, "PASS"), 4) << d.out;
  StopSim();
  const std::string said = sim.readAllStandardOutput().toStdString();
  EXPECT_EQ(Count(said, "job good"), 4) << said;
  EXPECT_EQ(Count(said, ": off-line started\n"), 4) << said;
  EXPECT_NE(said.find("unit 3: answered a search as V1.06"), std::string::npos) << said;
  for (int u = 0; u < 4; ++u) {
    const std::string chip = Chip(u);
    ASSERT_GE(chip.size(), 6000u) << u;
    for (size_t i = 0; i < 6000; ++i)
      ASSERT_EQ(static_cast<uint8_t>(chip[i]), PatternByte(i)) << "unit " << u << " byte " << i;
  }
}

// A disk that fills during a run: every chip passes, but rows the record could not keep make
// no clean exit, and dravonctl says how many.
TEST_F(CtlLine, RowsTheRecordCouldNotKeepAreNoCleanPass) {
  StartSim(4);
  const std::string hex = WriteHex("app.hex", 6000);
  const QStringList autoRun{"auto", "--chip", "ML630Q464", QString::fromStdString(hex)};
  ASSERT_EQ(Ctl(autoRun).status, 0);
  // dravonctl may grow no file past kLimit; the record's write-ahead log is filled to where no
  // page more fits and held there by a reader, so no row of the next run can be written.
  constexpr uintmax_t kLimit = 40 * 1024;
  constexpr uintmax_t kFrame = 4096 + 24;
  const fs::path db = prog / "DravonRecord.db";
  const fs::path wal = prog / "DravonRecord.db-wal";
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "PRAGMA wal_autocheckpoint=0; CREATE TABLE filler(b BLOB)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  while (!fs::exists(wal) || fs::file_size(wal) + kFrame <= kLimit) {
    ASSERT_EQ(sqlite3_exec(reader, "INSERT INTO filler VALUES (zeroblob(3000))", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
  }
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM filler", nullptr, nullptr, nullptr),
            SQLITE_OK);
  childModifier = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const Outcome r = Ctl(autoRun);
  childModifier = nullptr;
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  EXPECT_EQ(r.status, 5) << r.out << r.err;
  EXPECT_NE(r.out.find("4 of 4 channel(s) passed."), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("The production record lacks 4 row(s) of this run"), std::string::npos)
      << r.err;
  // What the record holds is the first run's four chips.
  const Outcome csv = Ctl({"export"});
  EXPECT_EQ(Count(csv.out, "\r\n"), 5) << csv.out << csv.err;
}

// A programmer that refused its firmware blocks gets no job and no off-line start; the other
// programmers get theirs, and dravonctl does not call the run a success.
TEST_F(CtlLine, AFailedUpgradeGetsNoJob) {
  StartSim(2, {"--old", "2:V1.05", "--fault", "2:refusefirmware"});
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome d =
      Ctl({"download", "--chip", "ML630Q464", QString::fromStdString(hex), "--start"});
  EXPECT_NE(d.status, 0) << d.out << d.err;
  EXPECT_EQ(Count(d.out, "Data Donwload Success!  100%  PASS"), 1) << d.out;
  EXPECT_EQ(Count(d.out, "The firmware upgrade of this programmer failed: it gets no job"), 1)
      << d.out;
  EXPECT_NE(d.out.find("1 of 2 channel(s) passed."), std::string::npos) << d.out;
  StopSim();
  const std::string said = sim.readAllStandardOutput().toStdString();
  EXPECT_NE(said.find("unit 1: job good"), std::string::npos) << said;
  EXPECT_NE(said.find("unit 2: job none"), std::string::npos) << said;
  EXPECT_EQ(Count(said, "unit 2: off-line started"), 0) << said;
}

TEST_F(CtlLine, FewerProgrammersThanExpectedProgramsNothing) {
  StartSim(3);
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome r =
      Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex), "--expect", "4"});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("3 programmer(s) answered, 4 expected"), std::string::npos) << r.err;
  EXPECT_EQ(Count(r.out, "PASS"), 0) << r.out;
  StopSim();
  for (int u = 0; u < 3; ++u)
    EXPECT_EQ(Chip(u).find_first_not_of('\xFF'), std::string::npos) << u;
}

TEST_F(CtlLine, ReadMainWritesAHexFileOfTheChip) {
  if (QProcess::execute("srec_cat", {"-VERsion"}) != 0) GTEST_SKIP() << "srec_cat missing";
  StartSim(2);
  const std::string hex = WriteHex("app.hex", 6000);
  ASSERT_EQ(Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)}).status, 0);
  const std::string out = dir.File("out.hex");
  const Outcome r = Ctl({"read", "main", "--chip", "ML630Q464", QString::fromStdString(out)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("out.hex written."), std::string::npos) << r.out;
  // A tool we did not write reads the file back to bytes at their addresses.
  const std::string bin = dir.File("out.bin");
  ASSERT_EQ(
      QProcess::execute("srec_cat", {QString::fromStdString(out), "-intel", "-offset",
                                     "-0x10000000", "-o", QString::fromStdString(bin), "-binary"}),
      0);
  StopSim();
  const std::string chip = Chip(0);
  const std::string read = ReadText(bin);
  ASSERT_EQ(read.size(), 0x8000u);
  EXPECT_TRUE(read == chip.substr(0, 0x8000));
}

// What a channel's end and its row say is the cause of its result: a programmer lost mid-run is
// said lost (not only what to press in the window), and a read's row tells the read, not the
// search line or the line that started it.
TEST_F(CtlLine, EndMessagesAndRowsNameTheCause) {
  StartSim(2, {"--hangup", "2:5"});
  const std::string hex = WriteHex("app.hex", 30000);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex), "--json"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::string lost;
  for (size_t start = 0, end = r.out.find('\n'); end != std::string::npos;
       start = end + 1, end = r.out.find('\n', start)) {
    const std::string line = r.out.substr(start, end - start);
    if (line.find("\"event\":\"summary\"") != std::string::npos &&
        line.find("\"channel\":2,") != std::string::npos) {
      lost = line;
    }
  }
  EXPECT_NE(lost.find("\"message\":\"Programmer connection lost: "), std::string::npos) << r.out;
  const Outcome row = Ctl({"export", "--channel", "2", "--json"});
  EXPECT_EQ(Count(row.out, "\n"), 1) << row.out;
  EXPECT_NE(row.out.find("Programmer connection lost: "), std::string::npos) << row.out;
  StopSim();

  fs::remove(prog / "ConfigDqg.ini");
  fs::remove(prog / dravon::kRecordFileName);
  StartSim(1);
  ASSERT_EQ(Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)}).status, 0);
  EXPECT_EQ(Ctl({"read", "info", "--chip", "ML630Q464"}).status, 0);
  const std::string out = dir.File("out.hex");
  EXPECT_EQ(Ctl({"read", "main", "--chip", "ML630Q464", QString::fromStdString(out)}).status, 0);
  const Outcome rows = Ctl({"export", "--json"});
  ASSERT_EQ(Count(rows.out, "\n"), 3) << rows.out;
  EXPECT_EQ(Count(rows.out, "Find Device"), 0) << rows.out;
  EXPECT_EQ(Count(rows.out, "Read Chip Main Flash Data"), 0) << rows.out;
  EXPECT_EQ(Count(rows.out, "Main Flash Has been read out!"), 1) << rows.out;
  EXPECT_EQ(Count(rows.out, "Chip Information Data has been read out!"), 1) << rows.out;
}

TEST_F(CtlLine, ACorruptObjectFileIsRefusedWithTheReadersMessage) {
  StartSim(2);
  std::string text = PatternHex(64);
  text[text.find("\r\n:") + 6] = 'Z';  // the second line's address field
  const std::string hex = dir.File("bad.hex");
  dravon::test::WriteFile(hex, text);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Line 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.hex was not loaded."), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  StopSim();
  EXPECT_EQ(Chip(0).find_first_not_of('\xFF'), std::string::npos);
}

// A file cut at a line boundary, as `head -40` leaves it, reads without a line error; it is
// refused by its name with status 2 and no chip is touched.
TEST_F(CtlLine, ACutHexFileIsRefusedAndProgramsNothing) {
  StartSim(2);
  const std::string text = PatternHex(4096);
  size_t at = 0;
  for (int line = 0; line < 40; ++line)
    at = text.find("\r\n", at) + 2;
  const std::string hex = dir.File("cut.hex");
  dravon::test::WriteFile(hex, text.substr(0, at));
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("File \"" + hex + "\" ends without its end record"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("cut.hex was not loaded."), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  StopSim();
  for (int u = 0; u < 2; ++u)
    EXPECT_EQ(Chip(u).find_first_not_of('\xFF'), std::string::npos) << u;
}

// Each chip's serial number lies in it in the byte order asked for, and little-endian when none
// is asked for, as --help says. The runs share a folder: their numbers rise, as the line's do.
TEST_F(CtlLine, SerialNumbersFollowTheByteOrderAsked) {
  const std::string hex = WriteHex("app.hex", 1024);
  struct Case {
    QStringList order;
    const char* serial;
    std::array<uint8_t, 4> chip;  // at the serial number's address
  };
  for (const Case& c :
       {Case{{}, "0x0A0B0C0D", {0x0D, 0x0C, 0x0B, 0x0A}},
        Case{{"--serial-byte-order", "big"}, "0x11223344", {0x11, 0x22, 0x33, 0x44}},
        Case{{"--serial-byte-order", "little"}, "0x55667788", {0x88, 0x77, 0x66, 0x55}},
        Case{{"--serial-big-endian"}, "0x99AABBCC", {0x99, 0xAA, 0xBB, 0xCC}}}) {
    SCOPED_TRACE(c.serial);
    fs::remove(prog / "ConfigDqg.ini");
    StartSim(1);
    const Outcome r = Ctl(QStringList{"auto", "--chip", "ML630Q464", QString::fromStdString(hex),
                                      "--serial", c.serial, "--serial-address", "0x10000100"} +
                          c.order);
    EXPECT_EQ(r.status, 0) << r.err;
    StopSim();
    const std::string chip = Chip(0);
    ASSERT_GE(chip.size(), 0x104u);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(static_cast<uint8_t>(chip[0x100 + i]), c.chip[i]) << i;
    EXPECT_EQ(static_cast<uint8_t>(chip[0xFF]), PatternByte(0xFF));
  }
}

// SIGINT while four channels program 256 KiB: the run ends at once with status 4, every channel
// said as interrupted, the ports closed and the production log written.
TEST_F(CtlLine, AnInterruptedRunClosesAndWritesTheLog) {
  StartSim(4);
  const std::string hex = WriteHex("big.hex", 0x40000);
  QProcess p;
  Start(p, {"auto", "--chip", "ML630Q448", QString::fromStdString(hex), "--json"});
  ASSERT_TRUE(p.waitForStarted());
  std::string out;
  QElapsedTimer t;
  t.start();
  // Every channel is programming when the interruption comes, however the machine paces them.
  while (Count(out, "\"step\":\"Start to Program Main Flash") < 4 && t.elapsed() < 60000 &&
         p.state() == QProcess::Running) {
    p.waitForReadyRead(50);
    out += p.readAllStandardOutput().toStdString();
  }
  ASSERT_EQ(Count(out, "\"step\":\"Start to Program Main Flash"), 4) << out;
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(10000));
  out += p.readAllStandardOutput().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 4);
  EXPECT_EQ(Count(out, "\"result\":\"FAIL\",\"code\":null,\"message\":\"Interrupted"), 4) << out;
  // The bytes each channel really exchanged before the interruption.
  EXPECT_EQ(Count(out, "\"bytes\":0,"), 0) << out;
  EXPECT_EQ(Count(out, "\"bytes\":0}"), 0) << out;
  const std::string interrupted =
      "Interrupted during Program: the program closed before this chip was finished!";
  const fs::path logs = home / "QuelarxLogS";
  ASSERT_TRUE(fs::exists(logs));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(logs)) {
    ++files;
    const std::string log = ReadText(entry.path());
    EXPECT_NE(log.find("Start to Program Main Flash"), std::string::npos);
    EXPECT_EQ(Count(log, interrupted), 4) << log;
  }
  EXPECT_EQ(files, 1);
  // Every chip the run started on has its row.
  std::string error;
  auto record = dravon::ProductionRecord::Open((prog / dravon::kRecordFileName).string(),
                                               dravon::ProductionRecord::Mode::Read, error);
  ASSERT_TRUE(record) << error;
  std::vector<dravon::StoredAttempt> rows;
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 4u);
  for (const dravon::StoredAttempt& row : rows) {
    EXPECT_FALSE(row.attempt.passed);
    EXPECT_EQ(row.attempt.message, interrupted);
  }
}

// Killed outright, a run leaves its journal; the next run makes the log from it.
TEST_F(CtlLine, AKilledRunsLinesBecomeALogAtTheNextRun) {
  StartSim(2);
  const std::string hex = WriteHex("big.hex", 0x40000);
  QProcess p;
  Start(p, {"auto", "--chip", "ML630Q448", QString::fromStdString(hex)});
  ASSERT_TRUE(p.waitForStarted());
  std::string out;
  QElapsedTimer t;
  t.start();
  while (out.find("Program Main Flash") == std::string::npos && t.elapsed() < 30000 &&
         p.state() == QProcess::Running) {
    p.waitForReadyRead(50);
    out += p.readAllStandardOutput().toStdString();
  }
  ASSERT_NE(out.find("Program Main Flash"), std::string::npos) << out;
  p.kill();
  ASSERT_TRUE(p.waitForFinished(10000));
  const fs::path logs = home / "QuelarxLogS";
  auto files = [&logs](const std::string& extension) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(logs)) {
      if (entry.path().extension() == extension) found.push_back(entry.path());
    }
    return found;
  };
  ASSERT_EQ(files(".journal").size(), 1u);
  EXPECT_TRUE(files(".log").empty());
  const Outcome r = Ctl({"ports"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(files(".journal").empty());
  const auto made = files(".log");
  ASSERT_FALSE(made.empty());
  int holding = 0;
  for (const fs::path& log : made)
    holding += ReadText(log).find("Start to Program Main Flash") != std::string::npos;
  EXPECT_EQ(holding, 1);
}

// A programmer listed in the port list that does not answer fails the run unless --expect says
// fewer are enough.
TEST_F(CtlLine, AListedProgrammerThatDoesNotAnswerFailsTheRun) {
  StartSim(4, {"--fault", "1:noreply"});
  const std::string hex = WriteHex("app.hex", 6000);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("3 programmer(s) answered, 4 expected"), std::string::npos) << r.err;
  EXPECT_EQ(Count(r.out, "PASS"), 0) << r.out;
  const Outcome enough =
      Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex), "--expect", "3"});
  EXPECT_EQ(enough.status, 0) << enough.out << enough.err;
  EXPECT_NE(enough.out.find("3 of 3 channel(s) passed."), std::string::npos) << enough.out;
}

// Files the program creates are writable by its folder's group, whatever the operator's umask:
// the next operator of the line writes the same record, journal and logs.
TEST_F(CtlLine, FilesItCreatesAreGroupWritable) {
  StartSim(2);
  const std::string hex = WriteHex("app.hex", 6000);
  const mode_t before = ::umask(022);
  const Outcome r = Ctl({"auto", "--chip", "ML630Q464", QString::fromStdString(hex)});
  ::umask(before);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<fs::path> made{prog / dravon::kRecordFileName};
  for (const auto& entry : fs::directory_iterator(home / "QuelarxLogS"))
    made.push_back(entry.path());
  for (const char* side : {"-wal", "-shm"}) {
    const fs::path p = prog / (std::string(dravon::kRecordFileName) + side);
    if (fs::exists(p)) made.push_back(p);
  }
  ASSERT_GE(made.size(), 2u);
  for (const fs::path& p : made) {
    EXPECT_NE(fs::status(p).permissions() & fs::perms::group_write, fs::perms::none) << p;
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::others_write, fs::perms::none) << p;
  }
}

// dravonsim answers --help as asked, and a port list it cannot write stops it with the reason
// rather than leaving an old list that names other ports.
TEST_F(CtlLine, TheSimulatorAnswersHelpAndSaysAPortListItCannotWrite) {
  QProcess help;
  help.start(QString::fromUtf8(DRAVONSIM), {"--help"});
  ASSERT_TRUE(help.waitForFinished(20000));
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_NE(help.readAllStandardOutput().toStdString().find("usage: dravonsim"), std::string::npos);
  // A folder where the file should be: not writable, whoever runs it.
  fs::create_directory(prog / "ConfigDqg.ini");
  QProcess sim;
  sim.start(QString::fromUtf8(DRAVONSIM),
            {"--units", "1", "--dir", QString::fromStdString(prog.string())});
  ASSERT_TRUE(sim.waitForFinished(20000));
  EXPECT_EQ(sim.exitCode(), 1);
  const std::string err = sim.readAllStandardError().toStdString();
  EXPECT_NE(err.find("cannot write " + (prog / "ConfigDqg.ini").string()), std::string::npos)
      << err;
}

TEST_F(CtlLine, HelpAndVersionTouchNoPort) {
  // No simulator and no port list: nothing to open, and nothing is searched.
  const Outcome help = Ctl({"--help"}, 10000);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  EXPECT_NE(help.out.find("3  fewer programmers answered than expected"), std::string::npos);
  const Outcome version = Ctl({"--version"}, 10000);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("dravonctl ", 0), 0u) << version.out;
  const Outcome bad = Ctl({"auto", "--frob"}, 10000);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("Usage:"), std::string::npos) << bad.err;
}

// The window program answers --help and --version with no window system at all, and an option
// it does not know is refused with the usage line, not taken for a project file to download.
TEST_F(CtlLine, TheWindowProgramAnswersHelpAndRefusesUnknownOptions) {
  fs::copy(DRAVONPROG, prog / "dravonprog");
  auto run = [this](const QStringList& arguments, const char* platform) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("HOME", QString::fromStdString(home.string()));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((prog / "dravonprog").string()), arguments);
    Outcome r;
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit) r.status = p.exitCode();
    if (r.status == -1) p.kill();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  };
  // "xcb" with no display would abort the moment a window system were started.
  const Outcome help = run({"--help"}, "xcb");
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("job.pmw off"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--all-vendors"), std::string::npos);
  const Outcome version = run({"--version"}, "xcb");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_NE(version.out.find("DravonQ40LAP Flash MCU Programmer 1."), std::string::npos);
  const Outcome unknown = run({"--frob", "off"}, "offscreen");
  EXPECT_EQ(unknown.status, 2) << unknown.err;
  EXPECT_NE(unknown.err.find("Unknown option 'frob'."), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("Usage:"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.err.find("File of --frob is not found"), std::string::npos) << unknown.err;
  // With no window system at all the same: refused with status 2, no abort. The window system's
  // own options are left to it.
  for (const QStringList& arguments : {QStringList{"--bogus"}, QStringList{"-bogus", "job.pmw"},
                                       QStringList{"-platform", "xcb", "--bogus"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Outcome bogus = run(arguments, "xcb");
    EXPECT_EQ(bogus.status, 2) << bogus.err;
    EXPECT_NE(bogus.err.find("Unknown option"), std::string::npos) << bogus.err;
    EXPECT_NE(bogus.err.find("Usage:"), std::string::npos) << bogus.err;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// A project of 4 KiB of the pattern for ML630Q464, as an engineer saves it from the window.
std::string WriteProject(const std::string& path) {
  dravon::test::TestStation engineer;
  dravon::test::SetUpMl630Job(*engineer, 4096, 1);
  EXPECT_TRUE(dravon::GatherJobOptions(*engineer));
  EXPECT_TRUE(dravon::SaveProject(*engineer, path));
  return path;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The engineer's subcommands: a key pair, a release of a project, its check, the password line.
TEST_F(CtlLine, TheEngineersSubcommands) {
  const std::string key = dir.File("eng.pem");
  Outcome r = Ctl({"keygen", Q(key)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("readable by its owner only"), std::string::npos) << r.out;
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string privatePem = ReadText(key);
  const std::string publicPem = ReadText(dir.File("eng.pub"));
  EXPECT_EQ(privatePem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_TRUE(dravon::TrustedKeyFromPem(publicPem, "eng.pub"));
  // Never over a key that is there.
  r = Ctl({"keygen", Q(key)});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is there already"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(key), privatePem);

  const std::string project = WriteProject(dir.File("job.pmw"));
  r = Ctl({"release", Q(project), "--key", Q(key), "--name", "X-100 rev C", "--note", "qualified"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string released = dir.File("job.dqr");
  EXPECT_NE(r.out.find("Released job written to " + released + ": \"X-100 rev C\""),
            std::string::npos)
      << r.out;
  const std::string text = ReadText(released);
  EXPECT_EQ(Ctl({"release", Q(project), "--key", Q(key), "--name", "X"}).status, 2);  // exists
  EXPECT_EQ(Ctl({"release", Q(project), "--key", Q(key), "-o", Q(dir.File("b.dqr"))}).status, 2);
  r = Ctl({"release", Q(project), "--key", Q(dir.File("eng.pub")), "--name", "X", "-o",
           Q(dir.File("c.dqr"))});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(fs::exists(dir.File("c.dqr")));
  EXPECT_EQ(ReadText(released), text);

  r = Ctl({"verify-job", Q(released)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"X-100 rev C\""), std::string::npos) << r.out;
  std::string changed = text;
  changed.replace(changed.find("qualified"), 9, "Qualified");
  dravon::test::WriteFile(dir.File("changed.dqr"), changed);
  r = Ctl({"verify-job", Q(dir.File("changed.dqr"))});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has been changed since it was signed"), std::string::npos) << r.err;

  QProcess p;
  Start(p, {"station-password"});
  ASSERT_TRUE(p.waitForStarted());
  p.write("correct horse\n");
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const std::string line = p.readAllStandardOutput().toStdString();
  EXPECT_EQ(line.rfind("password = scrypt$", 0), 0u) << line;
  EXPECT_EQ(line.find("correct horse"), std::string::npos);
  // The line in a station file lets the engineer's password through, and no other.
  const fs::path station = dir.path() / "station";
  fs::create_directories(station);
  fs::permissions(station, fs::perms(0755));
  dravon::test::WriteFile((station / dravon::kProductionStationFileName).string(),
                          publicPem + line);
  fs::permissions(station / dravon::kProductionStationFileName, fs::perms(0644));
  const dravon::ProductionStation loaded =
      dravon::LoadProductionStation(station.string(), dravon::kEnglishTexts);
  ASSERT_TRUE(loaded.Trusting()) << loaded.problem;
  EXPECT_TRUE(dravon::CheckEngineerPassword(loaded, "correct horse", dravon::kEnglishTexts));
  EXPECT_FALSE(dravon::CheckEngineerPassword(loaded, "correct horse\n", dravon::kEnglishTexts));
}

// On a production station dravonctl refuses anything but a released job it trusts, with one
// message and before any programmer is touched, and names the operator in every row.
TEST_F(CtlLine, AProductionStationRunsOnlyReleasedJobsAndNamesTheOperator) {
  const std::string key = dir.File("eng.pem");
  ASSERT_EQ(Ctl({"keygen", Q(key)}).status, 0);
  const std::string project = WriteProject(dir.File("job.pmw"));
  ASSERT_EQ(Ctl({"release", Q(project), "--key", Q(key), "--name", "X-100 rev C"}).status, 0);
  const std::string released = dir.File("job.dqr");
  std::string changed = ReadText(released);
  changed.replace(changed.find("X-100 rev C"), 11, "X-100 rev D");
  dravon::test::WriteFile(dir.File("changed.dqr"), changed);
  fs::permissions(prog, fs::perms(0755));
  const fs::path cfg = prog / dravon::kProductionStationFileName;
  dravon::test::WriteFile(cfg.string(), "# engineering\n" + ReadText(dir.File("eng.pub")));
  fs::permissions(cfg, fs::perms(0644));
  const std::string hex = WriteHex("app.hex", 6000);

  StartSim(2);
  // A folder an operator may write to, with the station's folder copied into it but for the
  // station file.
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere);
  for (const char* name : {"VelmorDRVs", "DravonLAPS.FWR", "ConfigDqg.ini"})
    fs::copy(prog / name, elsewhere / name, fs::copy_options::recursive);
  struct Case {
    const char* what;
    QStringList arguments;
    const char* says;
  };
  const Case refused[] = {
      {"a loose image file",
       {"auto", "--chip", "ML630Q464", Q(hex), "--operator", "A"},
       "it runs only released jobs (.dqr) signed by a key it trusts"},
      {"a plain project",
       {"auto", "--project", Q(project), "--operator", "A"},
       "it runs only released jobs (.dqr) signed by a key it trusts"},
      {"no operator", {"auto", "--project", Q(released)}, "name the operator with --operator"},
      {"an empty operator",
       {"auto", "--project", Q(released), "--operator", ""},
       "An operator's name"},
      {"a setting changed",
       {"auto", "--project", Q(released), "--operator", "A", "--voltage", "5.0"},
       "cannot be changed (--voltage)"},
      {"a count limit changed",
       {"download", "--project", Q(released), "--operator", "A", "--count", "5"},
       "cannot be changed (--count)"},
      {"a changed release",
       {"program", "--project", Q(dir.File("changed.dqr")), "--operator", "A"},
       "has been changed since it was signed"},
      // Another folder brings its own chip list, drivers, record, serial numbers and line.
      {"another program folder",
       {"auto", "--project", Q(released), "--operator", "A", "--dir", Q(elsewhere.string())},
       "cannot be changed (--dir)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const Outcome r = Ctl(c.arguments);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  StopSim();
  for (int u = 0; u < 2; ++u)
    EXPECT_EQ(Chip(u).find_first_not_of('\xFF'), std::string::npos) << "unit " << u;
  EXPECT_FALSE(fs::exists(prog / dravon::kRecordFileName));

  fs::remove(prog / "ConfigDqg.ini");
  StartSim(2);
  Outcome r = Ctl({"auto", "--project", Q(released), "--operator", "Li Wei"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "PASS"), 2) << r.out;
  r = Ctl({"export", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(r.out, "\"release_name\":\"X-100 rev C\""), 2) << r.out;
  EXPECT_EQ(Count(r.out, "\"operator\":\"Li Wei\""), 2) << r.out;
  // dravonrecords finds them by operator and by release.
  for (const QStringList& filter :
       {QStringList{"--operator", "Li Wei"}, QStringList{"--release", "X-100 rev C"},
        QStringList{"--operator", "Zhang Min"}}) {
    QProcess records;
    records.start(QString::fromUtf8(DRAVONRECORDS),
                  QStringList{"--db", Q((prog / dravon::kRecordFileName).string())} + filter);
    ASSERT_TRUE(records.waitForFinished(60000));
    EXPECT_EQ(records.exitCode(), 0);
    const std::string csv = records.readAllStandardOutput().toStdString();
    EXPECT_EQ(Count(csv, "\r\n"), filter[1] == "Zhang Min" ? 1 : 3) << csv;
  }
  StopSim();
  for (int u = 0; u < 2; ++u) {
    const std::string chip = Chip(u);
    ASSERT_GE(chip.size(), 4096u) << u;
    for (size_t i = 0; i < 4096; ++i)
      ASSERT_EQ(static_cast<uint8_t>(chip[i]), PatternByte(i)) << "unit " << u << " byte " << i;
  }
}

}  // namespace
