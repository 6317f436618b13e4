// For the tests that kill the real program at random moments: an installation of its own in a
// temporary folder with a small ML630 project, and ten paced units that take the job and then
// program chips off-line for as long as the test runs, so the list and the record keep growing
// (or, started with offlineChips 0, wait for the program's own commands).
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/project_commands.h"
#include "operations/job_options.h"
#include "persistence/log_journal.h"
#include "persistence/project_file.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon::test {

struct OfflineLine {
  TempDir dir;
  std::filesystem::path prog = dir.path() / "prog";
  std::filesystem::path home = dir.path() / "home";
  std::filesystem::path logs = home / "QuelarxLogS";
  std::filesystem::path job = prog / "job.pmw";
  QProcess sim;
  // Each run draws its own kill moments; the seed is in every failure's trace.
  unsigned seed = static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFFF);
  std::mt19937 random{seed};

  // Call through ASSERT_NO_FATAL_FAILURE.
  void Start(int offlineChips = 1000000) {
    namespace fs = std::filesystem;
    fs::create_directories(prog);
    fs::create_directories(home);
    fs::copy(DRAVONPROG, prog / "dravonprog");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "VelmorDRVs", prog / "VelmorDRVs");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "DravonLAPS.FWR", prog / "DravonLAPS.FWR");
    {
      TestStation t;
      SetUpMl630Job(*t, 4 * 1024, 3);
      ASSERT_TRUE(GatherJobOptions(*t));
      ASSERT_TRUE(SaveProject(*t, job.string()));
    }
    QStringList arguments = {"--units", "10", "--pace", "--dir",
                             QString::fromStdString(prog.string())};
    if (offlineChips > 0) arguments << "--offline-chips" << QString::number(offlineChips);
    sim.start(QString::fromUtf8(DRAVONSIM), arguments);
    ASSERT_TRUE(sim.waitForStarted());
    for (int i = 0; i < 100 && !fs::exists(prog / "ConfigDqg.ini"); ++i)
      sim.waitForReadyRead(50);
    ASSERT_TRUE(fs::exists(prog / "ConfigDqg.ini"));
  }
};

// The journals a folder holds.
inline std::set<std::filesystem::path> Journals(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> found;
  std::error_code e;
  for (const auto& entry : std::filesystem::directory_iterator(folder, e)) {
    if (entry.path().extension() == kJournalExtension) found.insert(entry.path());
  }
  return found;
}

// Per channel (0..9): the lines whose text after "C<n> : " is text (or, with prefix, starts
// with it).
inline std::array<int, 10> ChannelLineCounts(const std::vector<std::string>& lines,
                                             const std::string& text, bool prefix = false) {
  std::array<int, 10> counts{};
  for (const std::string& line : lines) {
    for (int k = 0; k < 10; ++k) {
      const std::string tag = " C" + std::to_string(k + 1) + " : ";
      const size_t at = line.find(tag);
      if (at == std::string::npos) continue;
      const std::string_view said = std::string_view(line).substr(at + tag.size());
      counts[k] += prefix ? said.substr(0, text.size()) == text : said == text;
    }
  }
  return counts;
}

}  // namespace dravon::test
