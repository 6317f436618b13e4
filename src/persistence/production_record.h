// The production record: one row per chip attempt and one per off-line status report, kept in a
// SQLite file beside the program, and the query and export functions every reader of it shares
// (the window's view, dravonrecords, dravonctl).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/production.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dravon {

template <class Row>
struct Column;

inline constexpr char kRecordFileName[] = "DravonRecord.db";
// The layout this program writes; a file with another one is never touched.
inline constexpr int kRecordSchemaVersion = 1;
// "DRVR": marks the file as a production record (SQLite's application_id).
inline constexpr int32_t kRecordApplicationId = 0x44525652;

// Which rows a query returns; every field left empty lets all rows through.
struct RecordFilter {
  std::optional<int64_t> fromUs;  // at or after (UTC microseconds)
  std::optional<int64_t> toUs;    // at or before
  std::optional<int> channel;     // 1..10
  std::optional<bool> passed;
  std::optional<uint32_t> serial;  // chip attempts only
  std::optional<int64_t> afterId;  // rows added after the one with this id (a view's refresh)
  std::string imagePart;           // chip attempts whose image name holds it, ASCII in any case
  std::string operatorName;        // rows of this operator, exactly
  std::string release;             // rows of the release of this name or this digest, exactly
  size_t newest = 0;               // only the newest this many rows (still oldest first); 0 all
};

// A row as queued for the record: a chip attempt, or an off-line report when offline is set.
struct QueuedRow {
  bool offline = false;
  ChipAttempt attempt;
  OfflineReport report;
};

// The record file itself. As a sink it keeps each row before the call returns (tools, tests);
// the program's station writes through a RecordWriter beside its loop.
class ProductionRecord final : public ImmediateSink {
 public:
  enum class Mode { Write, Read };
  // Opens the record at path; in Write mode a missing file is created with the current layout.
  // A file that is not a production record, or one of a newer layout, is refused and left as
  // it is. Null, with the reason in error, when the record cannot be used.
  static std::unique_ptr<ProductionRecord> Open(const std::string& path, Mode mode,
                                                std::string& error);
  ~ProductionRecord() override;
  ProductionRecord(const ProductionRecord&) = delete;
  ProductionRecord& operator=(const ProductionRecord&) = delete;

  const std::string& Path() const { return path_; }

  int64_t NowUs() override;
  // Each row is committed before the call returns, durable across a power cut.
  bool AddAttempt(const ChipAttempt& attempt, std::string& error) override;
  bool AddOfflineReport(const OfflineReport& report, std::string& error) override;
  // The rows in one transaction, durable across a power cut when it returns true; none of them
  // is kept when it returns false.
  bool AddBatch(const std::vector<QueuedRow>& rows, std::string& error);

  // Rows in ascending id order.
  bool Query(const RecordFilter& filter, std::vector<StoredAttempt>& rows, std::string& error);
  // How many chip attempts the filter lets through, newest left aside.
  bool Count(const RecordFilter& filter, int64_t& count, std::string& error);
  bool QueryOffline(const RecordFilter& filter, std::vector<StoredReport>& rows,
                    std::string& error);

  // Tests and benchmarks fix the clock and the station name.
  void SetClock(int64_t (*now)()) { now_ = now; }
  void SetStationName(std::string name) { station_ = std::move(name); }

 private:
  ProductionRecord(sqlite3* db, std::string path);
  bool Prepare(std::string& error);
  bool InsertAttempt(const ChipAttempt& attempt, std::string& error);
  bool InsertOffline(const OfflineReport& report, std::string& error);
  // The row as stored, stamped with its uid, times and station.
  StoredAttempt Stored(const ChipAttempt& attempt);
  StoredReport Stored(const OfflineReport& report);
  template <class Row>
  bool QueryRows(const char* table, const std::vector<Column<Row>>& columns,
                 const RecordFilter& filter, bool withSerial, std::vector<Row>& rows,
                 std::string& error);

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string station_;
  int64_t (*now_)() = nullptr;
  sqlite3_stmt* insertAttempt_ = nullptr;
  sqlite3_stmt* insertOffline_ = nullptr;
};

struct Station;
// The record the station writes to (for queries on the loop's thread), null when start-up could
// not open one.
ProductionRecord* StationRecord(Station& station);

// The record's path in a folder (programDir ends with a separator or not).
std::string RecordPathIn(const std::string& folder);

// "2026-12-12T16:58:30.123Z" and the local "2026-12-12T17:58:30.123+01:00".
std::string UtcTimeText(int64_t us);
std::string LocalTimeText(int64_t us);
// An ISO 8601 local date ("2026-12-12") or date-time ("2026-12-12T17:58", ":30", "T" or ' ');
// a date alone is its first moment, or with endOfDay its last one. False on any other text.
bool ParseLocalTime(const std::string& text, bool endOfDay, int64_t& us);

// Exports: CSV with a header line and RFC 4180 quoting, lines ended by CR LF; JSON one object
// per line ended by LF.
std::string CsvHeader();
std::string CsvLine(const StoredAttempt& row);
std::string JsonLine(const StoredAttempt& row);
std::string OfflineCsvHeader();
std::string OfflineCsvLine(const StoredReport& row);
std::string OfflineJsonLine(const StoredReport& row);

enum class ExportFormat { Csv, Json };
// Writes the rows the filter lets through (the chip attempts, or with offline the off-line
// reports) to out in the format, the CSV with its header line. False, with the reason, when
// the record cannot be read or out cannot be written.
bool ExportRecord(ProductionRecord& record, const RecordFilter& filter, ExportFormat format,
                  bool offline, std::FILE* out, std::string& error);

}  // namespace dravon
