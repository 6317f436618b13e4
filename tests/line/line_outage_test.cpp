// A line of stations on one server while the server goes down and comes back: these tests stop
// the tests' own PostgreSQL server, so they run alone (RUN_SERIAL).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "line/line_config.h"
#include "support/temp_dir.h"

#include "app/line_link.h"
#include "chips/families.h"
#include "chips/flash_driver.h"
#include "core/format.h"
#include "images/checksums.h"
#include "line/line_test_support.h"
#include "operations/commands.h"
#include "support/sim_bench.h"
#include "support/stored_rows.h"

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
    s.panel.settings.serialNumbers = true;
    s.panel.onlineSerials = true;
    s.panel.settings.serialInitial = 1;
    s.panel.settings.serialGain = 1;
    s.panel.settings.serialAddress = s.chip.mainBase + 0x100;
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

extern "C" char** environ;

// A program of ours run as a process of its own, its output in a file. posix_spawn: this process
// has threads (the forwarders), after which fork alone is not safe.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& home, const std::string& output) {
    std::vector<std::string> env{"HOME=" + home};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("HOME=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
      envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0 || ended_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return pid_ > 0; }
  // The exit status once it ended; -1 when it has not within limitMs (a safety net only).
  int Wait(int limitMs = 180000) {
    int status = 0;
    const bool ended = WaitFor(
        [&] {
          if (ended_) return true;
          if (waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
          return ended_;
        },
        limitMs);
    if (!ended) return -1;
    if (status_ < 0) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

// One dravonctl station: its own folder with dravonctl, DravonLine.conf naming the same product
// as the windows', and dravonsim units; each run is a dravonctl process of its own.
struct CtlStation {
  CtlStation(const std::string& name, const std::filesystem::path& folder,
             const std::string& conninfo)
      : name(name), prog(folder) {
    namespace fs = std::filesystem;
    fs::create_directories(prog);
    fs::copy(DRAVONCTL, prog / "dravonctl");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "VelmorDRVs", prog / "VelmorDRVs",
             fs::copy_options::recursive);
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "DravonLAPS.FWR", prog / "DravonLAPS.FWR");
    WriteFile((prog / kLineConfigFileName).string(),
              "server=" + conninfo + "\nserials=server\nproduct=" + kProduct +
                  "\nblock=12\nserial_first=0x1000\nstation=" + name + "\n");
    WriteFile((prog / "firmware.hex").string(),
              ":020000041000EA\r\n:0400000001020304F2\r\n:00000001FF\r\n");
    sim = std::make_unique<Child>(
        std::vector<std::string>{DRAVONSIM, "--units", "2", "--pace", "--dir", prog.string()},
        prog.string(), (prog / "sim.out").string());
  }

  bool Ready() const { return std::filesystem::exists(prog / "ConfigDqg.ini"); }

  // One dravonctl auto run on both units, with line serial numbers or none; its exit status.
  // The numbers its chips got are kept in given.
  int Run(bool serials) {
    std::vector<std::string> argv{
        (prog / "dravonctl").string(),    "auto",   "--chip",   "ML630Q464",
        (prog / "firmware.hex").string(), "--json", "--expect", "2"};
    if (serials) {
      for (const char* a : {"--serial", "1", "--serial-address", "0x10000100"})
        argv.emplace_back(a);
    }
    const std::string output = (prog / ("run" + std::to_string(++runs) + ".out")).string();
    int status = -1;
    {
      Child ctl(argv, prog.string(), output);
      EXPECT_TRUE(ctl.Started()) << name;
      status = ctl.Wait();
    }
    std::ifstream in(output);
    last = std::string(std::istreambuf_iterator<char>(in), {});
    for (size_t at = 0; (at = last.find("\"event\":\"summary\"", at)) != std::string::npos; ++at) {
      const size_t end = last.find('\n', at);
      const std::string summary = last.substr(at, end == std::string::npos ? end : end - at);
      const size_t serial = summary.find("\"serial\":");
      if (serial == std::string::npos || !std::isdigit(summary[serial + 9])) continue;
      given.push_back(static_cast<uint32_t>(std::stoul(summary.substr(serial + 9))));
    }
    return status;
  }

  std::string RecordPath() const { return (prog / kRecordFileName).string(); }

  std::string name;
  std::filesystem::path prog;
  std::unique_ptr<Child> sim;
  std::vector<uint32_t> given;
  std::string last;  // the last run's output
  int runs = 0;
};

