/*
 * Speaks to the line server through libpq on a non-blocking connection, where every wait honours
 * both a deadline and the stop flag. Connect opens the connection and, when asked, creates or
 * upgrades the tables under an advisory lock; it also detects whether the server's lease and
 * report functions exist (managed mode). Every statement goes through Exec, which sends text
 * parameters, drains all results and keeps the first row set and the first error with its
 * SQLSTATE. Row inserts are batched and drop any columns the server table lacks. Leasing and
 * unused-number reports either call the managed functions or write the tables directly. A
 * connection found broken is dropped, so later statements report that they are not connected.
 */
#include "line/line_server.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "persistence/record_columns.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace dravon {

namespace {

// Serialises the creation of the tables when several stations meet an empty server at once.
constexpr char kSchemaLockKey[] = "7142203651";

// A block's unused numbers as runs of its step, several per block (a killed click leaves a gap).
constexpr char kCreateUnusedRanges[] =
    "CREATE TABLE IF NOT EXISTS dravon_unused_ranges ("
    " block_uid text NOT NULL REFERENCES dravon_serial_blocks,"
    " first_serial bigint NOT NULL, count integer NOT NULL CHECK (count > 0),"
    " given_up_at timestamptz NOT NULL DEFAULT now(),"
    " PRIMARY KEY (block_uid, first_serial))";

// Run in this order on an empty server: dravon_serial_blocks references dravon_serial_products,
// and the unused tables reference dravon_serial_blocks, so each must follow the table it points
// to.
constexpr const char* kCreateSchema[] = {
    "CREATE TABLE dravon_schema (version integer NOT NULL,"
    " created_at timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE dravon_chip_records ("
    " uid text PRIMARY KEY,"
    " seq bigint GENERATED ALWAYS AS IDENTITY UNIQUE,"
    " station text NOT NULL, local_id bigint NOT NULL, at_us bigint NOT NULL,"
    " time_utc text NOT NULL, time_local text NOT NULL, channel integer NOT NULL,"
    " port text NOT NULL, programmer text NOT NULL, firmware text NOT NULL,"
    " operation text NOT NULL, chip text NOT NULL, image text NOT NULL,"
    " image_acc32 bigint, image_crc32 bigint, image_sha256 text NOT NULL, serial bigint,"
    " result_code integer, passed boolean NOT NULL, message text NOT NULL,"
    " duration_ms bigint NOT NULL, project text NOT NULL,"
    " received_at timestamptz NOT NULL DEFAULT now(),"
    " release_name text NOT NULL DEFAULT '', release_digest text NOT NULL DEFAULT '',"
    " operator text NOT NULL DEFAULT '')",
    "CREATE INDEX dravon_chip_records_station ON dravon_chip_records (station, local_id)",
    "CREATE INDEX dravon_chip_records_at ON dravon_chip_records (at_us)",
    "CREATE INDEX dravon_chip_records_serial ON dravon_chip_records (serial)",
    "CREATE TABLE dravon_offline_reports ("
    " uid text PRIMARY KEY,"
    " seq bigint GENERATED ALWAYS AS IDENTITY UNIQUE,"
    " station text NOT NULL, local_id bigint NOT NULL, at_us bigint NOT NULL,"
    " time_utc text NOT NULL, time_local text NOT NULL, channel integer NOT NULL,"
    " port text NOT NULL, programmer text NOT NULL, firmware text NOT NULL,"
    " result_code integer NOT NULL, passed boolean NOT NULL, ok_count integer NOT NULL,"
    " ng_count integer NOT NULL, message text NOT NULL,"
    " received_at timestamptz NOT NULL DEFAULT now(),"
    " serial_first bigint, serial_step integer, serial_count bigint,"
    " release_name text NOT NULL DEFAULT '', release_digest text NOT NULL DEFAULT '',"
    " operator text NOT NULL DEFAULT '')",
    "CREATE TABLE dravon_serial_products ("
    " product text PRIMARY KEY, next_serial bigint NOT NULL,"
    " step integer NOT NULL CHECK (step > 0),"
    " created_at timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE dravon_serial_blocks ("
    " uid text PRIMARY KEY, product text NOT NULL REFERENCES dravon_serial_products,"
    " station text NOT NULL, first_serial bigint NOT NULL, count integer NOT NULL,"
    " step integer NOT NULL, leased_at timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX dravon_serial_blocks_product ON dravon_serial_blocks (product, first_serial)",
    "CREATE TABLE dravon_unused_serials ("
    " block_uid text PRIMARY KEY REFERENCES dravon_serial_blocks,"
    " first_serial bigint NOT NULL, count integer NOT NULL CHECK (count >= 0),"
    " given_up_at timestamptz NOT NULL DEFAULT now())",
    kCreateUnusedRanges,
};

// The values of the columns named by index, in that order.
std::vector<PgRow> Project(const std::vector<PgRow>& rows, const std::vector<int>& keep) {
  std::vector<PgRow> out;
  out.reserve(rows.size());
  for (const PgRow& r : rows) {
    PgRow row;
    row.reserve(keep.size());
    for (const int i : keep)
      row.push_back(static_cast<size_t>(i) < r.size() ? r[static_cast<size_t>(i)] : PgValue{});
    out.push_back(std::move(row));
  }
  return out;
}

// libpq's notices (of an existing table, say) would go to standard error.
void IgnoreNotice(void*, const char*) {}

std::string Chomp(const char* text) {
  std::string s = text ? text : "";
  // libpq messages end with a newline; trimming trailing newlines and spaces lets them be joined
  // after ": ".
  while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  return s;
}

bool ParseU32(const PgValue& v, uint32_t& out) {
  if (!v) return false;
  char* end = nullptr;
  const long long n = std::strtoll(v->c_str(), &end, 10);
  // Only whole decimal text from 0 to 4294967295 is accepted; "-1", "4294967296" and "7x" all
  // fail.
  if (end == v->c_str() || *end != '\0' || n < 0 || n > 0xFFFFFFFFll) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

// The connection string's own connect_timeout, else ten seconds.
int ConnectTimeoutMs(const std::string& conninfo) {
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &err);
  if (err) PQfreemem(err);
  int ms = 10000;
  if (!options) return ms;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val) {
      const int s = std::atoi(o->val);
      // Seconds are capped at 600: connect_timeout=5 gives 5000 ms, 1000 gives 600000 ms, and 0 or
      // unparsable text keeps the 10000 ms default.
      if (s > 0) ms = std::min(s, 600) * 1000;
    }
  }
  PQconninfoFree(options);
  return ms;
}

}  // namespace

