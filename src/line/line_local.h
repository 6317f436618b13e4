// The line's share of the local production record: how far forwarding has come, and the serial
// blocks leased from the line server with the numbers already given. These tables live in the
// record's own file, so a row and the mark that says it was sent never disagree after a crash.
// Each thread opens its own LineLocal (its own SQLite connection).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "line/line_server.h"

struct sqlite3;

namespace dravon {

// A leased block whose unused numbers are to be told to the server.
struct GivenUpBlock {
  std::string uid;
  SerialBlock block;
  uint32_t used = 0;  // numbers taken, in lease order
  // The numbers no chip row carries and no programmer's report shows used, as runs of the
  // block's step: those never taken, and those taken for chips that never ended.
  std::vector<SerialBlock> unused;
};

class LineLocal {
 public:
  // Opens the record at path (it must already hold the production record's tables) and adds the
  // line's tables when absent.
  [[nodiscard]] static std::unique_ptr<LineLocal> Open(const std::string& path, std::string& error);
  ~LineLocal();
  LineLocal(const LineLocal&) = delete;
  LineLocal& operator=(const LineLocal&) = delete;

  // Forwarding: the last local id of each table that the server has committed.
  [[nodiscard]] bool Marks(int64_t& attempts, int64_t& offline, std::string& error);
  [[nodiscard]] bool SetMark(bool offlineTable, int64_t id, std::string& error);
  // A row the server refuses for what it holds: noted here (the mark then moves past it), so the
  // rows after it flow on and it can still be found.
  [[nodiscard]] bool SetAside(bool offlineTable, int64_t id, const std::string& reason,
                              std::string& error);
  // Rows past the marks, not yet on the server.
  [[nodiscard]] bool Waiting(int64_t& rows, std::string& error);
  // Up to limit rows after id, in the server's column order; lastId is the last one read.
  [[nodiscard]] bool ReadAttempts(int64_t after, int limit, std::vector<PgRow>& rows,
                                  int64_t& lastId, std::string& error);
  [[nodiscard]] bool ReadOffline(int64_t after, int limit, std::vector<PgRow>& rows,
                                 int64_t& lastId, std::string& error);

  // Serial blocks. A lease is written here (state asked, with its uid) before it is asked for,
  // so an answer lost in a crash is asked for again under the same uid.
  [[nodiscard]] bool NumbersLeft(const std::string& product, int64_t& left, std::string& error);
  [[nodiscard]] bool OpenAsk(const std::string& product, std::string& uid, std::string& error);
  [[nodiscard]] bool AddAsk(const std::string& product, const std::string& uid, std::string& error);
  [[nodiscard]] bool SetReady(const std::string& uid, const SerialBlock& block, std::string& error);
  // Takes count numbers in lease order, committed before it returns; all or none.
  [[nodiscard]] bool Take(const std::string& product, int count, std::vector<uint32_t>& numbers,
                          std::string& error);
  // Takes runs runs of count numbers each, every run from one block (so one step), committed
  // before it returns; all or none.
  // With onlyLook the runs are found but not taken.
  [[nodiscard]] bool TakeRuns(const std::string& product, uint32_t count, int runs,
                              std::vector<SerialBlock>& taken, std::string& error,
                              bool onlyLook = false);
  // The station's blocks are given up (none of their numbers is used from now on).
  [[nodiscard]] bool GiveUp(std::string& error);
  [[nodiscard]] bool GivenUp(std::vector<GivenUpBlock>& blocks, std::string& error);
  [[nodiscard]] bool SetReported(const std::string& uid, std::string& error);

 private:
  explicit LineLocal(sqlite3* db) : db_(db) {}
  struct ReadyBlock {
    int64_t seq = 0;
    std::string uid;
    int64_t first = 0, count = 0, step = 1, used = 0;
  };
  // BEGIN IMMEDIATE and the product's ready blocks in lease order; rolled back on failure.
  [[nodiscard]] bool BeginTaking(const std::string& product, std::vector<ReadyBlock>& blocks,
                                 std::string& error);
  // Rolls the transaction back; error becomes why. Always false.
  [[nodiscard]] bool Abandon(const std::string& why, std::string& error);
  [[nodiscard]] bool SetUsed(int64_t seq, int64_t used, std::string& error);
  [[nodiscard]] bool UnusedOf(GivenUpBlock& block, std::string& error);
  [[nodiscard]] bool ReadRows(const char* sql, int64_t after, int limit, std::vector<PgRow>& rows,
                              int64_t& lastId, std::string& error);
  sqlite3* db_ = nullptr;
};

// 32 hexadecimal digits from the system's random source: a lease's uid.
std::string NewLeaseUid();

}  // namespace dravon
