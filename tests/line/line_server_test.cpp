// The line server against the tests' own PostgreSQL: its tables and their layout number, serial
// blocks leased by stations at the same moment, and the forwarder's store and forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include <sys/wait.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sqlite3.h>
#include "line/line_test_support.h"

#include "app/line_link.h"
#include "chips/families.h"
#include "core/format.h"
#include "line/line_config.h"
#include "line/line_local.h"
#include "line/line_query.h"
#include "line/line_serials.h"
#include "operations/commands.h"
#include "support/sim_bench.h"
#include "support/stored_rows.h"
#include "support/temp_dir.h"

namespace dravon {
namespace {

using namespace test;

TEST(LineServerTables, CreatedOnceWithTheirLayoutNumber) {
  REQUIRE_TEST_SERVER(base);
  const std::string c = FreshSchemaConninfo(base, "layout");
  for (int i = 0; i < 2; ++i) {
    LineServer s(c);
    std::string error;
    ASSERT_TRUE(s.Connect(error)) << error;
  }
  EXPECT_EQ(Count(c, "SELECT count(*) FROM dravon_schema WHERE version = 1"), 1);
  EXPECT_EQ(Count(c,
                  "SELECT count(*) FROM pg_tables WHERE tablename IN ('dravon_chip_records',"
                  " 'dravon_offline_reports', 'dravon_serial_products', 'dravon_serial_blocks',"
                  " 'dravon_unused_serials', 'dravon_unused_ranges')"
                  " AND schemaname = current_schema()"),
            6);
}

TEST(LineServerTables, ANewerLayoutIsRefusedAndLeftAsItIs) {
  REQUIRE_TEST_SERVER(base);
  const std::string c = FreshSchemaConninfo(base, "newer");
  std::string error;
  {
    LineServer s(c);
    ASSERT_TRUE(s.Connect(error)) << error;
    ASSERT_TRUE(s.Exec("INSERT INTO dravon_schema (version) VALUES (2)", {}, nullptr, error));
  }
  LineServer s(c);
  EXPECT_FALSE(s.Connect(error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
  EXPECT_FALSE(s.Connected());
  EXPECT_EQ(Count(c, "SELECT count(*) FROM dravon_schema"), 2);
}

TEST(SerialLeases, TwoStationsLeasingAtTheSameMomentNeverOverlap) {
  REQUIRE_TEST_SERVER(base);
  const std::string c = FreshSchemaConninfo(base, "lease");
  constexpr int kRounds = 200;
  constexpr uint32_t kBlock = 7;
  std::barrier together(2);
  std::vector<SerialBlock> got[2];
  std::string errors[2];
  auto station = [&](int n) {
    LineServer s(c);
    if (!s.Connect(errors[n])) {
      together.arrive_and_drop();
      return;
    }
    for (int i = 0; i < kRounds; ++i) {
      together.arrive_and_wait();
      SerialBlock b;
      if (!s.LeaseBlock("ECU-7", "station" + std::to_string(n), NewLeaseUid(), kBlock, 100, 3, b,
                        errors[n])) {
        together.arrive_and_drop();
        return;
      }
      got[n].push_back(b);
    }
  };
  std::thread a(station, 0), b(station, 1);
  a.join();
  b.join();
  ASSERT_EQ(errors[0], "");
  ASSERT_EQ(errors[1], "");
  // Every number of every block, each once, and the blocks together are the product's first
  // 2 x rounds x block numbers.
  std::set<uint32_t> numbers;
  for (const auto& blocks : got) {
    for (const SerialBlock& block : blocks) {
      EXPECT_EQ(block.count, kBlock);
      for (uint32_t i = 0; i < block.count; ++i)
        EXPECT_TRUE(numbers.insert(block.first + i * block.step).second)
            << "number " << block.first + i * block.step << " leased twice";
    }
  }
  EXPECT_EQ(numbers.size(), 2u * kRounds * kBlock);
  EXPECT_EQ(*numbers.begin(), 100u);
  EXPECT_EQ(*numbers.rbegin(), 100u + (2u * kRounds * kBlock - 1) * 3);
}

TEST(SerialLeases, ALeaseAskedAgainUnderItsUidIsTheSameBlock) {
  REQUIRE_TEST_SERVER(base);
  const std::string c = FreshSchemaConninfo(base, "again");
  LineServer s(c);
  std::string error;
  ASSERT_TRUE(s.Connect(error)) << error;
  SerialBlock first, again, next;
  ASSERT_TRUE(s.LeaseBlock("P", "st", "uid-1", 50, 1, 1, first, error)) << error;
  ASSERT_TRUE(s.LeaseBlock("P", "st", "uid-1", 50, 1, 1, again, error)) << error;
  ASSERT_TRUE(s.LeaseBlock("P", "st", "uid-2", 50, 1, 1, next, error)) << error;
  EXPECT_EQ(first.first, 1u);
  EXPECT_EQ(again.first, first.first);
  EXPECT_EQ(next.first, 51u);
}

TEST(SerialLeases, AProductWhoseNumbersRunOutIsRefusedNotWrapped) {
  REQUIRE_TEST_SERVER(base);
  const std::string c = FreshSchemaConninfo(base, "end");
  LineServer s(c);
  std::string error;
  ASSERT_TRUE(s.Connect(error)) << error;
  SerialBlock b;
  ASSERT_TRUE(s.LeaseBlock("P", "st", "a", 10, 0xFFFFFFF0u, 1, b, error)) << error;
  EXPECT_EQ(b.first, 0xFFFFFFF0u);
  EXPECT_FALSE(s.LeaseBlock("P", "st", "b", 10, 0, 1, b, error));
  EXPECT_NE(error.find("used up"), std::string::npos) << error;
  ASSERT_TRUE(s.LeaseBlock("P", "st", "c", 6, 0, 1, b, error)) << error;
  EXPECT_EQ(b.first + 5, 0xFFFFFFFFu);
}

class Forwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    conninfo_ = TestServerConninfo();
    ASSERT_FALSE(conninfo_.empty()) << "no test server: run under ctest (fixture pg_server)";
    conninfo_ = FreshSchemaConninfo(conninfo_, "fwd");
    record_ = OpenRecord(dir_.File(kRecordFileName), "st-A");
  }
  void Add(int from, int to) {
    std::string error;
    for (int i = from; i < to; ++i)
      ASSERT_TRUE(record_->AddAttempt(LineAttempt(i), error));
  }

  TempDir dir_;
  std::string conninfo_;
  std::unique_ptr<ProductionRecord> record_;
};

TEST_F(Forwarding, EveryRowArrivesOnceInTheStationsOrderWithEveryColumn) {
  Add(0, 40);
  OfflineReport r;
  r.atUs = 1'765'555'200'000'000;
  r.channel = 2;
  r.port = "/dev/ttyUSB2";
  r.code = 0;
  r.passed = true;
  r.okCount = 17;
  r.ngCount = 2;
  r.message = "OK=17, NG=2.";
  std::string error;
  ASSERT_TRUE(record_->AddOfflineReport(r, error)) << error;
  LineForwarderOptions o = FastOptions(conninfo_, dir_.File(kRecordFileName), "st-A");
  o.batchRows = 15;  // several batches
  LineForwarder f(o);
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  Add(40, 45);  // while it runs
  ASSERT_TRUE(WaitFor([&] { return f.Status().forwarded == 46; })) << f.Status().lastError;
  f.Stop();

  std::vector<StoredAttempt> local;
  ASSERT_TRUE(record_->Query({}, local, error)) << error;
  const auto server =
      Query(conninfo_,
            "SELECT uid, station, local_id, serial, passed, message, image,"
            " image_acc32, result_code, channel FROM dravon_chip_records ORDER BY seq");
  ASSERT_EQ(server.size(), local.size());
  for (size_t i = 0; i < local.size(); ++i) {
    EXPECT_EQ(server[i][0], local[i].stamp.uid);
    EXPECT_EQ(server[i][1], "st-A");
    EXPECT_EQ(server[i][2], std::to_string(local[i].stamp.id));
    EXPECT_EQ(server[i][3], std::to_string(*StoredSerial(local[i])));
    EXPECT_EQ(server[i][4], local[i].attempt.passed ? "t" : "f");
    EXPECT_EQ(server[i][5], local[i].attempt.message);
    EXPECT_EQ(server[i][6], local[i].attempt.image);
    EXPECT_EQ(server[i][7], "4294967295");
    EXPECT_EQ(server[i][8].has_value(), StoredCode(local[i]).has_value());
    EXPECT_EQ(server[i][9], std::to_string(StoredChannel(local[i])));
  }
  EXPECT_EQ(Count(conninfo_,
                  "SELECT count(*) FROM dravon_offline_reports WHERE ok_count = 17"
                  " AND ng_count = 2 AND passed AND station = 'st-A'"),
            1);
}

TEST_F(Forwarding, ABatchWhoseAcknowledgementWasLostIsSentAgainAndNotDoubled) {
  Add(0, 25);
  LineForwarderOptions o = FastOptions(conninfo_, dir_.File(kRecordFileName), "st-A");
  o.batchRows = 10;
  int lost = 0;
  // The second batch reaches the server, but the station never hears so.
  o.afterServerCommit = [&lost] { return ++lost != 2; };
  LineForwarder f(o);
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  f.Stop();
  EXPECT_GE(lost, 4);
  EXPECT_EQ(Count(conninfo_, "SELECT count(*) FROM dravon_chip_records"), 25);
  EXPECT_EQ(Count(conninfo_, "SELECT count(DISTINCT uid) FROM dravon_chip_records"), 25);
}

TEST_F(Forwarding, AnUnansweringServerNeverHoldsUpTheWindowsThread) {
  // A server that takes the connection and never says a word: the thread waits for it.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const std::string silent = "host=127.0.0.1 port=" + std::to_string(ntohs(at.sin_port)) +
                             " dbname=x user=x connect_timeout=600";

  Add(0, 3);
  LineForwarderOptions o = FastOptions(silent, dir_.File(kRecordFileName), "st-A");
  o.product = "ECU-7";
  LineForwarder f(o);
  std::string error;
  auto local = LineLocal::Open(dir_.File(kRecordFileName), error);
  ASSERT_TRUE(local) << error;
  LineSerials serials(std::move(local), "ECU-7", kEnglishTexts, &f);
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return f.Status().waiting == 3; }));
  // Everything the window's thread asks returns while the thread is still in its first
  // connection attempt (which would last ten minutes).
  for (int i = 0; i < 20; ++i) {
    const LineStatus s = f.Status();
    EXPECT_FALSE(s.connected);
    EXPECT_EQ(s.passes, 0u);
    EXPECT_FALSE(serials.Reserve(4, error));
    EXPECT_NE(error.find("ECU-7"), std::string::npos) << error;
    std::string more;
    ASSERT_TRUE(record_->AddAttempt(LineAttempt(100 + i), more)) << more;
  }
  EXPECT_EQ(f.Status().passes, 0u);
  f.Stop(2000);  // not connected: no last pass is waited for, and the stop ends the wait
  close(listener);
}

