/*
 * Exercises the production record, the SQLite file that stores each chip attempt and each off-line
 * report, through its own open, add, query, count and export calls. Most tests open a record in
 * Write mode inside a fresh TempDir, add rows, then read them back through Query or QueryOffline
 * and the Stored* accessors, or through the CSV and JSON line exports. Other tests change the file
 * with raw SQLite behind the record's back and check that an open or a query refuses what it
 * cannot take, with a message, instead of altering or misreading the file. ParseLocalTime is
 * checked against a fixed zone.
 */
#include "persistence/production_record.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/fixed_zone.h"
#include "support/stored_rows.h"
#include "support/temp_dir.h"

namespace dravon {
namespace {

using test::FixedZone;
using test::TempDir;

// Reads the whole file in binary, so a comparison before and after an open catches any changed
// byte, line endings included.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opens the record under its usual file name in dir, in Write mode unless a test asks for Read; a
// failure returns null with the reason in error.
std::unique_ptr<ProductionRecord> OpenIn(
    const TempDir& dir, std::string& error,
    ProductionRecord::Mode mode = ProductionRecord::Mode::Write) {
  return ProductionRecord::Open(dir.File(kRecordFileName), mode, error);
}

// An attempt with every column set to something that tells it from the others.
ChipAttempt FullAttempt() {
  ChipAttempt a;
  a.operation = ChipOperation::Auto;
  a.startedUs = 1'765'555'200'000'000;  // 2025-12-12T16:00:00Z
  // The end lies 1'234'567 µs after a whole-second start, so the stored duration reads 1234 ms and
  // the UTC stamp ends in .234: the last 567 µs are dropped, not rounded up.
  a.endedUs = a.startedUs + 1'234'567;
  // Held zero-based here; the record gives it back one higher.
  a.channel = 9;
  a.port = "/dev/ttyUSB9";
  a.programmer = "DravonQ40LAP V2.07 SN 1234";
  a.firmware = "V2.07";
  a.chip = "AC7801x";
  a.project = "/home/line/job.vpj";
  a.image = "firmware.hex";
  a.acc32 = 0x00ABCDEF;
  a.crc32 = 0xFEDCBA98;
  a.sha256 = std::string(64, 'a');
  a.serial = 0x1234;
  a.passed = false;
  // 0x8B is 139 in decimal, the form the CSV and JSON exports print.
  a.code = 0x8B;
  a.message = "Verify Error!";
  return a;
}

TEST(ProductionRecord, EveryColumnComesBack) {
  // The expected local stamps carry +01:00, which holds only under the zone FixedZone fixes for
  // this test.
  FixedZone zone;
  TempDir dir;
  std::string error;
  auto record =
      ProductionRecord::Open(dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
  ASSERT_TRUE(record) << error;
  // The station name is set on the record, not on the attempt, and the off-line report added below
  // carries it too.
  record->SetStationName("line-7");
  const ChipAttempt a = FullAttempt();
  ASSERT_TRUE(record->AddAttempt(a, error)) << error;

  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  const StoredAttempt& r = rows[0];
  // Ids start at 1 in a fresh file; the uid is 36 characters, and the second row shows it differs
  // per row.
  EXPECT_EQ(r.stamp.id, 1);
  EXPECT_EQ(r.stamp.uid.size(), 36u);
  EXPECT_EQ(r.attempt.endedUs, a.endedUs);
  // The stamp comes from endedUs, not startedUs: the start is a whole second and the end 1.234567
  // s later, giving .234 in both the UTC and the local form.
  EXPECT_EQ(r.stamp.timeUtc, "2025-12-12T16:00:01.234Z");
  EXPECT_EQ(r.stamp.timeLocal, "2025-12-12T17:00:01.234+01:00");
  EXPECT_EQ(r.stamp.station, "line-7");
  // Channels come back one higher than ChipAttempt holds them: 9 reads as 10, and the off-line
  // report's 3 as 4.
  EXPECT_EQ(StoredChannel(r), 10);
  EXPECT_EQ(r.attempt.port, a.port);
  EXPECT_EQ(r.attempt.programmer, a.programmer);
  EXPECT_EQ(r.attempt.firmware, a.firmware);
  EXPECT_EQ(StoredOperation(r), "auto");
  EXPECT_EQ(r.attempt.chip, a.chip);
  EXPECT_EQ(r.attempt.image, a.image);
  EXPECT_EQ(StoredAcc32(r), a.acc32);
  EXPECT_EQ(StoredCrc32(r), a.crc32);
  EXPECT_EQ(r.attempt.sha256, a.sha256);
  EXPECT_EQ(StoredSerial(r), a.serial);
  EXPECT_EQ(StoredCode(r), 0x8B);
  EXPECT_FALSE(r.attempt.passed);
  EXPECT_EQ(r.attempt.message, a.message);
  EXPECT_EQ(StoredDurationMs(r), 1234);
  EXPECT_EQ(r.attempt.project, a.project);

  // What an attempt does not have stays empty, not 0: no image, no number, no code.
  ChipAttempt bare;
  // Only operation and passed are set, so the numeric columns must come back as empty optionals
  // and a filter or export can tell none from 0.
  bare.operation = ChipOperation::Erase;
  bare.passed = true;
  ASSERT_TRUE(record->AddAttempt(bare, error)) << error;
  rows.clear();
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].stamp.id, 2);
  EXPECT_NE(rows[1].stamp.uid, rows[0].stamp.uid);
  EXPECT_EQ(StoredOperation(rows[1]), "erase");
  EXPECT_FALSE(StoredAcc32(rows[1]));
  EXPECT_FALSE(StoredCrc32(rows[1]));
  EXPECT_FALSE(StoredSerial(rows[1]));
  EXPECT_FALSE(StoredCode(rows[1]));
  EXPECT_TRUE(rows[1].attempt.passed);

