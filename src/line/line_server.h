// The line server: one PostgreSQL database that every station of a line forwards its records
// to and leases serial numbers from. This is the libpq session one thread uses: every wait polls
// the socket in short slices, so a stop request or a dead network ends it within a bounded
// time, and every value travels as a bound parameter.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct pg_conn;

namespace dravon {

// The layout of the server's tables this program writes; a server with a newer one is refused.
inline constexpr int kLineSchemaVersion = 1;

using PgValue = std::optional<std::string>;  // text form; nullopt is SQL NULL
using PgRow = std::vector<PgValue>;

// A leased block: count numbers first, first + step, ...
struct SerialBlock {
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t step = 1;
};

class LineServer {
 public:
  // stop, when given, is polled during every wait: once set, the wait ends with an error.
  explicit LineServer(std::string conninfo, const std::atomic<bool>* stop = nullptr);
  ~LineServer();
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  // Connects and brings the server's tables to this program's layout (created when absent);
  // a server whose tables are newer is refused and left as it is. Without tables, the session
  // alone (for looking at a server whatever its tables).
  [[nodiscard]] bool Connect(std::string& error, bool tables = true);
  bool Connected() const { return conn_ != nullptr; }
  void Disconnect();
  // "host:port" of the connection (or of the connection string), never its password.
  std::string Where() const;
  // A statement that takes longer than this is given up and the connection dropped.
  void SetStatementTimeoutMs(int ms) { statementMs_ = ms; }

  // One statement with bound parameters; rows (when asked for) in text form. On a failure of
  // the connection itself the session is dropped (Connected() turns false).
  [[nodiscard]] bool Exec(const char* sql, const std::vector<PgValue>& params,
                          std::vector<PgRow>* rows, std::string& error);
  [[nodiscard]] bool Begin(std::string& error) { return Exec("BEGIN", {}, nullptr, error); }
  [[nodiscard]] bool Commit(std::string& error) { return Exec("COMMIT", {}, nullptr, error); }
  void Rollback();
  // The SQLSTATE of the last statement the server refused ("" when the last one was taken or
  // never reached it).
  const std::string& LastSqlState() const { return sqlState_; }

  // Rows in the order of ServerColumnNames (the record's columns); a row whose uid is already there
  // is left as it is, so a batch sent again after a lost acknowledgement changes nothing. Call
  // inside a transaction.
  [[nodiscard]] bool InsertChipRecords(const std::vector<PgRow>& rows, std::string& error);
  [[nodiscard]] bool InsertOfflineReports(const std::vector<PgRow>& rows, std::string& error);

  // On a line an administrator set up (sql/line_setup.sql: a role per station, leases through
  // functions), this role must be the station named; elsewhere any name goes. False, with the
  // reason, when the name is another role's or the role is no station.
  // The names of the columns a table of the server has.
  [[nodiscard]] bool TableColumns(const std::string& table, std::set<std::string>& names,
                                  std::string& error);

  [[nodiscard]] bool CheckStation(const std::string& station, std::string& error);

  // Leases count numbers of product in one transaction; the product's row starts at first
  // with step when the server has never seen it. Asking again with the same uid returns the
  // block that uid already got, so a lease whose answer was lost is not leased twice.
  [[nodiscard]] bool LeaseBlock(const std::string& product, const std::string& station,
                                const std::string& uid, uint32_t count, uint32_t first,
                                uint32_t step, SerialBlock& block, std::string& error);
  // Records one run of a block's numbers that no chip carries (first, count, the block's step);
  // a block may have several. The same run reported again changes nothing.
  [[nodiscard]] bool ReportUnused(const std::string& blockUid, uint32_t first, uint32_t count,
                                  std::string& error);

 private:
  [[nodiscard]] bool EnsureSchema(std::string& error);
  // Waits until the socket is ready (read, or write when writing) or the deadline passes.
  [[nodiscard]] bool WaitSocket(bool writing, int64_t deadlineMs, std::string& error);
  [[nodiscard]] bool InsertRows(const char* table, const std::vector<std::string>& columns,
                                const std::vector<PgRow>& rows, std::string& error);
  // The record's columns a table made before them lacks, added where this role may.
  [[nodiscard]] bool AddMissingColumns(bool offline, std::string& error);
  [[nodiscard]] bool InsertPresent(bool offline, const std::vector<PgRow>& rows,
                                   std::string& error);
  std::string Failure(const std::string& what);

  std::string conninfo_;
  const std::atomic<bool>* stop_ = nullptr;
  pg_conn* conn_ = nullptr;
  int statementMs_ = 30000;
  std::string sqlState_;
  bool managed_ = false;        // the administrator's set-up: leases and reports through functions
  bool managedRanges_ = false;  // that set-up takes several unused ranges per block
  // The columns the chip and off-line tables have: rows go without any other.
  std::set<std::string> chipColumns_;
  std::set<std::string> offlineColumns_;
};

// A refusal for what a row holds (a data exception or a broken constraint): sending the row
// again would be refused again, whereas anything else may pass later.
bool RefusedForItsData(const std::string& sqlState);

// Milliseconds of a steady clock, for deadlines.
int64_t SteadyMs();

}  // namespace dravon
