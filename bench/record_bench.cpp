// The cost of keeping one chip's row in the production record: the commit that returns once the
// row would survive a power cut (WAL, synchronous FULL), beside the same insert at NORMAL, which
// may lose the last rows on a power cut; and the program's way, the writer beside the loop: what
// the loop pays per row (queue it, hold its lines, take the outcome and release them), how long
// a row waits for its commit, and the cost per row when ten channels end together. Run it on the
// disk the program's folder is on:
//   record_bench [FOLDER] [--benchmark_repetitions=N ...]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/info_list.h"
#include "images/digests.h"
#include "persistence/production_record.h"
#include "persistence/record_writer.h"

namespace {

namespace fs = std::filesystem;
fs::path g_folder;

dravon::ChipAttempt Attempt() {
  dravon::ChipAttempt a;
  a.operation = dravon::ChipOperation::Auto;
  a.startedUs = 1'765'555'200'000'000;
  a.endedUs = a.startedUs + 2'500'000;
  a.channel = 3;
  a.port = "/dev/ttyUSB3";
  a.programmer = "DravonQ40LAP V1.06";
  a.firmware = "V1.06";
  a.chip = "ML630Q464";
  a.image = "firmware.hex";
  a.acc32 = 0x01234567;
  a.crc32 = 0x89ABCDEF;
  a.sha256 = std::string(64, 'c');
  a.serial = 0;
  a.passed = true;
  a.message = "Chip programming Successed!";
  return a;
}

fs::path FreshFile(const char* name) {
  const fs::path path = g_folder / name;
  for (const char* end : {"", "-wal", "-shm"})
    fs::remove(path.string() + end);
  return path;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// One row through the record's own code: a UUID, the times, the bound insert, the commit; each
// row also timed on its own, for the median beside the writer's.
void BM_RecordRowFull(benchmark::State& state) {
  const fs::path path = FreshFile("record-bench-full.db");
  std::string error;
  auto record =
      dravon::ProductionRecord::Open(path.string(), dravon::ProductionRecord::Mode::Write, error);
  if (!record) {
    state.SkipWithError(error.c_str());
    return;
  }
  dravon::ChipAttempt a = Attempt();
  std::vector<double> row;
  for (auto _ : state) {
    a.serial = *a.serial + 1;
    const auto t0 = Clock::now();
    if (!record->AddAttempt(a, error)) state.SkipWithError(error.c_str());
    row.push_back(Ms(Clock::now() - t0));
  }
  state.counters["loop_ms_median"] = Median(row);
}
BENCHMARK(BM_RecordRowFull)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same file opened again by hand at synchronous NORMAL: what durability costs.
void BM_RecordRowNormal(benchmark::State& state) {
  const fs::path path = FreshFile("record-bench-normal.db");
  std::string error;
  // Made with the record's layout, then written through a connection of its own.
  if (!dravon::ProductionRecord::Open(path.string(), dravon::ProductionRecord::Mode::Write,
                                      error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  sqlite3* db = nullptr;
  sqlite3_open(path.string().c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO chip_attempt (uid, at_us, time_utc, time_local, station, "
                     "channel, port, programmer, firmware, operation, chip, image, image_acc32, "
                     "image_crc32, image_sha256, serial, result_code, passed, message, "
                     "duration_ms, project) VALUES (?,1,'t','t','s',4,'p','q','f','auto','c','i',"
                     "1,2,'h',?,NULL,1,'m',2500,'')",
                     -1, &st, nullptr);
  int64_t n = 0;
  for (auto _ : state) {
    const std::string uid = "uid-" + std::to_string(++n);
    sqlite3_bind_text(st, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, n);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_RecordRowNormal)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

std::unique_ptr<dravon::RecordWriter> Writer(const char* name, benchmark::State& state) {
  std::string error;
  auto writer = dravon::RecordWriter::Open(FreshFile(name).string(), error);
  if (!writer) state.SkipWithError(error.c_str());
  return writer;
}

// The writer beside the loop, one chip at a time. The iteration time is what the loop pays:
// queueing the row and holding its two lines, then taking the outcome and releasing the lines;
// the commit in between runs on the writer's thread while the loop is free.
void BM_WriterOneRow(benchmark::State& state) {
  auto writer = Writer("record-bench-writer.db", state);
  if (!writer) return;
  dravon::InfoList info;
  dravon::ChipAttempt a = Attempt();
  std::vector<dravon::RecordOutcome> outcomes;
  std::vector<double> loop, commit;
  for (auto _ : state) {
    a.serial = *a.serial + 1;
    const auto t0 = Clock::now();
    const uint64_t ticket = writer->QueueAttempt(a);
    info.Hold(ticket, "> 17:58:30 C4 : Chip programming Successed!");
    info.Hold(ticket, "> 17:58:30 C4 : Chip 4 got serial number 0x00000010: passed");
    const auto t1 = Clock::now();
    writer->Drain(10000);
    const auto t2 = Clock::now();
    outcomes.clear();
    writer->TakeOutcomes(outcomes);
    if (outcomes.empty() || !outcomes.back().ok) state.SkipWithError("the row was not kept");
    info.Release(outcomes.empty() ? ticket : outcomes.back().upTo);
    const auto t3 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    loop.push_back(Ms((t1 - t0) + (t3 - t2)));
    commit.push_back(Ms(t2 - t0));
  }
  state.counters["loop_ms_median"] = Median(loop);
  state.counters["commit_ms_median"] = Median(commit);
}
BENCHMARK(BM_WriterOneRow)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(2.0);

// Ten channels end in one turn of the loop: ten rows queued, then the loop goes on until the
// last is kept. The iteration time is the whole wait divided by ten (the cost per row of the
// record's disk); loop_ms_per_row is what the loop itself paid per row.
void BM_WriterTenChannels(benchmark::State& state) {
  auto writer = Writer("record-bench-ten.db", state);
  if (!writer) return;
  dravon::InfoList info;
  dravon::ChipAttempt a = Attempt();
  std::vector<dravon::RecordOutcome> outcomes;
  std::vector<double> loop, wall;
  const uint64_t commitsBefore = writer->Commits();
  int64_t bursts = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < 10; ++k) {
      a.channel = k;
      a.serial = *a.serial + 1;
      info.Hold(writer->QueueAttempt(a), "> 17:58:30 C1 : Chip programming Successed!");
    }
    const auto t1 = Clock::now();
    writer->Drain(10000);
    const auto t2 = Clock::now();
    outcomes.clear();
    writer->TakeOutcomes(outcomes);
    for (const dravon::RecordOutcome& o : outcomes) {
      if (!o.ok) state.SkipWithError(o.error.c_str());
      info.Release(o.upTo);
    }
    const auto t3 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count() / 10);
    loop.push_back(Ms((t1 - t0) + (t3 - t2)) / 10);
    wall.push_back(Ms(t3 - t0) / 10);
    ++bursts;
  }
  state.counters["loop_ms_per_row_median"] = Median(loop);
  state.counters["row_ms_median"] = Median(wall);
  state.counters["commits_per_burst"] =
      bursts ? static_cast<double>(writer->Commits() - commitsBefore) / static_cast<double>(bursts)
             : 0;
}
BENCHMARK(BM_WriterTenChannels)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(2.0);

// The image digests a command computes once before its channels start: 512 KiB of main flash.
void BM_ImageDigest512K(benchmark::State& state) {
  std::vector<uint8_t> image(512 * 1024);
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<uint8_t>(i * 13 + 1);
  const std::span<const uint8_t> pieces[] = {image};
  for (auto _ : state)
    benchmark::DoNotOptimize(dravon::DigestOf(pieces));
}
BENCHMARK(BM_ImageDigest512K)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_folder = argc > 1 ? fs::path(argv[1]) : fs::current_path();
  std::printf("record files in %s\n", g_folder.string().c_str());
  benchmark::RunSpecifiedBenchmarks();
  for (const char* name :
       {"record-bench-full.db", "record-bench-normal.db", "record-bench-writer.db",
        "record-bench-ten.db", "record-bench-full-median.db"}) {
    for (const char* end : {"", "-wal", "-shm"})
      fs::remove((g_folder / name).string() + end);
  }
  benchmark::Shutdown();
  return 0;
}