  OfflineReport o;
  o.atUs = a.endedUs;
  o.channel = 3;
  o.port = "/dev/ttyUSB3";
  o.programmer = a.programmer;
  o.firmware = a.firmware;
  o.code = 0x31;
  o.passed = false;
  o.okCount = 41;
  o.ngCount = 2;
  o.message = "Programming Completed : Failed!";
  ASSERT_TRUE(record->AddOfflineReport(o, error)) << error;
  std::vector<StoredReport> reports;
  ASSERT_TRUE(record->QueryOffline({}, reports, error)) << error;
  ASSERT_EQ(reports.size(), 1u);
  const StoredReport& q = reports[0];
  // Off-line reports are numbered apart from attempts, so the first one is id 1 even after two
  // attempts.
  EXPECT_EQ(q.stamp.id, 1);
  EXPECT_EQ(q.stamp.uid.size(), 36u);
  EXPECT_EQ(q.stamp.timeLocal, "2025-12-12T17:00:01.234+01:00");
  EXPECT_EQ(q.stamp.station, "line-7");
  EXPECT_EQ(StoredChannel(q), 4);
  EXPECT_EQ(q.report.port, o.port);
  EXPECT_EQ(q.report.programmer, o.programmer);
  EXPECT_EQ(q.report.firmware, o.firmware);
  EXPECT_EQ(StoredCode(q), 0x31);
  EXPECT_FALSE(q.report.passed);
  EXPECT_EQ(q.report.okCount, 41);
  EXPECT_EQ(q.report.ngCount, 2);
  EXPECT_EQ(q.report.message, o.message);
}

// Ids go on ascending across program runs; the file is in WAL mode with FULL synchronous writes.
TEST(ProductionRecord, IdsAscendAcrossRunsInWalMode) {
  TempDir dir;
  std::string error;
  for (int run = 0; run < 2; ++run) {
    // Each pass opens and closes the record, so the second id is given after the file was closed
    // and opened again.
    auto record = OpenIn(dir, error);
    ASSERT_TRUE(record) << error;
    ASSERT_TRUE(record->AddAttempt(FullAttempt(), error)) << error;
  }
  // The third open is read-only and comes after both writers have closed.
  auto record = OpenIn(dir, error, ProductionRecord::Mode::Read);
  ASSERT_TRUE(record) << error;
  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(record->Query({}, rows, error));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_LT(rows[0].stamp.id, rows[1].stamp.id);
  EXPECT_FALSE(record->AddAttempt(FullAttempt(), error));  // read-only stays read-only
  // A second, raw connection checks the journal mode; SQLite keeps WAL mode in the file itself, so
  // a fresh connection reports it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File(kRecordFileName).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Builds a filter from five optional bounds; an empty optional leaves that bound off.
RecordFilter Filter(std::optional<int64_t> fromUs, std::optional<int64_t> toUs,
                    std::optional<int> channel, std::optional<bool> passed,
                    std::optional<uint32_t> serial) {
  RecordFilter f;
  f.fromUs = fromUs;
  f.toUs = toUs;
  f.channel = channel;
  f.passed = passed;
  f.serial = serial;
  return f;
}

// Lets through only rows whose id is greater than id: After(2) gives 3 and 4, After(4) nothing.
RecordFilter After(int64_t id) {
  RecordFilter f;
  f.afterId = id;
  return f;
}

// Filters on a piece of the image name, optionally keeping only the newest matching rows.
RecordFilter Image(std::string part, size_t newest = 0) {
  RecordFilter f;
  f.imagePart = std::move(part);
  f.newest = newest;
  return f;
}

RecordFilter Newest(size_t n, std::optional<bool> passed = {}) {
  RecordFilter f;
  f.newest = n;
  f.passed = passed;
  return f;
}

// Rows with the values each filter looks at, and which of them each filter lets through.
TEST(ProductionRecord, Filters) {
  TempDir dir;
  std::string error;
  auto record = OpenIn(dir, error);
  ASSERT_TRUE(record) << error;
  struct Row {
    int64_t atUs;
    int channel;  // 0..9
    bool passed;
    std::optional<uint32_t> serial;
    const char* image;
  };
  // Channels are zero-based here while the channel filter is one-based like the stored value:
  // "channel 2" finds the two rows with channel 1, "channel 10" the row with channel 9.
  const Row rows[] = {
      {1000, 0, true, 0x1234, "Motor_V2.hex"},        // id 1
      {2000, 1, false, 0x1235, "motor_v3.HEX"},       // id 2
      {3000, 1, true, std::nullopt, "pump_v2.elf"},   // id 3
      {4000, 9, false, 0x1234, "PUMP-100%_v2.srec"},  // id 4: the same number again
  };
  for (const Row& r : rows) {
    ChipAttempt a = FullAttempt();
    a.endedUs = r.atUs;
    // Start and end are the same time, so the from and to cases hold whichever of the two the
    // filter compares.
    a.startedUs = r.atUs;
    a.channel = r.channel;
    a.passed = r.passed;
    a.serial = r.serial;
    a.image = r.image;
    ASSERT_TRUE(record->AddAttempt(a, error)) << error;
  }
  struct Case {
    const char* name;
    RecordFilter filter;
    std::vector<int64_t> ids;
  };
  // Time bounds are inclusive at both ends, and a span whose start is after its end gives no rows
  // rather than failing. Newest keeps the last rows in ascending id order, applied after the other
  // filters: Newest(1, true) picks 3 of the passing 1 and 3, and Image("v2", 2) picks 3 and 4 of
  // the case-insensitive matches 1, 3 and 4.
  const Case cases[] = {
      {"all", Filter({}, {}, {}, {}, {}), {1, 2, 3, 4}},
      {"from, inclusive", Filter(2000, {}, {}, {}, {}), {2, 3, 4}},
      {"to, inclusive", Filter({}, 2000, {}, {}, {}), {1, 2}},
      {"between", Filter(1500, 3500, {}, {}, {}), {2, 3}},
      {"empty span", Filter(3500, 1500, {}, {}, {}), {}},
      {"channel 2", Filter({}, {}, 2, {}, {}), {2, 3}},
      {"channel 10", Filter({}, {}, 10, {}, {}), {4}},
      {"pass", Filter({}, {}, {}, true, {}), {1, 3}},
      {"fail", Filter({}, {}, {}, false, {}), {2, 4}},
      {"serial", Filter({}, {}, {}, {}, 0x1234), {1, 4}},
      {"serial never given", Filter({}, {}, {}, {}, 0x9999), {}},
      {"after a row", After(2), {3, 4}},
      {"after the last row", After(4), {}},
      {"all at once", Filter(1000, 4000, 10, false, 0x1234), {4}},
      {"image part in any case", Image("MOTOR"), {1, 2}},
      {"image part across the name", Image("r_v"), {1, 2}},
      {"image part with a percent sign, taken as it is", Image("100%"), {4}},
      {"image part nowhere", Image("valve"), {}},
      {"newest two, oldest first", Newest(2), {3, 4}},
      {"newest of more than there are", Newest(9), {1, 2, 3, 4}},
      {"newest after the other filters", Newest(1, true), {3}},
      {"newest of an image", Image("v2", 2), {3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<StoredAttempt> got;
    ASSERT_TRUE(record->Query(c.filter, got, error)) << error;
    std::vector<int64_t> ids;
    for (const StoredAttempt& r : got)
      ids.push_back(r.stamp.id);
    EXPECT_EQ(ids, c.ids) << c.name;
    // The count is of every row the filter lets through, the newest bound left aside.
    RecordFilter all = c.filter;
    // Count must ignore newest: for Newest(2) it still reports 4, the size of the unbounded query.
    all.newest = 0;
    std::vector<StoredAttempt> every;
    ASSERT_TRUE(record->Query(all, every, error)) << error;
    int64_t count = -1;
    ASSERT_TRUE(record->Count(c.filter, count, error)) << error;
    EXPECT_EQ(count, static_cast<int64_t>(every.size())) << c.name;
  }
}

// Text from outside (file names, identities, messages) reaches the exports intact: CSV fields
// quoted as RFC 4180 says, JSON strings escaped, and nothing of it read as SQL.
TEST(ProductionRecord, HostileTextInTheExports) {
  TempDir dir;
  std::string error;
  auto record = OpenIn(dir, error);
  ASSERT_TRUE(record) << error;
  // Each awkward value sits in its own column, so a quoting mistake shows in one field: a comma in
  // the station, quotes and a comma in the image, CR LF, tab, a control byte and a backslash in
  // the message, SQL text in the programmer, UTF-8 bytes in the project.
  record->SetStationName("st,1");
  ChipAttempt a = FullAttempt();
  a.image = "a \"quoted\", file.hex";
  a.message = "line one\r\nline two\t\x01\\end";
  a.programmer = "'); DROP TABLE chip_attempt; --";
  a.project = "\xe9\xa1\xb9\xe7\x9b\xae.pmw";  // UTF-8 passes as it is
  ASSERT_TRUE(record->AddAttempt(a, error)) << error;
  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  const StoredAttempt& r = rows[0];
  // The SQL text is stored and read back verbatim, and the table it names still answers the query.
  EXPECT_EQ(r.attempt.programmer, a.programmer);
  EXPECT_EQ(r.attempt.message, a.message);

  const std::string csv = CsvLine(r);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  EXPECT_NE(csv.find(",\"st,1\","), std::string::npos) << csv;
  EXPECT_NE(csv.find(",\"a \"\"quoted\"\", file.hex\","), std::string::npos) << csv;
  // CR LF and control bytes inside a quoted field are kept raw, not escaped.
  EXPECT_NE(csv.find(",\"line one\r\nline two\t\x01\\end\","), std::string::npos) << csv;
  EXPECT_NE(csv.find(",'); DROP TABLE chip_attempt; --,"), std::string::npos) << csv;
  // The serial is written as eight hex digits, the result as "fail" and its code 0x8B as decimal
  // 139.
  EXPECT_NE(csv.find(",0x00001234,fail,139,"), std::string::npos) << csv;
  // As many fields as the header names, counting only commas outside quotes.
  auto fields = [](const std::string& line) {
    // Counts as a CSV reader would: each quote flips the state, so a doubled quote flips twice and
    // stays inside the field.
    int n = 1;
    bool quoted = false;
    for (char ch : line) {
      if (ch == '"') quoted = !quoted;
      n += ch == ',' && !quoted;
    }
    return n;
  };
  EXPECT_EQ(fields(csv), fields(CsvHeader()));

  const std::string json = JsonLine(r);
  EXPECT_EQ(json.back(), '\n');
  // The message's CR LF must be escaped in JSON, so the only raw newline left is the terminator.
  EXPECT_EQ(json.find('\n'), json.size() - 1);  // one line per row
  EXPECT_NE(json.find(R"("image":"a \"quoted\", file.hex")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("message":"line one\r\nline two\t\u0001\\end")"), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"project\":\"\xe9\xa1\xb9\xe7\x9b\xae.pmw\""), std::string::npos);
  // In JSON the serial is a hex string while result_code stays a number, and an absent code is
  // written as null.
  EXPECT_NE(json.find(R"("serial":"0x00001234")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("result_code":139)"), std::string::npos) << json;
  StoredAttempt noCode = r;
  noCode.attempt.code.reset();
  EXPECT_NE(JsonLine(noCode).find(R"("result_code":null)"), std::string::npos);
}

// What is at the record's path and is not a record of this layout is refused and left exactly
// as it was: another program's database, a newer layout, a file that is no database at all.
TEST(ProductionRecord, ForeignOrNewerFilesAreLeftAlone) {
  struct Case {
    const char* name;
    const char* sql;  // run on a fresh SQLite file; nullptr: the text below is the file
    const char* text;
    const char* said;
  };
  // "another application id" sets only the id and version, no tables, so the id alone marks the
  // file as foreign; "newer layout" uses the id the record accepts as its own with user_version 2,
  // so the message names a newer program instead.
  const Case cases[] = {
      {"another program's", "CREATE TABLE parts(id INTEGER); INSERT INTO parts VALUES (7);",
       nullptr, "is not a production record"},
      {"another application id", "PRAGMA application_id = 1234; PRAGMA user_version = 1;", nullptr,
       "is not a production record"},
      {"newer layout",
       "PRAGMA application_id = 1146246738; PRAGMA user_version = 2; CREATE TABLE x(a);", nullptr,
       "written by a newer program"},
      {"text file", nullptr, "id,serial\n1,0x1234\n", "is not a production record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File(kRecordFileName);
    if (c.sql) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    } else {
      test::WriteFile(path, c.text);
    }
    // Snapshot taken before any open and compared after both modes have tried.
    const std::string before = ReadBytes(path);
    // Both modes must refuse, and the message must name both the reason and the path.
    for (auto mode : {ProductionRecord::Mode::Write, ProductionRecord::Mode::Read}) {
      std::string error;
      EXPECT_FALSE(ProductionRecord::Open(path, mode, error));
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
      EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_EQ(ReadBytes(path), before);
    // No WAL side file may appear, which would show the open had begun to write.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

// Reading never makes a record where there was none.
TEST(ProductionRecord, ReadingAMissingRecord) {
  TempDir dir;
  std::string error;
  // Read mode on a missing path fails with "no such file" and, as checked next, creates nothing.
  EXPECT_FALSE(OpenIn(dir, error, ProductionRecord::Mode::Read));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.File(kRecordFileName)));
}

TEST(ProductionRecord, LocalTimesFromTheCommandLine) {
  FixedZone zone;
  // 2026-12-12T00:00:00+01:00
  const int64_t midnight = (1'765'497'600LL + 365LL * 86400 - 3600) * 1'000'000;
  struct Case {
    const char* text;
    bool endOfDay;
    std::optional<int64_t> us;
  };
  // 08:30 is 30'600 s after midnight. With endOfDay the result is the last microsecond of the span
  // the text names: the day (86'400 s − 1 µs), the minute (30'660 s − 1 µs) or the second (30'616
  // s − 1 µs). Impossible dates, hour 24, an hour without minutes, a zone suffix, another order,
  // unpadded fields and empty text are all refused.
  const Case cases[] = {
      {"2026-12-12", false, midnight},
      {"2026-12-12", true, midnight + 86'400'000'000LL - 1},
      {"2026-12-12T08:30", false, midnight + 30'600'000'000LL},
      {"2026-12-12 08:30", false, midnight + 30'600'000'000LL},
      {"2026-12-12T08:30", true, midnight + 30'660'000'000LL - 1},
      {"2026-12-12T08:30:15", false, midnight + 30'615'000'000LL},
      {"2026-12-12T08:30:15", true, midnight + 30'616'000'000LL - 1},
      {"2026-02-30", false, std::nullopt},
      {"2026-13-01", false, std::nullopt},
      {"2026-12-12T24:00", false, std::nullopt},
      {"2026-12-12T08", false, std::nullopt},
      {"2026-12-12T08:30:15Z", false, std::nullopt},
      {"12/12/2026", false, std::nullopt},
      {"2026-1-2", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    int64_t us = 0;
    // The value is compared only when the parse succeeds; on failure only the result is checked.
    const bool ok = ParseLocalTime(c.text, c.endOfDay, us);
    EXPECT_EQ(ok, c.us.has_value()) << c.text;
    if (ok && c.us) {
      EXPECT_EQ(us, *c.us) << c.text;
    }
  }
}

}  // namespace
}  // namespace dravon

namespace dravon {
namespace {

// A record written before rows named their release and operator: read as it is (those columns
// empty, a filter on them letting nothing through), and given the columns, its rows kept, when
// a station opens it to write.
// A file edited by hand or by another tool may hold values no field takes: the query says so and
// reads nothing, rather than wrapping a number; an empty optional value reads empty.
TEST(ProductionRecord, ValuesOutsideTheirFieldsAreRefusedOnRead) {
  struct Case {
    const char* update;
    bool offline;
    bool readable;
  };
  // Each refused update puts one column past its field's range: 4294967297 is 2^32 + 1 for the
  // channel, 4294967296 is 2^32 for the CRC and the plan's first serial, 2147483648 one above the
  // largest int32 for the code, -2147483649 one below the smallest for ok_count. 4294967295, the
  // largest uint32 serial, still reads.
  const Case cases[] = {
      {"UPDATE chip_attempt SET channel = 4294967297", false, false},
      {"UPDATE chip_attempt SET serial = -1", false, false},
      {"UPDATE chip_attempt SET image_crc32 = 4294967296", false, false},
      {"UPDATE chip_attempt SET result_code = 2147483648", false, false},
      {"UPDATE chip_attempt SET serial = NULL, result_code = NULL, image_acc32 = NULL", false,
       true},
      {"UPDATE chip_attempt SET serial = 4294967295, message = ''", false, true},
      {"UPDATE offline_report SET ok_count = -2147483649", true, false},
      {"UPDATE offline_report SET serial_first = 4294967296", true, false},
      {"UPDATE offline_report SET serial_step = NULL, serial_count = 0", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    TempDir dir;
    const std::string path = dir.File(kRecordFileName);
    std::string error;
    {
      // The record lives in an inner scope, so it is closed before raw SQLite edits the file.
      auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
      ASSERT_TRUE(record) << error;
      ASSERT_TRUE(record->AddAttempt(FullAttempt(), error)) << error;
      OfflineReport o;
      // First 7, step 1 and count 100 let the readable off-line case show a NULL step reading
      // empty and a count of 0 reading 0 while first stays 7.
      o.planFirst = 7;
      o.planStep = 1;
      o.planCount = 100;
      ASSERT_TRUE(record->AddOfflineReport(o, error)) << error;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.update, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // The open still succeeds; range is checked on the query, not at open.
    auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Read, error);
    ASSERT_TRUE(record) << error;
    // Cleared so that any "out of range" found below comes from the query alone.
    error.clear();
    bool ok = false;
    size_t count = 0;
    if (c.offline) {
      std::vector<StoredReport> rows;
      ok = record->QueryOffline({}, rows, error);
      count = rows.size();
      if (ok) {
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(StoredPlanFirst(rows[0]), 7u);
        EXPECT_FALSE(StoredPlanStep(rows[0]));
        EXPECT_EQ(StoredPlanCount(rows[0]), 0u);
      }
    } else {
      std::vector<StoredAttempt> rows;
      ok = record->Query({}, rows, error);
      count = rows.size();
      if (ok) {
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(StoredChannel(rows[0]), 10);
        EXPECT_EQ(rows[0].attempt.passed, false);
        // The two readable attempt cases are told apart by the serial: the 0xFFFFFFFF case changes
        // only serial and message, while the NULL case empties serial, code and acc32 and leaves
        // the CRC.
        if (StoredSerial(rows[0])) {
          EXPECT_EQ(*StoredSerial(rows[0]), 0xFFFFFFFFu);
          EXPECT_EQ(rows[0].attempt.message, "");
          EXPECT_EQ(StoredCode(rows[0]), 0x8B);
        } else {
          EXPECT_FALSE(StoredCode(rows[0]));
          EXPECT_FALSE(StoredAcc32(rows[0]));
          EXPECT_EQ(StoredCrc32(rows[0]), 0xFEDCBA98u);
        }
      }
    }
    EXPECT_EQ(ok, c.readable) << error;
    if (!c.readable) {
      // A refused query yields no partial rows.
      EXPECT_EQ(count, 0u);
      EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
  }
}

TEST(ProductionRecord, RowsNameReleaseAndOperatorAlsoInAnOlderRecord) {
  TempDir dir;
  const std::string path = dir.File(kRecordFileName);
  std::string error;
  {
    auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
    ASSERT_TRUE(record) << error;
    ASSERT_TRUE(record->AddAttempt(FullAttempt(), error)) << error;
    OfflineReport o;
    o.message = "OK=1, NG=0.";
    ASSERT_TRUE(record->AddOfflineReport(o, error)) << error;
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Dropping the three columns from both tables gives the file the layout without release and
  // operator columns.
  for (const char* table : {"chip_attempt", "offline_report"}) {
    for (const char* column : {"release_name", "release_digest", "operator"}) {
      const std::string sql = std::string("ALTER TABLE ") + table + " DROP COLUMN " + column;
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
  }
  sqlite3_close(db);

  RecordFilter byOperator;
  byOperator.operatorName = "Li Wei";
  {
    // Read mode opens that layout without adding columns: the operator reads empty and a filter on
    // it matches nothing.
    auto old = ProductionRecord::Open(path, ProductionRecord::Mode::Read, error);
    ASSERT_TRUE(old) << error;
    std::vector<StoredAttempt> rows;
    ASSERT_TRUE(old->Query({}, rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].attempt.operatorName, "");
    EXPECT_EQ(rows[0].attempt.message, "Verify Error!");
    rows.clear();
    ASSERT_TRUE(old->Query(byOperator, rows, error)) << error;
    EXPECT_TRUE(rows.empty());
    std::vector<StoredReport> reports;
    ASSERT_TRUE(old->QueryOffline({}, reports, error)) << error;
    EXPECT_EQ(reports.size(), 1u);
  }

  // Write mode adds the missing columns and keeps the existing row, which stays id 1 with an empty
  // release name.
  auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  ASSERT_TRUE(record) << error;
  ChipAttempt a = FullAttempt();
  a.releaseName = "X-100 rev C";
  a.releaseDigest = std::string(64, 'd');
  a.operatorName = "Li Wei";
  ASSERT_TRUE(record->AddAttempt(a, error)) << error;
  // The second attempt differs only in operator, so the operator filter must match whole: it
  // returns id 2 alone.
  a.operatorName = "Zhang, \"Badge 7\"";
  ASSERT_TRUE(record->AddAttempt(a, error)) << error;
  OfflineReport o;
  o.releaseName = "X-100 rev C";
  o.releaseDigest = std::string(64, 'd');
  o.operatorName = "Li Wei";
  ASSERT_TRUE(record->AddOfflineReport(o, error)) << error;

  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].attempt.releaseName, "");
  EXPECT_EQ(rows[1].attempt.releaseName, "X-100 rev C");
  EXPECT_EQ(rows[1].attempt.releaseDigest, std::string(64, 'd'));
  EXPECT_EQ(rows[1].attempt.operatorName, "Li Wei");
  rows.clear();
  ASSERT_TRUE(record->Query(byOperator, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].stamp.id, 2);
  int64_t count = 0;
  RecordFilter byRelease;
  // The release filter takes either the release name or its digest and counts ids 2 and 3 for
  // each; the partial name "X-100" counts none.
  for (const std::string& release : {std::string("X-100 rev C"), std::string(64, 'd')}) {
    byRelease.release = release;
    ASSERT_TRUE(record->Count(byRelease, count, error)) << error;
    EXPECT_EQ(count, 2) << release;
  }
  byRelease.release = "X-100";  // a name is matched whole
  ASSERT_TRUE(record->Count(byRelease, count, error)) << error;
  EXPECT_EQ(count, 0);
  std::vector<StoredReport> reports;
  ASSERT_TRUE(record->QueryOffline(byOperator, reports, error)) << error;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].report.releaseName, "X-100 rev C");

  // The exports end each line with the three, quoted where the text asks for it.
  EXPECT_NE(CsvHeader().find(",project,release_name,release_digest,operator\r\n"),
            std::string::npos);
  rows.clear();
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  // rows[2] has a comma and quotes in its operator, so that field is quoted with doubled quotes,
  // while the release name, holding neither, stays bare.
  const std::string line = CsvLine(rows[2]);
  EXPECT_NE(line.find(",X-100 rev C," + std::string(64, 'd') + ",\"Zhang, \"\"Badge 7\"\"\"\r\n"),
            std::string::npos)
      << line;
  const std::string json = JsonLine(rows[2]);
  EXPECT_NE(json.find("\"release_name\":\"X-100 rev C\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"operator\":\"Zhang, \\\"Badge 7\\\"\""), std::string::npos) << json;
  // The off-line plan's columns follow them.
  EXPECT_NE(OfflineCsvHeader().find(",message,release_name,release_digest,operator,serial_first,"
                                    "serial_step,serial_count\r\n"),
            std::string::npos);
  EXPECT_NE(OfflineJsonLine(reports[0]).find("\"operator\":\"Li Wei\""), std::string::npos);
}

}  // namespace
}  // namespace dravon
