/*
 * Keeps the line's own state inside the station's SQLite production record, next to its
 * chip_attempt and offline_report tables. That state is a forwarding mark per table, rows set
 * aside, serial blocks leased from the server, and the runs of those blocks handed out as off-line
 * plans. Open checks that the file really holds a record and creates the line's tables. The
 * forwarder reads rows past a mark and moves the mark only after it has sent them. A lease is
 * noted as 'asked' before the server is asked and becomes 'ready' with its numbers. Take and
 * TakeRuns hand out numbers from ready blocks inside one immediate transaction, and GiveUp,
 * GivenUp and SetReported finally turn the numbers no chip carries into runs the server is told
 * about.
 */
#include "line/line_local.h"

#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "core/utf8.h"
#include "persistence/record_columns.h"

namespace dravon {
namespace {

// Each row starts at mark 0, so the first pass reads from the first id, and INSERT OR IGNORE keeps
// marks already moved when the file is opened again. seq orders blocks by when they were asked
// for, a block's first, count and step stay NULL until it is ready, and the two indexes serve the
// serial lookups of UnusedOf.
constexpr char kCreateLineTables[] =
    "CREATE TABLE IF NOT EXISTS line_forward_mark ("
    " name TEXT PRIMARY KEY, last_id INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO line_forward_mark VALUES ('chip_attempt', 0), ('offline_report', 0);"
    "CREATE TABLE IF NOT EXISTS line_serial_block ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, product TEXT NOT NULL,"
    " state TEXT NOT NULL,"  // asked, ready, spent, given_up, reported
    " first INTEGER, count INTEGER, step INTEGER, used INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS line_set_aside ("
    " name TEXT NOT NULL, local_id INTEGER NOT NULL, reason TEXT NOT NULL,"
    " PRIMARY KEY (name, local_id));"
    // The runs of a block handed to programmers as their off-line plans.
    "CREATE TABLE IF NOT EXISTS line_serial_plan ("
    " block_uid TEXT NOT NULL, first INTEGER NOT NULL, count INTEGER NOT NULL);"
    // Which numbers of a block chips and programmers carry, found at give-up.
    "CREATE INDEX IF NOT EXISTS line_chip_serial ON chip_attempt (serial);"
    "CREATE INDEX IF NOT EXISTS line_offline_plan ON offline_report (serial_first);";

// Rows after a local id in the server's column order (the local id as local_id), led by the id.
std::string ReadSql(bool offline) {
  // Column 0 is always the id, used for the mark and left out of the row. For example, server
  // columns (a, local_id, b) give "SELECT id, a, id, b FROM ... WHERE id > ?1 ORDER BY id LIMIT
  // ?2". Ordering by id makes the last row read the highest id.
  std::string sql = "SELECT id";
  for (const std::string& name : ServerColumnNames(offline))
    sql += ", " + (name == "local_id" ? std::string("id") : name);
  return sql + " FROM " + (offline ? kOfflineTable : kChipTable) +
         " WHERE id > ?1 ORDER BY id LIMIT ?2";
}

// Owns one prepared statement. A failed prepare leaves it null, so callers check ok(), or treat
// any Step result other than ROW or DONE as a failure.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return st_ != nullptr; }
  sqlite3_stmt* get() { return st_; }
  Statement& Bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT has SQLite copy the text, so temporaries such as the table names built in
    // SetMark may be passed in.
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return sqlite3_step(st_); }
  int64_t Int(int i) { return sqlite3_column_int64(st_, i); }
  std::string Text(int i) {
    const unsigned char* t = sqlite3_column_text(st_, i);
    // The byte count keeps text with embedded NULs whole, and SQL NULL comes back as empty text.
    // ReadRows checks the column type first to keep the two apart.
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_column_bytes(st_, i)))
             : std::string();
  }
  // This is the connection's latest message, which is the prepare's message when ok() is false.
  std::string Error(const std::string& what) const { return what + ": " + sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  // sqlite3_exec runs every statement in the string, as kCreateLineTables needs. It stops at the
  // first one that fails.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Runs a statement that returns no rows.
bool Run(Statement& st, const std::string& what, std::string& error) {
  // Only DONE counts. An UPDATE that matches no row still succeeds here.
  if (!st.ok() || st.Step() != SQLITE_DONE) {
    error = st.Error(what);
    return false;
  }
  return true;
}

}  // namespace

