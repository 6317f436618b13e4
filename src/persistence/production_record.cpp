/*
 * Keeps chip attempts and off-line reports in a SQLite file and answers filtered queries on them.
 * Open opens or creates the file and checks its application id and layout version. For writing it
 * then switches the file to WAL with full sync and adds any columns the column tables list but the
 * file lacks; Prepare then compiles the two insert statements. Each insert passes through Stored,
 * which stamps the row with a uid, UTC and local time texts and the station name, then through
 * BindRow and StepInsert; AddBatch wraps many inserts in one transaction. Queries build their SQL
 * from the column tables and a RecordFilter, with WhereClause and BindFilter walking the filter
 * fields in the same order, and ReadRow maps each result column back onto a row.
 */
#include "persistence/production_record.h"

#include <openssl/rand.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>

#include "core/file_io.h"
#include "core/station.h"
#include "core/utf8.h"
#include "persistence/record_columns.h"
#include "persistence/record_writer.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace dravon {
namespace {

// The tables of a new record, from the column tables, and their indexes.
template <class Row>
std::string CreateTable(const char* table, const std::vector<Column<Row>>& columns) {
  // Columns [a, b] give "CREATE TABLE t ( a <declaration>, b <declaration>);", with a comma before
  // every column but the first.
  std::string sql = std::string("CREATE TABLE ") + table + " (";
  for (size_t i = 0; i < columns.size(); ++i)
    sql += std::string(i ? "," : "") + " " + columns[i].name + " " + columns[i].declaration;
  return sql + ");";
}

std::string CreateSql() {
  // One multi-statement string, so that CheckSchema creates every table and index with a single
  // Exec inside its transaction.
  return CreateTable(kChipTable, ChipColumns()) +
         "CREATE INDEX chip_attempt_at ON chip_attempt(at_us);"
         "CREATE INDEX chip_attempt_serial ON chip_attempt(serial);" +
         CreateTable(kOfflineTable, OfflineColumns()) +
         "CREATE INDEX offline_report_at ON offline_report(at_us);";
}

std::string DbError(sqlite3* db, const std::string& what) {
  // A null handle means sqlite3_open_v2 could not even allocate one, so there is no connection to
  // ask for a message.
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Runs SQL that returns no rows.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  // The message sqlite3_exec allocates is copied and then released; sqlite3_free does nothing on
  // null.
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
  // A statement that yields no row counts as a failure too, and value is then left as it was.
  if (rc == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
  if (rc != SQLITE_ROW) error = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return rc == SQLITE_ROW;
}

// The names of the columns a table of the file has.
bool PresentColumns(sqlite3* db, const char* table, std::set<std::string>& names,
                    std::string& error) {
  names.clear();
  sqlite3_stmt* st = nullptr;
  // The table name is spliced into the SQL text; the callers here pass only the fixed table-name
  // constants.
  const std::string sql = std::string("SELECT name FROM pragma_table_info('") + table + "')";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(st, 0);
    if (name) names.insert(reinterpret_cast<const char*>(name));
  }
  // The loop stops at the first code that is not a row; anything but DONE is an error, and the set
  // may then be partly filled.
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// The columns of the table a file made by an older program lacks, each added at the end of its
// table (the rows it had read empty there). They are looked for again under the lock, since
// another program may add them at the same moment.
template <class Row>
bool AddMissingColumns(sqlite3* db, const char* table, const std::vector<Column<Row>>& columns,
                       std::string& error) {
  // Builds one ALTER statement per absent column, in column-table order, joined so that one Exec
  // runs them all.
  auto missing = [&](std::string& add) {
    std::set<std::string> present;
    if (!PresentColumns(db, table, present, error)) return false;
    add.clear();
    for (const Column<Row>& c : columns) {
      if (!present.count(c.name))
        add += std::string("ALTER TABLE ") + table + " ADD COLUMN " + c.name + " " + c.declaration +
               ";";
    }
    return true;
  };
  std::string add;
  // The first pass runs without a lock, so a file that is already current returns without taking
  // the write lock.
  if (!missing(add)) return false;
  if (add.empty()) return true;
  std::string ignored;
  // BEGIN IMMEDIATE takes the write lock at once. The second pass then drops any column another
  // process added meanwhile, whose ALTER would fail as a duplicate.
  if (!Exec(db, "BEGIN IMMEDIATE", error) || !missing(add) ||
      (!add.empty() && !Exec(db, add.c_str(), error)) || !Exec(db, "COMMIT", error)) {
    // The rollback's own error goes to a scratch string, so error keeps the reason of the step
    // that failed.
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
    // A NULL result reads as an empty string.
    value = text ? reinterpret_cast<const char*>(text) : "";
  } else {
    error = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_ROW;
}

std::string HostName() {
#ifdef _WIN32
  // A missing variable gives an empty station name.
  const char* name = std::getenv("COMPUTERNAME");
  return name ? name : "";
#else
  std::array<char, 256> name{};
  // One byte less than the buffer is passed, so the last zeroed byte still ends a name that was
  // cut short.
  if (gethostname(name.data(), name.size() - 1) != 0) return "";
  return name.data();
#endif
}

// A version 4 UUID from the system's cryptographic source, made once per row.
std::string NewUid() {
  std::array<unsigned char, 16> b{};
  // Any result but 1 from RAND_bytes makes std::random_device fill all 16 bytes instead.
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    std::random_device device;
    for (auto& x : b)
      x = static_cast<unsigned char>(device());
  }
  // These two lines set the version nibble of byte 6 to 4 and the top two bits of byte 8 to binary
  // 10, the variant bits RFC 4122 lays out.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string text;
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < b.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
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
  // Floor division, so that times before 1970 round down: -1500000 us gives seconds -1 and rest
  // -500000, which become seconds -2, rest 500000 and millis 500.
  int64_t seconds = us / 1000000;
  int64_t rest = us % 1000000;
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  millis = static_cast<int>(rest / 1000);
  const std::time_t t = static_cast<std::time_t>(seconds);
#ifdef _WIN32
  // The Windows _s functions return zero on success, while the POSIX _r ones return a pointer.
  return (local ? localtime_s(&tm, &t) : gmtime_s(&tm, &t)) == 0;
#else
  return (local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) != nullptr;
#endif
}

// Stored as valid UTF-8, so that every reader and the line server take it.
void BindText(sqlite3_stmt* st, int index, std::string_view text) {
  // Text that is valid and holds no NUL byte is bound as it stands; any other text is bound as the
  // result of ValidUtf8. SQLITE_TRANSIENT makes SQLite copy the bytes before the local string
  // ends.
  if (IsValidUtf8(text) && text.find('\0') == std::string::npos) {
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return;
  }
  const std::string valid = ValidUtf8(text);
  sqlite3_bind_text(st, index, valid.data(), static_cast<int>(valid.size()), SQLITE_TRANSIENT);
}

// Every column but the id, which the file gives.
template <class Row>
std::string InsertSql(const char* table, const std::vector<Column<Row>>& columns) {
  std::string names, values;
  for (const Column<Row>& c : columns) {
    // InsertSql and BindRow skip the same column and walk the same order, so placeholder n takes
    // the value BindRow binds at index n.
    if (std::string_view(c.name) == "id") continue;
    names += std::string(names.empty() ? "" : ", ") + c.name;
    values += values.empty() ? "?" : ",?";
  }
  return std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + values + ")";
}

template <class Row>
void BindRow(sqlite3_stmt* st, const std::vector<Column<Row>>& columns, const Row& row) {
  // SQLite parameters count from 1; the index grows only for bound columns, in step with the
  // placeholders.
  int index = 1;
  for (const Column<Row>& c : columns) {
    if (std::string_view(c.name) == "id") continue;
    const Value v = c.value(row);
    // A null value binds NULL whatever the column type; every column that is not text binds as a
    // 64-bit integer.
    if (v.null) {
      sqlite3_bind_null(st, index);
    } else if (c.type == ColumnType::Text) {
      BindText(st, index, v.text);
    } else {
      sqlite3_bind_int64(st, index, v.number);
    }
    ++index;
  }
}

// The columns in their order; those the file lacks (an older one opened for reading) read
// empty.
template <class Row>
std::string SelectList(const std::vector<Column<Row>>& columns,
                       const std::set<std::string>& present) {
  std::string list;
  for (const Column<Row>& c : columns) {
    list += list.empty() ? "" : ", ";
    // An absent column becomes "<MissingValue> AS name", so the result keeps one column per table
    // entry and ReadRow's index i still lines up.
    list += present.count(c.name) ? std::string(c.name)
                                  : std::string(MissingValue(c.type)) + " AS " + c.name;
  }
  return list;
}

template <class Row>
bool ReadRow(sqlite3_stmt* st, const std::vector<Column<Row>>& columns, Row& row) {
  for (size_t i = 0; i < columns.size(); ++i) {
    const int index = static_cast<int>(i);
    Value v;
    // The type is read before sqlite3_column_text, which may convert the stored value.
    v.null = sqlite3_column_type(st, index) == SQLITE_NULL;
    if (columns[i].type == ColumnType::Text) {
      // Text is read even where a file holds NULL (as ''), as every reader shows it.
      const unsigned char* text = sqlite3_column_text(st, index);
      if (text) {
        // The view points into SQLite's buffer and lasts only until the next step or finalize, so
        // assign has to copy whatever it keeps.
        v.text = std::string_view(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(sqlite3_column_bytes(st, index)));
      }
    } else if (!v.null) {
      v.number = sqlite3_column_int64(st, index);
    }
    // A value assign refuses stops the row, and QueryRows reports it as out of range.
    if (!columns[i].assign(row, v)) return false;
  }
  return true;
}

// Runs one insert statement already bound: committed when it returns true, unless a transaction
// is open around it.
bool StepInsert(sqlite3* db, sqlite3_stmt* st, std::string& error) {
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE) error = DbError(db, "the row could not be written");
  // The statement is reset and its bindings cleared on both outcomes, so it is ready for the next
  // row and no old value carries over.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

// The image part as SQLite's lower() sees names: ASCII letters folded, every other byte kept.
std::string AsciiLower(std::string_view text) {
  // "Chip_É.BIN" becomes "chip_É.bin": only the bytes A to Z change.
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
  // The order of these conditions must match BindFilter exactly; a new filter field needs the same
  // position in both.
  if (f.fromUs) add("at_us >= ?");
  if (f.toUs) add("at_us <= ?");
  if (f.channel) add("channel = ?");
  if (f.passed) add("passed = ?");
  if (withSerial && f.serial) add("serial = ?");
  if (f.afterId) add("id > ?");
  // The column and the part are both lowered, so the substring test ignores case in ASCII, and
  // instr needs no wildcards escaped as LIKE would.
  if (withSerial && !f.imagePart.empty()) add("instr(lower(image), ?) > 0");
  if (!f.operatorName.empty()) add("operator = ?");
  // The release text is bound twice, once for each side of the OR.
  if (!f.release.empty()) add("(release_name = ? OR release_digest = ?)");
  return where;
}

// The newest rows of a filter, oldest first: the query picks them from the end of the table.
std::string NewestOnly(const RecordFilter& f, const std::string& select) {
  // With newest = 3 and ids 1 to 10, the inner query takes 10, 9 and 8 and the outer one returns
  // them as 8, 9, 10.
  if (f.newest == 0) return select + " ORDER BY id";
  return "SELECT * FROM (" + select + " ORDER BY id DESC LIMIT " + std::to_string(f.newest) +
         ") ORDER BY id";
}

void BindFilter(sqlite3_stmt* st, const RecordFilter& f, bool withSerial) {
  int i = 1;
  // Each field that is set takes the next parameter index, in the order WhereClause added its
  // condition.
  if (f.fromUs) sqlite3_bind_int64(st, i++, *f.fromUs);
  if (f.toUs) sqlite3_bind_int64(st, i++, *f.toUs);
  if (f.channel) sqlite3_bind_int(st, i++, *f.channel);
  if (f.passed) sqlite3_bind_int(st, i++, *f.passed ? 1 : 0);
  if (withSerial && f.serial) sqlite3_bind_int64(st, i++, *f.serial);
  if (f.afterId) sqlite3_bind_int64(st, i++, *f.afterId);
  if (withSerial && !f.imagePart.empty()) {
    // The lowered part lives until after the bind, and SQLITE_TRANSIENT copies it.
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
  // A file with any of the three nonzero is judged below and never re-created.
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
      if (!Exec(db, CreateSql().c_str(), error) || !Exec(db, pragmas.c_str(), error) ||
          !Exec(db, "COMMIT", error)) {
        Exec(db, "ROLLBACK", ignored);
        error = "the production record could not be created in " + path + ": " + error;
        return false;
      }
      return true;
    }
    // Another process filled the file between the first count and the lock, so it is checked again
    // as an existing file; with mayCreate false the recursion goes one level at most.
    Exec(db, "ROLLBACK", error);
    return CheckSchema(db, false, path, error);
  }
  // The id is checked first, so a foreign file gets that reason rather than one about its version.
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

}  // namespace

std::unique_ptr<ProductionRecord> ProductionRecord::Open(const std::string& path, Mode mode,
                                                         std::string& error) {
  const bool write = mode == Mode::Write;
  // A missing file gets a plain message here rather than one from SQLite.
  if (!write && !std::filesystem::exists(Utf8Path(path))) {
    error = path + ": no such file";
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int flags = write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  // NOMUTEX drops SQLite's locking on this handle, so it must not be used from two threads at
  // once.
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    error = DbError(db, "cannot open " + path);
    // sqlite3_close also frees a handle whose open failed, and does nothing on null.
    sqlite3_close(db);
    return nullptr;
  }
  // The record owns the handle from here on, so every early return below closes it through the
  // destructor.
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
    // Columns are added only after the version check has passed, on a file of the current layout.
    if (!AddMissingColumns(db, kChipTable, ChipColumns(), error) ||
        !AddMissingColumns(db, kOfflineTable, OfflineColumns(), error)) {
      error = "cannot set up " + path + ": " + error;
      return nullptr;
    }
  }
  // In Read mode Prepare returns at once, so both insert statements stay null and every insert
  // method refuses.
  if (!record->Prepare(error)) return nullptr;
  return record;
}