bool RefusedForItsData(const std::string& sqlState) {
  // PostgreSQL's SQLSTATE classes 22 (data exception) and 23 (integrity constraint violation) mean
  // the row's content was refused, not that the connection or server failed.
  return sqlState.rfind("22", 0) == 0 || sqlState.rfind("23", 0) == 0;
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

LineServer::LineServer(std::string conninfo, const std::atomic<bool>* stop)
    : conninfo_(std::move(conninfo)), stop_(stop) {}

LineServer::~LineServer() {
  Disconnect();
}

void LineServer::Disconnect() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

// A live connection reports its own host and port; otherwise the connection string is parsed,
// defaulting to localhost:5432, or "?" when it cannot be parsed.
std::string LineServer::Where() const {
  if (conn_) {
    const char* host = PQhost(conn_);
    const char* port = PQport(conn_);
    return std::string(host ? host : "") + ":" + (port ? port : "");
  }
  char* err = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo_.c_str(), &err);
  if (err) PQfreemem(err);
  if (!options) return "?";
  std::string host = "localhost", port = "5432";
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val) continue;
    if (std::strcmp(o->keyword, "host") == 0 || std::strcmp(o->keyword, "hostaddr") == 0)
      host = o->val;
    if (std::strcmp(o->keyword, "port") == 0) port = o->val;
  }
  PQconninfoFree(options);
  return host + ":" + port;
}

std::string LineServer::Failure(const std::string& what) {
  std::string text = what;
  if (conn_) {
    const std::string reason = Chomp(PQerrorMessage(conn_));
    if (!reason.empty()) text += ": " + reason;
    // A bad connection is closed here, so the next Exec says it is not connected instead of
    // reusing it.
    if (PQstatus(conn_) == CONNECTION_BAD) Disconnect();
  }
  return text;
}

