#include "persistence/production_record.h"

#include <openssl/rand.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

#include "core/file_io.h"
#include "core/station.h"
#include "core/utf8.h"
#include "persistence/record_writer.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace dravon {
namespace {

constexpr char kCreateSql[] =
    "CREATE TABLE chip_attempt ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uid TEXT NOT NULL UNIQUE,"
    " at_us INTEGER NOT NULL,"
    " time_utc TEXT NOT NULL,"
    " time_local TEXT NOT NULL,"
    " station TEXT NOT NULL,"
    " channel INTEGER NOT NULL,"
    " port TEXT NOT NULL,"
    " programmer TEXT NOT NULL,"
    " firmware TEXT NOT NULL,"
    " operation TEXT NOT NULL,"
    " chip TEXT NOT NULL,"
    " image TEXT NOT NULL,"
    " image_acc32 INTEGER,"
    " image_crc32 INTEGER,"
    " image_sha256 TEXT NOT NULL,"
    " serial INTEGER,"
    " result_code INTEGER,"
    " passed INTEGER NOT NULL,"
    " message TEXT NOT NULL,"
    " duration_ms INTEGER NOT NULL,"
    " project TEXT NOT NULL,"
    " release_name TEXT NOT NULL DEFAULT '',"
    " release_digest TEXT NOT NULL DEFAULT '',"
    " operator TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX chip_attempt_at ON chip_attempt(at_us);"
    "CREATE INDEX chip_attempt_serial ON chip_attempt(serial);"
    "CREATE TABLE offline_report ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uid TEXT NOT NULL UNIQUE,"
    " at_us INTEGER NOT NULL,"
    " time_utc TEXT NOT NULL,"
    " time_local TEXT NOT NULL,"
    " station TEXT NOT NULL,"
    " channel INTEGER NOT NULL,"
    " port TEXT NOT NULL,"
    " programmer TEXT NOT NULL,"
    " firmware TEXT NOT NULL,"
    " result_code INTEGER NOT NULL,"
    " passed INTEGER NOT NULL,"
    " ok_count INTEGER NOT NULL,"
    " ng_count INTEGER NOT NULL,"
    " message TEXT NOT NULL,"
    " serial_first INTEGER, serial_step INTEGER, serial_count INTEGER,"
    " release_name TEXT NOT NULL DEFAULT '',"
    " release_digest TEXT NOT NULL DEFAULT '',"
    " operator TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX offline_report_at ON offline_report(at_us);";

// A record made before off-line reports carried their plan gets its columns; the rows it had
// read NULL there.
constexpr char kOfflinePlanColumns[] =
    "SELECT count(*) FROM pragma_table_info('offline_report') WHERE name = 'serial_first'";
constexpr char kAddOfflinePlanColumns[] =
    "ALTER TABLE offline_report ADD COLUMN serial_first INTEGER;"
    "ALTER TABLE offline_report ADD COLUMN serial_step INTEGER;"
    "ALTER TABLE offline_report ADD COLUMN serial_count INTEGER;";

// A record made before rows named their release and operator gets those columns; the rows it
// had read empty there.
constexpr char kReleaseColumns[] =
    "SELECT count(*) FROM pragma_table_info('chip_attempt') WHERE name = 'operator'";
constexpr char kAddReleaseColumns[] =
    "ALTER TABLE chip_attempt ADD COLUMN release_name TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE chip_attempt ADD COLUMN release_digest TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE chip_attempt ADD COLUMN operator TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE offline_report ADD COLUMN release_name TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE offline_report ADD COLUMN release_digest TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE offline_report ADD COLUMN operator TEXT NOT NULL DEFAULT '';";
// Read from a record that has them, or as empty texts from an older one opened for reading.
constexpr char kReleaseSelect[] = ", release_name, release_digest, operator";
constexpr char kReleaseSelectOld[] = ", '' AS release_name, '' AS release_digest, '' AS operator";

constexpr char kAttemptColumns[] =
    "id, uid, at_us, time_utc, time_local, station, channel, port, programmer, firmware, "
    "operation, chip, image, image_acc32, image_crc32, image_sha256, serial, result_code, "
    "passed, message, duration_ms, project";
constexpr char kOfflineColumns[] =
    "id, uid, at_us, time_utc, time_local, station, channel, port, programmer, firmware, "
    "result_code, passed, ok_count, ng_count, message";

std::string DbError(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Runs SQL that returns no rows.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

// The single integer a statement such as a pragma returns.
bool QueryInt(sqlite3* db, const char* sql, int64_t& value, std::string& error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
  if (rc != SQLITE_ROW) error = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return rc == SQLITE_ROW;
}

// Columns a newer program added to an older file: counted (count returns 0 when they are
// missing), then counted again under the lock and added, since another program may add them at
// the same moment.
bool AddColumnsOnce(sqlite3* db, const char* count, const char* add, std::string& error) {
  int64_t present = 0;
  if (!QueryInt(db, count, present, error)) return false;
  if (present != 0) return true;
  std::string ignored;
  if (!Exec(db, "BEGIN IMMEDIATE", error) || !QueryInt(db, count, present, error) ||
      (present == 0 && !Exec(db, add, error)) || !Exec(db, "COMMIT", error)) {
    Exec(db, "ROLLBACK", ignored);
    return false;
  }
  return true;
}

// The single text a statement such as a pragma returns.
bool QueryText(sqlite3* db, const char* sql, std::string& value, std::string& error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st, 0);
    value = text ? reinterpret_cast<const char*>(text) : "";
  } else {
    error = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_ROW;
}

std::string HostName() {
#ifdef _WIN32
  const char* name = std::getenv("COMPUTERNAME");
  return name ? name : "";
#else
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return "";
  return name.data();
#endif
}

// A version 4 UUID from the system's cryptographic source, made once per row.
std::string NewUid() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    std::random_device device;
    for (auto& x : b)
      x = static_cast<unsigned char>(device());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string text;
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 15];
  }
  return text;
}

