// The record's layouts as readers outside this program see them: the SQLite tables a new record
// gets, the CSV and JSON exports, and the values forwarded to the line server. Other programs,
// scripts and older stations read these byte for byte, so each is pinned whole here.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "line/line_local.h"
#include "line/line_server.h"
#include "persistence/production_record.h"
#include "persistence/record_columns.h"
#include "support/fixed_zone.h"
#include "support/temp_dir.h"

namespace dravon {
namespace {

using test::FixedZone;
using test::TempDir;

// Every text a reader could trip on: separators, quotes, line breaks, a backslash, a control
// character and characters outside ASCII.
const std::string kAwkward = "a,b \"q\"\r\nnext\tline \\ \x01 \xe6\xb5\x8b\xc3\x9c";

// Sets every field of a chip attempt, with the awkward text in most of the text fields and the
// edge values 0, 0xFFFFFFFF and 0xFF in the numbers. The full-row cases of every export are
// written against this attempt.
ChipAttempt FullAttempt() {
  ChipAttempt a;
  a.operation = ChipOperation::Auto;
  a.startedUs = 1'765'555'200'000'000;  // 2025-12-12T16:00:00Z
  // Ends 1,234,567 µs after the start. The exports show 1234 for duration_ms, cut to whole
  // milliseconds, and 16:00:01.234Z for time_utc, so the row's time is the end and not the start.
  a.endedUs = a.startedUs + 1'234'567;
  // The channel is held from zero. The 9 here comes out as 10 in the CSV, the JSON and the line
  // server row, just as the bare row's default comes out as 1.
  a.channel = 9;
  a.port = "/dev/ttyUSB9 " + kAwkward;
  a.programmer = "DravonQ40LAP, " + kAwkward;
  // A trailing quote must be doubled in CSV ("V2.07""") and escaped with a backslash in JSON.
  a.firmware = "V2.07\"";
  a.chip = "AC7801x,\n";
  a.project = "/home/\xe7\xba\xbf/job.vpj";
  a.releaseName = "X-100 \"rev\" C";
  a.releaseDigest = std::string(64, 'd');
  a.operatorName = "Zhang, Wei\n";
  a.image = "fw, \"main\".hex";
  // The acc32, crc32 and serial values come out in CSV and JSON as eight-digit hex strings
  // (0x00000000, 0xFFFFFFFF). In the line server row they come out as plain decimals (0,
  // 4294967295).
  a.acc32 = 0;
  a.crc32 = 0xFFFFFFFF;
  a.sha256 = std::string(64, 'a');
  a.serial = 0xFFFFFFFF;
  a.passed = false;
  // With passed false, the exports show the result as fail and the code 0xFF as 255.
  a.code = 0xFF;
  a.message = kAwkward;
  return a;
}

// Sets every field of an off-line report. Channel 0 exports as 1, code 0x31 as 49, and okCount is
// the largest 32-bit signed value.
OfflineReport FullReport() {
  OfflineReport o;
  // The extra microseconds are cut when formatted, so the times read 16:00:01.234Z and
  // 17:00:01.234+01:00, and the server row keeps the whole 1765555201234567.
  o.atUs = 1'765'555'201'234'567;
  o.channel = 0;
  o.port = "COM3, " + kAwkward;
  o.programmer = "DravonQ40LAP \"7\"";
  o.firmware = "V2.07\r\n";
  o.code = 0x31;
  o.passed = true;
  o.okCount = 2147483647;
  o.ngCount = 0;
  o.message = kAwkward;
  o.releaseName = "X-100, rev C";
  o.releaseDigest = std::string(64, 'e');
  o.operatorName = "\xe6\x9d\x8e \"Li\"";
  // The plan's first serial shows as 0xFFFFFFF0 in CSV and JSON but as 4294967280 on the server.
  // The step shows as the decimal 4294967295 everywhere, and a count of 0 stays 0 rather than
  // null.
  o.planFirst = 0xFFFFFFF0;
  o.planStep = 4294967295u;
  o.planCount = 0;
  return o;
}

// The text with every uid of the rows put back as "<uid>", since a uid is made at random.
std::string WithoutUids(std::string text, const std::vector<std::string>& uids) {
  // After each replacement the next search starts where "<uid>" was put, so every later occurrence
  // is still found. The order of the uids does not matter.
  for (const std::string& uid : uids) {
    for (size_t at = text.find(uid); at != std::string::npos; at = text.find(uid, at))
      text.replace(at, uid.size(), "<uid>");
  }
  return text;
}

// Each value goes in brackets and a null goes in as NULL, each followed by "|". This keeps an
// empty text ("[]") apart from a missing value in the expected rows.
std::string Joined(const PgRow& row, const std::vector<std::string>& uids) {
  std::string out;
  for (const PgValue& v : row)
    out += (v ? "[" + WithoutUids(*v, uids) + "]" : std::string("NULL")) + "|";
  return out;
}

// Holds the rows read back after writing, attempts and reports each in the order the tests index
// them, and the uids of all of them for masking.
struct Written {
  std::vector<StoredAttempt> attempts;
  std::vector<StoredReport> reports;
  std::vector<std::string> uids;
};

// A record with a full chip row, a bare one (no image, number or code), a full off-line report
// and one without a plan.
void WriteRows(const std::string& path, Written& w) {
  // Filled by a failing call and streamed into the assertion message.
  std::string error;
  auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  // A fatal assertion here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well.
  ASSERT_TRUE(record) << error;
  // The station name goes into every row and needs quoting in CSV and escaping in JSON.
  record->SetStationName("line-7, \"east\"");
  ASSERT_TRUE(record->AddAttempt(FullAttempt(), error)) << error;
  // Only the operation, times and result are set. The exports show empty text, channel 1, and null
  // for the image digests, serial and result code.
  ChipAttempt bare;
  bare.operation = ChipOperation::Erase;
  bare.startedUs = 1'765'555'200'000'000;
  bare.endedUs = bare.startedUs;  // no time at all
  bare.passed = true;
  ASSERT_TRUE(record->AddAttempt(bare, error)) << error;
  ASSERT_TRUE(record->AddOfflineReport(FullReport(), error)) << error;
  // Sets only time, channel and code. The serial plan comes back null in every layout, the default
  // passed prints as fail, and 0xFE prints as 254.
  OfflineReport noPlan;
  noPlan.atUs = 1'765'555'200'000'000;
  noPlan.channel = 9;
  noPlan.code = 0xFE;
  ASSERT_TRUE(record->AddOfflineReport(noPlan, error)) << error;
  // The tests take index 0 as the full row and index 1 as the bare one, so the query must return
  // rows in the order they were added; the id 1 and 2 in the expected text confirm this.
  ASSERT_TRUE(record->Query({}, w.attempts, error)) << error;
  ASSERT_TRUE(record->QueryOffline({}, w.reports, error)) << error;
  ASSERT_EQ(w.attempts.size(), 2u);
  ASSERT_EQ(w.reports.size(), 2u);
  // Uids from both tables go in one list, since WithoutUids masks all of them in any text.
  for (const StoredAttempt& r : w.attempts)
    w.uids.push_back(r.stamp.uid);
  for (const StoredReport& r : w.reports)
    w.uids.push_back(r.stamp.uid);
}

TEST(RecordLayout, TheExportsOfEveryColumn) {
  // The expected local times carry +01:00, so the zone stays fixed for the whole test, including
  // while the rows are written.
  FixedZone zone;
  TempDir dir;
  Written w;
  ASSERT_NO_FATAL_FAILURE(WriteRows(dir.File(kRecordFileName), w));
  const struct {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"chip CSV header", CsvHeader(),
       "id,uid,time_utc,time_local,station,channel,port,programmer,firmware,operation,chip,image,"
       "image_acc32,image_crc32,image_sha256,serial,result,result_code,message,duration_ms,project,"
       "release_name,release_digest,operator\r\n"
       ""},
      {"full chip CSV", WithoutUids(CsvLine(w.attempts[0]), w.uids),
       "1,<uid>,2025-12-12T16:00:01.234Z,2025-12-12T17:00:01.234+01:00,\"line-7, "
       "\"\"east\"\"\",10,\"/dev/ttyUSB9 a,b \"\"q\"\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"DravonQ40LAP, a,b \"\"q\"\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"V2.07\"\"\",auto,\"AC7801x,\n"
       "\",\"fw, "
       "\"\"main\"\".hex\",0x00000000,0xFFFFFFFF,"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,0xFFFFFFFF,fail,255,\"a,b "
       "\"\"q\"\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",1234,/home/\xe7"
       "\xba"
       "\xbf"
       "/job.vpj,\"X-100 \"\"rev\"\" "
       "C\",dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd,\"Zhang, Wei\n"
       "\"\r\n"
       ""},
      {"bare chip CSV", WithoutUids(CsvLine(w.attempts[1]), w.uids),
       "2,<uid>,2025-12-12T16:00:00.000Z,2025-12-12T17:00:00.000+01:00,\"line-7, "
       "\"\"east\"\"\",1,,,,erase,,,,,,,pass,,,0,,,,\r\n"
       ""},
      {"full chip JSON", WithoutUids(JsonLine(w.attempts[0]), w.uids),
       "{\"id\":1,\"uid\":\"<uid>\",\"time_utc\":\"2025-12-12T16:00:01.234Z\",\"time_local\":"
       "\"2025-12-12T17:00:01.234+01:00\",\"station\":\"line-7, "
       "\\\"east\\\"\",\"channel\":10,\"port\":\"/dev/ttyUSB9 a,b \\\"q\\\"\\r\\nnext\\tline \\\\ "
       "\\u0001 \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"programmer\":\"DravonQ40LAP, a,b \\\"q\\\"\\r\\nnext\\tline \\\\ \\u0001 \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"firmware\":\"V2.07\\\"\",\"operation\":\"auto\",\"chip\":\"AC7801x,\\n\",\"image\":"
       "\"fw, "
       "\\\"main\\\".hex\",\"image_acc32\":\"0x00000000\",\"image_crc32\":\"0xFFFFFFFF\",\"image_"
       "sha256\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\"serial\":"
       "\"0xFFFFFFFF\",\"result\":\"fail\",\"result_code\":255,\"message\":\"a,b "
       "\\\"q\\\"\\r\\nnext\\tline \\\\ \\u0001 \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"duration_ms\":1234,\"project\":\"/home/\xe7"
       "\xba"
       "\xbf"
       "/job.vpj\",\"release_name\":\"X-100 \\\"rev\\\" "
       "C\",\"release_digest\":"
       "\"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd\",\"operator\":\"Zhang, "
       "Wei\\n\"}\n"
       ""},
      {"bare chip JSON", WithoutUids(JsonLine(w.attempts[1]), w.uids),
       "{\"id\":2,\"uid\":\"<uid>\",\"time_utc\":\"2025-12-12T16:00:00.000Z\",\"time_local\":"
       "\"2025-12-12T17:00:00.000+01:00\",\"station\":\"line-7, "
       "\\\"east\\\"\",\"channel\":1,\"port\":\"\",\"programmer\":\"\",\"firmware\":\"\","
       "\"operation\":\"erase\",\"chip\":\"\",\"image\":\"\",\"image_acc32\":null,\"image_crc32\":"
       "null,\"image_sha256\":\"\",\"serial\":null,\"result\":\"pass\",\"result_code\":null,"
       "\"message\":\"\",\"duration_ms\":0,\"project\":\"\",\"release_name\":\"\",\"release_"
       "digest\":\"\",\"operator\":\"\"}\n"
       ""},
      {"off-line CSV header", OfflineCsvHeader(),
       "id,uid,time_utc,time_local,station,channel,port,programmer,firmware,result,result_code,ok_"
       "count,ng_count,message,release_name,release_digest,operator,serial_first,serial_step,"
       "serial_count\r\n"
       ""},
      {"full off-line CSV", WithoutUids(OfflineCsvLine(w.reports[0]), w.uids),
       "1,<uid>,2025-12-12T16:00:01.234Z,2025-12-12T17:00:01.234+01:00,\"line-7, "
       "\"\"east\"\"\",1,\"COM3, a,b \"\"q\"\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"DravonQ40LAP \"\"7\"\"\",\"V2.07\r\n"
       "\",pass,49,2147483647,0,\"a,b \"\"q\"\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"X-100, rev C\",eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee,\"\xe6"
       "\x9d"
       "\x8e"
       " \"\"Li\"\"\",0xFFFFFFF0,4294967295,0\r\n"
       ""},
      {"off-line CSV without a plan", WithoutUids(OfflineCsvLine(w.reports[1]), w.uids),
       "2,<uid>,2025-12-12T16:00:00.000Z,2025-12-12T17:00:00.000+01:00,\"line-7, "
       "\"\"east\"\"\",10,,,,fail,254,0,0,,,,,,,\r\n"
       ""},
      {"full off-line JSON", WithoutUids(OfflineJsonLine(w.reports[0]), w.uids),
       "{\"id\":1,\"uid\":\"<uid>\",\"time_utc\":\"2025-12-12T16:00:01.234Z\",\"time_local\":"
       "\"2025-12-12T17:00:01.234+01:00\",\"station\":\"line-7, "
       "\\\"east\\\"\",\"channel\":1,\"port\":\"COM3, a,b \\\"q\\\"\\r\\nnext\\tline \\\\ \\u0001 "
       "\xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"programmer\":\"DravonQ40LAP "
       "\\\"7\\\"\",\"firmware\":\"V2.07\\r\\n\",\"result\":\"pass\",\"result_code\":49,\"ok_"
       "count\":2147483647,\"ng_count\":0,\"message\":\"a,b \\\"q\\\"\\r\\nnext\\tline \\\\ "
       "\\u0001 \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "\",\"release_name\":\"X-100, rev "
       "C\",\"release_digest\":"
       "\"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\",\"operator\":\"\xe6"
       "\x9d"
       "\x8e"
       " \\\"Li\\\"\",\"serial_first\":\"0xFFFFFFF0\",\"serial_step\":4294967295,\"serial_count\":"
       "0}\n"
       ""},
      {"off-line JSON without a plan", WithoutUids(OfflineJsonLine(w.reports[1]), w.uids),
       "{\"id\":2,\"uid\":\"<uid>\",\"time_utc\":\"2025-12-12T16:00:00.000Z\",\"time_local\":"
       "\"2025-12-12T17:00:00.000+01:00\",\"station\":\"line-7, "
       "\\\"east\\\"\",\"channel\":10,\"port\":\"\",\"programmer\":\"\",\"firmware\":\"\","
       "\"result\":\"fail\",\"result_code\":254,\"ok_count\":0,\"ng_count\":0,\"message\":\"\","
       "\"release_name\":\"\",\"release_digest\":\"\",\"operator\":\"\",\"serial_first\":null,"
       "\"serial_step\":null,\"serial_count\":null}\n"
       ""},
  };
  // Comparing whole strings pins every byte: quoting, escapes, the CRLF that ends each CSV line
  // and the LF that ends each JSON line. The name of a failing case goes with its message.
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want) << c.what;
}

