// The command line on simulated units: a project named on it is loaded and downloaded once every
// listed programmer has answered; unattended ("OFF"), the run ends by itself with ResDW.Txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/project_commands.h"
#include "app/startup.h"
#include "core/main_window_model.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "operations/job_options.h"
#include "persistence/project_file.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using sim::Fault;
using sim::UnitOptions;
using test::SimBench;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Automation {
  explicit Automation(int units) : Automation(std::vector<UnitOptions>(units)) {}
  explicit Automation(std::vector<UnitOptions> units) : b(std::move(units)) {
    resultFile = b.dir.File("ResDW.Txt");
    project = b.dir.File("job.pmw");
    // The program's folder holds the flash drivers the chip needs and the programmers' firmware.
    std::filesystem::copy(std::string(DRAVON_PROGRAM_DIR) + "VelmorDRVs",
                          b.dir.path() / "VelmorDRVs");
    std::filesystem::copy(std::string(DRAVON_PROGRAM_DIR) + "DravonLAPS.FWR",
                          b.dir.path() / "DravonLAPS.FWR");
  }

  // A job for ML630Q464 with serial numbers from 100, gain 2, saved as job.pmw.
  void SaveProject() {
    Station& s = b.station();
    test::SetUpMl630Job(s, 20 * 1024, 7);
    s.panel.settings.serialNumbers = true;
    s.panel.settings.serialInitial = 100;
    s.panel.settings.serialGain = 2;
    ASSERT_TRUE(GatherJobOptions(s));
    ASSERT_TRUE(dravon::SaveProject(s, project));
    image.assign(s.mainImage.bytes.begin(), s.mainImage.bytes.begin() + 20 * 1024);
  }

  // Starts the program anew with these arguments and runs it, Timer2 every 50 ms.
  void Start(std::vector<std::string> arguments) {
    b->app.arguments = std::move(arguments);
    FormShow(b.station(), b.dir.path().string());
    b.host.boxes.clear();
  }
  void Run(double ms) {
    for (double t = 0; t < ms; t += 50) {
      if (b->app.timer2Enabled) Timer2Timer(b.station());
      b.Step(50);
      if (b.host.closeRequests > 0) return;
    }
  }
  int Count(int unit, uint8_t command) {
    const auto c = b.unit(unit).Commands();
    return static_cast<int>(std::count(c.begin(), c.end(), command));
  }

  SimBench b;
  std::string resultFile;
  std::string project;
  std::vector<uint8_t> image;
};

TEST(Automation, CommandLineArguments) {
  struct Case {
    std::vector<std::string> arguments;
    uint8_t autoProject;
    uint8_t unattended;
    const char* mode;
  };
  const Case cases[] = {
      {{}, 0, 0, ""},
      {{"a.pmw"}, 1, 0, ""},
      {{"a.pmw", "off"}, 1, 1, "OFF"},
      {{"a.pmw", "Off", "more"}, 1, 1, "OFF"},
      {{"a.pmw", "on"}, 1, 0, "ON"},
  };
  for (const Case& c : cases) {
    SimBench b({});
    b->app.arguments = c.arguments;
    FormShow(b.station(), b.dir.path().string());
    EXPECT_EQ(b->app.autoProject, c.autoProject);
    EXPECT_EQ(b->app.unattended, c.unattended);
    EXPECT_EQ(b->app.modeArg, c.mode);
    if (!c.arguments.empty()) {
      EXPECT_EQ(b->app.projectPath, c.arguments[0]);
    }
  }
}

TEST(Automation, UnattendedDownloadWritesTheResultAndCloses) {
  Automation a(4);
  a.SaveProject();
  test::WriteFile(a.resultFile, "stale");
  a.Start({a.project, "off"});
  EXPECT_FALSE(std::filesystem::exists(a.resultFile));  // start-up removed the old result
  a.Run(20000);
  ASSERT_EQ(a.b.host.closeRequests, 1);
  EXPECT_EQ(a.b->app.downloadReported, 1);
  EXPECT_EQ(ReadText(a.resultFile), "Download Success");
  for (int u = 0; u < 4; ++u) {
    SCOPED_TRACE(u);
    const auto& job = a.b.unit(u).Job();
    EXPECT_TRUE(job.received && job.blockGood);
    EXPECT_EQ(job.snInitial, 100u + 2u * static_cast<uint32_t>(u));
    EXPECT_EQ(job.snStep, 8);
    const auto& main = a.b.unit(u).DownloadedMain();
    ASSERT_GE(main.size(), a.image.size());
    EXPECT_TRUE(std::equal(a.image.begin(), a.image.end(), main.begin()));
    EXPECT_EQ(a.Count(u, 0x8A), 0);  // unattended: no off-line start
  }
}