int64_t SystemNowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

bool BrokenDown(int64_t us, bool local, std::tm& tm, int& millis) {
  int64_t seconds = us / 1000000;
  int64_t rest = us % 1000000;
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  millis = static_cast<int>(rest / 1000);
  const std::time_t t = static_cast<std::time_t>(seconds);
#ifdef _WIN32
  return (local ? localtime_s(&tm, &t) : gmtime_s(&tm, &t)) == 0;
#else
  return (local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) != nullptr;
#endif
}

// Stored as valid UTF-8, so that every reader and the line server take it.
void BindText(sqlite3_stmt* st, int index, const std::string& text) {
  if (IsValidUtf8(text) && text.find('\0') == std::string::npos) {
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return;
  }
  const std::string valid = ValidUtf8(text);
  sqlite3_bind_text(st, index, valid.data(), static_cast<int>(valid.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* st, int index) {
  const unsigned char* text = sqlite3_column_text(st, index);
  const int n = sqlite3_column_bytes(st, index);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n))
              : std::string();
}

template <typename T>
std::optional<T> ColumnOptional(sqlite3_stmt* st, int index) {
  if (sqlite3_column_type(st, index) == SQLITE_NULL) return std::nullopt;
  return static_cast<T>(sqlite3_column_int64(st, index));
}

// Runs one insert statement already bound: committed when it returns true, unless a transaction
// is open around it.
bool StepInsert(sqlite3* db, sqlite3_stmt* st, std::string& error) {
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE) error = DbError(db, "the row could not be written");
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

// The image part as SQLite's lower() sees names: ASCII letters folded, every other byte kept.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The WHERE clause of a filter, with its values bound afterwards in the same order. The serial
// number and the image are columns of chip attempts only.
std::string WhereClause(const RecordFilter& f, bool withSerial) {
  std::string where;
  auto add = [&](const char* condition) {
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
  };
  if (f.fromUs) add("at_us >= ?");
  if (f.toUs) add("at_us <= ?");
  if (f.channel) add("channel = ?");
  if (f.passed) add("passed = ?");
  if (withSerial && f.serial) add("serial = ?");
  if (f.afterId) add("id > ?");
  if (withSerial && !f.imagePart.empty()) add("instr(lower(image), ?) > 0");
  if (!f.operatorName.empty()) add("operator = ?");
  if (!f.release.empty()) add("(release_name = ? OR release_digest = ?)");
  return where;
}