// The numbers a station hands out: set aside in the record before use, never twice across a
// crash, and the rest of a block given up at close on record at the server.
TEST_F(Forwarding, LineSerialNumbersAreNeverGivenTwiceAcrossACrashOrAClose) {
  const std::string path = dir_.File(kRecordFileName);
  std::set<uint32_t> given;
  auto take = [&](LineSerials& serials, int n) {
    std::string error;
    ASSERT_TRUE(serials.Reserve(n, error)) << error;
    for (int i = 0; i < n; ++i) {
      uint32_t v = 0;
      ASSERT_TRUE(serials.Next(v));
      EXPECT_TRUE(given.insert(v).second) << v << " given twice";
      // The chip ends and its row carries the number.
      ChipAttempt a = LineAttempt(static_cast<int>(given.size()));
      a.serial = v;
      ASSERT_TRUE(record_->AddAttempt(a, error)) << error;
    }
  };
  LineForwarderOptions o = FastOptions(conninfo_, path, "st-A");
  o.product = "ECU-7";
  o.block = 20;
  o.serialFirst = 5000;
  std::string error;
  {
    LineForwarder f(o);
    LineSerials serials(LineLocal::Open(path, error), "ECU-7", kEnglishTexts, &f);
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return f.Status().numbersLeft >= 10; }));
    take(serials, 7);
    take(serials, 10);
    // A crash: neither the numbers set aside nor the block are given up.
  }
  {
    LineForwarder f(o);
    LineSerials serials(LineLocal::Open(path, error), "ECU-7", kEnglishTexts, &f);
    f.Start();
    // The numbers the crashed run leased are at hand before the server is: the give-up below is
    // on record there at close only if this run reached it.
    ASSERT_TRUE(WaitFor([&] {
      const LineStatus s = f.Status();
      return s.connected && s.numbersLeft >= 10;
    }));
    take(serials, 9);
    ASSERT_TRUE(serials.GiveUp(error)) << error;
    f.Stop(5000);
  }
  EXPECT_EQ(*given.begin(), 5000u);
  const int64_t leased = Count(conninfo_, "SELECT sum(count) FROM dravon_serial_blocks");
  const std::multiset<uint32_t> unused = UnusedNumbers(conninfo_);
  EXPECT_EQ(leased - static_cast<int64_t>(unused.size()), static_cast<int64_t>(given.size()));
  // What was recorded unused is none of the numbers given.
  for (uint32_t n : unused)
    EXPECT_EQ(given.count(n), 0u) << n;
  // A new start leases afresh: the given-up numbers stay unused.
  LineForwarder f(o);
  LineSerials serials(LineLocal::Open(path, error), "ECU-7", kEnglishTexts, &f);
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return f.Status().numbersLeft >= 10; }));
  take(serials, 10);
  f.Stop();
}

