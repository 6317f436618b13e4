// The real program on a real X display, the operator pressing Enter for one automatic run after
// another on ten paced units, killed at a random moment: every chip whose success line reached
// the journal has its passed row in the production record, and a killed run's journal becomes a
// log at the next start.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <array>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "offline_line.h"
#include "persistence/log_journal.h"
#include "persistence/production_record.h"
#include "support/stored_rows.h"

namespace dravon {
namespace {

namespace fs = std::filesystem;

// An X server of the test's own, so that keys reach the window the way an operator's do.
struct XDisplay {
  QProcess server;
  QString name;  // ":N"

  bool Start() {
    server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    if (!server.waitForStarted(5000)) return false;
    while (!server.canReadLine() && server.waitForReadyRead(10000)) {
    }
    const QByteArray number = server.readLine().trimmed();
    if (number.isEmpty()) return false;
    name = ":" + QString::fromLatin1(number);
    return true;
  }
  ~XDisplay() {
    server.terminate();
    server.waitForFinished(3000);
  }
};

// Runs xdotool on the display; its standard output, empty when it failed.
QString XdoTool(const QProcessEnvironment& env, const QStringList& arguments) {
  QProcess xdo;
  xdo.setProcessEnvironment(env);
  xdo.start("xdotool", arguments);
  if (!xdo.waitForFinished(10000) || xdo.exitCode() != 0) return {};
  return QString::fromUtf8(xdo.readAllStandardOutput()).trimmed();
}

// The lines of the run's journal so far.
std::vector<std::string> JournalLines(const fs::path& journal) {
  JournalContent content;
  std::string error;
  if (!ReadJournal(journal.string(), content, error)) return {};
  return content.lines;
}

int Sum(const std::array<int, 10>& counts) {
  int sum = 0;
  for (int n : counts)
    sum += n;
  return sum;
}

TEST(AutoKillEndToEnd, EveryChipShownByTheAutomaticRunHasItsRow) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
      QStandardPaths::findExecutable("xdotool").isEmpty()) {
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
  }
  XDisplay display;
  ASSERT_TRUE(display.Start());
  test::OfflineLine line;
  ASSERT_NO_FATAL_FAILURE(line.Start(0));
  SCOPED_TRACE("seed " + std::to_string(line.seed));
  std::uniform_int_distribution<int> moment(100, 3000);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", display.name);
  env.insert("HOME", QString::fromStdString(line.home.string()));
  const std::string success = kEnglishTexts.chipProgrammingSuccess;
  const std::string downloaded = kEnglishTexts.downloadDone;

  const std::string recordPath = (line.prog / kRecordFileName).string();
  int64_t lastRow = 0;
  int chipsShown = 0, runsKilledMidway = 0;
  std::set<fs::path> killedJournals;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::set<fs::path> before = test::Journals(line.logs);
    QProcess p;
    p.setProcessEnvironment(env);
    // The project on the command line: the program finds the units and downloads the job, so
    // Enter has a chip and an image to run with.
    p.start(QString::fromStdString((line.prog / "dravonprog").string()),
            {QString::fromStdString(line.job.string())});
    ASSERT_TRUE(p.waitForStarted());
    fs::path journal;
    // Waits for the downloads however long a loaded machine takes; the test's own time-out is
    // the only bound.
    while (journal.empty() ||
           Sum(test::ChannelLineCounts(JournalLines(journal), downloaded)) < kChannelCount) {
      ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
      p.waitForFinished(50);
      for (const fs::path& j : test::Journals(line.logs)) {
        if (!before.count(j)) journal = j;
      }
    }
    ASSERT_FALSE(journal.empty());
    // The journal the last round left is made into its log by this start.
    for (const fs::path& killed : killedJournals)
      EXPECT_FALSE(fs::exists(killed)) << killed;
    killedJournals = {journal};

    const QString window = XdoTool(env, {"search", "--sync", "--onlyvisible", "--name",
                                         "^DravonQ40LAP Programmer Wizard$"})
                               .section('\n', 0, 0);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_FALSE(XdoTool(env, {"windowfocus", "--sync", window, "getwindowfocus"}).isEmpty());

    // Enter again as soon as every channel has shown its chip. Every other round is killed at
    // a random moment, the others while a run's chips are being shown, where a row and its line
    // are close together.
    const bool whileShowing = round % 2 == 1;
    const int killAfter = moment(line.random);
    const int runsBefore = std::uniform_int_distribution<int>(0, 2)(line.random);
    const int settleMs = std::uniform_int_distribution<int>(0, 20)(line.random);
    int presses = 0;
    std::array<int, kChannelCount> shown{};
    QElapsedTimer running;
    running.start();
    QElapsedTimer sincePress;
    sincePress.start();
    for (;;) {
      if (!whileShowing && running.elapsed() >= killAfter) break;
      if (whileShowing && Sum(shown) > runsBefore * kChannelCount) {
        QThread::msleep(static_cast<unsigned long>(settleMs));
        break;
      }
      // A press that came while a channel was still busy is answered by the busy box and
      // starts nothing, as it would for an operator, who presses again.
      const bool unanswered = sincePress.elapsed() > 15000;
      if (Sum(shown) >= presses * kChannelCount || unanswered) {
        XdoTool(env, {"key", "Return"});
        if (!unanswered) ++presses;
        sincePress.restart();
      }
      p.waitForFinished(whileShowing ? 2 : 20);
      ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
      shown = test::ChannelLineCounts(JournalLines(journal), success);
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(20000));
    shown = test::ChannelLineCounts(JournalLines(journal), success);
    runsKilledMidway += Sum(shown) % kChannelCount != 0;

    std::string error;
    auto record = ProductionRecord::Open(recordPath, ProductionRecord::Mode::Read, error);
    ASSERT_TRUE(record) << error;
    RecordFilter after;
    after.afterId = lastRow;
    std::vector<StoredAttempt> rows;
    ASSERT_TRUE(record->Query(after, rows, error)) << error;
    std::array<int, kChannelCount> kept{};
    for (const StoredAttempt& r : rows) {
      lastRow = r.stamp.id;
      if (StoredOperation(r) == "auto" && r.attempt.passed) ++kept[StoredChannel(r) - 1];
    }
    // The row is kept before its line is shown: a kill between the two leaves one row more
    // than lines on a channel, never a line without its row.
    for (int k = 0; k < kChannelCount; ++k) {
      SCOPED_TRACE("channel " + std::to_string(k + 1));
      EXPECT_GE(kept[k], shown[k]);
      EXPECT_LE(kept[k], shown[k] + 1);
    }
    chipsShown += Sum(shown);
  }
  std::printf("seed %u: %d chips shown and recorded, %d of 20 kills in the middle of a run\n",
              line.seed, chipsShown, runsKilledMidway);
  line.sim.terminate();
  line.sim.waitForFinished(3000);
}

}  // namespace
}  // namespace dravon
