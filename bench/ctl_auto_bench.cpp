// The automatic sequence of a 512 KiB image on ten channels through dravonctl, as a test rack
// runs it, against dravonsim paced at the 1 Mbaud 8N2 wire rate: the sequence's time against
// the wire-time bound of the bytes each channel exchanged (from dravonctl's JSON summaries), and
// dravonctl's CPU time over its whole run, start-up and search included.
//   ctl_auto_bench DRAVONSIM DRAVONCTL PROGRAM_FOLDER
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench_job.h"

namespace {

// The same 512 KiB as the window's benchmark (SetUpBigJob), as Intel HEX at 0x10000000.
void WriteBigHex(const std::filesystem::path& path) {
  // Writes Intel HEX: before each 64 KiB stretch an extended linear address record whose upper
  // half runs 0x1000 to 0x1007, then 16-byte data records, and an end-of-file record last.
  std::ofstream out(path, std::ios::binary);
  char line[80];
  for (uint32_t a = 0; a < 0x80000; a += 16) {
    if ((a & 0xFFFF) == 0) {
      const unsigned upper = 0x1000 + (a >> 16);
      // The record's checksum is the two's complement of its byte sum, 02 + 00 + 00 + 04 + the two
      // upper bytes; for a = 0, upper is 0x1000, the sum is 0x16 and the checksum 0xEA.
      std::snprintf(line, sizeof line, ":02000004%04X%02X\r\n", upper,
                    (0x100 - ((6 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF);
      out << line;
    }
    const unsigned low = a & 0xFFFF;
    // The sum starts from the data record's length (16) and its two address bytes; its type byte
    // is 0 and adds nothing.
    unsigned sum = 16 + (low >> 8) + (low & 0xFF);
    std::snprintf(line, sizeof line, ":10%04X00", low);
    out << line;
    for (uint32_t i = 0; i < 16; ++i) {
      // The byte at offset a + i matches SetUpBigJob's i * 7 + 3 cut to eight bits, so both
      // benchmarks program the same image; offset 1 gives 0x0A.
      const auto b = static_cast<uint8_t>((a + i) * 7 + 3);
      std::snprintf(line, sizeof line, "%02X", b);
      out << line;
      sum += b;
    }
    // Only the low byte of the running sum counts; its two's complement closes the record.
    std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out << line;
  }
  out << ":00000001FF\r\n";
}

// Reads the number after "name": in one JSON line, or -1 when the key is absent; a missing channel
// then fails the range check below.
double Field(const std::string& line, const char* name) {
  const std::string key = std::string("\"") + name + "\":";
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::atof(line.c_str() + at + key.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ctl_auto_bench DRAVONSIM DRAVONCTL PROGRAM_FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = dravon::bench::ProgramFolder("dravon-ctl-auto-bench", argv[3]);
  const fs::path hex = dir / "big.hex";
  WriteBigHex(hex);
  std::string dirText = dir.string();
  std::string hexText = hex.string();
  const dravon::bench::PacedUnits sim(argv[1], dir);
  if (!sim.Started()) {
    std::perror("ctl_auto_bench: dravonsim");
    return 1;
  }
  // Waits at most 5 s (100 × 50 ms) for ConfigDqg.ini in the folder; the run goes on even if it
  // never appears.
  for (int i = 0; i < 100 && !fs::exists(dir / "ConfigDqg.ini"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // dravonctl's JSON goes to a file read afterwards, so this process does nothing meanwhile.
  const std::string json = (dir / "run.json").string();
  posix_spawn_file_actions_t toFile;
  posix_spawn_file_actions_init(&toFile);
  // dravonctl's standard output is the JSON file, created or truncated, so it holds this run's
  // events alone.
  posix_spawn_file_actions_addopen(&toFile, STDOUT_FILENO, json.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string units = "10";
  char autoWord[] = "auto", chipFlag[] = "--chip", chip[] = "ML630Q448", jsonFlag[] = "--json",
       expectFlag[] = "--expect", dirFlag[] = "--dir";
  char* ctlArgs[] = {argv[2],    autoWord,     chipFlag, chip,           hexText.data(), jsonFlag,
                     expectFlag, units.data(), dirFlag,  dirText.data(), nullptr};
  // Taken before the spawn, so the wall time covers dravonctl's start-up and search as well as the
  // sequence.
  const auto started = std::chrono::steady_clock::now();
  pid_t ctl = 0;
  if (posix_spawn(&ctl, argv[2], &toFile, nullptr, ctlArgs, environ) != 0) {
    std::perror("ctl_auto_bench: dravonctl");
    return 1;
  }
  int status = 0;
  rusage usage{};
  ::wait4(ctl, &status, 0, &usage);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // User plus system time: whole seconds, then the microseconds of both added and scaled.
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

  std::array<uint64_t, dravon::kChannelCount> bytes{};
  double sequence = 0;
  int passed = 0;
  std::ifstream in(json);
  for (std::string line; std::getline(in, line);) {
    // Only summary events carry a channel's bytes, duration and result.
    if (line.find("\"event\":\"summary\"") == std::string::npos) continue;
    const int channel = static_cast<int>(Field(line, "channel"));
    // Channels are numbered from 1 in the summaries and stored from index 0.
    if (channel < 1 || channel > dravon::kChannelCount) continue;
    bytes[channel - 1] = static_cast<uint64_t>(Field(line, "bytes"));
    // The sequence's time is the longest channel duration seen.
    sequence = std::max(sequence, Field(line, "duration"));
    passed += line.find("\"result\":\"PASS\"") != std::string::npos;
  }
  // A dravonctl ended by a signal shows as exit -1.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::printf("dravonctl auto, 512 KiB on 10 channels, paced at 1 Mbaud 8N2: exit %d, %d passed\n",
              code, passed);
  dravon::bench::PrintWireRun(bytes, sequence);
  std::printf("dravonctl process: %.2f s wall, CPU %.2f s: %.1f %% of one core\n", wall, cpu,
              cpu / wall * 100);
  fs::remove_all(dir);
  // Success needs both a zero exit and ten PASS summaries.
  return code == 0 && passed == 10 ? 0 : 1;
}