// A station's numbers of one block of 20 from 7000: a click of four whose last two chips never
// ended (the station was killed), two off-line plans of three of which the first's programmer
// reported two chips, and after the restart a click of three whose middle chip never ended;
// then the station closes. Returns the numbers a chip row or a report shows used.
std::set<uint32_t> KilledClickAndPlans(const std::string& conninfo, const std::string& path,
                                       const std::string& station, ProductionRecord& record) {
  LineForwarderOptions o = FastOptions(conninfo, path, station);
  o.product = "ECU-U";
  o.block = 20;
  o.lowWater = 1;  // one block only: its runs are the whole story
  o.serialFirst = 7000;
  std::set<uint32_t> carried;
  std::string error;
  auto click = [&](LineSerials& serials, int chips, std::set<int> ended) {
    EXPECT_TRUE(serials.Reserve(chips, error)) << error;
    for (int i = 0; i < chips; ++i) {
      uint32_t v = 0;
      EXPECT_TRUE(serials.Next(v));
      if (!ended.count(i)) continue;
      ChipAttempt a = LineAttempt(static_cast<int>(v));
      a.serial = v;
      EXPECT_TRUE(record.AddAttempt(a, error)) << error;
      carried.insert(v);
    }
  };
  {
    LineForwarder f(o);
    LineSerials serials(LineLocal::Open(path, error), "ECU-U", kEnglishTexts, &f);
    f.Start();
    EXPECT_TRUE(WaitFor([&] { return f.Status().numbersLeft >= 20; })) << f.Status().lastError;
    click(serials, 4, {0, 1});
    std::vector<OfflinePlan> plans;
    EXPECT_TRUE(serials.TakeRuns(3, 2, plans, error)) << error;
    EXPECT_EQ(plans.size(), 2u);
    for (int chip = 0; chip < 2 && !plans.empty(); ++chip) {
      OfflineReport r;
      r.atUs = 1'765'555'200'000'000 + chip;
      r.port = "/dev/ttyUSB0";
      r.okCount = chip + 1;
      r.passed = true;
      r.planFirst = plans[0].first;
      r.planStep = plans[0].step;
      r.planCount = plans[0].count;
      EXPECT_TRUE(record.AddOfflineReport(r, error)) << error;
      carried.insert(plans[0].first + static_cast<uint32_t>(chip) * plans[0].step);
    }
    // Killed: nothing is given up.
  }
  LineForwarder f(o);
  LineSerials serials(LineLocal::Open(path, error), "ECU-U", kEnglishTexts, &f);
  f.Start();
  EXPECT_TRUE(WaitFor([&] { return f.Status().numbersLeft >= 10; })) << f.Status().lastError;
  click(serials, 3, {0, 2});
  EXPECT_TRUE(serials.GiveUp(error)) << error;
  EXPECT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  f.Stop(5000);
  return carried;
}

// Numbers taken but never carried by a chip, a killed click's among them, and an off-line plan's
// numbers no report shows used reach the server as unused, several runs of one block.
TEST_F(Forwarding, EveryNumberNoChipCarriesReachesTheServerAsUnused) {
  const std::set<uint32_t> carried =
      KilledClickAndPlans(conninfo_, dir_.File(kRecordFileName), "st-A", *record_);
  EXPECT_EQ(carried, (std::set<uint32_t>{7000, 7001, 7004, 7005, 7010, 7012}));
  std::multiset<uint32_t> expected;
  for (uint32_t n = 7000; n < 7020; ++n) {
    if (!carried.count(n)) expected.insert(n);
  }
  EXPECT_EQ(UnusedNumbers(conninfo_), expected);
  EXPECT_EQ(Count(conninfo_, "SELECT count(*) FROM dravon_unused_ranges"), 4);
}

// Sets text columns of the local row id to raw bytes, as rows kept before text was mended hold.
void SetRawText(const std::string& path, int64_t id, const std::string& column,
                const std::string& bytes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  const std::string sql = "UPDATE chip_attempt SET " + column + " = ?1 WHERE id = ?2";
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
  sqlite3_bind_text(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, id);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Names cut inside a character or written in Latin-1, kept before or after text was mended,
// reach the server, every row of them, as valid UTF-8.
TEST_F(Forwarding, NamesCutShortOrInLatin1ForwardEveryRow) {
  // "a" and "产品" repeated: the project file's 48 bytes end inside the sixteenth character.
  std::string cut = "a";
  for (int i = 0; i < 8; ++i)
    cut += "\xE4\xBA\xA7\xE5\x93\x81";
  cut.resize(48);
  const std::string latin1 = "Ger\xE4t-\xC9tude.pmw";
  Add(0, 6);
  std::string error;
  ChipAttempt mended = LineAttempt(6);
  mended.image = cut;
  mended.project = latin1;
  ASSERT_TRUE(record_->AddAttempt(mended, error)) << error;
  const std::string path = dir_.File(kRecordFileName);
  SetRawText(path, 2, "image", cut);
  SetRawText(path, 3, "project", latin1);
  SetRawText(path, 4, "message", std::string("nul\0inside", 10));
  Add(7, 10);
  LineForwarder f(FastOptions(conninfo_, path, "st-A"));
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  f.Stop();
  EXPECT_EQ(Count(conninfo_, "SELECT count(*) FROM dravon_chip_records"), 10);
  const std::string whole = "a产品产品产品产品产品产品产品产";  // fifteen characters after a
  for (const int64_t id : {2, 7}) {
    const auto image = Query(
        conninfo_, "SELECT image FROM dravon_chip_records WHERE local_id = " + std::to_string(id));
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0][0], whole) << id;
  }
  for (const int64_t id : {3, 7}) {
    const auto project =
        Query(conninfo_,
              "SELECT project FROM dravon_chip_records WHERE local_id = " + std::to_string(id));
    ASSERT_EQ(project.size(), 1u);
    EXPECT_EQ(project[0][0], "Gerät-Étude.pmw") << id;
  }
  EXPECT_EQ(
      Count(conninfo_, "SELECT count(*) FROM dravon_chip_records WHERE message = 'nulinside'"), 1);
  EXPECT_TRUE(f.TakeSetAside().empty());
}

