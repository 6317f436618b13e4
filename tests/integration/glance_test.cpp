// The channels at a glance: each bar names its programmer, the step it runs and how its last
// run ended, and the chips each channel passed and failed are counted once per run that
// programs or verifies a chip, per job and since the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "chips/families.h"
#include "core/channel_glance.h"
#include "images/checksums.h"
#include "images/load_save.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "persistence/project_file.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using sim::Fault;
using sim::UnitOptions;
using test::SimBench;

// A bench with n found units, a chip chosen and a 20 KiB image loaded.
struct Line {
  explicit Line(int units, UnitOptions options = {}, const Texts& texts = kEnglishTexts)
      : b(std::vector<UnitOptions>(units, options), texts) {
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.chipSelected = 1;
    s.chip.chipName = "ML630Q464";
    SetupLapis(s, "ML630Q464", 0);
    s.chip.vendor = kVendorLapis;
    for (size_t i = 0; i < 20 * 1024; ++i)
      s.mainImage.bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    s.chip.mainUsedSize = 20 * 1024 + 256;
    ShowImageChecksums(s);
    s.app.fileLoaded = 1;
    b.host.boxes.clear();
  }
  bool Run(double maxMs = 60000) {
    return b.RunUntil(
        [this] {
          return std::none_of(b->channels.begin(), b->channels.end(),
                              [](const Channel& c) { return c.busy; });
        },
        maxMs);
  }
  const Gauge& gauge(int k) { return b->channels[k].gauge; }
  const std::string& totals() { return b->window["LabelTotals"].caption; }

  SimBench b;
};

