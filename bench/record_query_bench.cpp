// The reading side of the production record over a long run of rows, as dravonrecords and the
// window's view read it: fill a record once, then time whole processes that read it back.
//   record_query_bench fill FILE ROWS   makes FILE (removed first) with ROWS chip attempts
//   record_query_bench query FILE       reads every chip attempt into rows
//   record_query_bench csv FILE         writes every chip attempt as CSV to /dev/null
//   record_query_bench insert FILE ROWS adds ROWS more attempts, one commit each
// Each prints what it did, so that a run that read nothing is seen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "persistence/production_record.h"

namespace {

int64_t g_now = 1'765'555'200'000'000;
int64_t Now() {
  return g_now;
}

dravon::ChipAttempt Attempt(int i) {
  dravon::ChipAttempt a;
  a.operation = dravon::ChipOperation::Auto;
  a.startedUs = g_now + int64_t{i} * 3'000'000;
  a.endedUs = a.startedUs + 2'500'000;
  a.channel = i % 10;
  a.port = "/dev/ttyUSB" + std::to_string(i % 10);
  a.programmer = "DravonQ40LAP V1.06";
  a.firmware = "V1.06";
  a.chip = "ML630Q464";
  a.project = "line3.dpj";
  a.operatorName = "operator";
  a.image = "firmware.hex";
  a.acc32 = 0x01234567;
  a.crc32 = 0x89ABCDEF;
  a.sha256 = std::string(64, 'c');
  a.serial = static_cast<uint32_t>(i);
  a.passed = i % 50 != 0;
  a.code = a.passed ? 0 : 3;
  a.message = a.passed ? "Chip programming Successed!" : "Verify failed";
  return a;
}

std::unique_ptr<dravon::ProductionRecord> Open(const char* path, dravon::ProductionRecord::Mode m) {
  std::string error;
  auto record = dravon::ProductionRecord::Open(path, m, error);
  if (!record) std::fprintf(stderr, "%s\n", error.c_str());
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  using dravon::ProductionRecord;
  if (argc < 3) {
    std::fprintf(stderr, "usage: record_query_bench fill|query|csv|insert FILE [ROWS]\n");
    return 2;
  }
  const std::string what = argv[1];
  const char* path = argv[2];
  const int rows = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000;
  std::string error;
  if (what == "fill" || what == "insert") {
    if (what == "fill") {
      for (const char* end : {"", "-wal", "-shm"})
        std::filesystem::remove(std::string(path) + end);
    }
    auto record = Open(path, ProductionRecord::Mode::Write);
    if (!record) return 1;
    record->SetClock(Now);
    record->SetStationName("bench-station");
    if (what == "insert") {
      for (int i = 0; i < rows; ++i) {
        if (!record->AddAttempt(Attempt(i), error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 1;
        }
      }
    } else {
      std::vector<dravon::QueuedRow> batch;
      for (int i = 0; i < rows; ++i) {
        dravon::QueuedRow row;
        row.attempt = Attempt(i);
        batch.push_back(std::move(row));
        if (batch.size() == 5000 || i + 1 == rows) {
          if (!record->AddBatch(batch, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
          }
          batch.clear();
        }
      }
    }
    std::printf("%s %d rows\n", what.c_str(), rows);
    return 0;
  }
  auto record = Open(path, ProductionRecord::Mode::Read);
  if (!record) return 1;
  if (what == "query") {
    std::vector<dravon::StoredAttempt> all;
    if (!record->Query({}, all, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("read %zu rows\n", all.size());
    return 0;
  }
  if (what == "csv") {
    std::FILE* out = std::fopen("/dev/null", "wb");
    if (!out || !dravon::ExportRecord(*record, {}, dravon::ExportFormat::Csv, false, out, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::fclose(out);
    std::printf("exported\n");
    return 0;
  }
  std::fprintf(stderr, "unknown: %s\n", what.c_str());
  return 2;
}