ProductionRecord::ProductionRecord(sqlite3* db, std::string path)
    : db_(db), path_(std::move(path)), station_(HostName()), now_(SystemNowUs) {}

ProductionRecord::~ProductionRecord() {
  // Finalizing null does nothing; the statements are finalized before close, since sqlite3_close
  // refuses a connection with live statements.
  sqlite3_finalize(insertAttempt_);
  sqlite3_finalize(insertOffline_);
  sqlite3_close(db_);
}

bool ProductionRecord::Prepare(std::string& error) {
  // A read-only connection prepares no inserts.
  if (sqlite3_db_readonly(db_, "main") == 1) return true;
  const std::string attempt = InsertSql(kChipTable, ChipColumns());
  const std::string offline = InsertSql(kOfflineTable, OfflineColumns());
  if (sqlite3_prepare_v2(db_, attempt.c_str(), -1, &insertAttempt_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, offline.c_str(), -1, &insertOffline_, nullptr) != SQLITE_OK) {
    error = DbError(db_, "cannot use " + path_);
    return false;
  }
  return true;
}

int64_t ProductionRecord::NowUs() {
  // SystemNowUs unless SetClock replaced it.
  return now_();
}

bool ProductionRecord::AddAttempt(const ChipAttempt& a, std::string& error) {
  // No transaction is open here, so the single insert commits as it steps.
  return InsertAttempt(a, error);
}