// Builds 32 hex digits from four 32-bit draws, lowest nibble of each draw first.
std::string NewLeaseUid() {
  std::random_device source;
  static const char digits[] = "0123456789abcdef";
  std::string uid;
  for (int i = 0; i < 4; ++i) {
    uint32_t r = source();
    for (int j = 0; j < 8; ++j) {
      uid += digits[r & 15];
      r >>= 4;
    }
  }
  return uid;
}

std::unique_ptr<LineLocal> LineLocal::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // No SQLITE_OPEN_CREATE: a missing file fails here instead of becoming an empty database.
  // NOMUTEX leaves the connection to one thread at a time.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // db is null only when SQLite could not allocate the connection. Closing a null handle does
    // nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // From here on, the LineLocal owns db, so each later nullptr return closes the connection
  // through the destructor.
  std::unique_ptr<LineLocal> local(new LineLocal(db));
  // The window's thread writes chip rows into the same file: a short wait for its lock, never
  // a failure. FULL keeps a given serial number across a power cut, as the record's rows.
  sqlite3_busy_timeout(db, 5000);
  int64_t tables = 0;
  {
    Statement st(db,
                 "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN"
                 " ('chip_attempt', 'offline_report')");
    // A failed prepare or step leaves the count at 0, which is then reported as a file with no
    // production record.
    if (st.ok() && st.Step() == SQLITE_ROW) tables = st.Int(0);
  }
  // This check must come before kCreateLineTables, whose indexes on chip_attempt and
  // offline_report fail without those tables.
  if (tables != 2) {
    error = path + " holds no production record";
    return nullptr;
  }
  if (!Exec(db, "PRAGMA journal_mode = WAL", error) ||
      !Exec(db, "PRAGMA synchronous = FULL", error) || !Exec(db, kCreateLineTables, error)) {
    error = "cannot set up the line's tables in " + path + ": " + error;
    return nullptr;
  }
  return local;
}

LineLocal::~LineLocal() {
  sqlite3_close(db_);
}

// Both marks start at 0. Any row not named chip_attempt is taken as the offline_report mark.
bool LineLocal::Marks(int64_t& attempts, int64_t& offline, std::string& error) {
  Statement st(db_, "SELECT name, last_id FROM line_forward_mark");
  if (!st.ok()) {
    error = st.Error("cannot read the forwarding mark");
    return false;
  }
  attempts = offline = 0;
  int r;
  while ((r = st.Step()) == SQLITE_ROW) {
    (st.Text(0) == "chip_attempt" ? attempts : offline) = st.Int(1);
  }
  if (r != SQLITE_DONE) {
    error = st.Error("cannot read the forwarding mark");
    return false;
  }
  return true;
}

// Only moves the mark forward in the forwarder's use. The forwarder calls it after the server has
// committed, so rows past the old mark are sent again after a crash.
bool LineLocal::SetMark(bool offlineTable, int64_t id, std::string& error) {
  Statement st(db_, "UPDATE line_forward_mark SET last_id = ?1 WHERE name = ?2");
  st.Bind(1, id).Bind(2, std::string(offlineTable ? "offline_report" : "chip_attempt"));
  return Run(st, "cannot move the forwarding mark", error);
}

// The primary key (name, local_id) with OR IGNORE makes a second refusal of the same row keep its
// first reason and still succeed.
bool LineLocal::SetAside(bool offlineTable, int64_t id, const std::string& reason,
                         std::string& error) {
  Statement st(db_,
               "INSERT OR IGNORE INTO line_set_aside (name, local_id, reason) VALUES (?1, ?2, ?3)");
  st.Bind(1, std::string(offlineTable ? "offline_report" : "chip_attempt"))
      .Bind(2, id)
      .Bind(3, reason);
  return Run(st, "cannot set a row aside", error);
}

