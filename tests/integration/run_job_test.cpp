// A run works from what its click froze: loads, projects, chip choices, panel changes and reads
// that come while four paced units still program change nothing on those chips or their rows;
// and a channel's verdict is its result, whatever a programmer reports afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/production_record_setup.h"
#include "app/project_commands.h"
#include "chips/catalogue.h"
#include "chips/families.h"
#include "core/channel_glance.h"
#include "images/digests.h"
#include "images/load_save.h"
#include "images/object_writers.h"
#include "link/packet_codec.h"
#include "operations/attempts.h"
#include "operations/commands.h"
#include "operations/receive.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"
#include "support/sim_bench.h"
#include "support/stored_rows.h"

namespace dravon {
namespace {

using sim::Fault;
using sim::UnitOptions;
using test::SimBench;

constexpr int kUnits = 4;
constexpr size_t kMainBytes = 20 * 1024;
constexpr size_t kEepBytes = 0x800;

std::vector<uint8_t> Pattern(size_t n, int multiplier, int offset) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<uint8_t>(i * multiplier + offset);
  return bytes;
}

void ChooseChip(SimBench& b, int vendor, const std::string& name) {
  b.host.OnDialog<ChipSelectModel>([vendor, name](ChipSelectModel& model) {
    model.vendor = vendor;
    RadioGrpSelMFClick(model);
    auto it = std::find(model.names.begin(), model.names.end(), name);
    EXPECT_NE(it, model.names.end()) << name;
    model.selected = static_cast<int>(it - model.names.begin());
    return true;
  });
  DevButtonClick(b.station());
}

UnitOptions Paced() {
  UnitOptions o;
  o.pace = true;  // replies take their wire time, so a run lasts long enough to be changed
  return o;
}

// Four paced units, ML630Q464 chosen in the chip dialog, image A (a.hex and ea.bin) loaded with
// "Prog. Data Flash" ticked, a project of image B beside it, and a production record.
struct MidRun {
  explicit MidRun(std::vector<UnitOptions> units = std::vector<UnitOptions>(kUnits, Paced()))
      : b(std::move(units)) {
    previous = std::filesystem::current_path();
    // The driver check leaves its descrambled copy in the working folder.
    std::filesystem::current_path(b.dir.path());
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.allVendors = 1;
    ChooseChip(b, kVendorLapis, "ML630Q464");
    const uint32_t base = s.chip.mainBase;
    const uint32_t last = base + static_cast<uint32_t>(kMainBytes) - 1;
    EXPECT_EQ(WriteHexFile(a, mainA, base, base, last), "");
    EXPECT_EQ(WriteHexFile(bHex, mainB, base, base, last), "");
    EXPECT_EQ(WriteBinaryFile(ea, eepA, 0, kEepBytes - 1), "");
    EXPECT_EQ(WriteBinaryFile(eb, eepB, 0, kEepBytes - 1), "");
    s.panel.settings.programDataFlash = true;
    // The project of image B, saved before image A is loaded.
    LoadNamedObjectFile(s, bHex);
    LoadEep(eb);
    b.host.fileChoices.push_back(FileChoice{project, 0});
    SavetoProjectFile1Click(s);
    LoadNamedObjectFile(s, a);
    LoadEep(ea);
    std::string error;
    auto record =
        ProductionRecord::Open(b.dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
    EXPECT_TRUE(record) << error;
    s.record.sink = std::move(record);
    b.host.boxes.clear();
  }
  ~MidRun() { std::filesystem::current_path(previous); }

  void LoadEep(const std::string& path) {
    b.host.fileChoices.push_back(FileChoice{path, 0});
    // A binary file asks where it goes: at the start of the data flash.
    b.host.OnDialog<BinOffsetModel>([](BinOffsetModel&) { return true; });
    LoadEepDataFile1Click(b.station());
  }
  bool AllIdle() {
    return std::none_of(b->channels.begin(), b->channels.end(),
                        [](const Channel& c) { return c.busy; });
  }
  // Every channel is programming main flash and has sent its first blocks.
  bool AllProgramming() {
    for (int k = 0; k < kUnits; ++k) {
      const Channel& c = b->channels[k];
      if (c.state != ChannelState::ProgramMain || c.blockIndex < 4) return false;
    }
    return true;
  }
  int Count(const std::string& end) {
    int n = 0;
    for (const auto& l : b->info.Lines())
      n += l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    return n;
  }
  std::vector<StoredAttempt> Rows() {
    std::vector<StoredAttempt> rows;
    std::string error;
    EXPECT_TRUE(StationRecord(b.station())->Query(RecordFilter{}, rows, error)) << error;
    return rows;
  }
  // The chips hold image A whole, their data flash was verified, and their rows name image A.
  void ExpectImageA() {
    for (int u = 0; u < kUnits; ++u) {
      SCOPED_TRACE("unit " + std::to_string(u));
      EXPECT_TRUE(std::equal(mainA.begin(), mainA.end(), b.unit(u).ChipMain().begin()));
      EXPECT_TRUE(std::equal(eepA.begin(), eepA.end(), b.unit(u).ChipEep().begin()));
      const auto& codes = b.unit(u).Commands();
      EXPECT_GT(std::count(codes.begin(), codes.end(), 0x9D), 0) << "data flash never verified";
      EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x92), 0) << "verified in the programmer";
      EXPECT_EQ(b->channels[u].gauge.outcome, RunOutcome::Pass);
    }
    EXPECT_EQ(Count("Chip programming Successed!"), kUnits);
    ASSERT_TRUE(DrainRecord(b.station(), 10000));
    const std::vector<StoredAttempt> rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kUnits));
    for (const StoredAttempt& row : rows) {
      EXPECT_TRUE(row.attempt.passed) << StoredChannel(row);
      EXPECT_EQ(row.attempt.image, "a.hex") << StoredChannel(row);
      EXPECT_EQ(StoredCrc32(row), digestAtClick.crc32) << StoredChannel(row);
    }
  }
  // What the click gives each chip: the used main range and the data flash.
  void Click() {
    Station& s = b.station();
    const std::array<std::span<const uint8_t>, 2> pieces{
        std::span<const uint8_t>(s.mainImage.bytes.data(), s.chip.mainUsedSize),
        std::span<const uint8_t>(s.eepImage.data(), s.chip.eepSize)};
    digestAtClick = DigestOf(pieces);
    AutoSpdBtnClick(s);
  }

  SimBench b;
  std::filesystem::path previous;
  std::vector<uint8_t> mainA = Pattern(kMainBytes, 31, 7);
  std::vector<uint8_t> mainB = Pattern(kMainBytes, 17, 99);
  std::vector<uint8_t> eepA = Pattern(kEepBytes, 5, 1);
  std::vector<uint8_t> eepB = Pattern(kEepBytes, 11, 200);
  std::string a = b.dir.File("a.hex");
  std::string bHex = b.dir.File("b.hex");
  std::string ea = b.dir.File("ea.bin");
  std::string eb = b.dir.File("eb.bin");
  std::string project = b.dir.File("b.pmw");
  ImageDigest digestAtClick;
};