// No zone is fixed here, because the schema holds no formatted time.
TEST(RecordLayout, TheTablesOfANewRecord) {
  TempDir dir;
  Written w;
  const std::string path = dir.File(kRecordFileName);
  ASSERT_NO_FATAL_FAILURE(WriteRows(path, w));
  sqlite3* db = nullptr;
  // The file is opened again straight through SQLite, so the schema is read as any outside reader
  // sees it.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // Rows with null sql, such as SQLite's automatic index for the UNIQUE uid, are left out.
  // Ordering by name keeps the text stable.
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name",
                         -1, &st, nullptr),
      SQLITE_OK);
  std::string schema;
  // Each statement is put on its own line so the whole schema compares as one string.
  while (sqlite3_step(st) == SQLITE_ROW)
    schema += reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + std::string("\n");
  sqlite3_finalize(st);
  sqlite3_close(db);
  // The sqlite_sequence table is there because both tables use AUTOINCREMENT. The DEFAULT '' on
  // the release and operator columns is part of the pinned text.
  EXPECT_EQ(
      schema,
      "CREATE TABLE chip_attempt ( id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, "
      "at_us INTEGER NOT NULL, time_utc TEXT NOT NULL, time_local TEXT NOT NULL, station TEXT NOT "
      "NULL, channel INTEGER NOT NULL, port TEXT NOT NULL, programmer TEXT NOT NULL, firmware TEXT "
      "NOT NULL, operation TEXT NOT NULL, chip TEXT NOT NULL, image TEXT NOT NULL, image_acc32 "
      "INTEGER, image_crc32 INTEGER, image_sha256 TEXT NOT NULL, serial INTEGER, result_code "
      "INTEGER, passed INTEGER NOT NULL, message TEXT NOT NULL, duration_ms INTEGER NOT NULL, "
      "project TEXT NOT NULL, release_name TEXT NOT NULL DEFAULT '', release_digest TEXT NOT NULL "
      "DEFAULT '', operator TEXT NOT NULL DEFAULT '')\n"
      "CREATE INDEX chip_attempt_at ON chip_attempt(at_us)\n"
      "CREATE INDEX chip_attempt_serial ON chip_attempt(serial)\n"
      "CREATE TABLE offline_report ( id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL "
      "UNIQUE, at_us INTEGER NOT NULL, time_utc TEXT NOT NULL, time_local TEXT NOT NULL, station "
      "TEXT NOT NULL, channel INTEGER NOT NULL, port TEXT NOT NULL, programmer TEXT NOT NULL, "
      "firmware TEXT NOT NULL, result_code INTEGER NOT NULL, passed INTEGER NOT NULL, ok_count "
      "INTEGER NOT NULL, ng_count INTEGER NOT NULL, message TEXT NOT NULL, serial_first INTEGER, "
      "serial_step INTEGER, serial_count INTEGER, release_name TEXT NOT NULL DEFAULT '', "
      "release_digest TEXT NOT NULL DEFAULT '', operator TEXT NOT NULL DEFAULT '')\n"
      "CREATE INDEX offline_report_at ON offline_report(at_us)\n"
      "CREATE TABLE sqlite_sequence(name,seq)\n"
      "");
}