// The newest rows of a filter, oldest first: the query picks them from the end of the table.
std::string NewestOnly(const RecordFilter& f, const std::string& select) {
  if (f.newest == 0) return select + " ORDER BY id";
  return "SELECT * FROM (" + select + " ORDER BY id DESC LIMIT " + std::to_string(f.newest) +
         ") ORDER BY id";
}

void BindFilter(sqlite3_stmt* st, const RecordFilter& f, bool withSerial) {
  int i = 1;
  if (f.fromUs) sqlite3_bind_int64(st, i++, *f.fromUs);
  if (f.toUs) sqlite3_bind_int64(st, i++, *f.toUs);
  if (f.channel) sqlite3_bind_int(st, i++, *f.channel);
  if (f.passed) sqlite3_bind_int(st, i++, *f.passed ? 1 : 0);
  if (withSerial && f.serial) sqlite3_bind_int64(st, i++, *f.serial);
  if (f.afterId) sqlite3_bind_int64(st, i++, *f.afterId);
  if (withSerial && !f.imagePart.empty()) {
    const std::string part = AsciiLower(f.imagePart);
    sqlite3_bind_text(st, i++, part.data(), static_cast<int>(part.size()), SQLITE_TRANSIENT);
  }
  if (!f.operatorName.empty()) BindText(st, i++, f.operatorName);
  if (!f.release.empty()) {
    BindText(st, i++, f.release);
    BindText(st, i++, f.release);
  }
}

// Checks the layout of an opened file; creates it in a file that holds nothing yet.
bool CheckSchema(sqlite3* db, bool mayCreate, const std::string& path, std::string& error) {
  int64_t appId = 0, version = 0, objects = 0;
  if (!QueryInt(db, "PRAGMA application_id", appId, error) ||
      !QueryInt(db, "PRAGMA user_version", version, error) ||
      !QueryInt(db, "SELECT count(*) FROM sqlite_master", objects, error)) {
    error = path + " is not a production record (" + error + ")";
    return false;
  }
  if (appId == 0 && version == 0 && objects == 0) {
    if (!mayCreate) {
      error = path + " holds no production record yet";
      return false;
    }
    // Another program may create it at the same moment: the check is repeated under the lock.
    if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
    if (!QueryInt(db, "SELECT count(*) FROM sqlite_master", objects, error)) {
      Exec(db, "ROLLBACK", error);
      return false;
    }
    if (objects == 0) {
      const std::string pragmas =
          "PRAGMA application_id = " + std::to_string(kRecordApplicationId) +
          "; PRAGMA user_version = " + std::to_string(kRecordSchemaVersion);
      std::string ignored;
      if (!Exec(db, kCreateSql, error) || !Exec(db, pragmas.c_str(), error) ||
          !Exec(db, "COMMIT", error)) {
        Exec(db, "ROLLBACK", ignored);
        error = "the production record could not be created in " + path + ": " + error;
        return false;
      }
      return true;
    }
    Exec(db, "ROLLBACK", error);
    return CheckSchema(db, false, path, error);
  }
  if (appId != kRecordApplicationId) {
    error = path + " is not a production record; it is left as it is";
    return false;
  }
  if (version > kRecordSchemaVersion) {
    error = path + " was written by a newer program (layout " + std::to_string(version) +
            ", this program knows " + std::to_string(kRecordSchemaVersion) +
            "); it is left as it is";
    return false;
  }
  if (version != kRecordSchemaVersion) {
    error = path + " has an unknown layout " + std::to_string(version) + "; it is left as it is";
    return false;
  }
  return true;
}