// Polls in slices of at most 100 ms, so a stop request or the deadline is noticed within about
// that time; it returns true as soon as the socket is ready in the wanted direction.
bool LineServer::WaitSocket(bool writing, int64_t deadlineMs, std::string& error) {
  for (;;) {
    if (stop_ && stop_->load()) {
      error = "stopped";
      return false;
    }
    const int64_t left = deadlineMs - SteadyMs();
    if (left <= 0) {
      error = "the line server " + Where() + " did not answer in time";
      return false;
    }
    const int socket = PQsocket(conn_);
    if (socket < 0) {
      error = "the connection to the line server is closed";
      return false;
    }
#ifdef _WIN32
    WSAPOLLFD p{static_cast<SOCKET>(socket), static_cast<SHORT>(writing ? POLLOUT : POLLIN), 0};
    const int r = WSAPoll(&p, 1, static_cast<INT>(std::min<int64_t>(left, 100)));
#else
    pollfd p{socket, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100)));
#endif
    if (r > 0) return true;
  }
}

bool LineServer::Connect(std::string& error, bool tables) {
  Disconnect();
  // The whole connection string is passed as dbname with expand_dbname set to 1, so libpq parses
  // it as full connection parameters.
  const char* keys[] = {"dbname", "fallback_application_name", nullptr};
  const char* values[] = {conninfo_.c_str(), "dravonprog", nullptr};
  conn_ = PQconnectStartParams(keys, values, 1);
  if (!conn_) {
    error = "no memory for a connection to the line server";
    return false;
  }
  if (PQstatus(conn_) == CONNECTION_BAD) {
    error = Failure("cannot connect to the line server " + Where());
    Disconnect();
    return false;
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  const int64_t deadline = SteadyMs() + ConnectTimeoutMs(conninfo_);
  // After PQconnectStartParams, libpq's protocol starts as if the last poll had asked to write.
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK) {
    if (state == PGRES_POLLING_FAILED) {
      error = Failure("cannot connect to the line server " + Where());
      Disconnect();
      return false;
    }
    if (!WaitSocket(state == PGRES_POLLING_WRITING, deadline, error)) {
      error = "cannot connect to the line server " + Where() + ": " + error;
      Disconnect();
      return false;
    }
    state = PQconnectPoll(conn_);
  }
  // Non-blocking mode is what lets Exec send through PQflush and wait on the socket under its own
  // deadline.
  if (PQsetnonblocking(conn_, 1) != 0) {
    error = Failure("cannot use the line server connection");
    Disconnect();
    return false;
  }
  if (tables && !EnsureSchema(error)) {
    Disconnect();
    return false;
  }
  // The managed flags are reset on every connect and read only when tables are set up, so a
  // connection without tables is never treated as managed.
  managed_ = false;
  managedRanges_ = false;
  if (tables) {
    std::vector<PgRow> rows;
    if (!Exec("SELECT to_regprocedure('dravon_lease_block(text,text,integer,bigint,integer)')"
              " IS NOT NULL, to_regprocedure('dravon_report_unused_range(text,bigint,integer)')"
              " IS NOT NULL",
              {}, &rows, error) ||
        rows.empty() || rows[0].size() < 2) {
      error = "cannot read the line server's functions: " + error;
      Disconnect();
      return false;
    }
    managed_ = rows[0][0] == "t";
    managedRanges_ = rows[0][1] == "t";
  }
  return true;
}

bool LineServer::CheckStation(const std::string& station, std::string& error) {
  // An unmanaged server has no station table, so any name passes.
  if (!managed_) return true;
  std::vector<PgRow> rows;
  if (!Exec("SELECT dravon_my_station(), session_user", {}, &rows, error) || rows.empty() ||
      rows[0].size() < 2) {
    error = "cannot ask the line server which station this is: " + error;
    return false;
  }
  const std::string role = rows[0][1].value_or("");
  // A NULL from dravon_my_station means the session role is not registered as a station.
  if (!rows[0][0]) {
    error = "the role " + role +
            " is no station of this line (the administrator names it in dravon_stations)";
    return false;
  }
  if (*rows[0][0] != station) {
    error = "the station name " + station + " is not this role's: the role " + role +
            " is station " + *rows[0][0] + " on the line, and a name is taken once";
    return false;
  }
  return true;
}

