// For the tests that kill the real program at random moments: an installation of its own in a
// temporary folder with a small ML630 project, and ten paced units that take the job and then
// program chips off-line for as long as the test runs, so the list and the record keep growing.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "operations/job_options.h"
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
  void Start() {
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
      ASSERT_TRUE(WriteProjectFile(*t, job.string(), t->chip.familyCode));
    }
    sim.start(QString::fromUtf8(DRAVONSIM),
              {"--units", "10", "--pace", "--offline-chips", "1000000", "--dir",
               QString::fromStdString(prog.string())});
    ASSERT_TRUE(sim.waitForStarted());
    for (int i = 0; i < 100 && !fs::exists(prog / "ConfigDqg.ini"); ++i)
      sim.waitForReadyRead(50);
    ASSERT_TRUE(fs::exists(prog / "ConfigDqg.ini"));
  }
};

}  // namespace dravon::test