struct MidRunChange {
  const char* what;
  std::function<void(MidRun&)> change;
  bool newJob;  // the change loads another job: the running chips do not count for it
};

TEST(FrozenRunJob, NothingDoneMidRunReachesTheRunningChips) {
  const MidRunChange changes[] = {
      {"Load (F3)",
       [](MidRun& m) {
         m.b.host.fileChoices.push_back(FileChoice{m.bHex, 0});
         FileOpenBtnClick(m.b.station());
       },
       true},
      {"Load More",
       [](MidRun& m) {
         m.b.host.fileChoices.push_back(FileChoice{m.bHex, 0});
         SpdBtnLoadMoreClick(m.b.station());
       },
       true},
      {"the data-flash load", [](MidRun& m) { m.LoadEep(m.eb); }, true},
      {"Open Project",
       [](MidRun& m) {
         m.b.host.fileChoices.push_back(FileChoice{m.project, 0});
         SpdBtnLdPrjClick(m.b.station());
       },
       true},
      {"the chip dialog", [](MidRun& m) { ChooseChip(m.b, kVendorLapis, "ML62Q13x5"); }, false},
      {"\"Prog. Data Flash\" unticked and Auto clicked again",
       [](MidRun& m) {
         m.b->panel.settings.programDataFlash = false;
         AutoSpdBtnClick(m.b.station());
       },
       false},
  };
  for (const MidRunChange& c : changes) {
    SCOPED_TRACE(c.what);
    MidRun m;
    m.Click();
    ASSERT_TRUE(m.b.RunUntil([&m] { return m.AllProgramming(); }, 60000));
    c.change(m);
    ASSERT_TRUE(m.b.RunUntil([&m] { return m.AllIdle(); }, 120000));
    m.ExpectImageA();
    EXPECT_EQ(JobTotal(m.b.station()).passed, c.newJob ? 0 : kUnits);
    EXPECT_EQ(SessionTotal(m.b.station()).passed, kUnits);
  }
}