bool LineServer::Exec(const char* sql, const std::vector<PgValue>& params, std::vector<PgRow>* rows,
                      std::string& error) {
  sqlState_.clear();
  if (!conn_) {
    error = "not connected to the line server";
    return false;
  }
  std::vector<const char*> values(params.size());
  for (size_t i = 0; i < params.size(); ++i)
    values[i] = params[i] ? params[i]->c_str() : nullptr;
  if (!PQsendQueryParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                         nullptr, nullptr, 0)) {
    error = Failure("the line server did not take a statement");
    return false;
  }
  // One deadline covers both sending the statement and reading every result.
  const int64_t deadline = SteadyMs() + statementMs_;
  // Sends what libpq could not write at once, reading meanwhile so the server never stalls.
  for (;;) {
    // PQflush returns 0 once everything is sent, 1 while data remains, and -1 on failure.
    const int r = PQflush(conn_);
    if (r == 0) break;
    if (r < 0 || !WaitSocket(true, deadline, error)) {
      error = r < 0 ? Failure("sending to the line server failed") : error;
      Disconnect();
      return false;
    }
    if (!PQconsumeInput(conn_)) {
      error = Failure("the line server connection failed");
      Disconnect();
      return false;
    }
  }
  std::string firstError;
  bool gotRows = false;
  // Every result is read until PQgetResult returns null, which libpq needs before the connection
  // takes another statement; only the first row set and the first error are kept.
  for (;;) {
    while (PQisBusy(conn_)) {
      if (!WaitSocket(false, deadline, error)) {
        Disconnect();
        return false;
      }
      if (!PQconsumeInput(conn_)) {
        error = Failure("the line server connection failed");
        Disconnect();
        return false;
      }
    }
    PGresult* result = PQgetResult(conn_);
    if (!result) break;
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK && rows && !gotRows) {
      gotRows = true;
      const int n = PQntuples(result);
      const int m = PQnfields(result);
      rows->clear();
      rows->reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        PgRow row(static_cast<size_t>(m));
        for (int j = 0; j < m; ++j) {
          if (!PQgetisnull(result, i, j)) row[j] = std::string(PQgetvalue(result, i, j));
        }
        rows->push_back(std::move(row));
      }
    } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && firstError.empty()) {
      firstError = Chomp(PQresultErrorMessage(result));
      if (firstError.empty()) firstError = PQresStatus(status);
      const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
      if (code) sqlState_ = code;
    }
    PQclear(result);
  }
  // A connection lost mid-statement is reported even when the results received so far looked fine.
  if (PQstatus(conn_) == CONNECTION_BAD) {
    error = Failure("the line server connection was lost");
    return false;
  }
  if (!firstError.empty()) {
    error = "the line server refused a statement: " + firstError;
    return false;
  }
  // A statement that produced no row set leaves the caller's rows empty, not stale.
  if (rows && !gotRows) rows->clear();
  return true;
}

void LineServer::Rollback() {
  std::string ignored;
  // A rollback that fails leaves a broken connection, which the next statement finds and says.
  if (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
    (void)Exec("ROLLBACK", {}, nullptr, ignored);
  }
}