// One field after the others of its line, quoted only when it holds a comma, a quote or a
// line break.
void AppendCsvField(std::string& line, bool first, const std::string& field) {
  if (!first) line += ',';
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    line += field;
    return;
  }
  line += '"';
  for (char ch : field) {
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

std::string Hex32(std::optional<uint32_t> value) {
  if (!value) return "";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", *value);
  return text;
}

std::string Number(std::optional<int64_t> value) {
  return value ? std::to_string(*value) : std::string();
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (ch < 0x20 || ch == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", ch);
          out += esc;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

// Builds one JSON object member by member.
class JsonObject {
 public:
  JsonObject() { text_ = "{"; }
  JsonObject& Text(const char* key, const std::string& value) {
    Key(key);
    AppendJsonString(text_, value);
    return *this;
  }
  JsonObject& Raw(const char* key, const std::string& value) {
    Key(key);
    text_ += value.empty() ? "null" : value;
    return *this;
  }
  JsonObject& OptionalText(const char* key, const std::string& value) {
    if (value.empty()) return Raw(key, "");
    return Text(key, value);
  }
  std::string Done() { return text_ + "}\n"; }

 private:
  void Key(const char* key) {
    if (text_.size() > 1) text_ += ',';
    AppendJsonString(text_, key);
    text_ += ':';
  }
  std::string text_;
};

}  // namespace

std::unique_ptr<ProductionRecord> ProductionRecord::Open(const std::string& path, Mode mode,
                                                         std::string& error) {
  const bool write = mode == Mode::Write;
  if (!write && !std::filesystem::exists(Utf8Path(path))) {
    error = path + ": no such file";
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int flags = write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    error = DbError(db, "cannot open " + path);
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<ProductionRecord> record(new ProductionRecord(db, path));
  if (write) {
    // The next operator of the line writes the same record; its log and index files, made
    // later, take the file's mode.
    for (const char* side : {"", "-wal", "-shm"})
      LetTheGroupWrite(path + side);
  }
  // Another process (dravonrecords, a second window) may hold the file for a moment.
  sqlite3_busy_timeout(db, 2000);
  sqlite3_extended_result_codes(db, 1);
  if (!CheckSchema(db, write, path, error)) return nullptr;
  // WAL with FULL: a row is on the disk, log synced, when its commit returns.
  if (write) {
    // A folder where the log beside the file cannot be made leaves the old journal mode.
    std::string modeText;
    if (!QueryText(db, "PRAGMA journal_mode = WAL", modeText, error) ||
        !Exec(db, "PRAGMA synchronous = FULL", error)) {
      error = "cannot set up " + path + ": " + error;
      return nullptr;
    }
    if (modeText != "wal") {
      error = "cannot set up " + path + ": its write-ahead log cannot be made beside it";
      return nullptr;
    }
    if (!AddColumnsOnce(db, kOfflinePlanColumns, kAddOfflinePlanColumns, error) ||
        !AddColumnsOnce(db, kReleaseColumns, kAddReleaseColumns, error)) {
      error = "cannot set up " + path + ": " + error;
      return nullptr;
    }
  }
  int64_t releaseColumns = 0;
  if (!QueryInt(db, kReleaseColumns, releaseColumns, error)) {
    error = "cannot read " + path + ": " + error;
    return nullptr;
  }
  record->hasReleaseColumns_ = releaseColumns != 0;
  if (!record->Prepare(error)) return nullptr;
  return record;
}

ProductionRecord::ProductionRecord(sqlite3* db, std::string path)
    : db_(db), path_(std::move(path)), station_(HostName()), now_(SystemNowUs) {}

ProductionRecord::~ProductionRecord() {
  sqlite3_finalize(insertAttempt_);
  sqlite3_finalize(insertOffline_);
  sqlite3_close(db_);
}

bool ProductionRecord::Prepare(std::string& error) {
  if (sqlite3_db_readonly(db_, "main") == 1) return true;
  const std::string attempt = std::string("INSERT INTO chip_attempt (") + (kAttemptColumns + 4) +
                              kReleaseSelect +
                              ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  const std::string offline = std::string("INSERT INTO offline_report (") + (kOfflineColumns + 4) +
                              ", serial_first, serial_step, serial_count" + kReleaseSelect +
                              ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  if (sqlite3_prepare_v2(db_, attempt.c_str(), -1, &insertAttempt_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, offline.c_str(), -1, &insertOffline_, nullptr) != SQLITE_OK) {
    error = DbError(db_, "cannot use " + path_);
    return false;
  }
  return true;
}

const char* ProductionRecord::ReleaseSelect() const {
  return hasReleaseColumns_ ? kReleaseSelect : kReleaseSelectOld;
}

int64_t ProductionRecord::NowUs() {
  return now_();
}

bool ProductionRecord::AddAttempt(const ChipAttempt& a, std::string& error) {
  return InsertAttempt(a, error);
}

bool ProductionRecord::AddOfflineReport(const OfflineReport& r, std::string& error) {
  return InsertOffline(r, error);
}

bool ProductionRecord::AddBatch(const std::vector<QueuedRow>& rows, std::string& error) {
  if (!insertAttempt_) {
    error = path_ + " is open for reading only";
    return false;
  }
  if (!Exec(db_, "BEGIN IMMEDIATE", error)) {
    error = DbError(db_, "the rows could not be written");
    return false;
  }
  for (const QueuedRow& row : rows) {
    const bool ok =
        row.offline ? InsertOffline(row.report, error) : InsertAttempt(row.attempt, error);
    if (!ok) {
      std::string ignored;
      Exec(db_, "ROLLBACK", ignored);
      return false;
    }
  }
  if (Exec(db_, "COMMIT", error)) return true;
  error = DbError(db_, "the rows could not be written");
  // A commit that failed may leave its transaction open: nothing of it is kept.
  std::string ignored;
  if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK", ignored);
  return false;
}

bool ProductionRecord::InsertAttempt(const ChipAttempt& a, std::string& error) {
  if (!insertAttempt_) {
    error = path_ + " is open for reading only";
    return false;
  }
  sqlite3_stmt* st = insertAttempt_;
  const int64_t at = a.endedUs;
  BindText(st, 1, NewUid());
  sqlite3_bind_int64(st, 2, at);
  BindText(st, 3, UtcTimeText(at));
  BindText(st, 4, LocalTimeText(at));
  BindText(st, 5, station_);
  sqlite3_bind_int(st, 6, a.channel + 1);
  BindText(st, 7, a.port);
  BindText(st, 8, a.programmer);
  BindText(st, 9, a.firmware);
  BindText(st, 10, std::string(OperationName(a.operation)));
  BindText(st, 11, a.chip);
  BindText(st, 12, a.hasImage ? a.image : std::string());
  if (a.hasImage) {
    sqlite3_bind_int64(st, 13, a.acc32);
    sqlite3_bind_int64(st, 14, a.crc32);
  }
  BindText(st, 15, a.hasImage ? a.sha256 : std::string());
  if (a.hasSerial) sqlite3_bind_int64(st, 16, a.serial);
  if (a.hasCode) sqlite3_bind_int(st, 17, a.code);
  sqlite3_bind_int(st, 18, a.passed ? 1 : 0);
  BindText(st, 19, a.message);
  sqlite3_bind_int64(st, 20, a.endedUs > a.startedUs ? (a.endedUs - a.startedUs) / 1000 : 0);
  BindText(st, 21, a.project);
  BindText(st, 22, a.releaseName);
  BindText(st, 23, a.releaseDigest);
  BindText(st, 24, a.operatorName);
  return StepInsert(db_, st, error);
}

bool ProductionRecord::InsertOffline(const OfflineReport& r, std::string& error) {
  if (!insertOffline_) {
    error = path_ + " is open for reading only";
    return false;
  }
  sqlite3_stmt* st = insertOffline_;
  BindText(st, 1, NewUid());
  sqlite3_bind_int64(st, 2, r.atUs);
  BindText(st, 3, UtcTimeText(r.atUs));
  BindText(st, 4, LocalTimeText(r.atUs));
  BindText(st, 5, station_);
  sqlite3_bind_int(st, 6, r.channel + 1);
  BindText(st, 7, r.port);
  BindText(st, 8, r.programmer);
  BindText(st, 9, r.firmware);
  sqlite3_bind_int(st, 10, r.code);
  sqlite3_bind_int(st, 11, r.passed ? 1 : 0);
  sqlite3_bind_int(st, 12, r.okCount);
  sqlite3_bind_int(st, 13, r.ngCount);
  BindText(st, 14, r.message);
  for (int i = 15; i <= 17; ++i)
    sqlite3_bind_null(st, i);
  if (r.hasPlan) {
    sqlite3_bind_int64(st, 15, r.planFirst);
    sqlite3_bind_int64(st, 16, r.planStep);
    sqlite3_bind_int64(st, 17, r.planCount);
  }
  BindText(st, 18, r.releaseName);
  BindText(st, 19, r.releaseDigest);
  BindText(st, 20, r.operatorName);
  return StepInsert(db_, st, error);
}

namespace {

// The columns both tables begin with, in the same order: identity, time, station, channel and
// programmer.
template <class Row>
void ReadLeadingColumns(sqlite3_stmt* st, Row& r) {
  r.id = sqlite3_column_int64(st, 0);
  r.uid = ColumnText(st, 1);
  r.atUs = sqlite3_column_int64(st, 2);
  r.timeUtc = ColumnText(st, 3);
  r.timeLocal = ColumnText(st, 4);
  r.station = ColumnText(st, 5);
  r.channel = sqlite3_column_int(st, 6);
  r.port = ColumnText(st, 7);
  r.programmer = ColumnText(st, 8);
  r.firmware = ColumnText(st, 9);
}

}  // namespace

bool ProductionRecord::Query(const RecordFilter& filter, std::vector<RecordRow>& rows,
                             std::string& error) {
  if (!ReleaseFilterReadable(filter)) return true;
  const std::string sql =
      NewestOnly(filter, std::string("SELECT ") + kAttemptColumns + ReleaseSelect() +
                             " FROM chip_attempt" + WhereClause(filter, true));
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error = DbError(db_, "cannot read " + path_);
    return false;
  }
  BindFilter(st, filter, true);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    RecordRow r;
    ReadLeadingColumns(st, r);
    r.operation = ColumnText(st, 10);
    r.chip = ColumnText(st, 11);
    r.image = ColumnText(st, 12);
    r.acc32 = ColumnOptional<uint32_t>(st, 13);
    r.crc32 = ColumnOptional<uint32_t>(st, 14);
    r.sha256 = ColumnText(st, 15);
    r.serial = ColumnOptional<uint32_t>(st, 16);
    r.code = ColumnOptional<int>(st, 17);
    r.passed = sqlite3_column_int(st, 18) != 0;
    r.message = ColumnText(st, 19);
    r.durationMs = sqlite3_column_int64(st, 20);
    r.project = ColumnText(st, 21);
    r.releaseName = ColumnText(st, 22);
    r.releaseDigest = ColumnText(st, 23);
    r.operatorName = ColumnText(st, 24);
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) error = DbError(db_, "cannot read " + path_);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

bool ProductionRecord::QueryOffline(const RecordFilter& filter, std::vector<OfflineRow>& rows,
                                    std::string& error) {
  if (!ReleaseFilterReadable(filter)) return true;
  // A record kept before reports carried their plan, opened for reading, reads none.
  int64_t planColumns = 0;
  if (!QueryInt(db_, kOfflinePlanColumns, planColumns, error)) {
    error = "cannot read " + path_ + ": " + error;
    return false;
  }
  const std::string sql = NewestOnly(
      filter,
      std::string("SELECT ") + kOfflineColumns + ReleaseSelect() +
          (planColumns ? ", serial_first, serial_step, serial_count" : ", NULL, NULL, NULL") +
          " FROM offline_report" + WhereClause(filter, false));
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error = DbError(db_, "cannot read " + path_);
    return false;
  }
  BindFilter(st, filter, false);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    OfflineRow r;
    ReadLeadingColumns(st, r);
    r.code = sqlite3_column_int(st, 10);
    r.passed = sqlite3_column_int(st, 11) != 0;
    r.okCount = sqlite3_column_int(st, 12);
    r.ngCount = sqlite3_column_int(st, 13);
    r.message = ColumnText(st, 14);
    r.releaseName = ColumnText(st, 15);
    r.releaseDigest = ColumnText(st, 16);
    r.operatorName = ColumnText(st, 17);
    for (auto [column, field] : {std::pair{18, &r.serialFirst}, std::pair{19, &r.serialStep},
                                 std::pair{20, &r.serialCount}}) {
      if (sqlite3_column_type(st, column) != SQLITE_NULL)
        *field = static_cast<uint32_t>(sqlite3_column_int64(st, column));
    }
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) error = DbError(db_, "cannot read " + path_);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

bool ProductionRecord::Count(const RecordFilter& filter, int64_t& count, std::string& error) {
  if (!ReleaseFilterReadable(filter)) {
    count = 0;
    return true;
  }
  const std::string sql = "SELECT count(*) FROM chip_attempt" + WhereClause(filter, true);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error = DbError(db_, "cannot read " + path_);
    return false;
  }
  BindFilter(st, filter, true);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) count = sqlite3_column_int64(st, 0);
  if (rc != SQLITE_ROW) error = DbError(db_, "cannot read " + path_);
  sqlite3_finalize(st);
  return rc == SQLITE_ROW;
}

