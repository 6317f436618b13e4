// The real program killed at random moments while ten paced units take their job and program
// chips on their own: every chip whose result line reached the journal of the list has its row
// in the production record, so what the operator saw is never more than what was recorded.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>

#include "offline_line.h"
#include "operations/job_options.h"
#include "persistence/log_journal.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"
#include "support/stored_rows.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

namespace fs = std::filesystem;

// Per channel (0..9): how many download results and off-line chip results the lines hold.
struct Results {
  std::array<int, kChannelCount> downloads{};
  std::array<int, kChannelCount> chips{};
};

Results ResultLines(const std::vector<std::string>& lines) {
  return {test::ChannelLineCounts(lines, kEnglishTexts.downloadDone),
          test::ChannelLineCounts(lines, kEnglishTexts.programmingCompleted, true)};
}

TEST(RecordKillEndToEnd, EveryChipShownInTheJournalHasItsRow) {
  test::OfflineLine line;
  ASSERT_NO_FATAL_FAILURE(line.Start());
  const fs::path& prog = line.prog;
  const fs::path& home = line.home;
  const fs::path& logs = line.logs;
  const fs::path& job = line.job;
  QProcess& sim = line.sim;
  const unsigned seed = line.seed;
  std::mt19937& random = line.random;
  std::uniform_int_distribution<int> moment(300, 4000);
  SCOPED_TRACE("seed " + std::to_string(seed));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", QString::fromStdString(home.string()));

  const std::string recordPath = (prog / kRecordFileName).string();
  int64_t lastAttempt = 0, lastReport = 0;
  int killedWithRows = 0, chipsSeen = 0;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::set<fs::path> before = test::Journals(logs);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((prog / "dravonprog").string()),
            {QString::fromStdString(job.string())});
    ASSERT_TRUE(p.waitForStarted());
    p.waitForFinished(moment(random));
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(20000));

    std::vector<fs::path> fresh;
    for (const fs::path& j : test::Journals(logs)) {
      if (!before.count(j)) fresh.push_back(j);
    }
    // A kill before the program opened its journal (a loaded machine starts it slowly) leaves
    // none: nothing was shown.
    ASSERT_LE(fresh.size(), 1u);
    JournalContent content;
    std::string error;
    if (!fresh.empty()) {
      ASSERT_TRUE(ReadJournal(fresh[0].string(), content, error)) << error;
    }
    const Results shown = ResultLines(content.lines);

    // What this run recorded: the rows after the last run's.
    Results kept;
    auto record = ProductionRecord::Open(recordPath, ProductionRecord::Mode::Read, error);
    ASSERT_TRUE(record) << error;
    RecordFilter after;
    after.afterId = lastAttempt;
    std::vector<StoredAttempt> attempts;
    ASSERT_TRUE(record->Query(after, attempts, error)) << error;
    for (const StoredAttempt& r : attempts) {
      lastAttempt = r.stamp.id;
      if (StoredOperation(r) == "download" && r.attempt.passed)
        ++kept.downloads[StoredChannel(r) - 1];
    }
    after.afterId = lastReport;
    std::vector<StoredReport> reports;
    ASSERT_TRUE(record->QueryOffline(after, reports, error)) << error;
    // Each chip once: a channel's count of chips grows with every row of the run.
    std::array<int64_t, kChannelCount> counted;
    counted.fill(-1);
    for (const StoredReport& r : reports) {
      lastReport = r.stamp.id;
      ++kept.chips[StoredChannel(r) - 1];
      const int64_t n = int64_t{r.report.okCount} + r.report.ngCount;
      EXPECT_GT(n, counted[StoredChannel(r) - 1])
          << "a chip recorded twice on C" << StoredChannel(r);
      counted[StoredChannel(r) - 1] = n;
    }
    record.reset();

    // A row is kept before its line is shown, so a kill between the two leaves rows without
    // their lines (as many as were committed before the loop heard of it), never a line
    // without its row.
    for (int k = 0; k < kChannelCount; ++k) {
      SCOPED_TRACE("channel " + std::to_string(k + 1));
      EXPECT_GE(kept.downloads[k], shown.downloads[k]);
      EXPECT_LE(kept.downloads[k], shown.downloads[k] + 1);
      EXPECT_GE(kept.chips[k], shown.chips[k]);
      chipsSeen += shown.chips[k];
    }
    killedWithRows += !attempts.empty() || !reports.empty();
  }
  std::printf("seed %u: %d of 20 killed runs had rows, %d off-line chips shown and recorded\n",
              seed, killedWithRows, chipsSeen);
  sim.terminate();
  sim.waitForFinished(3000);
}

}  // namespace
}  // namespace dravon