// A row the server will never take is set aside with its reason; the rows after it arrive, and
// a restart does not send it again.
TEST_F(Forwarding, ARowTheServerRefusesIsSetAsideAndTheRestFlowOn) {
  {
    LineServer tables(conninfo_);
    std::string error;
    ASSERT_TRUE(tables.Connect(error)) << error;
    ASSERT_TRUE(
        tables.Exec("ALTER TABLE dravon_chip_records ADD CONSTRAINT no_poison"
                    " CHECK (message <> 'poison')",
                    {}, nullptr, error))
        << error;
  }
  Add(0, 12);
  ChipAttempt poison = LineAttempt(12);
  poison.message = "poison";
  std::string error;
  ASSERT_TRUE(record_->AddAttempt(poison, error)) << error;
  Add(13, 30);
  const std::string path = dir_.File(kRecordFileName);
  LineForwarderOptions o = FastOptions(conninfo_, path, "st-A");
  o.batchRows = 10;
  {
    LineForwarder f(o);
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
    f.Stop();
    const auto aside = f.TakeSetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].localId, 13);
    EXPECT_FALSE(aside[0].offline);
    EXPECT_NE(aside[0].reason.find("no_poison"), std::string::npos) << aside[0].reason;
  }
  EXPECT_EQ(Count(conninfo_, "SELECT count(*) FROM dravon_chip_records"), 29);
  EXPECT_EQ(Count(conninfo_, "SELECT count(*) FROM dravon_chip_records WHERE local_id = 13"), 0);
  LineForwarder again(o);
  again.Start();
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(again); })) << again.Status().lastError;
  again.Stop();
  EXPECT_TRUE(again.TakeSetAside().empty());
}

// A server that refuses the rows for a reason that may pass (here a trigger's own error) keeps
// them waiting, but leases go on, and a click is refused only for what stands in its way.
TEST_F(Forwarding, LeasingDoesNotWaitForForwarding) {
  {
    LineServer tables(conninfo_);
    std::string error;
    ASSERT_TRUE(tables.Connect(error)) << error;
    ASSERT_TRUE(
        tables.Exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$BEGIN RAISE EXCEPTION 'rows are not taken today'; END$$",
                    {}, nullptr, error))
        << error;
    ASSERT_TRUE(
        tables.Exec("CREATE TRIGGER refuse BEFORE INSERT ON dravon_chip_records"
                    " FOR EACH ROW EXECUTE FUNCTION refuse()",
                    {}, nullptr, error))
        << error;
  }
  Add(0, 5);
  const std::string path = dir_.File(kRecordFileName);
  LineForwarderOptions o = FastOptions(conninfo_, path, "st-A");
  o.product = "ECU-9";
  o.block = 20;
  o.serialFirst = 700;
  LineForwarder f(o);
  std::string error;
  LineSerials serials(LineLocal::Open(path, error), "ECU-9", kEnglishTexts, &f);
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return f.Status().numbersLeft >= 10; })) << f.Status().lastError;
  ASSERT_TRUE(serials.Reserve(10, error)) << error;
  uint32_t v = 0;
  ASSERT_TRUE(serials.Next(v));
  EXPECT_EQ(v, 700u);
  ASSERT_TRUE(WaitFor([&] { return !f.Status().lastError.empty(); }));
  EXPECT_EQ(f.Status().waiting, 5);
  // Asked for more than is at hand, the refusal names the server's own reason.
  ASSERT_FALSE(serials.Reserve(1000, error));
  EXPECT_NE(error.find("rows are not taken today"), std::string::npos) << error;
  EXPECT_EQ(error.find("a new block is being leased"), std::string::npos) << error;
  EXPECT_TRUE(f.TakeSetAside().empty());
  f.Stop();
}

// The line as an administrator sets it up with the shipped script: a role per station, each
// allowed its own rows and leases through the functions only.
class ManagedLine : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = TestServerConninfo();
    ASSERT_FALSE(base_.empty()) << "no test server: run under ctest (fixture pg_server)";
    admin_ = FreshSchemaConninfo(base_, "roles");
    schema_ = admin_.substr(admin_.find("search_path=") + 12);
    schema_.pop_back();  // the closing quote
    RunSetUp();
    for (const char* name : {"A", "B"}) {
      const std::string role = Role(name);
      Query(admin_, "CREATE ROLE " + role + " LOGIN PASSWORD 'pw' IN ROLE dravon_station");
      Query(admin_,
            "INSERT INTO dravon_stations VALUES ('st-" + std::string(name) + "', '" + role + "')");
      roles_.push_back(role);
    }
  }
  // The administrator's script, in the line's schema.
  void RunSetUp() {
    const std::string command = "PGOPTIONS='-csearch_path=" + schema_ + "' psql '" + base_ +
                                "' -q -v ON_ERROR_STOP=1 -f " DRAVON_LINE_SETUP_SQL
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void TearDown() override {
    for (const std::string& role : roles_)
      Query(base_, "DROP ROLE IF EXISTS " + role);
  }
  // Station st-NAME's login role (lower case: PostgreSQL folds unquoted names).
  std::string Role(const std::string& name) const {
    std::string role = schema_ + "_" + name;
    for (char& c : role)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return role;
  }
  // The station's own connection string: its role, the line's schema.
  std::string As(const std::string& name) const {
    return base_ + " user=" + Role(name) + " password=pw options='-csearch_path=" + schema_ + "'";
  }
  // A statement as the station; its error when refused, "" when taken.
  std::string Try(const std::string& name, const std::string& sql) {
    LineServer s(As(name));
    std::string error;
    EXPECT_TRUE(s.Connect(error)) << error;
    return s.Exec(sql.c_str(), {}, nullptr, error) ? "" : error;
  }

  std::string base_, admin_, schema_;
  std::vector<std::string> roles_;
  TempDir dir_;
};

TEST_F(ManagedLine, AStationForwardsItsOwnRowsAndLeasesOnlyThroughTheFunctions) {
  const std::string path = dir_.File(kRecordFileName);
  auto record = OpenRecord(path, "st-A");
  std::string error;
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(record->AddAttempt(LineAttempt(i), error)) << error;
  LineForwarderOptions o = FastOptions(As("A"), path, "st-A");
  o.product = "ROLES";
  o.block = 10;
  o.serialFirst = 900;
  {
    LineForwarder f(o);
    LineSerials serials(LineLocal::Open(path, error), "ROLES", kEnglishTexts, &f);
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(f) && f.Status().numbersLeft >= 10; }))
        << f.Status().lastError;
    ASSERT_TRUE(serials.Reserve(3, error)) << error;
    ASSERT_TRUE(serials.GiveUp(error)) << error;
    f.Stop(5000);
  }
  EXPECT_EQ(Count(admin_, "SELECT count(*) FROM dravon_chip_records WHERE station = 'st-A'"), 12);
  EXPECT_EQ(Count(admin_, "SELECT min(first_serial) FROM dravon_serial_blocks"), 900);
  EXPECT_EQ(Count(admin_, "SELECT count(DISTINCT station) FROM dravon_serial_blocks"), 1);
  // No chip row carries the three taken: every leased number is on record as unused.
  EXPECT_EQ(static_cast<int64_t>(UnusedNumbers(admin_).size()),
            Count(admin_, "SELECT sum(count) FROM dravon_serial_blocks"));

  // What a station's role may not do, whatever it sends.
  const int64_t next = Count(admin_, "SELECT next_serial FROM dravon_serial_products");
  const std::string row =
      " (uid, station, local_id, at_us, time_utc, time_local, channel, port, programmer, firmware,"
      " operation, chip, image, image_sha256, passed, message, duration_ms, project) VALUES ('x',"
      " 'st-B', 1, 1, '', '', 1, '', '', '', '', '', '', '', true, '', 0, '')";
  for (const std::string& sql : {
           std::string("UPDATE dravon_serial_products SET next_serial = 1"),
           std::string("DELETE FROM dravon_serial_blocks"),
           std::string("DELETE FROM dravon_chip_records"),
           std::string("UPDATE dravon_chip_records SET passed = true"),
           std::string("INSERT INTO dravon_serial_blocks VALUES ('u', 'ROLES', 'st-A', 1, 1, 1)"),
           std::string("INSERT INTO dravon_chip_records") + row,
       }) {
    EXPECT_NE(Try("A", sql), "") << sql;
  }
  EXPECT_EQ(Count(admin_, "SELECT next_serial FROM dravon_serial_products"), next);
  EXPECT_GE(next, 910);
  // Another station's block is neither its lease nor its to give back.
  const auto block = Query(admin_, "SELECT uid FROM dravon_serial_blocks LIMIT 1");
  ASSERT_EQ(block.size(), 1u);
  EXPECT_NE(Try("B", "SELECT * FROM dravon_lease_block('ROLES', '" + *block[0][0] + "', 10, 1, 1)"),
            "");
}

