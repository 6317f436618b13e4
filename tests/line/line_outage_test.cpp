// A line of stations on one server while the server goes down and comes back: these tests stop
// the tests' own PostgreSQL server, so they run alone (RUN_SERIAL).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include "app/line_link.h"
#include "chips/families.h"
#include "chips/flash_driver.h"
#include "core/format.h"
#include "images/checksums.h"
#include "line/line_test_support.h"
#include "operations/commands.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using namespace test;

constexpr int kUnits = 4;
constexpr char kProduct[] = "ECU-LINE";

// One station: simulated units with a chip and an image, its own production record, and its
// place on the line with serial numbers from the server.
struct LineStation {
  LineStation(const std::string& name, const std::string& folder, const std::string& conninfo)
      : name(name), bench(std::vector<sim::UnitOptions>(kUnits)) {
    std::filesystem::create_directories(folder);
    bench.Search();
    Station& s = bench.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.chipSelected = 1;
    s.chip.chipName = "ML630Q464";
    SetupLapis(s, "ML630Q464", 0);
    s.chip.vendor = kVendorLapis;
    for (size_t i = 0; i < 4 * 1024; ++i)
      s.mainImage.bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    s.chip.mainUsedSize = 4 * 1024;
    ShowImageChecksums(s);  // as a load does: the programmers check them
    s.app.fileLoaded = 1;
    s.window["CheckBoxSN"].checked = true;
    s.window["ChkBoxPCSN"].checked = true;
    s.window["SNEdit1"].text = "1";
    s.window["GainEdit"].text = "1";
    s.window["AddrEdit"].text = Format("0x%0.8x", {s.chip.mainBase + 0x100});
    bench.host.boxes.clear();
    // The record as start-up installs it: the channels' ends write their rows into it.
    recordPath = folder + "/" + kRecordFileName;
    auto opened = OpenRecord(recordPath, name);
    record = opened.get();
    s.record.path = recordPath;
    s.record.sink = std::move(opened);
    LineConfig config;
    config.server = conninfo;
    config.serverSerials = true;
    config.product = kProduct;
    config.block = 12;
    config.serialFirst = 0x1000;
    config.station = name;
    link = StartLineLink(s, config, recordPath, FastOptions("", "", ""));
  }

  bool Idle() {
    return std::none_of(bench->channels.begin(), bench->channels.end(),
                        [](const Channel& c) { return c.busy; });
  }

  // One click of Auto; false when the station refused to start for want of numbers.
  bool Run() {
    Station& s = bench.station();
    const size_t boxes = bench.host.boxes.size();
    AutoSpdBtnClick(s);
    if (bench.host.boxes.size() > boxes) {
      refusals.push_back(bench.host.boxes.back().text);
      return false;
    }
    EXPECT_TRUE(bench.RunUntil([this] { return Idle(); }, 60000));
    for (int k = 0; k < kUnits; ++k) {
      EXPECT_TRUE(s.channels[k].snActive);
      given.push_back(s.channels[k].serialNumber);
    }
    return true;
  }

  LineStatus Status() { return link->forwarder->Status(); }

  std::string name;
  SimBench bench;
  std::string recordPath;
  ProductionRecord* record = nullptr;
  std::unique_ptr<LineLink> link;
  std::vector<uint32_t> given;
  std::vector<std::string> refusals;
};