// Runs inside one transaction holding an advisory lock that is released at commit or rollback. An
// existing schema is checked and extended, while an empty server gets the full kCreateSchema with
// its version row. Both paths finish by caching the column sets that InsertPresent uses.
bool LineServer::EnsureSchema(std::string& error) {
  std::vector<PgRow> rows;
  if (!Begin(error)) return false;
  auto fail = [&](const std::string& what) {
    error = what;
    Rollback();
    return false;
  };
  // A second station that meets an empty server waits on this lock until the first commits, then
  // finds dravon_schema and takes the upgrade path instead of creating the tables twice.
  if (!Exec("SELECT pg_advisory_xact_lock($1::bigint)", {kSchemaLockKey}, nullptr, error) ||
      !Exec("SELECT to_regclass('dravon_schema') IS NOT NULL", {}, &rows, error) || rows.empty())
    return fail("cannot read the line server's tables: " + error);
  if (rows[0][0] == "t") {
    if (!Exec("SELECT max(version) FROM dravon_schema", {}, &rows, error) || rows.empty())
      return fail("cannot read the line server's layout: " + error);
    uint32_t version = 0;
    if (!ParseU32(rows[0][0], version))
      return fail("the line server's table dravon_schema holds no layout number");
    // Tables of a newer layout are left untouched and the connection fails, so no rows are written
    // in a layout this program does not know.
    if (version > static_cast<uint32_t>(kLineSchemaVersion)) {
      return fail("the line server's tables have layout " + std::to_string(version) +
                  ", newer than this program's " + std::to_string(kLineSchemaVersion) +
                  "; nothing is forwarded and the tables are left as they are");
    }
    // Tables made before some of the record's columns get them when this role may add them;
    // else the rows go without them.
    if (!AddMissingColumns(false, error) || !AddMissingColumns(true, error))
      return fail("cannot read the line server's tables: " + error);
    // Likewise the table of unused ranges; where this role may not make it, the administrator
    // does (line_setup.sql run again) and the ranges wait until then.
    std::string ignored;
    // The savepoint lets a refused CREATE be undone without aborting the whole transaction. The
    // step fails only when rolling back to the savepoint fails; if the SAVEPOINT itself fails, the
    // step is skipped.
    if (Exec("SAVEPOINT unused_ranges", {}, nullptr, ignored) &&
        !Exec(kCreateUnusedRanges, {}, nullptr, ignored) &&
        !Exec("ROLLBACK TO SAVEPOINT unused_ranges", {}, nullptr, error))
      return fail("cannot read the line server's tables: " + error);
    // These cached column sets decide which columns InsertPresent sends for the rest of the
    // session.
    if (!TableColumns(kServerChipTable, chipColumns_, error) ||
        !TableColumns(kServerOfflineTable, offlineColumns_, error))
      return fail("cannot read the line server's tables: " + error);
    return Commit(error);
  }
  for (const char* sql : kCreateSchema) {
    if (!Exec(sql, {}, nullptr, error))
      return fail("cannot create the line server's tables: " + error);
  }
  if (!Exec("INSERT INTO dravon_schema (version) VALUES ($1::integer)",
            {std::to_string(kLineSchemaVersion)}, nullptr, error) ||
      !AddMissingColumns(false, error) || !AddMissingColumns(true, error) ||
      !TableColumns(kServerChipTable, chipColumns_, error) ||
      !TableColumns(kServerOfflineTable, offlineColumns_, error))
    return fail("cannot create the line server's tables: " + error);
  return Commit(error);
}

bool LineServer::TableColumns(const std::string& table, std::set<std::string>& names,
                              std::string& error) {
  std::vector<PgRow> rows;
  // Only the first schema on the search path is read, the one unqualified table names resolve to.
  if (!Exec("SELECT column_name FROM information_schema.columns WHERE table_schema ="
            " current_schema() AND table_name = $1",
            {table}, &rows, error))
    return false;
  names.clear();
  for (const PgRow& row : rows) {
    if (!row.empty() && row[0]) names.insert(*row[0]);
  }
  return true;
}

bool LineServer::AddMissingColumns(bool offline, std::string& error) {
  const char* table = offline ? kServerOfflineTable : kServerChipTable;
  std::set<std::string> present;
  if (!TableColumns(table, present, error)) return false;
  std::string alter;
  auto add = [&](const auto& columns) {
    for (const auto& c : columns) {
      const std::string name = ServerName(c.name);
      if (present.count(name)) continue;
      alter += alter.empty() ? std::string("ALTER TABLE ") + table + " " : std::string(", ");
      // All missing columns go into one statement: missing release_name and operator give "ALTER
      // TABLE t ADD COLUMN IF NOT EXISTS release_name …, ADD COLUMN IF NOT EXISTS operator …".
      alter += "ADD COLUMN IF NOT EXISTS " + name + " " + c.serverDeclaration;
    }
  };
  if (offline) {
    add(OfflineColumns());
  } else {
    add(ChipColumns());
  }
  if (alter.empty()) return true;
  std::string ignored;
  // A role that may not alter the table leaves the columns missing without failing; false comes
  // only when rolling back to the savepoint fails.
  if (Exec("SAVEPOINT new_columns", {}, nullptr, ignored) &&
      !Exec(alter.c_str(), {}, nullptr, ignored) &&
      !Exec("ROLLBACK TO SAVEPOINT new_columns", {}, nullptr, error))
    return false;
  return true;
}