// The set-up run again on a line in use keeps its rows; a station then tells its unused runs
// through the function, only of its own blocks and only inside them.
TEST_F(ManagedLine, UnusedRunsGoThroughTheFunctionAndTheSetUpRunsAgain) {
  const std::string path = dir_.File(kRecordFileName);
  auto record = OpenRecord(path, "st-A");
  std::string error;
  ASSERT_TRUE(record->AddAttempt(LineAttempt(0), error)) << error;
  {
    LineForwarder f(FastOptions(As("A"), path, "st-A"));
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
    f.Stop();
  }
  // An older set-up: the runs' table and function are not there yet.
  Query(admin_, "DROP FUNCTION dravon_report_unused_range(text, bigint, integer)");
  Query(admin_, "DROP TABLE dravon_unused_ranges");
  RunSetUp();
  EXPECT_EQ(Count(admin_, "SELECT count(*) FROM dravon_chip_records"), 1);
  EXPECT_EQ(Count(admin_, "SELECT count(*) FROM dravon_schema"), 1);
  EXPECT_EQ(Count(admin_, "SELECT count(*) FROM dravon_stations"), 2);

  const std::set<uint32_t> carried = KilledClickAndPlans(As("A"), path, "st-A", *record);
  std::multiset<uint32_t> expected;
  for (uint32_t n = 7000; n < 7020; ++n) {
    if (!carried.count(n)) expected.insert(n);
  }
  EXPECT_EQ(UnusedNumbers(admin_), expected);
  const auto block = Query(admin_, "SELECT uid FROM dravon_serial_blocks WHERE product = 'ECU-U'");
  ASSERT_EQ(block.size(), 1u);
  const std::string uid = *block[0][0];
  for (const auto& [station, sql] : std::vector<std::pair<std::string, std::string>>{
           {"B", "SELECT dravon_report_unused_range('" + uid + "', 7000, 1)"},
           {"A", "SELECT dravon_report_unused_range('" + uid + "', 7019, 2)"},
           {"A", "SELECT dravon_report_unused_range('" + uid + "', 6999, 1)"},
           {"A", "INSERT INTO dravon_unused_ranges VALUES ('" + uid + "', 7000, 1)"},
           {"A", "DELETE FROM dravon_unused_ranges"},
       }) {
    EXPECT_NE(Try(station, sql), "") << station << ": " << sql;
  }
  EXPECT_EQ(UnusedNumbers(admin_), expected);
}

// A station configured with a name another role holds is refused with a message and sends
// nothing.
TEST_F(ManagedLine, ANameAlreadyTakenIsRefused) {
  const std::string path = dir_.File(kRecordFileName);
  auto record = OpenRecord(path, "st-A");
  std::string error;
  ASSERT_TRUE(record->AddAttempt(LineAttempt(0), error)) << error;
  LineForwarder f(FastOptions(As("B"), path, "st-A"));
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return !f.Status().lastError.empty(); }));
  const LineStatus status = f.Status();
  f.Stop();
  EXPECT_FALSE(status.connected);
  EXPECT_NE(status.lastError.find("the station name st-A is not this role's"), std::string::npos)
      << status.lastError;
  EXPECT_EQ(Count(admin_, "SELECT count(*) FROM dravon_chip_records"), 0);
}