// Counts rows past each table's mark. Rows set aside lie behind the mark once ForwardEach has
// moved it, so they are no longer counted.
bool LineLocal::Waiting(int64_t& rows, std::string& error) {
  Statement st(db_,
               "SELECT (SELECT count(*) FROM chip_attempt WHERE id >"
               "  (SELECT last_id FROM line_forward_mark WHERE name = 'chip_attempt')) +"
               " (SELECT count(*) FROM offline_report WHERE id >"
               "  (SELECT last_id FROM line_forward_mark WHERE name = 'offline_report'))");
  if (!st.ok() || st.Step() != SQLITE_ROW) {
    error = st.Error("cannot count the rows to forward");
    return false;
  }
  rows = st.Int(0);
  return true;
}

bool LineLocal::ReadRows(const char* sql, int64_t after, int limit, std::vector<PgRow>& rows,
                         int64_t& lastId, std::string& error) {
  Statement st(db_, sql);
  if (!st.ok()) {
    error = st.Error("cannot read the record");
    return false;
  }
  st.Bind(1, after).Bind(2, limit);
  rows.clear();
  // An empty batch returns the caller's own mark, so moving to it changes nothing. Example: after
  // 40, rows 41 to 57 give lastId 57.
  lastId = after;
  const int columns = sqlite3_column_count(st.get());
  int r;
  while ((r = st.Step()) == SQLITE_ROW) {
    PgRow row;
    // The id column is skipped, so a row holds one entry fewer than the statement's columns.
    row.reserve(static_cast<size_t>(columns - 1));
    for (int j = 1; j < columns; ++j) {
      if (sqlite3_column_type(st.get(), j) == SQLITE_NULL) {
        // SQL NULL becomes an entry with no value, kept apart from empty text.
        row.emplace_back();
      } else {
        // Rows kept before their text was mended still reach the server as valid UTF-8.
        std::string text = st.Text(j);
        // Text that is not valid UTF-8, or that holds a NUL, is passed through ValidUtf8 before it
        // goes out.
        if (!IsValidUtf8(text) || text.find('\0') != std::string::npos) text = ValidUtf8(text);
        row.emplace_back(std::move(text));
      }
    }
    lastId = st.Int(0);
    rows.push_back(std::move(row));
  }
  if (r != SQLITE_DONE) {
    error = st.Error("cannot read the record");
    return false;
  }
  return true;
}

bool LineLocal::ReadAttempts(int64_t after, int limit, std::vector<PgRow>& rows, int64_t& lastId,
                             std::string& error) {
  return ReadRows(ReadSql(false).c_str(), after, limit, rows, lastId, error);
}

bool LineLocal::ReadOffline(int64_t after, int limit, std::vector<PgRow>& rows, int64_t& lastId,
                            std::string& error) {
  return ReadRows(ReadSql(true).c_str(), after, limit, rows, lastId, error);
}

// Only ready blocks count. An asked block has no count yet, and a spent one has none left.
// coalesce turns "no block" into 0 rather than NULL.
bool LineLocal::NumbersLeft(const std::string& product, int64_t& left, std::string& error) {
  Statement st(db_,
               "SELECT coalesce(sum(count - used), 0) FROM line_serial_block"
               " WHERE product = ?1 AND state = 'ready'");
  st.Bind(1, product);
  if (!st.ok() || st.Step() != SQLITE_ROW) {
    error = st.Error("cannot count the serial numbers left");
    return false;
  }
  left = st.Int(0);
  return true;
}

// Returns the oldest unanswered lease, so a lease whose answer was lost is asked for again before
// any new one. An empty uid with true means that none is open.
bool LineLocal::OpenAsk(const std::string& product, std::string& uid, std::string& error) {
  Statement st(db_,
               "SELECT uid FROM line_serial_block WHERE product = ?1 AND state = 'asked'"
               " ORDER BY seq LIMIT 1");
  st.Bind(1, product);
  uid.clear();
  const int r = st.ok() ? st.Step() : SQLITE_ERROR;
  if (r == SQLITE_ROW) uid = st.Text(0);
  if (r != SQLITE_ROW && r != SQLITE_DONE) {
    error = st.Error("cannot read the serial blocks");
    return false;
  }
  return true;
}

