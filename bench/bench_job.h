// What the benchmarks of a whole line share without a window: a program folder with the shipped
// flash drivers and firmware, and the 512 KiB job of the ten-channel runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "chips/catalogue.h"
#include "core/station.h"
#include "images/checksums.h"
#include "images/object_readers.h"

namespace dravon::bench {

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

}  // namespace dravon::bench