// Runs a command line; its standard output and exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  const int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(Forwarding, DravonrecordsShowsTheWholeLineFromTheServer) {
  Add(0, 20);
  const std::string other = dir_.File("other.db");
  auto second = OpenRecord(other, "st-B");
  std::string error;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(second->AddAttempt(LineAttempt(i), error)) << error;
  for (const auto& [path, name] :
       {std::pair{dir_.File(kRecordFileName), "st-A"}, std::pair{other, "st-B"}}) {
    LineForwarder f(FastOptions(conninfo_, path, name));
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  }
  // The server named by DravonLine.conf in the folder it is run in.
  WriteFile(dir_.File(kLineConfigFileName), "# the line\nserver=" + conninfo_ + "\n");
  const std::string run = "cd '" + dir_.path().string() + "' && " DRAVONRECORDS " --server";

  auto [summary, status] = RunCommand(run + " --summary");
  EXPECT_EQ(status, 0);
  // LineAttempt(i) is on channel i % 10 + 1 and fails when i % 7 == 3 (3, 10, 17).
  EXPECT_NE(summary.find("station,channel,passed,failed,yield_percent\r\n"), std::string::npos);
  EXPECT_NE(summary.find("st-A,4,1,1,50.0\r\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("st-A,1,1,1,50.0\r\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("st-A,2,2,0,100.0\r\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("st-B,4,0,1,0.0\r\n"), std::string::npos) << summary;
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + 10 + 5);

  auto [json, jsonStatus] = RunCommand(run + " --json --station st-B --result fail");
  EXPECT_EQ(jsonStatus, 0);
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << json;
  EXPECT_NE(json.find("\"station\":\"st-B\""), std::string::npos) << json;
  EXPECT_NE(json.find("Verify Error! $1 ; DROP TABLE x; --"), std::string::npos) << json;

  // The rows as the local record exports them, the station's own ids included.
  auto [csv, csvStatus] = RunCommand(run + " --serial 0x3F7");  // 1015 = LineAttempt(15)
  EXPECT_EQ(csvStatus, 0);
  std::vector<StoredAttempt> local;
  RecordFilter one;
  one.serial = 1015;
  ASSERT_TRUE(record_->Query(one, local, error)) << error;
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(csv, CsvHeader() + CsvLine(local[0]));

  auto [none, downStatus] =
      RunCommand(DRAVONRECORDS " --server 'host=127.0.0.1 port=1 connect_timeout=2' 2>/dev/null");
  EXPECT_EQ(downStatus, 1);
  EXPECT_EQ(none, "");
}

// The line's rows read back from the server export byte for byte as the station's own record
// exports them: every column, empty ones, and text a careless decoding would mangle.
TEST_F(Forwarding, TheServersRowsExportAsTheStationsOwn) {
  const std::string awkward = "a,b \"q\"\r\nnext\tline \\ \x01 \xe6\xb5\x8b\xc3\x9c";
  ChipAttempt full = LineAttempt(3);
  full.port += awkward;
  full.programmer = awkward;
  full.chip = "AC7801x,\n";
  full.project = "/home/\xe7\xba\xbf/job.vpj";
  full.releaseName = "X-100 \"rev\" C";
  full.releaseDigest = std::string(64, 'd');
  full.operatorName = "Zhang, Wei\n";
  full.acc32 = 0;
  full.serial = 0xFFFFFFFF;
  full.code = 0xFF;
  full.message = awkward;
  ChipAttempt bare;
  bare.operation = ChipOperation::Erase;
  bare.startedUs = bare.endedUs = full.endedUs + 1;
  bare.passed = true;
  OfflineReport report;
  report.atUs = full.endedUs + 2;
  report.port = "COM3, " + awkward;
  report.firmware = "V2.07\r\n";
  report.code = 0x31;
  report.passed = true;
  report.okCount = 2147483647;
  report.message = awkward;
  report.operatorName = "\xe6\x9d\x8e \"Li\"";
  report.planFirst = 0xFFFFFFF0;
  report.planStep = 3;
  OfflineReport noPlan;
  noPlan.atUs = full.endedUs + 3;
  noPlan.channel = 9;
  noPlan.code = 0xFE;
  std::string error;
  ASSERT_TRUE(record_->AddAttempt(full, error)) << error;
  ASSERT_TRUE(record_->AddAttempt(bare, error)) << error;
  ASSERT_TRUE(record_->AddOfflineReport(report, error)) << error;
  ASSERT_TRUE(record_->AddOfflineReport(noPlan, error)) << error;
  {
    LineForwarder f(FastOptions(conninfo_, dir_.File(kRecordFileName), "st-A"));
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  }
  std::vector<StoredAttempt> localRows, serverRows;
  std::vector<StoredReport> localReports, serverReports;
  ASSERT_TRUE(record_->Query({}, localRows, error)) << error;
  ASSERT_TRUE(record_->QueryOffline({}, localReports, error)) << error;
  LineServer server(conninfo_);
  ASSERT_TRUE(server.Connect(error)) << error;
  ASSERT_TRUE(QueryLineRows(server, {}, serverRows, error)) << error;
  ASSERT_TRUE(QueryLineOffline(server, {}, serverReports, error)) << error;
  ASSERT_EQ(serverRows.size(), 2u);
  ASSERT_EQ(serverReports.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(CsvLine(serverRows[i]), CsvLine(localRows[i])) << i;
    EXPECT_EQ(JsonLine(serverRows[i]), JsonLine(localRows[i])) << i;
    EXPECT_EQ(serverRows[i].attempt.endedUs, localRows[i].attempt.endedUs) << i;
    EXPECT_EQ(OfflineCsvLine(serverReports[i]), OfflineCsvLine(localReports[i])) << i;
    EXPECT_EQ(OfflineJsonLine(serverReports[i]), OfflineJsonLine(localReports[i])) << i;
    EXPECT_EQ(serverReports[i].report.atUs, localReports[i].report.atUs) << i;
  }
}

// Off-line reports come out of dravonrecords with the plan their programmer numbered from, from
// the local record and from the server alike; a report without a plan, and a record kept before
// reports carried one, leave those columns empty.
TEST_F(Forwarding, OfflineExportsShowThePlans) {
  std::string error;
  for (int i = 0; i < 2; ++i) {
    OfflineReport r;
    r.atUs = 1'765'555'200'000'000 + i;
    r.channel = i;
    r.port = "/dev/ttyUSB" + std::to_string(i);
    r.passed = true;
    r.okCount = 1;
    if (i == 0) {
      r.planFirst = 7000;
      r.planStep = 2;
      r.planCount = 5;
    }
    ASSERT_TRUE(record_->AddOfflineReport(r, error)) << error;
  }
  {
    LineForwarder f(FastOptions(conninfo_, dir_.File(kRecordFileName), "st-A"));
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(f); })) << f.Status().lastError;
  }
  std::vector<StoredReport> local;
  ASSERT_TRUE(record_->QueryOffline({}, local, error)) << error;
  ASSERT_EQ(local.size(), 2u);
  EXPECT_EQ(StoredPlanFirst(local[0]), 7000u);
  EXPECT_EQ(StoredPlanStep(local[0]), 2u);
  EXPECT_EQ(StoredPlanCount(local[0]), 5u);
  EXPECT_FALSE(StoredPlanFirst(local[1]) || StoredPlanStep(local[1]) || StoredPlanCount(local[1]));
  const std::string csv = OfflineCsvHeader() + OfflineCsvLine(local[0]) + OfflineCsvLine(local[1]);
  EXPECT_NE(csv.find(",serial_first,serial_step,serial_count\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",0x00001B58,2,5\r\n"), std::string::npos) << csv;

  WriteFile(dir_.File(kLineConfigFileName), "server=" + conninfo_ + "\n");
  const std::string in = "cd '" + dir_.path().string() + "' && " DRAVONRECORDS;
  for (const std::string& where :
       {std::string(" --db ") + kRecordFileName, std::string(" --server")}) {
    auto [out, status] = RunCommand(in + where + " --offline");
    EXPECT_EQ(status, 0) << where;
    EXPECT_EQ(out, csv) << where;
    auto [json, jsonStatus] = RunCommand(in + where + " --offline --json");
    EXPECT_EQ(jsonStatus, 0) << where;
    EXPECT_NE(json.find("\"serial_first\":\"0x00001B58\",\"serial_step\":2,\"serial_count\":5}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"serial_first\":null,\"serial_step\":null,\"serial_count\":null}"),
              std::string::npos)
        << json;
  }

  // A record from before the plan columns, read as it is.
  record_.reset();
  const std::string older = dir_.File("older.db");
  std::filesystem::copy_file(dir_.File(kRecordFileName), older);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(older.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "DROP INDEX line_offline_plan", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const char* column : {"serial_first", "serial_step", "serial_count"}) {
    const std::string drop = std::string("ALTER TABLE offline_report DROP COLUMN ") + column;
    EXPECT_EQ(sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  auto reader = ProductionRecord::Open(older, ProductionRecord::Mode::Read, error);
  ASSERT_TRUE(reader) << error;
  std::vector<StoredReport> old;
  ASSERT_TRUE(reader->QueryOffline({}, old, error)) << error;
  ASSERT_EQ(old.size(), 2u);
  EXPECT_FALSE(StoredPlanFirst(old[0]) || StoredPlanStep(old[0]) || StoredPlanCount(old[0]));
  EXPECT_EQ(OfflineCsvLine(old[0]).substr(OfflineCsvLine(old[0]).size() - 5), ",,,\r\n");
}

// A station of four units with a chip, an image and off-line serial numbers from the line (five
// chips per programmer), its record in a folder of its own.
struct OfflineStation {
  // Each station's record in a folder of its own: the benches share the test's folder.
  OfflineStation(const std::string& conninfo, const std::string& name, uint32_t block)
      : folder(std::filesystem::temp_directory_path() /
               ("dravon-test-offline-" + name + "-" + std::to_string(getpid()))),
        bench(std::vector<sim::UnitOptions>(4)) {
    std::filesystem::remove_all(folder);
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
    s.app.fileLoaded = 1;
    s.panel.settings.serialNumbers = true;
    s.panel.onlineSerials = false;
    s.panel.settings.serialInitial = 100;
    s.panel.settings.serialGain = 2;
    s.panel.settings.serialAddress = s.chip.mainBase + 0x100;
    s.panel.settings.limitCount = true;
    s.panel.settings.maxCount = 5;
    bench.host.boxes.clear();
    const std::string path = (folder / kRecordFileName).string();
    s.record.path = path;
    s.record.sink = OpenRecord(path, name);
    LineConfig config;
    config.server = conninfo;
    config.serverSerials = true;
    config.product = "ECU-OFF";
    config.block = block;
    config.serialFirst = 7000;
    config.station = name;
    link = StartLineLink(s, config, path, FastOptions("", "", ""));
  }
  ~OfflineStation() {
    StopLineLink(bench.station(), *link, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  bool Idle() {
    return std::none_of(bench->channels.begin(), bench->channels.end(),
                        [](const Channel& c) { return c.busy; });
  }
  // One download; false, with the box kept, when it was refused.
  bool Download() {
    const size_t boxes = bench.host.boxes.size();
    SpdBtnDownLoadClick(bench.station());
    if (bench.host.boxes.size() > boxes) return false;
    EXPECT_TRUE(bench.RunUntil([this] { return Idle(); }, 60000));
    // Every unit's three off-line chips of this download reported.
    EXPECT_TRUE(bench.RunUntil(
        [this] {
          for (int k = 0; k < 4; ++k) {
            if (bench.unit(k).OfflineOk() + bench.unit(k).OfflineNg() < 3 * (downloads + 1))
              return false;
          }
          return true;
        },
        60000));
    ++downloads;
    return true;
  }
  int downloads = 0;

  std::filesystem::path folder;
  SimBench bench;
  std::unique_ptr<LineLink> link;
};

// Two downloads to four programmers at each of two stations: every programmer's plan is a block
// of its own from its station's leases, no number in two plans, and the server's off-line
// reports carry each programmer's plan.
TEST(OfflineUnderTheLine, EveryProgrammerAndDownloadGetsABlockOfItsOwn) {
  REQUIRE_TEST_SERVER(base);
  const std::string c = FreshSchemaConninfo(base, "offline");
  OfflineStation a(c, "st-A", 12);
  OfflineStation b(c, "st-B", 30);
  std::map<uint32_t, std::string> owner;  // every planned number, and whose plan it is in
  for (int download = 0; download < 2; ++download) {
    for (OfflineStation* st : {&a, &b}) {
      const std::string name = st->link->config.station;
      // Blocks of 12 hold two plans of five: a download they cannot hold is refused once, and
      // the block it asks for lets the next click through.
      std::string refusal;
      ASSERT_TRUE(WaitFor([&] {
        if (st->Download()) return true;
        refusal = st->bench.host.boxes.back().text;
        st->bench.host.boxes.clear();
        return false;
      })) << name
          << ": " << refusal;
      EXPECT_TRUE(st->bench.host.boxes.empty()) << st->bench.host.boxes.front().text;
      for (int k = 0; k < 4; ++k) {
        const sim::JobRecord& job = st->bench.unit(k).Job();
        ASSERT_TRUE(job.received && job.blockGood) << name << k;
        EXPECT_EQ(job.snStep, 1u) << "the line's step, not the panel's";
        const std::string who = name + "/" + std::to_string(download) + "/" + std::to_string(k);
        for (uint32_t i = 0; i < 5; ++i) {
          const auto [at, fresh] = owner.emplace(job.snInitial + i * job.snStep, who);
          EXPECT_TRUE(fresh) << at->first << " in " << who << " and " << at->second;
        }
        // The plan lies inside one block the server leased to this station.
        EXPECT_EQ(
            Count(c, "SELECT count(*) FROM dravon_serial_blocks WHERE station = '" + name +
                         "' AND first_serial <= " + std::to_string(job.snInitial) + " AND " +
                         std::to_string(job.snInitial + 4) + " < first_serial + count * step"),
            1)
            << who;
        // (The simulated unit goes on counting its chips across downloads.)
        for (uint32_t serial : st->bench.unit(k).OfflineSerials()) {
          if (download > 0) break;
          EXPECT_GE(serial, job.snInitial);
          EXPECT_LT(serial, job.snInitial + 5);
        }
      }
    }
  }
  EXPECT_GE(owner.begin()->first, 7000u);
  // Each report on the server names its programmer's plan at the time.
  for (OfflineStation* st : {&a, &b}) {
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(*st->link->forwarder); }));
  }
  const auto rows = Query(c,
                          "SELECT station, channel, serial_first, serial_step, serial_count"
                          " FROM dravon_offline_reports ORDER BY station, seq");
  ASSERT_EQ(rows.size(), 2u * 2u * 4u * 3u);
  for (const auto& r : rows) {
    ASSERT_TRUE(r[2] && r[3] && r[4]);
    EXPECT_EQ(*r[3], "1");
    EXPECT_EQ(*r[4], "5");
    const auto at = owner.find(static_cast<uint32_t>(std::stoul(*r[2])));
    ASSERT_NE(at, owner.end()) << *r[2];
    EXPECT_EQ(at->second.substr(0, at->second.find('/')), *r[0]);
    EXPECT_EQ(at->second.substr(at->second.rfind('/') + 1), std::to_string(std::stoi(*r[1]) - 1));
  }
}

// Without a count a programmer would number past its block; without the server there is no
// block: either way nothing is downloaded and the box says why.
TEST(OfflineUnderTheLine, RefusedWithoutACountOrWithoutTheServer) {
  REQUIRE_TEST_SERVER(base);
  struct Case {
    const char* what;
    bool limit;
    bool server;
    const char* says;
  };
  for (const Case& k : {Case{"no count", false, true, "tick the count limit"},
                        Case{"no server", true, false, "Nothing was downloaded"}}) {
    // A port where nothing listens stands for a server that is down.
    const std::string c =
        k.server ? FreshSchemaConninfo(base, "offref") : "host=127.0.0.1 port=1 connect_timeout=1";
    OfflineStation st(c, "st-R", 40);
    st.bench.station().panel.settings.limitCount = k.limit;
    if (k.server) {
      ASSERT_TRUE(WaitFor([&] { return st.link->forwarder->Status().numbersLeft >= 20; }));
    }
    EXPECT_FALSE(st.Download()) << k.what;
    ASSERT_FALSE(st.bench.host.boxes.empty()) << k.what;
    EXPECT_NE(st.bench.host.boxes.back().text.find(k.says), std::string::npos)
        << k.what << ": " << st.bench.host.boxes.back().text;
    st.bench.Step(200);
    for (int u = 0; u < 4; ++u)
      EXPECT_FALSE(st.bench.unit(u).Job().received) << k.what;
  }
}

}  // namespace
}  // namespace dravon