// The uid column is UNIQUE: noting the same uid twice fails.
bool LineLocal::AddAsk(const std::string& product, const std::string& uid, std::string& error) {
  Statement st(db_, "INSERT INTO line_serial_block (uid, product, state) VALUES (?1, ?2, 'asked')");
  st.Bind(1, uid).Bind(2, product);
  return Run(st, "cannot note a serial lease", error);
}

// Only a block still 'asked' is filled in. A second answer for the same uid changes nothing and
// still returns true.
bool LineLocal::SetReady(const std::string& uid, const SerialBlock& block, std::string& error) {
  Statement st(db_,
               "UPDATE line_serial_block SET state = 'ready', first = ?2, count = ?3, step = ?4"
               " WHERE uid = ?1 AND state = 'asked'");
  st.Bind(1, uid).Bind(2, block.first).Bind(3, block.count).Bind(4, block.step);
  return Run(st, "cannot keep a leased serial block", error);
}

bool LineLocal::BeginTaking(const std::string& product, std::vector<ReadyBlock>& blocks,
                            std::string& error) {
  blocks.clear();
  // IMMEDIATE takes the write lock before the read, so no other writer can take from the same used
  // counts in between. On success the transaction stays open, and the caller must COMMIT or
  // Abandon it.
  if (!Exec(db_, "BEGIN IMMEDIATE", error)) {
    error = "cannot take serial numbers: " + error;
    return false;
  }
  Statement st(db_,
               "SELECT seq, uid, first, count, step, used FROM line_serial_block"
               " WHERE product = ?1 AND state = 'ready' ORDER BY seq");
  st.Bind(1, product);
  int r = SQLITE_ERROR;
  while (st.ok() && (r = st.Step()) == SQLITE_ROW)
    blocks.push_back({st.Int(0), st.Text(1), st.Int(2), st.Int(3), st.Int(4), st.Int(5)});
  if (r != SQLITE_DONE) return Abandon(st.Error("cannot read the serial blocks"), error);
  return true;
}

// The rollback's own error is dropped so that `why` is what the caller sees. It always returns
// false, so callers can return it directly.
bool LineLocal::Abandon(const std::string& why, std::string& error) {
  std::string ignored;
  Exec(db_, "ROLLBACK", ignored);
  error = why;
  return false;
}

bool LineLocal::SetUsed(int64_t seq, int64_t used, std::string& error) {
  // A block whose used count reaches its count turns 'spent' in the same statement, and then drops
  // out of NumbersLeft and BeginTaking. Example: used 100 of 100 makes it spent.
  Statement st(db_,
               "UPDATE line_serial_block SET used = ?2,"
               " state = CASE WHEN ?2 >= count THEN 'spent' ELSE state END WHERE seq = ?1");
  st.Bind(1, seq).Bind(2, used);
  return Run(st, "cannot note the serial numbers given", error);
}

// Takes numbers from ready blocks in seq order as first + used * step, all or nothing. Example:
// block A (first 1000, count 3, step 2, used 1) and block B (first 5000, step 1, used 0), count 4:
// 1002 and 1004 (A becomes spent), then 5000 and 5001. If fewer than count are found, the rollback
// leaves every used count as it was.
bool LineLocal::Take(const std::string& product, int count, std::vector<uint32_t>& numbers,
                     std::string& error) {
  numbers.clear();
  if (count <= 0) return true;
  std::vector<ReadyBlock> blocks;
  if (!BeginTaking(product, blocks, error)) return false;
  auto fail = [&](const std::string& why) {
    numbers.clear();
    return Abandon(why, error);
  };
  for (ReadyBlock& b : blocks) {
    int64_t used = b.used;
    while (used < b.count && static_cast<int>(numbers.size()) < count) {
      numbers.push_back(static_cast<uint32_t>(b.first + used * b.step));
      ++used;
    }
    // A block that gave nothing, because it was already full, is not written.
    if (used == b.used) continue;
    if (!SetUsed(b.seq, used, error)) return fail(error);
    if (static_cast<int>(numbers.size()) == count) break;
  }
  if (static_cast<int>(numbers.size()) < count)
    return fail("only " + std::to_string(numbers.size()) + " serial numbers are left");
  if (!Exec(db_, "COMMIT", error)) return fail("cannot note the serial numbers given: " + error);
  return true;
}