TEST(LineOutage, ThreeStationsLoseTheServerAndEveryRecordArrivesOnceWithNoNumberTwice) {
  REQUIRE_TEST_SERVER(base);
  const std::string conninfo = FreshSchemaConninfo(base, "outage");
  // Beside the benches' own folder, which each bench empties as it starts.
  TempDir dir;
  const std::filesystem::path root = dir.path().string() + "-stations";
  std::filesystem::remove_all(root);
  struct Clean {
    std::filesystem::path p;
    ~Clean() { std::filesystem::remove_all(p); }
  } clean{root};
  std::vector<std::unique_ptr<LineStation>> line;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "station-" + std::to_string(i + 1);
    line.push_back(std::make_unique<LineStation>(name, (root / name).string(), conninfo));
  }
  auto readyToRun = [&] {
    return std::all_of(line.begin(), line.end(), [](auto& st) {
      const LineStatus s = st->Status();
      return s.connected && s.numbersLeft >= kUnits;
    });
  };
  ASSERT_TRUE(WaitFor(readyToRun))
      << line[0]->Status().lastError << " " << line[0]->Status().numbersLeft << " "
      << line[0]->Status().connected;
  for (int round = 0; round < 2; ++round) {
    for (auto& st : line)
      ASSERT_TRUE(st->Run());
  }

  // The server goes away; each station runs on with what is left of its block, then refuses.
  ServerAction("kill");
  for (int round = 0; round < 10; ++round) {
    for (auto& st : line)
      st->Run();
  }
  for (auto& st : line) {
    LineLinkTimer(st->bench.station(), *st->link);
    const LineStatus s = st->Status();
    EXPECT_FALSE(s.connected);
    EXPECT_GT(s.waiting, 0);
    EXPECT_FALSE(s.lastError.empty());
    ASSERT_FALSE(st->refusals.empty()) << st->name << " never ran out of numbers";
    EXPECT_NE(st->refusals.back().find("The run is not started"), std::string::npos)
        << st->refusals.back();
  }

  ServerAction("restart");
  ASSERT_TRUE(WaitFor(readyToRun));
  for (int round = 0; round < 2; ++round) {
    for (auto& st : line)
      ASSERT_TRUE(st->Run());
  }
  for (auto& st : line) {
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(*st->link->forwarder); })) << st->Status().lastError;
    StopLineLink(st->bench.station(), *st->link, 5000);
  }

  // Every record of every station, once, in the station's order.
  std::set<uint32_t> numbers;
  size_t chips = 0;
  for (auto& st : line) {
    std::vector<RecordRow> local;
    std::string error;
    ASSERT_TRUE(st->record->Query({}, local, error)) << error;
    const auto server = Query(conninfo,
                              "SELECT uid, local_id, serial FROM dravon_chip_records"
                              " WHERE station = '" +
                                  st->name + "' ORDER BY seq");
    ASSERT_EQ(server.size(), local.size()) << st->name;
    for (size_t i = 0; i < local.size(); ++i) {
      EXPECT_EQ(server[i][0], local[i].uid);
      EXPECT_EQ(server[i][1], std::to_string(local[i].id));
      EXPECT_EQ(server[i][2], std::to_string(*local[i].serial));
    }
    EXPECT_EQ(local.size(), st->given.size());
    chips += st->given.size();
    for (uint32_t n : st->given)
      EXPECT_TRUE(numbers.insert(n).second) << n << " given twice";
  }
  EXPECT_EQ(Count(conninfo, "SELECT count(*) FROM dravon_chip_records"),
            static_cast<int64_t>(chips));
  EXPECT_EQ(Count(conninfo, "SELECT count(DISTINCT serial) FROM dravon_chip_records"),
            static_cast<int64_t>(chips));
  // The numbers given up at close are on record and none of them was given to a chip.
  const std::multiset<uint32_t> unused = UnusedNumbers(conninfo);
  for (uint32_t n : unused)
    EXPECT_EQ(numbers.count(n), 0u) << n;
  EXPECT_EQ(Count(conninfo, "SELECT sum(count) FROM dravon_serial_blocks") -
                static_cast<int64_t>(unused.size()),
            static_cast<int64_t>(chips));
}

// The server committed a batch and went down before the station heard so: when it is back,
// the batch is sent again and nothing is doubled.
TEST(LineOutage, AServerKilledBetweenCommitAndAcknowledgementGetsNoRowTwice) {
  REQUIRE_TEST_SERVER(base);
  const std::string conninfo = FreshSchemaConninfo(base, "ack");
  TempDir dir;
  auto record = OpenRecord(dir.File(kRecordFileName), "st-K");
  std::string error;
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE(record->AddAttempt(LineAttempt(i), error));
  LineForwarderOptions o = FastOptions(conninfo, dir.File(kRecordFileName), "st-K");
  o.batchRows = 10;
  std::atomic<int> batches = 0;
  std::atomic<bool> killed = false;
  o.afterServerCommit = [&] {
    if (++batches != 2) return true;
    ServerAction("kill");
    killed = true;
    return false;
  };
  LineForwarder f(o);
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return killed && !f.Status().lastError.empty(); }));
  EXPECT_EQ(f.Status().waiting, 20);
  ServerAction("restart");
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  f.Stop();
  EXPECT_EQ(Count(conninfo, "SELECT count(*) FROM dravon_chip_records"), 30);
  EXPECT_EQ(Count(conninfo, "SELECT count(DISTINCT uid) FROM dravon_chip_records"), 30);
}

}  // namespace
}  // namespace dravon