namespace dravon {
namespace {

using namespace test;

ChipAttempt ReleasedAttempt(int i, const std::string& operatorName) {
  ChipAttempt a = LineAttempt(i);
  a.releaseName = "X-100 rev C";
  a.releaseDigest = std::string(64, 'e');
  a.operatorName = operatorName;
  return a;
}

// Rows name their release and operator on the line server as in the station's own record, and
// the line's queries filter by them.
TEST_F(Forwarding, RowsCarryTheReleaseAndTheOperator) {
  std::string error;
  ASSERT_TRUE(record_->AddAttempt(ReleasedAttempt(0, "Li Wei"), error)) << error;
  ASSERT_TRUE(record_->AddAttempt(ReleasedAttempt(1, "Zhang Min"), error)) << error;
  ASSERT_TRUE(record_->AddAttempt(LineAttempt(2), error)) << error;
  OfflineReport r;
  r.message = "OK=1, NG=0.";
  r.releaseName = "X-100 rev C";
  r.releaseDigest = std::string(64, 'e');
  r.operatorName = "Li Wei";
  ASSERT_TRUE(record_->AddOfflineReport(r, error)) << error;
  LineForwarder f(FastOptions(conninfo_, dir_.File(kRecordFileName), "st-A"));
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return f.Status().forwarded == 4; })) << f.Status().lastError;
  f.Stop();

  LineServer server(conninfo_);
  ASSERT_TRUE(server.Connect(error)) << error;
  LineFilter filter;
  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(QueryLineRows(server, filter, rows, error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].attempt.releaseName, "X-100 rev C");
  EXPECT_EQ(rows[0].attempt.releaseDigest, std::string(64, 'e'));
  EXPECT_EQ(rows[0].attempt.operatorName, "Li Wei");
  EXPECT_EQ(rows[2].attempt.releaseName, "");
  filter.record.operatorName = "Zhang Min";
  ASSERT_TRUE(QueryLineRows(server, filter, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].stamp.id, 2);
  filter.record.operatorName.clear();
  filter.record.release = std::string(64, 'e');
  ASSERT_TRUE(QueryLineRows(server, filter, rows, error)) << error;
  EXPECT_EQ(rows.size(), 2u);
  std::vector<StoredReport> reports;
  ASSERT_TRUE(QueryLineOffline(server, filter, reports, error)) << error;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].report.operatorName, "Li Wei");
}