bool LineServer::InsertRows(const char* table, const std::vector<std::string>& columns,
                            const std::vector<PgRow>& rows, std::string& error) {
  const int columnCount = static_cast<int>(columns.size());
  // Many rows per statement: one round trip for a batch, well inside libpq's 65535 parameters.
  const size_t perStatement = 100;
  std::string head = std::string("INSERT INTO ") + table + " (";
  for (int j = 0; j < columnCount; ++j)
    head += std::string(j ? ", " : "") + columns[j];
  head += ") VALUES ";
  // With 250 rows the statements carry 100, 100 and 50 rows, each with 100 times the column count
  // as parameters at most.
  for (size_t start = 0; start < rows.size(); start += perStatement) {
    const size_t end = std::min(rows.size(), start + perStatement);
    std::string sql = head;
    std::vector<PgValue> params;
    params.reserve((end - start) * static_cast<size_t>(columnCount));
    int n = 0;
    for (size_t i = start; i < end; ++i) {
      if (rows[i].size() != static_cast<size_t>(columnCount)) {
        error = "a row for " + std::string(table) + " has the wrong number of values";
        return false;
      }
      sql += i == start ? "(" : ", (";
      for (int j = 0; j < columnCount; ++j) {
        // n counts across the whole statement, so with C columns the second row's values start at
        // $C+1.
        sql += (j ? ", $" : "$") + std::to_string(++n);
        params.push_back(rows[i][j]);
      }
      sql += ")";
    }
    // A row whose uid is already on the server is skipped, so sending the same rows again adds
    // nothing.
    sql += " ON CONFLICT (uid) DO NOTHING";
    if (!Exec(sql.c_str(), params, nullptr, error)) return false;
  }
  return true;
}

// Tables an administrator set up before some columns existed, and this role may not add them:
// the rows go without those columns (the station's own record keeps them).
bool LineServer::InsertPresent(bool offline, const std::vector<PgRow>& rows, std::string& error) {
  const std::set<std::string>& present = offline ? offlineColumns_ : chipColumns_;
  const std::vector<std::string> all = ServerColumnNames(offline);
  std::vector<int> keep;
  std::vector<std::string> names;
  for (size_t i = 0; i < all.size(); ++i) {
    // A session that never read the tables sends every column.
    if (!present.empty() && !present.count(all[i])) continue;
    keep.push_back(static_cast<int>(i));
    names.push_back(all[i]);
  }
  const char* table = offline ? kServerOfflineTable : kServerChipTable;
  // Every row is checked against the full column count before projection, since Project would
  // otherwise fill gaps with NULL without complaint.
  for (const PgRow& row : rows) {
    if (row.size() != all.size()) {
      error = "a row for " + std::string(table) + " has the wrong number of values";
      return false;
    }
  }
  // When every column is present, the rows are sent as they are, without building a projected
  // copy.
  if (names.size() == all.size()) return InsertRows(table, names, rows, error);
  return InsertRows(table, names, Project(rows, keep), error);
}

bool LineServer::InsertChipRecords(const std::vector<PgRow>& rows, std::string& error) {
  return InsertPresent(false, rows, error);
}

bool LineServer::InsertOfflineReports(const std::vector<PgRow>& rows, std::string& error) {
  return InsertPresent(true, rows, error);
}