TEST(Automation, OneArgumentDownloadsOnceAndStaysOpen) {
  Automation a(2);
  a.SaveProject();
  a.Start({a.project});
  a.Run(20000);
  EXPECT_EQ(a.b.host.closeRequests, 0);
  for (int u = 0; u < 2; ++u) {
    EXPECT_EQ(a.Count(u, 0x53), 1);
    EXPECT_EQ(a.Count(u, 0x8A), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(a.resultFile));
  // A manual search restarts Timer2; the project is not downloaded a second time.
  BitBtnFindDevClick(a.b.station());
  a.Run(3000);
  for (int u = 0; u < 2; ++u)
    EXPECT_EQ(a.Count(u, 0x53), 1);
}

// A listed programmer that stays silent does not keep the window from loading the project: the
// operator is told, and the programmers that answered get the job.
TEST(Automation, ASilentListedPortStillLoadsTheProject) {
  Automation a(3);
  a.SaveProject();
  a.b.unit(1).SetFault(Fault::NoReply, true);
  a.Start({a.project});
  a.Run(20000);
  EXPECT_EQ(a.b.host.closeRequests, 0);
  const std::string said =
      "2 of 3 listed programmers answered: the project is loaded and its "
      "job goes to those that did.";
  ASSERT_FALSE(a.b.host.boxes.empty());
  EXPECT_EQ(a.b.host.boxes[0].text, said);
  EXPECT_EQ(a.b->app.chipSelected, 1);
  EXPECT_EQ(a.b->app.fileLoaded, 1);
  EXPECT_EQ(a.Count(0, 0x53), 1);
  EXPECT_EQ(a.Count(1, 0x53), 0);
  EXPECT_EQ(a.Count(2, 0x53), 1);
}

TEST(Automation, UnattendedRunsThatCannotSucceedEndWithoutAResult) {
  {
    SCOPED_TRACE("project file missing");
    Automation a(2);
    test::WriteFile(a.resultFile, "stale");
    a.Start({a.b.dir.File("none.pmw"), "OFF"});
    a.Run(2000);
    EXPECT_EQ(a.b.host.closeRequests, 1);
    EXPECT_EQ(a.b->app.downloadReported, 0);
    EXPECT_FALSE(std::filesystem::exists(a.resultFile));
    ASSERT_FALSE(a.b.host.boxes.empty());
    EXPECT_NE(a.b.host.boxes.back().text.find("none.pmw is not found!"), std::string::npos);
  }
  {
    SCOPED_TRACE("one unit's download fails");
    Automation a(3);
    a.SaveProject();
    a.Start({a.project, "off"});
    Timer2Timer(a.b.station());  // the search
    a.b.FinishSearch();
    ASSERT_EQ(a.b->app.devicesFound, 3);
    a.b.unit(1).SetFault(Fault::WrongCrc, true);
    a.Run(20000);
    EXPECT_EQ(a.b.host.closeRequests, 1);
    EXPECT_EQ(a.b->app.downloadReported, 0);
    EXPECT_FALSE(std::filesystem::exists(a.resultFile));
    EXPECT_EQ(a.b.host.boxes.back().text, "The job download failed on 1 of 3 programmers!");
  }
  {
    SCOPED_TRACE("a listed programmer never answers");
    Automation a(2);
    a.SaveProject();
    a.b.unit(1).SetFault(Fault::NoReply, true);
    a.Start({a.project, "off"});
    a.Run(40000);
    EXPECT_EQ(a.b.host.closeRequests, 1);
    EXPECT_EQ(a.b.host.boxes.back().text,
              "Only 1 of 2 programmers answered; the download was not started!");
  }
}

// A programmer with older firmware is upgraded before the job goes to it: the run ends with
// status 0 only once that unit runs the new firmware and holds its job.
TEST(Automation, UnattendedDownloadWaitsForTheUpgrade) {
  std::vector<UnitOptions> units(3);
  for (UnitOptions& u : units)
    u.pace = true;  // the upgrade takes its wire time
  units[1].version = "V1.05";
  Automation a(units);
  a.SaveProject();
  a.Start({a.project, "off"});
  a.Run(40000);
  EXPECT_EQ(a.b.host.closeRequests, 1);
  EXPECT_EQ(a.b->app.downloadReported, 1);
  EXPECT_TRUE(std::filesystem::exists(a.resultFile));
  EXPECT_TRUE(a.b.unit(1).FirmwareEnded());
  EXPECT_EQ(a.b.unit(1).FirmwareBlocks(), 28);
  EXPECT_TRUE(a.b.unit(1).Job().blockGood);
  const auto c = a.b.unit(1).Commands();
  const auto end = std::find(c.begin(), c.end(), 0xBD);
  ASSERT_NE(end, c.end());
  EXPECT_EQ(std::count(c.begin(), end, 0x53), 0) << "no job before the upgrade ended";
  EXPECT_EQ(a.Count(1, 0x53), 1);
  EXPECT_EQ(a.b.host.waitedMs, 0) << "the window never sleeps";
}

// A programmer that refused its firmware blocks still runs its older firmware and answers the
// search after the upgrades as before; it gets no job and no off-line start, from the command
// line nor from the tool bar or the menu, and the list says why. The other programmer gets both.
TEST(Automation, FailedUpgradeGetsNoJobInTheAttendedRun) {
  std::vector<UnitOptions> units(2);
  units[1].version = "V1.05";
  Automation a(units);
  a.SaveProject();
  a.b.unit(1).SetFault(Fault::RefuseFirmware, true);
  a.Start({a.project});
  a.Run(40000);
  EXPECT_EQ(a.b.host.closeRequests, 0);
  EXPECT_GE(a.Count(1, 0xB7), 1);
  EXPECT_EQ(a.b.unit(1).Version(), "V1.05");
  EXPECT_EQ(a.Count(0, 0x53), 1);
  EXPECT_EQ(a.Count(0, 0x8A), 1);
  EXPECT_EQ(a.Count(1, 0x53), 0);
  EXPECT_EQ(a.Count(1, 0x8A), 0);
  const std::string refused =
      "C2 : The firmware upgrade of this programmer failed: it gets no job and is not started off "
      "line.";
  auto said = [&a](const std::string& line) {
    const auto& lines = a.b->info.Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&line](const auto& l) {
      return l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0;
    }));
  };
  EXPECT_EQ(said(refused), 1);
  EXPECT_EQ(said("C2 : Data Donwload Success!"), 0);

  // The operator downloads from the tool bar and starts off line from the menu.
  SpdBtnDownLoadClick(a.b.station());
  a.Run(10000);
  StartOfflineProgrm1Click(a.b.station());
  a.Run(2000);
  EXPECT_EQ(a.Count(0, 0x53), 2);
  EXPECT_EQ(a.Count(0, 0x8A), 3);
  EXPECT_EQ(a.Count(1, 0x53), 0);
  EXPECT_EQ(a.Count(1, 0x8A), 0);
  EXPECT_EQ(said(refused), 3);
}