// Each run is `count` consecutive numbers lying wholly in one block. A remainder smaller than
// count is passed over, not split. Example: count 100, used 30, runs of 25: runs start at used 30
// and 55, and the 20 left go to no run, so the third run comes from the next block. onlyLook does
// the same search but writes nothing and rolls back.
bool LineLocal::TakeRuns(const std::string& product, uint32_t count, int runs,
                         std::vector<SerialBlock>& taken, std::string& error, bool onlyLook) {
  taken.clear();
  if (runs <= 0 || count == 0) return true;
  std::vector<ReadyBlock> blocks;
  if (!BeginTaking(product, blocks, error)) return false;
  auto fail = [&](const std::string& why) {
    taken.clear();
    return Abandon(why, error);
  };
  for (ReadyBlock& b : blocks) {
    const int64_t before = b.used;
    while (b.count - b.used >= count && static_cast<int>(taken.size()) < runs) {
      const SerialBlock run{static_cast<uint32_t>(b.first + b.used * b.step), count,
                            static_cast<uint32_t>(b.step)};
      taken.push_back(run);
      b.used += count;
      if (onlyLook) continue;
      // Kept beside the block: its unused numbers are then told as far as the reports tell.
      Statement st(db_,
                   "INSERT INTO line_serial_plan (block_uid, first, count) VALUES (?1, ?2, ?3)");
      st.Bind(1, b.uid).Bind(2, int64_t{run.first}).Bind(3, int64_t{run.count});
      if (!Run(st, "cannot note an off-line plan", error)) return fail(error);
    }
    if (b.used == before || onlyLook) continue;
    if (!SetUsed(b.seq, b.used, error)) return fail(error);
    if (static_cast<int>(taken.size()) == runs) break;
  }
  if (static_cast<int>(taken.size()) < runs) {
    return fail("only " + std::to_string(taken.size()) + " blocks hold " + std::to_string(count) +
                " numbers");
  }
  // Rolling back ends the immediate transaction that BeginTaking began, so onlyLook leaves the
  // record untouched.
  if (onlyLook) {
    std::string ignored;
    Exec(db_, "ROLLBACK", ignored);
    return true;
  }
  if (!Exec(db_, "COMMIT", error)) return fail("cannot note the serial numbers given: " + error);
  return true;
}

bool LineLocal::GiveUp(std::string& error) {
  // Spent blocks too: numbers taken for chips that never ended (a killed click) are told.
  Statement st(db_,
               "UPDATE line_serial_block SET state = 'given_up' WHERE state IN ('ready', 'spent')");
  return Run(st, "cannot give up the serial blocks", error);
}

