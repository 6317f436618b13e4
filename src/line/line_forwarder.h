// Store and forward: a thread of its own beside the event loop sends the local record's rows to
// the line server in id order, moves the local mark only after the server committed them, and
// leases serial blocks ahead so a click never waits for the network. The window's thread reads
// a snapshot of its state and never waits for the network itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "line/line_server.h"

namespace dravon {

struct LineForwarderOptions {
  std::string conninfo;
  std::string recordPath;  // the local production record (SQLite)
  std::string station;     // the name the server's rows and leases carry
  // Line serial numbers: the product leased for (empty: none), the block size, and the
  // numbering of a product the server has never seen.
  std::string product;
  uint32_t block = 100;
  uint32_t serialFirst = 1;
  uint32_t serialStep = 1;
  // A new block is leased while fewer numbers than this are left.
  uint32_t lowWater = 0;  // 0: half a block, at least ten (one click on ten channels)
  int batchRows = 500;
  int idleMs = 200;    // between passes when nothing is to do
  int retryMs = 1000;  // first wait after a failed connection; doubles up to maxRetryMs
  int maxRetryMs = 10000;
  int statementMs = 30000;
  // Tests only: called after the server committed a batch and before the local mark moves;
  // false acts as if the acknowledgement was lost (the connection is dropped, the mark stays).
  std::function<bool()> afterServerCommit;
};

// A row the server refused for what it holds, set aside so that the rest flows on.
struct SetAsideRow {
  bool offline = false;  // an off-line report, else a chip attempt
  int64_t localId = 0;
  std::string reason;
};

// What the window shows; copied under the forwarder's lock.
struct LineStatus {
  bool running = false;
  bool connected = false;
  int64_t waiting = -1;      // rows not yet on the server; -1 until first counted
  int64_t forwarded = 0;     // rows this run has sent
  int64_t numbersLeft = -1;  // line serial numbers at hand; -1 without line serials
  std::string lastError;     // empty once a pass succeeds
  uint64_t passes = 0;
};

class LineForwarder {
 public:
  explicit LineForwarder(LineForwarderOptions options);
  // Stops the thread (without waiting for the server).
  ~LineForwarder();
  LineForwarder(const LineForwarder&) = delete;
  LineForwarder& operator=(const LineForwarder&) = delete;

  void Start();
  // A new row or a taken number: the next pass comes at once.
  void Wake();
  // Plans that found no block to fit them: a block of this many numbers is leased next, once.
  void WantBlock(uint32_t numbers) {
    wanted_ = numbers;
    Wake();
  }
  // No block is leased from now on (the station is giving its blocks up).
  void StopLeasing() { leasing_ = false; }
  // Ends the thread. While connected, it first finishes a pass (rows and given-up blocks)
  // for at most flushMs; a server that is down costs no wait.
  void Stop(int flushMs = 0);
  LineStatus Status() const;
  // The rows set aside since the last call, each to be said once.
  std::vector<SetAsideRow> TakeSetAside();

 private:
  void Run();
  [[nodiscard]] bool Pass(class LineLocal& local, std::string& error);
  [[nodiscard]] bool Forward(LineLocal& local, bool offlineTable, std::string& error);
  // The batch one row at a time after the server refused it whole: a row refused for its data
  // is set aside. False when the server could not be asked.
  [[nodiscard]] bool ForwardEach(LineLocal& local, bool offlineTable, std::vector<PgRow>& rows,
                                 std::string& error);
  [[nodiscard]] bool Serials(LineLocal& local, std::string& error);
  [[nodiscard]] bool Leases(LineLocal& local, bool& lateBlock, std::string& error);
  void Publish(const std::function<void(LineStatus&)>& change);

  LineForwarderOptions options_;
  std::unique_ptr<LineServer> server_;  // the thread's own
  std::atomic<bool> stop_{false};
  std::atomic<bool> leasing_{true};
  std::atomic<uint32_t> wanted_{0};
  // Close asks for a pass that begins after its request; guarded by mutex_.
  uint64_t flushAsked_ = 0;
  uint64_t flushDone_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  LineStatus status_;
  std::vector<SetAsideRow> setAside_;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace dravon
