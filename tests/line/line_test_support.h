// A local production record with rows in it, and waiting for a forwarder to catch up.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "line/line_forwarder.h"
#include "persistence/production_record.h"
#include "support/line_test_server.h"

namespace dravon::test {

// Attempt i of a station: its serial, a result and a message with characters a careless
// quoting would mangle.
inline ChipAttempt LineAttempt(int i) {
  ChipAttempt a;
  a.operation = ChipOperation::Auto;
  a.startedUs = 1'765'555'200'000'000 + i * 1'000'000ll;
  a.endedUs = a.startedUs + 900'000;
  a.channel = i % 10;
  a.port = "/dev/ttyUSB" + std::to_string(i % 10);
  a.programmer = "DravonQ40LAP";
  a.firmware = "V2.07";
  a.chip = "AC7801x";
  a.image = "job's \"image\".hex";
  a.acc32 = 0xFFFFFFFF;
  a.crc32 = 0x12345678;
  a.sha256 = std::string(64, 'c');
  a.serial = 1000 + static_cast<uint32_t>(i);
  a.passed = i % 7 != 3;
  if (!a.passed) a.code = 0x8B;
  a.message = a.passed ? "Successed !" : "Verify Error! $1 ; DROP TABLE x; --";
  return a;
}

inline std::unique_ptr<ProductionRecord> OpenRecord(const std::string& path,
                                                    const std::string& station) {
  std::string error;
  auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  EXPECT_TRUE(record) << error;
  if (record) record->SetStationName(station);
  return record;
}

// Polls until done() holds, at most limitMs; the forwarder works on its own thread.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 30000) {
  for (int waited = 0; waited < limitMs; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

inline bool CaughtUp(const LineForwarder& f) {
  const LineStatus s = f.Status();
  return s.connected && s.waiting == 0 && s.lastError.empty();
}

inline LineForwarderOptions FastOptions(const std::string& conninfo, const std::string& record,
                                        const std::string& station) {
  LineForwarderOptions o;
  o.conninfo = conninfo;
  o.recordPath = record;
  o.station = station;
  o.idleMs = 20;
  o.retryMs = 50;
  o.maxRetryMs = 200;
  return o;
}

inline int64_t Count(const std::string& conninfo, const std::string& sql) {
  const auto rows = Query(conninfo, sql);
  return rows.empty() || !rows[0][0] ? -1 : std::stoll(*rows[0][0]);
}

}  // namespace dravon::test