// Marks each number of a block that a chip or a reported plan carries, then gives the unmarked
// stretches as runs. Example: first 1000, step 1, count 10, used 6, and chips carry 1000, 1001 and
// 1003: the result is {1002, 1} and {1004, 6}.
bool LineLocal::UnusedOf(GivenUpBlock& b, std::string& error) {
  b.unused.clear();
  const uint32_t count = b.block.count;
  // A step of 0 is read as 1, so the modulo and the division below never divide by zero.
  const uint32_t step = b.block.step == 0 ? 1 : b.block.step;
  const uint32_t taken = std::min(b.used, count);
  // 1: a chip or a programmer may carry the number.
  std::vector<uint8_t> carried(count, 0);
  if (taken > 0) {
    // Only the first `used` numbers can have gone to chips, so the range ends at first + (taken -
    // 1) * step, and the modulo keeps serials that lie between the block's steps out.
    Statement st(db_,
                 "SELECT DISTINCT serial FROM chip_attempt WHERE serial BETWEEN ?1 AND ?2"
                 " AND (serial - ?1) % ?3 = 0");
    st.Bind(1, int64_t{b.block.first})
        .Bind(2, int64_t{b.block.first} + int64_t{taken - 1} * step)
        .Bind(3, int64_t{step});
    int r = SQLITE_ERROR;
    while (st.ok() && (r = st.Step()) == SQLITE_ROW) {
      const int64_t i = (st.Int(0) - b.block.first) / step;
      if (i >= 0 && i < taken) carried[static_cast<size_t>(i)] = 1;
    }
    if (r != SQLITE_DONE) {
      error = st.Error("cannot read the serial numbers given");
      return false;
    }
  }
  // An off-line plan: each report of it is one chip its programmer numbered.
  Statement plans(db_,
                  "SELECT p.first, p.count, (SELECT count(*) FROM offline_report r"
                  "  WHERE r.serial_first = p.first AND r.serial_step = ?2"
                  "  AND r.serial_count = p.count)"
                  " FROM line_serial_plan p WHERE p.block_uid = ?1");
  plans.Bind(1, b.uid).Bind(2, int64_t{step});
  int r = SQLITE_ERROR;
  while (plans.ok() && (r = plans.Step()) == SQLITE_ROW) {
    const int64_t from = (plans.Int(0) - b.block.first) / step;
    const int64_t reported = std::min(plans.Int(1), plans.Int(2));
    // Indexes outside the block are skipped, so a plan that does not start on this block's grid
    // cannot write past `carried`.
    for (int64_t i = from; i < from + reported && i < count; ++i) {
      if (i >= 0) carried[static_cast<size_t>(i)] = 1;
    }
  }
  if (r != SQLITE_DONE) {
    error = plans.Error("cannot read the off-line plans");
    return false;
  }
  // Each maximal stretch of uncarried indexes i..j-1 becomes one run starting at first + i * step,
  // with j - i numbers.
  for (uint32_t i = 0; i < count;) {
    if (carried[i]) {
      ++i;
      continue;
    }
    uint32_t j = i;
    while (j < count && !carried[j])
      ++j;
    b.unused.push_back({b.block.first + i * step, j - i, step});
    i = j;
  }
  return true;
}

// Reads the given-up blocks oldest first, then works out each one's unused runs. Any failure
// leaves `blocks` partly filled and returns false.
bool LineLocal::GivenUp(std::vector<GivenUpBlock>& blocks, std::string& error) {
  Statement st(db_,
               "SELECT uid, first, count, step, used FROM line_serial_block"
               " WHERE state = 'given_up' ORDER BY seq");
  blocks.clear();
  int r = SQLITE_ERROR;
  while (st.ok() && (r = st.Step()) == SQLITE_ROW) {
    GivenUpBlock b;
    b.uid = st.Text(0);
    b.block = {static_cast<uint32_t>(st.Int(1)), static_cast<uint32_t>(st.Int(2)),
               static_cast<uint32_t>(st.Int(3))};
    b.used = static_cast<uint32_t>(st.Int(4));
    blocks.push_back(std::move(b));
  }
  if (r != SQLITE_DONE) {
    error = st.Error("cannot read the serial blocks");
    return false;
  }
  for (GivenUpBlock& b : blocks) {
    if (!UnusedOf(b, error)) return false;
  }
  return true;
}

bool LineLocal::SetReported(const std::string& uid, std::string& error) {
  // 'reported' is the last state: GivenUp no longer returns the block, so its numbers are told to
  // the server once.
  Statement st(db_, "UPDATE line_serial_block SET state = 'reported' WHERE uid = ?1");
  st.Bind(1, uid);
  return Run(st, "cannot note a reported serial block", error);
}

}  // namespace dravon
