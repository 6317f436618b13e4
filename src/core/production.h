// What the production record keeps of each chip: the attempt as the engine saw it, and the sink
// the engine hands it to when a channel ends. The store behind the sink lives in persistence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
  std::string project;  // the project file the job came from, "" when none was loaded
  // The main image as loaded, without any serial number: the digests are those of the whole
  // programmed range, the same for every chip of the job; a chip's own bytes are these plus
  // its serial number at the job's address.
  bool hasImage = false;
  std::string image;  // file name
  uint32_t acc32 = 0;
  uint32_t crc32 = 0;
  std::string sha256;  // 64 lower-case hex digits
  bool hasSerial = false;
  uint32_t serial = 0;
  bool passed = false;
  bool hasCode = false;  // a programmer result code ended it (not a time-out, a lost port ...)
  uint8_t code = 0;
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
};

// Where finished attempts go. Every call is on the engine's thread and returns once the row is
// kept (or has failed, with the reason in error).
class ProductionSink {
 public:
  virtual ~ProductionSink() = default;
  // UTC microseconds since 1970: attempts are timed and stamped with it.
  virtual int64_t NowUs() = 0;
  virtual bool AddAttempt(const ChipAttempt& attempt, std::string& error) = 0;
  virtual bool AddOfflineReport(const OfflineReport& report, std::string& error) = 0;
};

}  // namespace dravon