// Runs that cannot succeed for reasons of the link end by themselves with status 1.
TEST(Automation, UnattendedRunsEndWhenTheLinkCannotServe) {
  {
    SCOPED_TRACE("an upgrade fails");
    std::vector<UnitOptions> units(2);
    units[1].version = "V1.05";
    Automation a(units);
    a.SaveProject();
    a.b.unit(1).SetFault(Fault::RefuseFirmware, true);
    a.Start({a.project, "off"});
    a.Run(40000);
    EXPECT_EQ(a.b.host.closeRequests, 1);
    EXPECT_FALSE(std::filesystem::exists(a.resultFile));
    EXPECT_EQ(a.Count(0, 0x53), 0);
    EXPECT_EQ(a.Count(1, 0x53), 0);
    EXPECT_EQ(a.b.host.boxes.back().text,
              "A programmer firmware upgrade failed; the download was not started!");
  }
  {
    SCOPED_TRACE("no port at all");
    Automation a(1);
    a.SaveProject();
    test::WriteFile(a.b.dir.File("ConfigDqg.ini"), "[Connection]\r\nTOTDEV=0\r\n");
    a.Start({a.project, "off"});
    a.Run(2000);
    EXPECT_EQ(a.b.host.closeRequests, 1);
    EXPECT_FALSE(std::filesystem::exists(a.resultFile));
    EXPECT_EQ(a.b.host.boxes.back().text,
              "No programmer port is listed or found; the download was not started!");
  }
}

// A port list with no port and a project on the command line: the project is loaded (the
// operator can see and use it) and no channel is started.
TEST(Automation, NoPortListedStillLoadsTheProject) {
  Automation a(1);
  a.SaveProject();
  test::WriteFile(a.b.dir.File("ConfigDqg.ini"), "[Connection]\r\n");
  a.b->app.fileLoaded = 0;
  a.b->app.chipSelected = 0;
  a.Start({a.project});
  a.Run(2000);
  EXPECT_EQ(a.b->app.channelCount, 0);
  EXPECT_EQ(a.b->app.fileLoaded, 1);
  EXPECT_EQ(a.b->app.chipSelected, 1);
  EXPECT_EQ(a.b.host.closeRequests, 0);
  EXPECT_EQ(a.Count(0, 0x53), 0);
  for (const Channel& c : a.b->channels)
    EXPECT_FALSE(c.busy);
}

}  // namespace
}  // namespace dravon
