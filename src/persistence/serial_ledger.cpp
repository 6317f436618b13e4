/*
 * Keeps the highest serial number given per product in the serial_given table of the record's
 * SQLite file, over a connection separate from the record writer's. Open refuses a file that lacks
 * either record table, then sets synchronous FULL and creates the table. Highest takes the maximum
 * over the product's own row and any product ending in the same '@' suffix. Given inserts or
 * raises a product's row in one statement.
 */
#include "persistence/serial_ledger.h"

#include <sqlite3.h>

namespace dravon {
namespace {

constexpr char kCreateLedger[] =
    "CREATE TABLE IF NOT EXISTS serial_given ("
    " product TEXT PRIMARY KEY, highest INTEGER NOT NULL)";

std::string Reason(sqlite3* db, const std::string& what) {
  return what + ": " + sqlite3_errmsg(db);
}

}  // namespace

std::unique_ptr<RecordSerialLedger> RecordSerialLedger::Open(const std::string& path,
                                                             std::string& error) {
  sqlite3* db = nullptr;
  // With NOMUTEX, SQLite does not serialise this connection, so it must not be used from two
  // threads at once.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  // The connection is owned from here, so each return below closes it through the destructor.
  std::unique_ptr<RecordSerialLedger> ledger(new RecordSerialLedger(db));
  // The record's writer commits rows into the same file: a short wait for its lock.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  int64_t tables = 0;
  if (sqlite3_prepare_v2(db,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN"
                         " ('chip_attempt', 'offline_report')",
                         -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    tables = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  // A failed prepare or step leaves tables at 0, so an unreadable file is refused the same way as
  // one lacking either table.
  if (tables != 2) {
    error = path + " holds no production record";
    return nullptr;
  }
  // FULL: a number given before a power cut stays given after it.
  if (sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kCreateLedger, nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = Reason(db, "cannot keep the serial numbers given in " + path);
    return nullptr;
  }
  return ledger;
}

RecordSerialLedger::~RecordSerialLedger() {
  sqlite3_close(db_);
}

bool RecordSerialLedger::Highest(const std::string& product, std::optional<uint32_t>& highest,
                                 std::string& error) {
  sqlite3_stmt* st = nullptr;
  highest.reset();
  // The chips are the same whatever the project file is called (a copy, a released job made
  // from it): numbers given under any name for the same address and byte order count.
  const size_t at = product.rfind('@');
  // For product "job@A", place is "@A" and the query matches "job@A" itself and also "copy@A".
  // With no '@', place is the whole name, and only names ending in it match.
  const std::string place = at == std::string::npos ? product : product.substr(at);
  if (sqlite3_prepare_v2(db_,
                         "SELECT max(highest) FROM serial_given WHERE product = ?1"
                         " OR (length(product) >= length(?2) AND"
                         " substr(product, length(product) - length(?2) + 1) = ?2)",
                         -1, &st, nullptr) != SQLITE_OK) {
    error = Reason(db_, "cannot read the serial numbers given");
    return false;
  }
  sqlite3_bind_text(st, 1, product.data(), static_cast<int>(product.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, place.data(), static_cast<int>(place.size()), SQLITE_TRANSIENT);
  const int r = sqlite3_step(st);
  // max() over no rows gives one NULL row, which leaves highest as nullopt: a product with nothing
  // given yet still returns true.
  if (r == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
    highest = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  if (r != SQLITE_ROW && r != SQLITE_DONE) {
    error = Reason(db_, "cannot read the serial numbers given");
    return false;
  }
  return true;
}

bool RecordSerialLedger::Given(const std::string& product, uint32_t highest, std::string& error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO serial_given (product, highest) VALUES (?1, ?2)"
                         " ON CONFLICT (product) DO UPDATE SET highest = max(highest, ?2)",
                         -1, &st, nullptr) != SQLITE_OK) {
    error = Reason(db_, "cannot note the serial numbers given");
    return false;
  }
  sqlite3_bind_text(st, 1, product.data(), static_cast<int>(product.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, highest);
  const int r = sqlite3_step(st);
  sqlite3_finalize(st);
  if (r != SQLITE_DONE) {
    error = Reason(db_, "cannot note the serial numbers given");
    return false;
  }
  return true;
}

}  // namespace dravon
