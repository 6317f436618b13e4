// The real program killed at random moments while ten paced units program off-line: every line
// it had shown is in its journal, and its next start makes that journal into the run's log.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>

#include "core/main_window_model.h"
#include "offline_line.h"
#include "operations/job_options.h"
#include "persistence/log_journal.h"
#include "persistence/project_file.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SplitLines(const QByteArray& bytes) {
  std::vector<std::string> lines;
  for (const QByteArray& line : bytes.split('\n'))
    lines.push_back(line.toStdString());
  lines.pop_back();  // after the last line end
  return lines;
}

// The lines of a log file, without their CR LF ends.
std::vector<std::string> LogLines(const fs::path& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  std::fclose(file);
  std::vector<std::string> lines;
  for (size_t at = 0, end = 0; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// "... recovered into <path> (<n> lines)." in a run's list names each log its start made.
std::vector<fs::path> RecoveredLogs(const std::vector<std::string>& lines) {
  const std::string marker = " was recovered into ";
  std::vector<fs::path> logs;
  for (const std::string& line : lines) {
    const size_t at = line.find(marker);
    const size_t end = line.rfind(" (");
    if (at != std::string::npos && end != std::string::npos && end > at)
      logs.push_back(line.substr(at + marker.size(), end - at - marker.size()));
  }
  return logs;
}

TEST(JournalCrashEndToEnd, KilledRunsLoseNoShownLineAndComeBackAsLogs) {
  test::OfflineLine line;
  ASSERT_NO_FATAL_FAILURE(line.Start());
  const fs::path& prog = line.prog;
  const fs::path& home = line.home;
  const fs::path& logs = line.logs;
  const fs::path& job = line.job;
  QProcess& sim = line.sim;
  const unsigned seed = line.seed;
  std::mt19937& random = line.random;
  std::uniform_int_distribution<int> moment(200, 3500);
  SCOPED_TRACE("seed " + std::to_string(seed));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", QString::fromStdString(home.string()));
  env.insert("DRAVONPROG_ECHO_INFO", "1");

  // Journals of killed runs not yet made into logs, with the lines they held.
  std::vector<std::pair<fs::path, std::vector<std::string>>> left;
  int recovered = 0;
  int longest = 0;
  const int kRuns = 20;
  for (int run = 0; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::set<fs::path> before = test::Journals(logs);
    QProcess p;
    p.setProcessEnvironment(env);
    // The last run closes as the Exit command does, after its start-up has recovered the rest.
    if (run == kRuns) env.insert("DRAVONPROG_QUIT_AFTER_MS", "3000");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((prog / "dravonprog").string()),
            {QString::fromStdString(job.string())});
    ASSERT_TRUE(p.waitForStarted());
    if (run < kRuns) {
      p.waitForFinished(moment(random));
      ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
      ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    }
    ASSERT_TRUE(p.waitForFinished(20000));
    const std::vector<std::string> shown = SplitLines(p.readAllStandardOutput());

    // This run's journal holds every line it showed, in order, and nothing is damaged but
    // perhaps the one line being written when it died.
    std::vector<fs::path> fresh;
    for (const fs::path& j : test::Journals(logs)) {
      if (!before.count(j)) fresh.push_back(j);
    }
    std::vector<std::string> lines;
    if (run < kRuns) {
      ASSERT_LE(fresh.size(), 1u);
      // On a loaded machine a run may die before it has made its journal; then it has shown
      // nothing either.
      if (fresh.empty()) {
        EXPECT_TRUE(shown.empty()) << shown.size() << " lines shown without a journal";
        continue;
      }
      JournalContent content;
      std::string error;
      ASSERT_TRUE(ReadJournal(fresh[0].string(), content, error)) << error;
      EXPECT_LE(content.damaged, 1u);
      ASSERT_GE(content.lines.size(), shown.size());
      EXPECT_TRUE(std::equal(shown.begin(), shown.end(), content.lines.begin()))
          << shown.size() << " lines shown, " << content.lines.size() << " in the journal";
      lines = content.lines;
      longest = std::max(longest, static_cast<int>(lines.size()));
    } else {
      EXPECT_TRUE(fresh.empty());
      EXPECT_TRUE(test::Journals(logs).empty()) << "a journal outlived a run that closed";
      lines = shown;
    }

    // Its start made the journals of the killed runs before it into their logs, line for line,
    // and removed only those.
    for (const fs::path& log : RecoveredLogs(lines)) {
      const std::vector<std::string> logLines = LogLines(log);
      auto match = std::find_if(left.begin(), left.end(), [&](const auto& j) {
        return !fs::exists(j.first) && j.second == logLines;
      });
      ASSERT_NE(match, left.end()) << log << " matches no journal of a killed run";
      left.erase(match);
      ++recovered;
    }
    for (auto j = left.begin(); j != left.end();) {
      if (fs::exists(j->first)) {
        ++j;
        continue;
      }
      // A run of six lines or fewer leaves no log, at exit or after a crash.
      EXPECT_LE(j->second.size(), 6u) << j->first << " was removed without its log";
      j = left.erase(j);
    }
    if (run < kRuns) left.emplace_back(fresh[0], lines);
  }
  EXPECT_TRUE(left.empty());
  std::printf("seed %u: %d of %d killed runs recovered from the next start, up to %d lines\n", seed,
              recovered, kRuns, longest);
  sim.terminate();
  sim.waitForFinished(3000);
}

}  // namespace
}  // namespace dravon