// One Intel HEX record with its checksum.
std::string HexRecord(uint8_t type, uint32_t address, std::vector<uint8_t> data) {
  std::vector<uint8_t> bytes = {uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address),
                                type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  std::string line = ":";
  char hex[3];
  for (uint8_t b : bytes) {
    sum = static_cast<uint8_t>(sum + b);
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  std::snprintf(hex, sizeof hex, "%02X", uint8_t(0x100 - sum));
  return line + hex + "\n";
}

TEST(Yield, TenthsRoundedNeverAFullOrEmptyYieldItDoesNotHaveAndADashBeforeAnyChip) {
  struct Case {
    int32_t passed, failed;
    const char* english;
  };
  const Case cases[] = {
      {0, 0, "—"},
      {1, 0, "100.0%"},
      {0, 3, "0.0%"},
      {2, 1, "66.7%"},
      {1, 2, "33.3%"},
      {1997, 3, "99.9%"},       // 99.85 rounds up
      {1999, 1, "99.9%"},       // 99.95 would round to 100.0
      {9999, 1, "99.9%"},       // never 100.0 % while a chip failed
      {1, 9999, "0.1%"},        // never 0.0 % while a chip passed
      {INT32_MAX, 1, "99.9%"},  // no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YieldText(kEnglishTexts, {c.passed, c.failed}), c.english)
        << c.passed << "/" << c.failed;
    EXPECT_EQ(YieldText(kChineseTexts, {c.passed, c.failed}), c.english);
  }
}

// Which runs count a chip, and what the bar says when the run is over: on three channels, the
// second one's programmer misbehaves.
TEST(Glance, EachRunEndsInPassOrFailAndOnlyChipRunsCount) {
  struct Case {
    const char* what;
    void (*click)(Station&);
    Fault fault;  // on the second unit
    bool counts;
  };
  const Case cases[] = {
      {"auto", AutoSpdBtnClick, Fault::VerifyDifference, true},
      {"program", SpdBtnProgClick, Fault::NoReply, true},
      {"verify", SpdBtnVerifyClick, Fault::WrongCrc, true},
      {"blank check", SpdBtnBlankChkClick, Fault::NoReply, false},
      {"erase", SpdBtnEraseClick, Fault::NoReply, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line l(3);
    // Verify compares with what the chips hold: give the good ones the image first.
    if (c.click == SpdBtnVerifyClick) {
      for (int u = 0; u < 3; ++u)
        std::copy_n(l.b->mainImage.bytes.begin(), 0x10000, l.b.unit(u).ChipMain().begin());
    }
    l.b.unit(1).SetFault(c.fault, true);
    l.b.host.answers.assign(8, false);  // a verify mismatch box is answered with Abort
    c.click(l.b.station());
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.gauge(0).caption, "C1  sim0  V1.06  PASS");
    EXPECT_EQ(l.gauge(1).caption, "C2  sim1  V1.06  FAIL");
    EXPECT_EQ(l.gauge(2).caption, "C3  sim2  V1.06  PASS");
    EXPECT_EQ(l.gauge(1).outcome, RunOutcome::Fail);
    if (c.counts) {
      EXPECT_EQ(l.gauge(0).tally, "Job 1 OK 0 NG 100.0% | Session 1/0");
      EXPECT_EQ(l.gauge(1).tally, "Job 0 OK 1 NG 0.0% | Session 0/1");
      EXPECT_EQ(l.totals(),
                "All channels   Job: 2 OK, 1 NG, yield 66.7%   Session: 2 OK, 1 NG, yield 66.7%");
    } else {
      EXPECT_EQ(l.gauge(0).tally, "Job 0 OK 0 NG — | Session 0/0");
      EXPECT_EQ(l.totals(),
                "All channels   Job: 0 OK, 0 NG, yield —   Session: 0 OK, 0 NG, yield —");
    }
    EXPECT_EQ(l.b->channels[0].countsChip, 0);  // a later read does not count
  }
}

// With paced units every step is seen on the bar as it runs; PASS stays until the next run
// starts, and then the step of the new run replaces it.
TEST(Glance, TheBarNamesEachStepAndKeepsTheOutcomeUntilTheNextRun) {
  UnitOptions paced;
  paced.pace = true;
  Line l(1, paced);
  Station& s = l.b.station();
  AutoSpdBtnClick(s);
  std::vector<std::string> seen;
  ASSERT_TRUE(l.b.RunUntil(
      [&] {
        const std::string& caption = l.gauge(0).caption;
        if (seen.empty() || seen.back() != caption) seen.push_back(caption);
        return !s.channels[0].busy;
      },
      60000));
  const std::vector<std::string> expected = {"C1  sim0  V1.06  Blank check",
                                             "C1  sim0  V1.06  Program", "C1  sim0  V1.06  Verify",
                                             "C1  sim0  V1.06  PASS"};
  EXPECT_EQ(seen, expected);
  l.b.Step(500);  // idle ticks leave it alone
  EXPECT_EQ(l.gauge(0).caption, "C1  sim0  V1.06  PASS");
  ReadChipCheckSum1Click(s);
  EXPECT_EQ(l.gauge(0).caption, "C1  sim0  V1.06  Read");
  ASSERT_TRUE(l.Run());
  EXPECT_EQ(l.gauge(0).caption, "C1  sim0  V1.06  PASS");
  EXPECT_EQ(l.gauge(0).tally, "Job 1 OK 0 NG 100.0% | Session 1/0");  // the read is no chip
}

// A programmer that goes away mid-run fails its chip; the others go on and pass theirs.
TEST(Glance, AChannelLostMidRunCountsAFailedChip) {
  UnitOptions paced;
  paced.pace = true;
  Line l(3, paced);
  Station& s = l.b.station();
  AutoSpdBtnClick(s);
  ASSERT_TRUE(
      l.b.RunUntil([&] { return s.channels[1].state == ChannelState::ProgramMain; }, 20000));
  EXPECT_EQ(l.gauge(1).caption, "C2  sim1  V1.06  Program");
  l.b.port(1).Close();
  PortLost(s, 1);
  ASSERT_TRUE(l.Run());
  EXPECT_EQ(l.gauge(1).caption, "C2  sim1  V1.06  FAIL");
  EXPECT_EQ(l.gauge(0).caption, "C1  sim0  V1.06  PASS");
  EXPECT_EQ(l.b->channels[1].job.failed, 1);
  EXPECT_EQ(l.totals(),
            "All channels   Job: 2 OK, 1 NG, yield 66.7%   Session: 2 OK, 1 NG, yield 66.7%");
  // A second run leaves the lost channel out and says so, in the list and on its bar: its old
  // FAIL does not stand for this run. Nothing more is counted for it.
  AutoSpdBtnClick(s);
  ASSERT_TRUE(l.Run());
  EXPECT_EQ(l.b->channels[1].job.failed, 1);
  EXPECT_EQ(l.b->channels[0].job.passed, 2);
  EXPECT_EQ(l.b->channels[1].gauge.caption, "C2  sim1  V1.06  not connected");
  EXPECT_EQ(l.b->channels[1].gauge.value, 0);
  int said = 0;
  for (const auto& line : s.info.Lines())
    said += line.find(
                "C2 : Not started: no programmer is connected on port sim1; check the "
                "cable, then press Connect Dev.") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_EQ(l.b.host.boxes.size(), 0u);  // two programmers started: no box
}

// A listed programmer that never answered the search: its bar says it is not connected, and
// a search that finds it clears that.
TEST(Glance, AProgrammerThatNeverAnsweredIsNotConnectedOnItsBar) {
  SimBench b(std::vector<UnitOptions>(2));
  b.unit(1).SetFault(Fault::NoReply, true);
  b.Search();
  b.Step(3100);  // the search waits three seconds for an answer
  EXPECT_EQ(b->channels[0].gauge.caption, "C1  sim0  V1.06");
  EXPECT_EQ(b->channels[1].gauge.caption, "C2  sim1  not connected");
  b.unit(1).SetFault(Fault::NoReply, false);
  b.Search();
  EXPECT_EQ(b->channels[1].gauge.caption, "C2  sim1  V1.06");
}

// Programmers running off-line report each chip; each "completed" counts one, failed or not;
// the download itself is no chip.
TEST(Glance, OfflineReportsCountTheirChips) {
  UnitOptions o;
  o.offlineChips = 4;
  o.offlineFailEvery = 2;
  Line l(2, o);
  Station& s = l.b.station();
  SpdBtnDownLoadClick(s);  // the job goes down, then the programmers start on their own
  const bool done =
      l.b.RunUntil([&] { return SessionTotal(s).passed + SessionTotal(s).failed == 8; }, 120000);
  ASSERT_TRUE(done);
  l.b.Step(200);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(s.channels[k].job.passed, 2) << k;
    EXPECT_EQ(s.channels[k].job.failed, 2) << k;
    // The fourth chip failed: the bar says so.
    EXPECT_EQ(l.gauge(k).outcome, RunOutcome::Fail) << k;
  }
  EXPECT_EQ(l.gauge(0).tally, "Job 2 OK 2 NG 50.0% | Session 2/2");
}

