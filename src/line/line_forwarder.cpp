#include "line/line_forwarder.h"

#include <algorithm>
#include <chrono>

#include "line/line_local.h"

namespace dravon {

LineForwarder::LineForwarder(LineForwarderOptions options) : options_(std::move(options)) {
  if (options_.lowWater == 0) options_.lowWater = std::max<uint32_t>(10, options_.block / 2);
  options_.batchRows = std::max(1, options_.batchRows);
}

LineForwarder::~LineForwarder() {
  Stop(0);
}

void LineForwarder::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  Publish([](LineStatus& s) { s.running = true; });
  thread_ = std::thread([this] { Run(); });
}

void LineForwarder::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void LineForwarder::Stop(int flushMs) {
  if (!thread_.joinable()) return;
  if (flushMs > 0 && Status().connected) {
    // One more whole pass while connected; the stop flag cuts it short at the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(flushMs);
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t asked = ++flushAsked_;
    woken_ = true;
    wake_.notify_all();
    wake_.wait_until(lock, deadline, [this, asked] { return flushDone_ >= asked; });
  }
  stop_ = true;
  Wake();
  thread_.join();
  Publish([](LineStatus& s) {
    s.running = false;
    s.connected = false;
  });
}

LineStatus LineForwarder::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

void LineForwarder::Publish(const std::function<void(LineStatus&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(status_);
}

bool LineForwarder::Forward(LineLocal& local, bool offlineTable, std::string& error) {
  for (;;) {
    if (stop_) return true;
    int64_t attempts = 0, offline = 0;
    if (!local.Marks(attempts, offline, error)) return false;
    const int64_t mark = offlineTable ? offline : attempts;
    std::vector<PgRow> rows;
    int64_t last = mark;
    const bool read = offlineTable
                          ? local.ReadOffline(mark, options_.batchRows, rows, last, error)
                          : local.ReadAttempts(mark, options_.batchRows, rows, last, error);
    if (!read) return false;
    if (rows.empty()) return true;
    // The line knows a station by the name it is configured with (the host name by default).
    if (!options_.station.empty()) {
      for (PgRow& row : rows)
        row[1] = options_.station;
    }
    // The whole batch in one server transaction: it arrives all at once or not at all.
    if (!server_->Begin(error)) return false;
    const bool sent = offlineTable ? server_->InsertOfflineReports(rows, error)
                                   : server_->InsertChipRecords(rows, error);
    if (!sent) {
      const bool data = RefusedForItsData(server_->LastSqlState());
      server_->Rollback();
      if (!data || !server_->Connected()) return false;
      // One row the server will never take must not hold up the line: row by row, that one
      // set aside.
      if (!ForwardEach(local, offlineTable, rows, error)) return false;
      continue;
    }
    if (!server_->Commit(error)) return false;
    if (options_.afterServerCommit && !options_.afterServerCommit()) {
      server_->Disconnect();
      error = "the line server's acknowledgement was lost";
      return false;
    }
    // Only now: had the station stopped before this line, the rows would simply go again.
    if (!local.SetMark(offlineTable, last, error)) return false;
    const int64_t n = static_cast<int64_t>(rows.size());
    Publish([n](LineStatus& s) {
      s.forwarded += n;
      if (s.waiting >= n) s.waiting -= n;
    });
  }
}

bool LineForwarder::ForwardEach(LineLocal& local, bool offlineTable, std::vector<PgRow>& rows,
                                std::string& error) {
  for (PgRow& row : rows) {
    if (stop_) return true;
    int64_t id = 0;
    if (row.size() < 3 || !row[2]) {
      error = "a row to forward has no local id";
      return false;
    }
    id = std::stoll(*row[2]);
    std::vector<PgRow> one{std::move(row)};
    if (!server_->Begin(error)) return false;
    std::string refused;
    const bool sent = offlineTable ? server_->InsertOfflineReports(one, refused)
                                   : server_->InsertChipRecords(one, refused);
    if (sent) {
      if (!server_->Commit(error)) return false;
    } else {
      const bool data = RefusedForItsData(server_->LastSqlState());
      server_->Rollback();
      if (!data || !server_->Connected()) {
        error = refused;
        return false;
      }
      if (!local.SetAside(offlineTable, id, refused, error)) return false;
      std::lock_guard<std::mutex> lock(mutex_);
      setAside_.push_back({offlineTable, id, refused});
    }
    if (!local.SetMark(offlineTable, id, error)) return false;
    Publish([sent](LineStatus& s) {
      s.forwarded += sent ? 1 : 0;
      if (s.waiting > 0) --s.waiting;
    });
  }
  return true;
}

std::vector<SetAsideRow> LineForwarder::TakeSetAside() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<SetAsideRow> rows;
  rows.swap(setAside_);
  return rows;
}

bool LineForwarder::Serials(LineLocal& local, std::string& error) {
  // Blocks given up: their unused numbers go on record at the server, never to be used again.
  // A report the server cannot take yet waits for a later pass; leasing goes on meanwhile.
  std::string reportError;
  auto report = [&] {
    std::vector<GivenUpBlock> blocks;
    if (!local.GivenUp(blocks, reportError)) blocks.clear();
    for (const GivenUpBlock& b : blocks) {
      bool reported = true;
      for (const SerialBlock& run : b.unused) {
        if (!server_->ReportUnused(b.uid, run.first, run.count, reportError)) {
          reported = false;
          break;
        }
      }
      if (!server_->Connected()) return false;
      if (reported && !local.SetReported(b.uid, reportError)) break;
    }
    return true;
  };
  if (!report()) {
    error = reportError;
    return false;
  }
  bool lateBlock = false;
  if (!Leases(local, lateBlock, error)) return false;
  // A block that arrived after the station gave up its blocks goes on record with them now.
  if (lateBlock && !report()) {
    error = reportError;
    return false;
  }
  if (!reportError.empty()) {
    error = reportError;
    return false;
  }
  return true;
}