// A line the administrator set up before rows named release and operator: the station, which
// may not change the tables, forwards every row without them; once the administrator has added
// the columns as the set-up script says, they arrive with them.
TEST_F(ManagedLine, AnOlderLineTakesEveryRowAndTheColumnsOnceAdded) {
  const char* tables[] = {"dravon_chip_records", "dravon_offline_reports"};
  for (const char* table : tables)
    Query(admin_,
          std::string("ALTER TABLE ") + table +
              " DROP COLUMN release_name, DROP COLUMN release_digest, DROP COLUMN operator");
  const std::string path = dir_.File(kRecordFileName);
  auto record = OpenRecord(path, "st-A");
  std::string error;
  ASSERT_TRUE(record->AddAttempt(ReleasedAttempt(0, "Li Wei"), error)) << error;
  OfflineReport r;
  r.operatorName = "Li Wei";
  ASSERT_TRUE(record->AddOfflineReport(r, error)) << error;
  {
    LineForwarder f(FastOptions(As("A"), path, "st-A"));
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return f.Status().forwarded == 2; })) << f.Status().lastError;
    f.Stop();
  }
  EXPECT_EQ(Count(admin_, "SELECT count(*) FROM dravon_chip_records"), 1);
  EXPECT_EQ(Count(admin_, "SELECT count(*) FROM dravon_offline_reports"), 1);
  {
    // The line's queries read such a table too; a filter on the missing columns finds nothing.
    LineServer server(As("B"));
    ASSERT_TRUE(server.Connect(error)) << error;
    LineFilter filter;
    std::vector<StoredAttempt> rows;
    ASSERT_TRUE(QueryLineRows(server, filter, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].attempt.operatorName, "");
    filter.record.operatorName = "Li Wei";
    ASSERT_TRUE(QueryLineRows(server, filter, rows, error)) << error;
    EXPECT_TRUE(rows.empty());
  }

  for (const char* table : tables)
    Query(admin_, std::string("ALTER TABLE ") + table +
                      " ADD COLUMN IF NOT EXISTS release_name text NOT NULL DEFAULT '',"
                      " ADD COLUMN IF NOT EXISTS release_digest text NOT NULL DEFAULT '',"
                      " ADD COLUMN IF NOT EXISTS operator text NOT NULL DEFAULT ''");
  ASSERT_TRUE(record->AddAttempt(ReleasedAttempt(1, "Zhang Min"), error)) << error;
  {
    LineForwarder f(FastOptions(As("A"), path, "st-A"));
    f.Start();
    ASSERT_TRUE(WaitFor([&] { return f.Status().forwarded == 1; })) << f.Status().lastError;
    f.Stop();
  }
  EXPECT_EQ(Count(admin_,
                  "SELECT count(*) FROM dravon_chip_records WHERE operator = 'Zhang Min'"
                  " AND release_name = 'X-100 rev C'"),
            1);
}

// The administrator's set-up script makes the columns, and a station's role fills them.
TEST_F(ManagedLine, TheSetUpScriptsTablesTakeReleaseAndOperator) {
  const std::string path = dir_.File(kRecordFileName);
  auto record = OpenRecord(path, "st-B");
  std::string error;
  ASSERT_TRUE(record->AddAttempt(ReleasedAttempt(0, "badge 7"), error)) << error;
  LineForwarder f(FastOptions(As("B"), path, "st-B"));
  f.Start();
  ASSERT_TRUE(WaitFor([&] { return f.Status().forwarded == 1; })) << f.Status().lastError;
  f.Stop();
  EXPECT_EQ(Count(admin_,
                  "SELECT count(*) FROM dravon_chip_records WHERE operator = 'badge 7' AND"
                  " release_digest = repeat('e', 64) AND station = 'st-B'"),
            1);
}

}  // namespace
}  // namespace dravon
