/*
 * Translates between the panel's settings and the option bytes the commands carry, and freezes a
 * station's state into a shared run job that cannot be changed. JobOptionsOf packs each setting
 * into a bit or a scaled byte of a copy of base; SettingsOf reads the same positions back, so a
 * round trip loses the remainder of each time division. FreezeRunJob copies every image and name
 * from the station; JobIdentity builds the text by which two jobs compare.
 */
#include "job/run_job.h"

#include <algorithm>
#include <array>
#include <span>

namespace dravon {
namespace {

uint8_t SetBit(uint8_t byte, int bit, bool on) {
  return static_cast<uint8_t>(on ? (byte | (1u << bit)) : (byte & ~(1u << bit)));
}

}  // namespace

JobOptions JobOptionsOf(const JobSettings& g, const ChipProfile& chip, const JobOptions& base) {
  JobOptions j = base;
  const int volt = g.voltage;
  // Voltage 0 packs as 0, 1 as 1, and any other value as 2 in the low two bits.
  j.flags33 = static_cast<uint8_t>((j.flags33 & ~0x03) | (volt == 0 ? 0 : volt == 1 ? 1 : 2));
  j.flags33 = SetBit(j.flags33, 4, chip.blankIsZero != 0);
  j.flags33 = SetBit(j.flags33, 3, g.blankCheck);

  const int reset = g.resetMode;
  // A negative reset mode packs as 0; others keep only their low two bits, so 5 packs as 1.
  j.flags34 = static_cast<uint8_t>((j.flags34 & ~0x03) | (reset < 0 ? 0 : reset & 0x03));
  j.flags34 = SetBit(j.flags34, 7, !g.powerTarget);
  j.flags34 = SetBit(j.flags34, 2, g.runAfter);

  // flags35 starts from a fixed value, not from base; data flash sets bits 3 and 5, of which
  // SettingsOf reads back only bit 3.
  j.flags35 = 0x17;
  j.flags35 = SetBit(j.flags35, 6, g.programOption);
  if (g.programDataFlash) j.flags35 |= 0x28;

  j.programEep = g.programDataFlash ? 1 : 0;
  j.flags36 = SetBit(j.flags36, 1, g.eraseDataFlash);
  j.programOption = g.programOption ? 1 : 0;
  j.autoDetect = g.autoStart ? 15 : 0;

  // Chip in/out times count 30 ms steps and power times 10 ms steps, truncated: a 95 ms chip-in
  // stores 3 and reads back as 90.
  j.chipInTime = static_cast<uint8_t>(g.chipInMs / 30);
  j.chipOutTime = static_cast<uint8_t>(g.chipOutMs / 30);
  j.powerOnTime = static_cast<uint8_t>(g.powerOnMs / 10);
  j.powerDownTime = static_cast<uint8_t>(g.powerDownMs / 10);

  j.flags32 = SetBit(j.flags32, 4, g.fastSpeed);
  j.flags32 = SetBit(j.flags32, 5, g.runShortTime);
  j.runTime = static_cast<uint16_t>(g.runTimeMs / 10);

  // Bit 6 limits the count, bit 0 turns serial numbers on, bit 2 writes them big-endian; their
  // length is always 4 bytes.
  j.snFlags = g.limitCount ? 0x40 : 0x00;
  j.snFlags = SetBit(j.snFlags, 0, g.serialNumbers);
  j.snFlags = SetBit(j.snFlags, 2, g.serialBigEndian);
  j.maxCount = static_cast<uint32_t>(g.maxCount);
  j.snLength = 4;
  j.snGain = static_cast<uint16_t>(g.serialGain);
  j.snInitial = static_cast<uint32_t>(g.serialInitial);
  j.snAddress = static_cast<uint32_t>(g.serialAddress);
  j.deviceAddress = static_cast<uint8_t>(g.deviceAddress);
  return j;
}

JobSettings SettingsOf(const JobOptions& j) {
  auto bit = [](uint32_t value, int n) { return ((value >> n) & 1) != 0; };
  JobSettings g;
  // The raw two bits come back, so a base carrying 3 yields voltage 3 though JobOptionsOf writes
  // at most 2.
  g.voltage = j.flags33 & 3;
  g.blankCheck = bit(j.flags33, 3);
  g.resetMode = j.flags34 & 3;
  g.powerTarget = !bit(j.flags34, 7);
  g.runAfter = bit(j.flags34, 2);
  g.programOption = bit(j.flags35, 6);
  g.programDataFlash = bit(j.flags35, 3);
  g.eraseDataFlash = bit(j.flags36, 1);
  g.autoStart = j.autoDetect != 0;
  g.chipInMs = int64_t{j.chipInTime} * 30;
  g.chipOutMs = int64_t{j.chipOutTime} * 30;
  g.powerOnMs = int64_t{j.powerOnTime} * 10;
  g.powerDownMs = int64_t{j.powerDownTime} * 10;
  g.fastSpeed = bit(j.flags32, 4);
  g.runShortTime = bit(j.flags32, 5);
  g.runTimeMs = int64_t{j.runTime} * 10;
  g.limitCount = bit(j.snFlags, 6);
  g.serialNumbers = bit(j.snFlags, 0);
  g.serialBigEndian = bit(j.snFlags, 2);
  g.maxCount = j.maxCount;
  g.serialGain = j.snGain;
  g.serialInitial = j.snInitial;
  g.serialAddress = j.snAddress;
  g.deviceAddress = j.deviceAddress;
  return g;
}

std::shared_ptr<const RunJob> FreezeRunJob(const Station& s, const JobSettings& settings,
                                           bool withDigest) {
  auto job = std::make_shared<RunJob>();
  job->settings = settings;
  job->options = s.job;
  job->chip = s.chip;
  job->sums = s.sums;
  job->main = s.mainImage.bytes;
  job->eep = s.eepImage;
  job->option = s.optionImage;
  job->extra = s.extraImage;
  job->driver = s.flashDriver.buffer;
  job->driverSizePlusOne = s.flashDriver.sizePlusOne;
  job->imageName = s.mainImage.fileName;
  job->projectPath = s.app.projectPath;
  job->releaseName = s.app.releaseName;
  job->releaseDigest = s.app.releaseDigest;
  job->operatorName = s.app.operatorName;
  job->imageLoaded = s.app.fileLoaded != 0;
  job->channelCount = s.app.channelCount;
  // Main is clamped to its used size and data flash to its image, and data flash counts only when
  // the job programs it; without a loaded image hasDigest stays false.
  if (withDigest && job->imageLoaded) {
    const size_t mainSize = std::min<size_t>(job->chip.mainUsedSize, job->main.size());
    const size_t eepSize =
        job->options.programEep ? std::min<size_t>(job->chip.eepSize, job->eep.size()) : 0;
    const std::array<std::span<const uint8_t>, 2> pieces{
        std::span<const uint8_t>(job->main.data(), mainSize),
        std::span<const uint8_t>(job->eep.data(), eepSize)};
    job->digest = DigestOf(pieces);
    job->hasDigest = true;
  }
  return job;
}

std::string JobIdentity(const RunJob& job) {
  // The chip name, then one name=value line per setting, skipping serialInitial so clicks that
  // only move the first serial on still match.
  std::string id = job.chip.chipName + '\n';
  VisitSettings(job.settings, [&id](const char* name, const auto& value) {
    if (std::string_view(name) == "serialInitial") return;
    id += name;
    id += '=';
    id += std::to_string(value);
    id += '\n';
  });
  // Data flash and option images enter whole, main only up to its used size, so bytes past it do
  // not change the identity.
  const size_t mainSize = std::min<size_t>(job.chip.mainUsedSize, job.main.size());
  const std::array<std::span<const uint8_t>, 3> pieces{
      std::span<const uint8_t>(job.main.data(), mainSize), std::span<const uint8_t>(job.eep),
      std::span<const uint8_t>(job.option)};
  return id + DigestOf(pieces).sha256;
}

std::shared_ptr<const RunJob> FreezeRunJob(const Station& s) {
  return FreezeRunJob(s, JobSettings{}, false);
}

}  // namespace dravon