ProductionRecord* StationRecord(Station& station) {
  ProductionSink* sink = station.record.sink.get();
  if (auto* writer = dynamic_cast<RecordWriter*>(sink)) return &writer->Reader();
  return dynamic_cast<ProductionRecord*>(sink);
}

std::string RecordPathIn(const std::string& folder) {
  return (Utf8Path(folder) / kRecordFileName).string();
}

std::string UtcTimeText(int64_t us) {
  std::tm tm{};
  int millis = 0;
  if (!BrokenDown(us, false, tm, millis)) return "";
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return text;
}

std::string LocalTimeText(int64_t us) {
  std::tm tm{};
  int millis = 0;
  if (!BrokenDown(us, true, tm, millis)) return "";
  char zone[8] = "";
  std::strftime(zone, sizeof zone, "%z", &tm);  // "+0100"
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%.3s:%.2s", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis, zone,
                zone[0] ? zone + 3 : "");
  return text;
}

bool ParseLocalTime(const std::string& text, bool endOfDay, int64_t& us) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char sep = 0;
  int used = 0;
  const char* s = text.c_str();
  if (std::sscanf(s, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10) return false;
  bool timeGiven = false;
  if (text.size() > 10) {
    int n = 0;
    if (std::sscanf(s + 10, "%c%2d:%2d%n", &sep, &hour, &minute, &n) != 3 ||
        (sep != 'T' && sep != ' ') || n != 6) {
      return false;
    }
    size_t at = 10 + static_cast<size_t>(n);
    if (at < text.size()) {
      int m = 0;
      if (std::sscanf(s + at, ":%2d%n", &second, &m) != 1 || m != 3) return false;
      at += static_cast<size_t>(m);
    }
    if (at != text.size()) return false;
    timeGiven = true;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
      hour < 0 || minute < 0 || second < 0) {
    return false;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  // mktime moves a 31 February on; such a date is refused, not shifted.
  if (tm.tm_mday != day || tm.tm_mon != month - 1) return false;
  us = static_cast<int64_t>(t) * 1000000;
  if (!timeGiven && endOfDay) us += 86400LL * 1000000 - 1;
  if (timeGiven && endOfDay) us += (text.size() > 16 ? 1000000LL : 60000000LL) - 1;
  return true;
}

std::string CsvHeader() {
  return "id,uid,time_utc,time_local,station,channel,port,programmer,firmware,operation,chip,"
         "image,image_acc32,image_crc32,image_sha256,serial,result,result_code,message,"
         "duration_ms,project,release_name,release_digest,operator\r\n";
}

std::string CsvLine(const RecordRow& r) {
  std::string line;
  bool first = true;
  for (const std::string& field : {std::to_string(r.id),
                                   r.uid,
                                   r.timeUtc,
                                   r.timeLocal,
                                   r.station,
                                   std::to_string(r.channel),
                                   r.port,
                                   r.programmer,
                                   r.firmware,
                                   r.operation,
                                   r.chip,
                                   r.image,
                                   Hex32(r.acc32),
                                   Hex32(r.crc32),
                                   r.sha256,
                                   Hex32(r.serial),
                                   std::string(r.passed ? "pass" : "fail"),
                                   Number(r.code ? std::optional<int64_t>(*r.code) : std::nullopt),
                                   r.message,
                                   std::to_string(r.durationMs),
                                   r.project,
                                   r.releaseName,
                                   r.releaseDigest,
                                   r.operatorName}) {
    AppendCsvField(line, first, field);
    first = false;
  }
  return line + "\r\n";
}

std::string JsonLine(const RecordRow& r) {
  return JsonObject()
      .Raw("id", std::to_string(r.id))
      .Text("uid", r.uid)
      .Text("time_utc", r.timeUtc)
      .Text("time_local", r.timeLocal)
      .Text("station", r.station)
      .Raw("channel", std::to_string(r.channel))
      .Text("port", r.port)
      .Text("programmer", r.programmer)
      .Text("firmware", r.firmware)
      .Text("operation", r.operation)
      .Text("chip", r.chip)
      .Text("image", r.image)
      .OptionalText("image_acc32", Hex32(r.acc32))
      .OptionalText("image_crc32", Hex32(r.crc32))
      .Text("image_sha256", r.sha256)
      .OptionalText("serial", Hex32(r.serial))
      .Text("result", r.passed ? "pass" : "fail")
      .Raw("result_code", Number(r.code ? std::optional<int64_t>(*r.code) : std::nullopt))
      .Text("message", r.message)
      .Raw("duration_ms", std::to_string(r.durationMs))
      .Text("project", r.project)
      .Text("release_name", r.releaseName)
      .Text("release_digest", r.releaseDigest)
      .Text("operator", r.operatorName)
      .Done();
}

std::string OfflineCsvHeader() {
  return "id,uid,time_utc,time_local,station,channel,port,programmer,firmware,result,"
         "result_code,ok_count,ng_count,message,release_name,release_digest,operator,"
         "serial_first,serial_step,serial_count\r\n";
}

std::string OfflineCsvLine(const OfflineRow& r) {
  std::string line;
  bool first = true;
  for (const std::string& field : {std::to_string(r.id),
                                   r.uid,
                                   r.timeUtc,
                                   r.timeLocal,
                                   r.station,
                                   std::to_string(r.channel),
                                   r.port,
                                   r.programmer,
                                   r.firmware,
                                   std::string(r.passed ? "pass" : "fail"),
                                   std::to_string(r.code),
                                   std::to_string(r.okCount),
                                   std::to_string(r.ngCount),
                                   r.message,
                                   r.releaseName,
                                   r.releaseDigest,
                                   r.operatorName,
                                   Hex32(r.serialFirst),
                                   Number(r.serialStep),
                                   Number(r.serialCount)}) {
    AppendCsvField(line, first, field);
    first = false;
  }
  return line + "\r\n";
}

std::string OfflineJsonLine(const OfflineRow& r) {
  return JsonObject()
      .Raw("id", std::to_string(r.id))
      .Text("uid", r.uid)
      .Text("time_utc", r.timeUtc)
      .Text("time_local", r.timeLocal)
      .Text("station", r.station)
      .Raw("channel", std::to_string(r.channel))
      .Text("port", r.port)
      .Text("programmer", r.programmer)
      .Text("firmware", r.firmware)
      .Text("result", r.passed ? "pass" : "fail")
      .Raw("result_code", std::to_string(r.code))
      .Raw("ok_count", std::to_string(r.okCount))
      .Raw("ng_count", std::to_string(r.ngCount))
      .Text("message", r.message)
      .Text("release_name", r.releaseName)
      .Text("release_digest", r.releaseDigest)
      .Text("operator", r.operatorName)
      .OptionalText("serial_first", Hex32(r.serialFirst))
      .Raw("serial_step", Number(r.serialStep))
      .Raw("serial_count", Number(r.serialCount))
      .Done();
}

namespace {

bool Put(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace

bool ExportRecord(ProductionRecord& record, const RecordFilter& filter, ExportFormat format,
                  bool offline, std::FILE* out, std::string& error) {
  const bool csv = format == ExportFormat::Csv;
  bool ok = true;
  if (offline) {
    std::vector<OfflineRow> rows;
    if (!record.QueryOffline(filter, rows, error)) return false;
    if (csv) ok = Put(out, OfflineCsvHeader());
    for (const OfflineRow& r : rows)
      ok = ok && Put(out, csv ? OfflineCsvLine(r) : OfflineJsonLine(r));
  } else {
    std::vector<RecordRow> rows;
    if (!record.Query(filter, rows, error)) return false;
    if (csv) ok = Put(out, CsvHeader());
    for (const RecordRow& r : rows)
      ok = ok && Put(out, csv ? CsvLine(r) : JsonLine(r));
  }
  ok = std::fflush(out) == 0 && ok;
  if (!ok) error = "the output could not be written";
  return ok;
}

}  // namespace dravon