bool LineForwarder::Leases(LineLocal& local, bool& lateBlock, std::string& error) {
  if (options_.product.empty()) return true;
  // A block sized for off-line plans, asked for under a uid of its own like any lease.
  if (const uint32_t wanted = wanted_.exchange(0); wanted > 0 && leasing_) {
    const std::string uid = NewLeaseUid();
    SerialBlock block;
    if (!local.AddAsk(options_.product, uid, error) ||
        !server_->LeaseBlock(options_.product, options_.station, uid, wanted, options_.serialFirst,
                             options_.serialStep, block, error) ||
        !local.SetReady(uid, block, error)) {
      uint32_t none = 0;
      wanted_.compare_exchange_strong(none, wanted);
      return false;
    }
  }
  for (;;) {
    if (!leasing_) return true;
    if (stop_) return true;
    int64_t left = 0;
    if (!local.NumbersLeft(options_.product, left, error)) return false;
    Publish([left](LineStatus& s) { s.numbersLeft = left; });
    std::string uid;
    if (!local.OpenAsk(options_.product, uid, error)) return false;
    if (uid.empty()) {
      if (left >= options_.lowWater) return true;
      // Written before it is asked for: a lease whose answer is lost is asked for again
      // under the same uid and the server returns the same block.
      uid = NewLeaseUid();
      if (!local.AddAsk(options_.product, uid, error)) return false;
    }
    SerialBlock block;
    if (!server_->LeaseBlock(options_.product, options_.station, uid, options_.block,
                             options_.serialFirst, options_.serialStep, block, error))
      return false;
    if (!local.SetReady(uid, block, error)) return false;
    // Leasing stopped while this block was asked for: the station has given up its blocks
    // already, so this one is given up too, or nobody would report its numbers.
    if (!leasing_) {
      lateBlock = true;
      return local.GiveUp(error);
    }
  }
}

bool LineForwarder::Pass(LineLocal& local, std::string& error) {
  // Leasing first and whatever becomes of the rows: a click waits for numbers, never for rows.
  std::string leaseError;
  const bool leased = Serials(local, leaseError);
  if (!server_->Connected()) {
    error = leaseError;
    return false;
  }
  if (!Forward(local, false, error) || !Forward(local, true, error)) return false;
  if (!leased) error = leaseError;
  return leased;
}

void LineForwarder::Run() {
  std::unique_ptr<LineLocal> local;
  server_ = std::make_unique<LineServer>(options_.conninfo, &stop_);
  server_->SetStatementTimeoutMs(options_.statementMs);
  int retryMs = options_.retryMs;
  int64_t nextConnect = 0;
  while (!stop_) {
    uint64_t flushing = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      flushing = flushAsked_;
    }
    std::string error;
    bool ok = true;
    if (!local) local = LineLocal::Open(options_.recordPath, error);
    if (!local) {
      ok = false;
    } else {
      int64_t waiting = 0;
      ok = local->Waiting(waiting, error);
      if (ok) Publish([waiting](LineStatus& s) { s.waiting = waiting; });
      int64_t left = 0;
      if (ok && !options_.product.empty() && local->NumbersLeft(options_.product, left, error))
        Publish([left](LineStatus& s) { s.numbersLeft = left; });
      if (ok && !server_->Connected()) {
        if (SteadyMs() >= nextConnect) {
          // A name another station's role holds is refused, as a server that cannot be reached.
          if (server_->Connect(error) && server_->CheckStation(options_.station, error)) {
            retryMs = options_.retryMs;
            Publish([](LineStatus& st) { st.connected = true; });
          } else {
            server_->Disconnect();
            ok = false;
            nextConnect = SteadyMs() + retryMs;
            retryMs = std::min(retryMs * 2, options_.maxRetryMs);
          }
        } else {
          ok = false;
          error = "";  // still waiting to try again: the last error stands
        }
      }
      // A failure drops nothing: the rows stay past the mark and go with a later pass.
      if (ok) ok = Pass(*local, error);
      if (!ok && !server_->Connected() && SteadyMs() >= nextConnect) {
        nextConnect = SteadyMs() + retryMs;
      }
    }
    const bool connected = server_->Connected();
    Publish([&](LineStatus& s) {
      s.connected = connected;
      ++s.passes;
      if (ok) {
        s.lastError.clear();
      } else if (!error.empty() && error != "stopped") {
        s.lastError = error;
      }
    });
    std::unique_lock<std::mutex> lock(mutex_);
    if (flushing > flushDone_) {
      flushDone_ = flushing;
      wake_.notify_all();
    }
    if (stop_) break;
    if (!woken_) {
      // Sooner when a connection attempt is due.
      int waitMs = options_.idleMs;
      if (!connected)
        waitMs =
            static_cast<int>(std::clamp<int64_t>(nextConnect - SteadyMs(), 10, options_.idleMs));
      wake_.wait_for(lock, std::chrono::milliseconds(waitMs),
                     [this] { return woken_ || stop_.load(); });
    }
    woken_ = false;
  }
  server_.reset();
}

}  // namespace dravon