bool ProductionRecord::AddOfflineReport(const OfflineReport& r, std::string& error) {
  return InsertOffline(r, error);
}

bool ProductionRecord::AddBatch(const std::vector<QueuedRow>& rows, std::string& error) {
  // Both statements are prepared together, and Open fails when either fails, so checking one is
  // enough.
  if (!insertAttempt_) {
    error = path_ + " is open for reading only";
    return false;
  }
  // IMMEDIATE takes the write lock at the start, so the batch cannot fail halfway on a lock
  // upgrade.
  if (!Exec(db_, "BEGIN IMMEDIATE", error)) {
    error = DbError(db_, "the rows could not be written");
    return false;
  }
  for (const QueuedRow& row : rows) {
    // Inside the open transaction no row is committed yet; an empty vector commits an empty
    // transaction and returns true.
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
  // A zero autocommit flag means the transaction is still open.
  if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK", ignored);
  return false;
}

StoredAttempt ProductionRecord::Stored(const ChipAttempt& a) {
  // The 0 id is never bound, since the insert skips the id column. A fresh uid is drawn on each
  // call, so the same attempt written twice gets two uids; both time texts come from endedUs.
  return {{0, NewUid(), UtcTimeText(a.endedUs), LocalTimeText(a.endedUs), station_}, a};
}

StoredReport ProductionRecord::Stored(const OfflineReport& o) {
  return {{0, NewUid(), UtcTimeText(o.atUs), LocalTimeText(o.atUs), station_}, o};
}

bool ProductionRecord::InsertAttempt(const ChipAttempt& a, std::string& error) {
  if (!insertAttempt_) {
    error = path_ + " is open for reading only";
    return false;
  }
  // Every text is bound with SQLITE_TRANSIENT, so the temporary row from Stored may end with this
  // statement.
  BindRow(insertAttempt_, ChipColumns(), Stored(a));
  return StepInsert(db_, insertAttempt_, error);
}

bool ProductionRecord::InsertOffline(const OfflineReport& r, std::string& error) {
  if (!insertOffline_) {
    error = path_ + " is open for reading only";
    return false;
  }
  BindRow(insertOffline_, OfflineColumns(), Stored(r));
  return StepInsert(db_, insertOffline_, error);
}

template <class Row>
bool ProductionRecord::QueryRows(const char* table, const std::vector<Column<Row>>& columns,
                                 const RecordFilter& filter, bool withSerial,
                                 std::vector<Row>& rows, std::string& error) {
  // Read afresh: another program may have brought the file up to date since it was opened.
  std::set<std::string> present;
  if (!PresentColumns(db_, table, present, error)) {
    error = "cannot read " + path_ + ": " + error;
    return false;
  }
  // A filter on release or operator lets no row of an older record through.
  if ((!filter.operatorName.empty() && !present.count("operator")) ||
      (!filter.release.empty() && !present.count("release_name")))
    return true;
  // For example "SELECT id, …, '' AS operator FROM chip_attempt WHERE channel = ? ORDER BY id"
  // when the file lacks the operator column.
  const std::string sql = NewestOnly(filter, "SELECT " + SelectList(columns, present) + " FROM " +
                                                 table + WhereClause(filter, withSerial));
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error = DbError(db_, "cannot read " + path_);
    return false;
  }
  // The same withSerial flag as WhereClause, so the conditions and their values pair up.
  BindFilter(st, filter, withSerial);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Row r;
    if (!ReadRow(st, columns, r)) {
      // The statement is finalized before this return too; rows may already hold the rows read
      // before this one.
      error = "cannot read " + path_ + ": a row of " + table + " holds a value out of range";
      sqlite3_finalize(st);
      return false;
    }
    // Rows are appended, so whatever the vector held before the call is kept ahead of them.
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) error = DbError(db_, "cannot read " + path_);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