// Three windows and two dravonctl stations on one server, one product: each dravonctl run is a
// station starting, leasing, programming and giving its block up at its end.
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
  std::vector<std::unique_ptr<CtlStation>> ctls;
  for (int i = 0; i < 2; ++i) {
    const std::string name = "ctl-" + std::to_string(i + 1);
    ctls.push_back(std::make_unique<CtlStation>(name, root / name, conninfo));
  }
  std::vector<std::unique_ptr<LineStation>> line;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "station-" + std::to_string(i + 1);
    line.push_back(std::make_unique<LineStation>(name, (root / name).string(), conninfo));
  }
  for (auto& ctl : ctls)
    ASSERT_TRUE(WaitFor([&] { return ctl->Ready(); })) << ctl->name << ": no units";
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
    for (auto& ctl : ctls)
      ASSERT_EQ(ctl->Run(true), 0) << ctl->name << "\n" << ctl->last;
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
  // A dravonctl station gave its block up at its last end: it has no number and programs
  // nothing; without serial numbers it programs, and its rows wait.
  for (auto& ctl : ctls) {
    const size_t given = ctl->given.size();
    EXPECT_NE(ctl->Run(true), 0) << ctl->name << "\n" << ctl->last;
    EXPECT_NE(ctl->last.find("The run is not started"), std::string::npos) << ctl->last;
    EXPECT_EQ(ctl->given.size(), given);
    EXPECT_EQ(ctl->Run(false), 0) << ctl->name << "\n" << ctl->last;
    EXPECT_EQ(ctl->given.size(), given);
  }

  ServerAction("restart");
  ASSERT_TRUE(WaitFor(readyToRun));
  for (int round = 0; round < 2; ++round) {
    for (auto& st : line)
      ASSERT_TRUE(st->Run());
    for (auto& ctl : ctls)
      ASSERT_EQ(ctl->Run(true), 0) << ctl->name << "\n" << ctl->last;
  }
  for (auto& st : line) {
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(*st->link->forwarder); })) << st->Status().lastError;
    StopLineLink(st->bench.station(), *st->link, 5000);
  }
  // What a dravonctl run could not send before its end goes with the station's next start.
  for (auto& ctl : ctls) {
    LineForwarder next(FastOptions(conninfo, ctl->RecordPath(), ctl->name));
    next.Start();
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(next); })) << next.Status().lastError;
    next.Stop(5000);
  }

  // Every record of every station, once, in the station's order.
  std::set<uint32_t> numbers;
  size_t chips = 0;
  size_t rows = 0;
  std::vector<StoredAttempt> local;
  auto compare = [&](const std::string& name, ProductionRecord& record) {
    local.clear();
    std::string error;
    ASSERT_TRUE(record.Query({}, local, error)) << error;
    const auto server = Query(conninfo,
                              "SELECT uid, local_id, serial FROM dravon_chip_records"
                              " WHERE station = '" +
                                  name + "' ORDER BY seq");
    ASSERT_EQ(server.size(), local.size()) << name;
    for (size_t i = 0; i < local.size(); ++i) {
      EXPECT_EQ(server[i][0], local[i].stamp.uid);
      EXPECT_EQ(server[i][1], std::to_string(local[i].stamp.id));
      EXPECT_EQ(server[i][2], StoredSerial(local[i])
                                  ? PgValue(std::to_string(*StoredSerial(local[i])))
                                  : PgValue());
    }
    rows += local.size();
  };
  for (auto& st : line) {
    compare(st->name, *st->record);
    EXPECT_EQ(local.size(), st->given.size());
    chips += st->given.size();
    for (uint32_t n : st->given)
      EXPECT_TRUE(numbers.insert(n).second) << n << " given twice";
  }
  for (auto& ctl : ctls) {
    std::string error;
    auto record = ProductionRecord::Open(ctl->RecordPath(), ProductionRecord::Mode::Read, error);
    ASSERT_TRUE(record) << error;
    compare(ctl->name, *record);
    // Its numbered chips and the two programmed without numbers during the outage.
    EXPECT_EQ(local.size(), ctl->given.size() + 2) << ctl->name;
    // Two numbered runs before the outage and two after, two chips each.
    EXPECT_EQ(ctl->given.size(), 8u) << ctl->name;
    chips += ctl->given.size();
    for (uint32_t n : ctl->given)
      EXPECT_TRUE(numbers.insert(n).second) << n << " given twice (" << ctl->name << ")";
  }
  EXPECT_EQ(Count(conninfo, "SELECT count(*) FROM dravon_chip_records"),
            static_cast<int64_t>(rows));
  EXPECT_EQ(Count(conninfo, "SELECT count(serial) FROM dravon_chip_records"),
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
