// What the benchmarks of a whole line share without a window: a program folder with the shipped
// flash drivers and firmware, and the 512 KiB job of the ten-channel runs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>

#include "chips/catalogue.h"
#include "core/station.h"
#include "images/checksums.h"
#include "images/object_readers.h"

extern char** environ;

namespace dravon::bench {

// Ten dravonsim units paced at the wire rate, writing their port list into dir; stopped when this
// goes. A process of its own rather than a QProcess, so no event loop watches its pipes.
class PacedUnits {
 public:
  PacedUnits(const char* dravonsim, const std::filesystem::path& dir) {
    std::string dirText = dir.string();
    std::string units = "10";
    char pace[] = "--pace", unitsFlag[] = "--units", dirFlag[] = "--dir";
    char* args[] = {const_cast<char*>(dravonsim),
                    unitsFlag,
                    units.data(),
                    pace,
                    dirFlag,
                    dirText.data(),
                    nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, dravonsim, &quiet, nullptr, args, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&quiet);
  }
  ~PacedUnits() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  PacedUnits(const PacedUnits&) = delete;
  PacedUnits& operator=(const PacedUnits&) = delete;
  bool Started() const { return pid_ != 0; }

 private:
  pid_t pid_ = 0;
};

// A fresh folder named name under the temporary folder, holding what an installation ships.
inline std::filesystem::path ProgramFolder(const char* name, const std::filesystem::path& shipped) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(shipped / "VelmorDRVs", dir / "VelmorDRVs");
  fs::copy(shipped / "DravonLAPS.FWR", dir / "DravonLAPS.FWR");
  return dir;
}

// ML630Q448 with 512 KiB of main flash, verified by reading it back on the PC.
inline void SetUpBigJob(Station& s) {
  ChipSelectModel chip;
  ChipSelFormShow(s, chip);
  chip.selected = 2;
  ChipSelOkClick(s, chip);
  SetMcuNameText(s, s.chip.chipName);
  for (size_t i = 0; i < 0x80000; ++i)
    s.mainImage.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  ComputeMainUsedSize(s);
  ShowImageChecksums(s);
  s.app.fileLoaded = 1;
}

// CPU seconds this process has used so far, all its threads.
inline double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// How often the process has gone to sleep and been woken since it started.
inline long WakeUps() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

// The time and wire figures of a ten-channel run: its wire-time bound is what the busiest
// channel's bytes take at 1 Mbaud 8N2 (11 bits a byte).
inline void PrintWireRun(const std::array<uint64_t, kChannelCount>& bytes, double seconds) {
  double bound = 0;
  uint64_t exchanged = 0;
  for (uint64_t b : bytes) {
    exchanged += b;
    bound = std::max(bound, static_cast<double>(b) * 11.0 / 1e6);
  }
  std::printf("time %.2f s, wire-time bound %.2f s (%.1f MB exchanged): %.2f %% over the bound\n",
              seconds, bound, static_cast<double>(exchanged) / 1e6, (seconds / bound - 1) * 100);
}

}  // namespace dravon::bench