// A read into the image while other programmers work is refused, on whichever channel it runs.
TEST(FrozenRunJob, AReadWaitsUntilNoProgrammerWorks) {
  // Channel 1's unit answers at once and is done long before the paced others.
  std::vector<UnitOptions> units(kUnits, Paced());
  units[0].pace = false;
  MidRun m(units);
  Station& s = m.b.station();
  m.Click();
  ASSERT_TRUE(m.b.RunUntil([&m] { return !m.b->channels[0].busy; }, 60000));
  for (int k = 1; k < kUnits; ++k)
    ASSERT_TRUE(s.channels[k].busy) << k;
  // Another chip goes into socket 1, and the operator reads it while the rest run.
  std::vector<uint8_t>& chip = m.b.unit(0).ChipMain();
  std::fill(chip.begin(), chip.begin() + kMainBytes, 0x5C);
  ReadChipMemory1Click(s);
  ASSERT_FALSE(m.b.host.boxes.empty());
  EXPECT_EQ(m.b.host.boxes.back().text, s.texts.programmersBusy);
  EXPECT_FALSE(s.channels[0].busy);
  ASSERT_TRUE(m.b.RunUntil([&m] { return m.AllIdle(); }, 120000));
  for (int u = 1; u < kUnits; ++u)
    EXPECT_TRUE(std::equal(m.mainA.begin(), m.mainA.end(), m.b.unit(u).ChipMain().begin())) << u;
  EXPECT_EQ(m.Count("Chip programming Successed!"), kUnits);
  EXPECT_TRUE(std::equal(m.mainA.begin(), m.mainA.end(), s.mainImage.bytes.begin()));
}

// A load, a project or a chip choice made while channel 1 reads its chip is what the next click
// programs: the read's bytes, taken in when it ends, never overwrite it.
TEST(FrozenRunJob, AReadEndingAfterALoadLeavesTheLoadedImage) {
  const MidRunChange changes[] = {
      {"Load (F3)",
       [](MidRun& m) {
         m.b.host.fileChoices.push_back(FileChoice{m.bHex, 0});
         FileOpenBtnClick(m.b.station());
       },
       true},
      {"Open Project",
       [](MidRun& m) {
         m.b.host.fileChoices.push_back(FileChoice{m.project, 0});
         SpdBtnLdPrjClick(m.b.station());
       },
       true},
  };
  for (const MidRunChange& c : changes) {
    SCOPED_TRACE(c.what);
    MidRun m;
    Station& s = m.b.station();
    // Socket 1 holds a chip of its own, which the operator reads.
    std::vector<uint8_t>& chip = m.b.unit(0).ChipMain();
    std::fill(chip.begin(), chip.begin() + kMainBytes, 0x5C);
    ReadChipMemory1Click(s);
    ASSERT_TRUE(m.b.RunUntil(
        [&s] {
          return s.channels[0].state == ChannelState::ReadMain && s.channels[0].blockIndex >= 4;
        },
        60000));
    c.change(m);
    ASSERT_TRUE(m.b.RunUntil([&m] { return m.AllIdle(); }, 120000));
    const size_t at = s.chip.imageOffset;
    EXPECT_TRUE(std::equal(m.mainB.begin(), m.mainB.end(), s.mainImage.bytes.begin() + at));
    // The read says its bytes went nowhere: it is no success.
    EXPECT_EQ(s.channels[0].gauge.outcome, RunOutcome::Fail);
    EXPECT_EQ(m.Count(s.texts.imageReplacedDuringRead), 1);
    // And the next click gives the chips that image.
    m.b.host.boxes.clear();
    m.Click();
    ASSERT_TRUE(m.b.RunUntil([&m] { return m.AllIdle(); }, 120000));
    for (int u = 0; u < kUnits; ++u)
      EXPECT_TRUE(std::equal(m.mainB.begin(), m.mainB.end(), m.b.unit(u).ChipMain().begin())) << u;
  }
}