bool ProductionRecord::Query(const RecordFilter& filter, std::vector<StoredAttempt>& rows,
                             std::string& error) {
  return QueryRows(kChipTable, ChipColumns(), filter, true, rows, error);
}

bool ProductionRecord::QueryOffline(const RecordFilter& filter, std::vector<StoredReport>& rows,
                                    std::string& error) {
  return QueryRows(kOfflineTable, OfflineColumns(), filter, false, rows, error);
}

bool ProductionRecord::Count(const RecordFilter& filter, int64_t& count, std::string& error) {
  std::set<std::string> present;
  if (!PresentColumns(db_, kChipTable, present, error)) {
    error = "cannot read " + path_ + ": " + error;
    return false;
  }
  // The same short cut as QueryRows: no row of such a file can match, so the count is 0 without a
  // query.
  if ((!filter.operatorName.empty() && !present.count("operator")) ||
      (!filter.release.empty() && !present.count("release_name"))) {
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
  // A RecordWriter hands out the record it writes to; any other sink type, or no sink, makes the
  // second dynamic_cast return null.
  if (auto* writer = dynamic_cast<RecordWriter*>(sink)) return &writer->Reader();
  return dynamic_cast<ProductionRecord*>(sink);
}

std::string RecordPathIn(const std::string& folder) {
  // The / operator adds a separator only when the folder lacks one.
  return (Utf8Path(folder) / kRecordFileName).string();
}

std::string UtcTimeText(int64_t us) {
  std::tm tm{};
  int millis = 0;
  // An empty text when the time cannot be broken down.
  if (!BrokenDown(us, false, tm, millis)) return "";
  char text[96];
  // us = 1500 gives seconds 0 and millis 1, so "1970-01-01T00:00:00.001Z".
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return text;
}

std::string LocalTimeText(int64_t us) {
  std::tm tm{};
  int millis = 0;
  if (!BrokenDown(us, true, tm, millis)) return "";
  char zone[8] = "";
  // %z writes a sign and four digits, which the 8-byte buffer holds with its terminator.
  std::strftime(zone, sizeof zone, "%z", &tm);  // "+0100"
  char text[96];
  // %.3s takes the sign and hours and %.2s the minutes at zone + 3, turning "+0100" into "+01:00";
  // if strftime wrote nothing, both parts are empty.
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
  // %n counts the characters read, and used must be 10: "2026-1-05" reads 9 and is refused.
  if (std::sscanf(s, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10) return false;
  bool timeGiven = false;
  if (text.size() > 10) {
    int n = 0;
    // n must be 6, one separator and exactly "hh:mm"; %c takes a space as well as 'T'.
    if (std::sscanf(s + 10, "%c%2d:%2d%n", &sep, &hour, &minute, &n) != 3 ||
        (sep != 'T' && sep != ' ') || n != 6) {
      return false;
    }
    size_t at = 10 + static_cast<size_t>(n);
    if (at < text.size()) {
      int m = 0;
      // Optional seconds must be exactly ":ss", three characters.
      if (std::sscanf(s + at, ":%2d%n", &second, &m) != 1 || m != 3) return false;
      at += static_cast<size_t>(m);
    }
    // Any character left over refuses the text.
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
  // -1 lets mktime decide whether summer time applies at that local moment.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  // mktime moves a 31 February on; such a date is refused, not shifted.
  if (tm.tm_mday != day || tm.tm_mon != month - 1) return false;
  us = static_cast<int64_t>(t) * 1000000;
  // A date alone with endOfDay is its midnight plus 86,399,999,999 us, the last microsecond of
  // that day.
  if (!timeGiven && endOfDay) us += 86400LL * 1000000 - 1;
  // More than 16 characters means seconds were given, so the end is that of the second;
  // "2026-12-12T17:58" (16) ends at 17:58:59.999999.
  if (timeGiven && endOfDay) us += (text.size() > 16 ? 1000000LL : 60000000LL) - 1;
  return true;
}

namespace {

bool Put(std::FILE* out, const std::string& text) {
  // fwrite reports the number of bytes written; anything short of the whole text is a failure, and
  // an empty text always succeeds.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace

bool ExportRecord(ProductionRecord& record, const RecordFilter& filter, ExportFormat format,
                  bool offline, std::FILE* out, std::string& error) {
  const bool csv = format == ExportFormat::Csv;
  bool ok = true;
  if (offline) {
    std::vector<StoredReport> rows;
    // A failed query returns before anything is written to out.
    if (!record.QueryOffline(filter, rows, error)) return false;
    if (csv) ok = Put(out, OfflineCsvHeader());
    for (const StoredReport& r : rows)
      ok = ok && Put(out, csv ? OfflineCsvLine(r) : OfflineJsonLine(r));
  } else {
    std::vector<StoredAttempt> rows;
    if (!record.Query(filter, rows, error)) return false;
    if (csv) ok = Put(out, CsvHeader());
    for (const StoredAttempt& r : rows)
      ok = ok && Put(out, csv ? CsvLine(r) : JsonLine(r));
  }
  // The stream is flushed even after a failed write, and a failed flush is an error too.
  ok = std::fflush(out) == 0 && ok;
  if (!ok) error = "the output could not be written";
  return ok;
}

}  // namespace dravon