// Another object file or project starts the job's counts again; the session's stay. A load
// that fails keeps the job and its counts.
TEST(Glance, LoadingAnotherJobStartsItsCountsAgain) {
  Line l(2);
  Station& s = l.b.station();
  AutoSpdBtnClick(s);
  ASSERT_TRUE(l.Run());
  ASSERT_EQ(JobTotal(s).passed, 2);

  const std::string bad = (l.b.dir.path() / "bad.hex").string();
  std::ofstream(bad) << "this is not a hex file\n";
  l.b.host.fileChoices.push_back(FileChoice{bad, 0});
  l.b.host.answers.assign(8, false);
  test::Shown(s, FileOpenBtnClick(s));
  EXPECT_EQ(JobTotal(s).passed, 2);

  const std::string good = (l.b.dir.path() / "good.hex").string();
  std::ofstream(good) << HexRecord(4, 0,
                                   {uint8_t(s.chip.mainBase >> 24), uint8_t(s.chip.mainBase >> 16)})
                      << HexRecord(0, s.chip.mainBase & 0xFFFF, {1, 2, 3, 4}) << ":00000001FF\n";
  l.b.host.fileChoices.push_back(FileChoice{good, 0});
  test::Shown(s, FileOpenBtnClick(s));
  ASSERT_TRUE(s.app.fileLoaded);
  EXPECT_EQ(JobTotal(s).passed, 0);
  EXPECT_EQ(SessionTotal(s).passed, 2);
  EXPECT_EQ(l.gauge(0).tally, "Job 0 OK 0 NG — | Session 1/0");
  EXPECT_EQ(l.totals(),
            "All channels   Job: 0 OK, 0 NG, yield —   Session: 2 OK, 0 NG, yield 100.0%");
}

// The Chinese edition's bar.
TEST(Glance, ChineseEdition) {
  Line l(1, {}, kChineseTexts);
  Station& s = l.b.station();
  AutoSpdBtnClick(s);
  ASSERT_TRUE(l.Run());
  EXPECT_EQ(l.gauge(0).caption, "通道1  sim0  V1.06  合格");
  EXPECT_EQ(l.gauge(0).tally, "本批 良1 不良0 100.0% | 累计 1/0");
}

}  // namespace
}  // namespace dravon