bool LineServer::LeaseBlock(const std::string& product, const std::string& station,
                            const std::string& uid, uint32_t count, uint32_t first, uint32_t step,
                            SerialBlock& block, std::string& error) {
  std::vector<PgRow> rows;
  auto fail = [&](const std::string& what) {
    error = what;
    Rollback();
    return false;
  };
  auto take = [&](const PgRow& row) {
    // Each value must fit in 32 bits, and a step of 0 is refused because it would repeat one
    // number.
    if (row.size() < 3 || !ParseU32(row[0], block.first) || !ParseU32(row[1], block.count) ||
        !ParseU32(row[2], block.step) || block.step == 0)
      return false;
    return true;
  };
  const std::string n = std::to_string(count);
  // In managed mode, one function call performs the whole lease on the server, with no transaction
  // opened here.
  if (managed_) {
    // The function is the station's only way to the products and blocks.
    if (!Exec("SELECT first_serial, count, step FROM"
              " dravon_lease_block($1, $2, $3::integer, $4::bigint, $5::integer)",
              {product, uid, n, std::to_string(first), std::to_string(step)}, &rows, error))
      return fail("cannot lease serial numbers: " + error);
    if (rows.empty() || !take(rows[0]))
      return fail("the line server gave a serial block out of range");
    return true;
  }
  if (!Begin(error)) return false;
  if (!Exec("SELECT first_serial, count, step FROM dravon_serial_blocks WHERE uid = $1", {uid},
            &rows, error))
    return fail("cannot lease serial numbers: " + error);
  // A block already leased under this uid, whose answer was lost, is returned again instead of
  // leasing a second block.
  if (!rows.empty()) {
    if (!take(rows[0])) return fail("the line server holds a damaged serial block " + uid);
    return Commit(error);
  }
  // Only a product's first lease fixes its starting serial and step; later calls leave the
  // existing row unchanged.
  if (!Exec("INSERT INTO dravon_serial_products (product, next_serial, step)"
            " VALUES ($1, $2::bigint, $3::integer) ON CONFLICT (product) DO NOTHING",
            {product, std::to_string(first), std::to_string(step)}, nullptr, error))
    return fail("cannot lease serial numbers: " + error);
  // One statement moves the product on: its row lock makes concurrent leases queue, so two
  // stations never get overlapping blocks.
  if (!Exec("UPDATE dravon_serial_products SET next_serial = next_serial + $2::bigint * step"
            " WHERE product = $1 AND next_serial + ($2::bigint - 1) * step <= 4294967295"
            " RETURNING next_serial - $2::bigint * step, $2::bigint, step",
            {product, n}, &rows, error))
    return fail("cannot lease serial numbers: " + error);
  if (rows.empty())
    return fail("the serial numbers of product " + product + " are used up on the line server");
  if (!take(rows[0])) return fail("the line server gave a serial block out of range");
  if (!Exec("INSERT INTO dravon_serial_blocks (uid, product, station, first_serial, count, step)"
            " VALUES ($1, $2, $3, $4::bigint, $5::integer, $6::integer)",
            {uid, product, station, std::to_string(block.first), n, std::to_string(block.step)},
            nullptr, error))
    return fail("cannot lease serial numbers: " + error);
  return Commit(error);
}

bool LineServer::ReportUnused(const std::string& blockUid, uint32_t first, uint32_t count,
                              std::string& error) {
  // An empty range has nothing to report and succeeds without contacting the server.
  if (count == 0) return true;
  const std::vector<PgValue> params{blockUid, std::to_string(first), std::to_string(count)};
  if (managed_) {
    // An older managed server, which has only the lease function, cannot record ranges, so the
    // report fails and the local rows stay unreported.
    if (!managedRanges_) {
      error =
          "the line server cannot take a block's unused numbers in several ranges yet: the "
          "administrator runs line_setup.sql again (the rows stay as they are)";
      return false;
    }
    return Exec("SELECT dravon_report_unused_range($1, $2::bigint, $3::integer)", params, nullptr,
                error);
  }
  // A range reported twice for the same block and first serial is ignored, so a report repeated
  // after a lost answer is harmless.
  return Exec(
      "INSERT INTO dravon_unused_ranges (block_uid, first_serial, count)"
      " VALUES ($1, $2::bigint, $3::integer) ON CONFLICT (block_uid, first_serial) DO NOTHING",
      params, nullptr, error);
}

}  // namespace dravon
