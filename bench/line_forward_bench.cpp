// Store and forward to a line server: rows forwarded per second from a local record, and the
// time of one serial block lease.
//   line_forward_bench CONNINFO [ROWS]
// A local server for it: tests/support/pg_test_server.sh start DIR, then DIR/conninfo.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "line/line_forwarder.h"
#include "line/line_local.h"
#include "line/line_server.h"
#include "persistence/production_record.h"

namespace {

// Seconds as a double from since until now, on the steady clock.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dravon;
  if (argc < 2) {
    std::fprintf(stderr, "usage: line_forward_bench CONNINFO [ROWS]\n");
    return 2;
  }
  const std::string base = argv[1];
  // ROWS below 1 or unreadable becomes 1; without it, 5,000 rows.
  const int rows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
  // A schema of its own, so repeated runs start from empty tables.
  const std::string schema =
      "bench_" +
      std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
  std::string error;
  {
    LineServer admin(base);
    // The schema is created on a connection of its own that closes at the end of this block,
    // before anything uses it.
    if (!admin.Connect(error, false) ||
        !admin.Exec(("CREATE SCHEMA " + schema).c_str(), {}, nullptr, error)) {
      std::fprintf(stderr, "line_forward_bench: %s\n", error.c_str());
      return 1;
    }
  }
  // libpq's options set search_path, so the forwarder's tables go into this run's schema.
  const std::string conninfo = base + " options='-csearch_path=" + schema + "'";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "dravon-line-forward-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / kRecordFileName).string();
  auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  if (!record) {
    std::fprintf(stderr, "line_forward_bench: %s\n", error.c_str());
    return 1;
  }
  record->SetStationName("bench");
  ChipAttempt a;
  a.operation = ChipOperation::Auto;
  a.port = "/dev/ttyUSB0";
  a.programmer = "DravonQ40LAP";
  a.firmware = "V2.07";
  a.chip = "ML630Q448";
  a.image = "job.hex";
  a.acc32 = 0;
  a.crc32 = 0;
  a.sha256 = std::string(64, 'a');
  a.passed = true;
  a.message = "Chip programming Successed!";
  const auto written = std::chrono::steady_clock::now();
  // Channels cycle 0 to 9, serials run 0 to rows - 1, and the times step by 1 µs, so no two rows
  // are the same.
  for (int i = 0; i < rows; ++i) {
    a.channel = i % 10;
    a.serial = static_cast<uint32_t>(i);
    a.startedUs = a.endedUs = 1'765'555'200'000'000 + i;
    if (!record->AddAttempt(a, error)) {
      std::fprintf(stderr, "line_forward_bench: %s\n", error.c_str());
      return 1;
    }
  }
  // Writing the local record is timed apart from the forwarding.
  const double writeSeconds = Seconds(written);

  LineForwarderOptions o;
  o.conninfo = conninfo;
  o.recordPath = path;
  o.station = "bench";
  o.idleMs = 5;
  LineForwarder f(o);
  const auto start = std::chrono::steady_clock::now();
  f.Start();
  LineStatus s;
  // Polls every 2 ms until the forwarder is connected, has nothing waiting and has forwarded every
  // row; after 600 s it stops waiting and reports what got through.
  while (!((s = f.Status()).connected && s.waiting == 0 && s.forwarded >= rows)) {
    if (Seconds(start) > 600) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Taken before Stop, and from just before Start, so the connection's set-up counts in the rate.
  const double forwardSeconds = Seconds(start);
  f.Stop();
  std::printf("%d rows written to the local record in %.2f s (%.2f ms a row)\n", rows, writeSeconds,
              writeSeconds * 1000 / rows);
  // The last error, if any, follows the rate in parentheses.
  std::printf("forwarded %lld rows in %.2f s, connection included: %.0f rows/s%s\n",
              static_cast<long long>(s.forwarded), forwardSeconds, s.forwarded / forwardSeconds,
              s.lastError.empty() ? "" : (" (" + s.lastError + ")").c_str());

  LineServer server(conninfo);
  if (!server.Connect(error)) {
    std::fprintf(stderr, "line_forward_bench: %s\n", error.c_str());
    return 1;
  }
  const int leases = 200;
  const auto leased = std::chrono::steady_clock::now();
  for (int i = 0; i < leases; ++i) {
    SerialBlock b;
    // Each lease takes a fresh uid from NewLeaseUid; any failure ends the benchmark.
    if (!server.LeaseBlock("bench", "bench", NewLeaseUid(), 100, 1, 1, b, error)) {
      std::fprintf(stderr, "line_forward_bench: %s\n", error.c_str());
      return 1;
    }
  }
  // The mean over the 200 leases, in milliseconds.
  std::printf("one serial block lease: %.2f ms (mean of %d)\n", Seconds(leased) * 1000 / leases,
              leases);
  // CASCADE drops the schema's tables with it; a failure is only reported and leaves the schema
  // behind.
  if (!server.Exec(("DROP SCHEMA " + schema + " CASCADE").c_str(), {}, nullptr, error))
    std::printf("schema %s left on the server: %s\n", schema.c_str(), error.c_str());
  fs::remove_all(dir);
  // The exit code counts the forwarded rows alone; lease times do not affect it.
  return s.forwarded >= rows ? 0 : 1;
}
