/*
 * Packs a frozen run job into the fixed byte blocks its commands carry. WriteJobBlock starts with
 * a four-byte tag, embeds at offset 4 the 80-byte configuration block that WriteConfigBlock fills,
 * adds the serial-number plan, option image and names, and closes with a CRC and a byte sum.
 * WriteImageBlock copies one 4096-byte slice of an image. Each writer clears its whole block
 * first, so offsets it does not set read as zero.
 */
#include "job/job_blocks.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "core/crc16.h"

namespace dravon {

void WriteConfigBlock(const RunJob& job, const OwnMainSums* own, uint8_t randomByte, uint16_t key,
                      uint8_t* b) {
  const ChipProfile& c = job.chip;
  const JobOptions& j = job.options;
  // A copy, so a channel's own main sums replace the job's in this block only; the other four
  // checksums stay the job's.
  Checksums k = job.sums;
  if (own) {
    k.mainCrc = own->crc;
    k.mainSum = own->sum;
  }
  // Bytes 0, 12..15 and 60..63 are never set below and stay zero; 70..79 end as 0xFF.
  std::memset(b, 0, kConfigBlockBytes);
  b[1] = c.configByte1;
  b[2] = j.deviceAddress;
  b[3] = c.familyCode;
  b[4] = c.chipCode1;
  b[5] = c.chipCode2;
  b[6] = randomByte;
  b[7] = j.autoDetect;
  b[8] = c.configByte8;
  b[9] = c.configByte9;
  PutU16(b + 10, key);
  PutU32(b + 16, c.mainUsedSize);
  PutU32(b + 20, c.eepSize);
  PutU32(b + 24, c.mainBase);
  PutU32(b + 28, c.eepBase);
  const uint8_t flags[8] = {j.flags32, j.flags33, j.flags34, j.flags35,
                            j.flags36, j.flags37, j.flags38, j.flags39};
  std::memcpy(b + 32, flags, 8);
  b[40] = j.powerOnTime;
  b[41] = j.powerDownTime;
  b[42] = j.chipInTime;
  b[43] = j.chipOutTime;
  PutU16(b + 44, c.sectorSize);
  PutU16(b + 46, c.configWord46);
  PutU16(b + 48, k.mainCrc);
  PutU16(b + 50, k.mainSum);
  PutU16(b + 52, k.eepCrc);
  PutU16(b + 54, k.eepSum);
  PutU16(b + 56, k.optionCrc);
  PutU16(b + 58, k.optionSum);
  b[64] = c.configByte64;
  b[65] = c.configByte65;
  PutU16(b + 66, c.configWord66);
  PutU16(b + 68, j.runTime);
  std::memset(b + 70, 0xFF, 10);
}

void WriteText(std::string_view text, size_t width, uint8_t* out) {
  std::memset(out, 0, width);
  if (text.empty()) {
    if (width > 0) out[0] = '?';
    return;
  }
  std::memcpy(out, text.data(), std::min(text.size(), width));
}

void WriteJobBlock(const RunJob& job, int channel, uint16_t cfgKey, uint8_t randomByte,
                   uint8_t* b) {
  const JobOptions& j = job.options;
  std::memset(b, 0, kJobBlockBytes);
  std::memcpy(b, "ZWLP", 4);
  // The programmers number their chips themselves: the job carries the image's own sums.
  WriteConfigBlock(job, nullptr, randomByte, cfgKey, b + 4);
  b[84] = j.snFlags;
  b[85] = j.snLength;
  PutU32(b + 86, j.maxCount);
  // A channel outside 0..kChannelCount-1, or one without a set plan, numbers by the interleaved
  // plan.
  const OfflinePlan* own = channel >= 0 && channel < kChannelCount && job.offlinePlans[channel].set
                               ? &job.offlinePlans[channel]
                               : nullptr;
  // Interleaved plan: with gain 1 and 4 channels, channel 2 starts at snInitial + 2 and steps by
  // 4.
  PutU16(b + 90, own ? static_cast<uint16_t>(own->step)
                     : static_cast<uint16_t>(j.snGain * job.channelCount));
  PutU32(b + 92, j.snAddress);
  PutU32(b + 96, own ? own->first : j.snInitial + static_cast<uint32_t>(channel) * j.snGain);
  PutU16(b + 100, job.sums.mainSum);
  PutU32(b + 102, job.sums.fileAcc32);
  std::memcpy(b + 112, job.option.data(), 128);
  WriteText(job.chip.chipName, 16, b + 240);
  WriteText(job.imageName, 48, b + 256);
  std::memcpy(b + 304, job.option.data() + 128, 204);
  // The sum covers bytes 0..509, the CRC just stored included, so the CRC must be written first.
  PutU16(b + 508, PacketCrc16N(b, 508));
  uint16_t sum = 0;
  for (int i = 0; i < 510; ++i)
    sum = static_cast<uint16_t>(sum + b[i]);
  PutU16(b + 510, sum);
}

void WriteImageBlock(const std::vector<uint8_t>& image, uint64_t from, uint8_t* to) {
  // An index at or past the image's end gives n = 0 and a wholly 0xFF block.
  const size_t n = from < image.size() ? std::min<size_t>(4096, image.size() - from) : 0;
  if (n > 0) std::memcpy(to, image.data() + from, n);
  if (n < 4096) std::memset(to + n, 0xFF, 4096 - n);
}

}  // namespace dravon