TEST(RecordLayout, TheValuesForwardedToTheLineServer) {
  FixedZone zone;
  TempDir dir;
  Written w;
  const std::string path = dir.File(kRecordFileName);
  ASSERT_NO_FATAL_FAILURE(WriteRows(path, w));
  std::string error;
  // Rows are read back through the line side from the same file, as they would be forwarded.
  auto local = LineLocal::Open(path, error);
  ASSERT_TRUE(local) << error;
  std::vector<PgRow> attempts, reports;
  // After each read, last is 2, the local id of the second row, in both tables.
  int64_t last = 0;
  ASSERT_TRUE(local->ReadAttempts(0, 10, attempts, last, error)) << error;
  EXPECT_EQ(last, 2);
  ASSERT_TRUE(local->ReadOffline(0, 10, reports, last, error)) << error;
  EXPECT_EQ(last, 2);
  ASSERT_EQ(attempts.size(), 2u);
  ASSERT_EQ(reports.size(), 2u);
  std::string chipNames, offlineNames;
  // The flag selects the off-line column set, as the expected lists show. Each name is followed by
  // a comma, so the list ends with one.
  for (const std::string& name : ServerColumnNames(false))
    chipNames += name + ",";
  for (const std::string& name : ServerColumnNames(true))
    offlineNames += name + ",";
  // On the server the local id comes third, passed is 0 or 1, hex digests and serials are
  // decimals, and values the row lacks are NULL rather than empty.
  const struct {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"chip columns", chipNames,
       "uid,station,local_id,at_us,time_utc,time_local,channel,port,programmer,firmware,operation,"
       "chip,image,image_acc32,image_crc32,image_sha256,serial,result_code,passed,message,duration_"
       "ms,project,release_name,release_digest,operator,"},
      {"full chip row", Joined(attempts[0], w.uids),
       "[<uid>]|[line-7, "
       "\"east\"]|[1]|[1765555201234567]|[2025-12-12T16:00:01.234Z]|[2025-12-12T17:00:01.234+01:00]"
       "|[10]|[/dev/ttyUSB9 a,b \"q\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "]|[DravonQ40LAP, a,b \"q\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "]|[V2.07\"]|[auto]|[AC7801x,\n"
       "]|[fw, "
       "\"main\".hex]|[0]|[4294967295]|["
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa]|[4294967295]|[255]|[0]|["
       "a,b \"q\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "]|[1234]|[/home/\xe7"
       "\xba"
       "\xbf"
       "/job.vpj]|[X-100 \"rev\" "
       "C]|[dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd]|[Zhang, Wei\n"
       "]|"},
      {"bare chip row", Joined(attempts[1], w.uids),
       "[<uid>]|[line-7, "
       "\"east\"]|[2]|[1765555200000000]|[2025-12-12T16:00:00.000Z]|[2025-12-12T17:00:00.000+01:00]"
       "|[1]|[]|[]|[]|[erase]|[]|[]|NULL|NULL|[]|NULL|NULL|[1]|[]|[0]|[]|[]|[]|[]|"},
      {"off-line columns", offlineNames,
       "uid,station,local_id,at_us,time_utc,time_local,channel,port,programmer,firmware,result_"
       "code,passed,ok_count,ng_count,message,serial_first,serial_step,serial_count,release_name,"
       "release_digest,operator,"},
      {"full off-line row", Joined(reports[0], w.uids),
       "[<uid>]|[line-7, "
       "\"east\"]|[1]|[1765555201234567]|[2025-12-12T16:00:01.234Z]|[2025-12-12T17:00:01.234+01:00]"
       "|[1]|[COM3, a,b \"q\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "]|[DravonQ40LAP \"7\"]|[V2.07\r\n"
       "]|[49]|[1]|[2147483647]|[0]|[a,b \"q\"\r\n"
       "next\tline \\ \x01"
       " \xe6"
       "\xb5"
       "\x8b"
       "\xc3"
       "\x9c"
       "]|[4294967280]|[4294967295]|[0]|[X-100, rev "
       "C]|[eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee]|[\xe6"
       "\x9d"
       "\x8e"
       " \"Li\"]|"},
      {"off-line row without a plan", Joined(reports[1], w.uids),
       "[<uid>]|[line-7, "
       "\"east\"]|[2]|[1765555200000000]|[2025-12-12T16:00:00.000Z]|[2025-12-12T17:00:00.000+01:00]"
       "|[10]|[]|[]|[]|[254]|[0]|[0]|[0]|[]|NULL|NULL|NULL|[]|[]|[]|"},
  };
  // Each case is compared whole and named on failure, so one differing column fails only its own
  // case.
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
}  // namespace dravon