// A status report that comes after a channel failed leaves it failed: bar, counts and record.
TEST(Verdict, AReportAfterAFailureKeepsTheChannelFailed) {
  UnitOptions options;
  options.differenceAt = 0x100;
  SimBench b(std::vector<UnitOptions>(kUnits, options));
  b.Search();
  Station& s = b.station();
  test::SetUpMl630Job(s, kMainBytes, 3);
  std::string error;
  auto record =
      ProductionRecord::Open(b.dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
  ASSERT_TRUE(record) << error;
  s.record.sink = std::move(record);
  b.unit(2).SetFault(Fault::VerifyDifference, true);
  b.host.answers.push_back(false);  // Abort at the mismatch
  AutoSpdBtnClick(s);
  ASSERT_TRUE(b.RunUntil(
      [&s] {
        return std::none_of(s.channels.begin(), s.channels.end(),
                            [](const Channel& c) { return c.busy; });
      },
      60000));
  ASSERT_TRUE(DrainRecord(s, 10000));
  ASSERT_EQ(s.channels[2].gauge.outcome, RunOutcome::Fail);

  // The programmer then reports programming, as units do during long operations.
  for (uint8_t phase : {0x40, 0x70, 0xF0}) {
    uint8_t r[8] = {0xFD, phase, 0x06, 0x04, 0x00, 0x40, 0x00, 0x00};
    uint8_t sum = 0;
    for (int i = 0; i < 7; ++i)
      sum = static_cast<uint8_t>(sum + r[i]);
    r[7] = static_cast<uint8_t>(0 - sum);
    std::vector<uint8_t> frame(2 * 8 + 7);
    frame.resize(StuffFrame(r, 8, frame.data(), frame.size()));
    ReceiveData(s, 2, frame.data(), frame.size());
    SCOPED_TRACE(phase);
    const Channel& c = s.channels[2];
    EXPECT_EQ(c.gauge.colour, GaugeColour::Red);
    EXPECT_EQ(c.gauge.outcome, RunOutcome::Fail);
    EXPECT_EQ(c.gauge.value, c.gauge.maximum);
    EXPECT_NE(c.gauge.caption.find(s.texts.glanceFail), std::string::npos) << c.gauge.caption;
    EXPECT_EQ(c.job.passed, 0);
    EXPECT_EQ(c.job.failed, 1);
    EXPECT_EQ(JobTotal(s).failed, 1);
    EXPECT_EQ(JobTotal(s).passed, kUnits - 1);
  }
  ASSERT_TRUE(DrainRecord(s, 10000));
  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(StationRecord(s)->Query(RecordFilter{}, rows, error)) << error;
  ASSERT_EQ(rows.size(), static_cast<size_t>(kUnits));  // no row for the reports
  for (const StoredAttempt& row : rows)
    EXPECT_EQ(row.attempt.passed, StoredChannel(row) != 3)
        << StoredChannel(row);  // rows count from 1
}

}  // namespace
}  // namespace dravon
