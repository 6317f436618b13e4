// What the production record keeps of each chip: the attempt as the engine saw it, and the sink
// the engine hands it to when a channel ends. The store behind the sink lives in persistence.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravon {

// The chain a channel ran, as the operator started it.
enum class ChipOperation : uint8_t {
  None,  // no attempt open on the channel
  Auto,
  Program,
  Verify,
  Erase,
  Blank,
  Read,
  Download,
  OfflineStart,
  Options,
};

// "auto", "program" ... as stored and exported; "" for None.
std::string_view OperationName(ChipOperation operation);
// The operation of a stored name ("" is None); nullopt for a name this program does not know.
std::optional<ChipOperation> OperationNamed(std::string_view name);

// One chip attempt on one channel, filled at its start and completed at its end.
struct ChipAttempt {
  ChipOperation operation = ChipOperation::None;
  int64_t startedUs = 0;  // the sink's clock: UTC microseconds since 1970
  int64_t endedUs = 0;
  int channel = 0;  // 0..9; shown and stored as 1..10
  std::string port;
  std::string programmer;  // the identity text the programmer answered the search with
  std::string firmware;    // its firmware version, from that identity
  std::string chip;
  std::string project;        // the project file the job came from, "" when none was loaded
  std::string releaseName;    // the released job it ran, "" for any other job
  std::string releaseDigest;  // the SHA-256 of the released job's file
  std::string operatorName;   // who ran it, "" when no one was named
  // The main image as loaded, without any serial number: the digests are those of the whole
  // programmed range, the same for every chip of the job; a chip's own bytes are these plus
  // its serial number at the job's address. Empty when the attempt had no image.
  std::string image;  // file name
  std::optional<uint32_t> acc32;
  std::optional<uint32_t> crc32;
  std::string sha256;  // 64 lower-case hex digits
  std::optional<uint32_t> serial;
  bool passed = false;
  // The programmer result code that ended it; none for a time-out, a lost port ...
  std::optional<uint8_t> code;
  std::string message;  // the channel's line that told the result
};

// A programmer's own report that an off-line chip is done.
struct OfflineReport {
  int64_t atUs = 0;
  int channel = 0;  // 0..9
  std::string port;
  std::string programmer;
  std::string firmware;
  uint8_t code = 0;
  bool passed = false;
  int32_t okCount = 0;
  int32_t ngCount = 0;
  std::string message;
  // The released job this station last downloaded into the programmer ("" when none, or the
  // programmer's own chips of another job) and the operator at the station when it came.
  std::string releaseName;
  std::string releaseDigest;
  std::string operatorName;
  // The serial numbers the programmer's downloaded plan gives, when this station knows it.
  std::optional<uint32_t> planFirst;
  std::optional<uint32_t> planStep;
  std::optional<uint32_t> planCount;  // 0: no count limit
};

// What the record adds to a row it keeps: its place in the file, its unique name, when it was
// kept as text in UTC and local time, and the station that kept it.
struct RowStamp {
  int64_t id = 0;         // ascending, never reused in one file
  std::string uid;        // 36-character UUID made once for the row
  std::string timeUtc;    // "2026-12-12T16:58:30.123Z"
  std::string timeLocal;  // "2026-12-12T17:58:30.123+01:00"
  std::string station;    // host name
};

// A chip attempt as the record keeps it; it ended at attempt.endedUs.
struct StoredAttempt {
  RowStamp stamp;
  ChipAttempt attempt;
};

// An off-line report as the record keeps it; it came at report.atUs.
struct StoredReport {
  RowStamp stamp;
  OfflineReport report;
};

// What a sink has done with its rows since it was last asked: every row with a ticket up to upTo
// is kept (ok) or lost with error. Outcomes come in ticket order.
struct RecordOutcome {
  uint64_t upTo = 0;
  bool ok = true;
  std::string error;
};

// Where finished attempts go. Every call is on the engine's thread. A row is queued and gets a
// ticket (ascending from 1); the sink keeps it at once or beside the loop, and says so through
// TakeOutcomes, which the engine polls. Nothing that tells a result is shown before its row and
// every row queued before it are done.
class ProductionSink {
 public:
  virtual ~ProductionSink() = default;
  // UTC microseconds since 1970: attempts are timed and stamped with it.
  virtual int64_t NowUs() = 0;
  virtual uint64_t QueueAttempt(const ChipAttempt& attempt) = 0;
  virtual uint64_t QueueOfflineReport(const OfflineReport& report) = 0;
  // Appends the outcomes since the last call to out.
  virtual void TakeOutcomes(std::vector<RecordOutcome>& out) = 0;
  // Waits at most timeoutMs until every queued row is done; true when none is left.
  virtual bool Drain(int timeoutMs) = 0;
  // Called beside the loop after each commit, so that a shell can wake its loop at once; the
  // engine picks the outcomes up on its timer all the same. Cleared with an empty function,
  // which waits for a call in progress.
  virtual void SetCommitWake(std::function<void()> wake) { static_cast<void>(wake); }
};

// A sink that keeps each row before Queue returns: its outcome is there at once.
class ImmediateSink : public ProductionSink {
 public:
  // Each row is kept before the call returns (or has failed, with the reason in error).
  virtual bool AddAttempt(const ChipAttempt& attempt, std::string& error) = 0;
  virtual bool AddOfflineReport(const OfflineReport& report, std::string& error) = 0;

  uint64_t QueueAttempt(const ChipAttempt& attempt) override {
    std::string error;
    const bool ok = AddAttempt(attempt, error);
    return Done(ok, std::move(error));
  }
  uint64_t QueueOfflineReport(const OfflineReport& report) override {
    std::string error;
    const bool ok = AddOfflineReport(report, error);
    return Done(ok, std::move(error));
  }
  void TakeOutcomes(std::vector<RecordOutcome>& out) override {
    out.insert(out.end(), outcomes_.begin(), outcomes_.end());
    outcomes_.clear();
  }
  bool Drain(int) override { return true; }

 private:
  uint64_t Done(bool ok, std::string error) {
    outcomes_.push_back({++ticket_, ok, ok ? std::string() : std::move(error)});
    return ticket_;
  }
  uint64_t ticket_ = 0;
  std::vector<RecordOutcome> outcomes_;
};

}  // namespace dravon
