// The pure builders of the blocks a run's commands carry: the run job (settings, chip profile,
// images) in, bytes out. Nothing here reads the station, a channel or a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "job/run_job.h"

namespace dravon {

inline constexpr size_t kConfigBlockBytes = 80;
inline constexpr size_t kJobBlockBytes = 512;

// A channel that gives its chip its own serial number carries the main checksums of its bytes.
struct OwnMainSums {
  uint16_t crc = 0;
  uint16_t sum = 0;
};

// The 80-byte configuration block; key goes into its bytes 10..11, randomByte into byte 6.
void WriteConfigBlock(const RunJob& job, const OwnMainSums* own, uint8_t randomByte, uint16_t key,
                      uint8_t* out);
// The 512-byte job block of one channel (its first serial number is the plan's for it); the
// configuration block inside carries cfgKey and randomByte and the image's own checksums.
void WriteJobBlock(const RunJob& job, int channel, uint16_t cfgKey, uint8_t randomByte,
                   uint8_t* out);
// The text, or '?' when empty, then zero bytes up to width; cut at width.
void WriteText(std::string_view text, size_t width, uint8_t* out);
// Four 1 KiB blocks of an image from the given index; bytes past the image read as blank.
void WriteImageBlock(const std::vector<uint8_t>& image, uint64_t from, uint8_t* out);

}  // namespace dravon
