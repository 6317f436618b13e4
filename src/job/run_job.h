// The run job: what one click runs, frozen when the click starts its channels. The panel's
// settings as numbers and flags, the chip profile, the images' bytes with their checksums and
// digest, and the serial-number plan. Every channel the click started works from it alone, so
// nothing the operator loads or chooses afterwards reaches a running chip.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/job_settings.h"
#include "core/station.h"
#include "images/digests.h"

namespace dravon {

// The option bytes the commands carry, from the settings and the chip; bits the panel does not
// set keep their value in base.
JobOptions JobOptionsOf(const JobSettings& settings, const ChipProfile& chip,
                        const JobOptions& base);
// The settings the option bytes carry, as JobOptionsOf packed them (times come back in whole
// steps of the programmer).
JobSettings SettingsOf(const JobOptions& options);

struct RunJob {
  JobSettings settings;
  JobOptions options;
  ChipProfile chip;
  Checksums sums;
  // The images as the click found them, indexed as the station's are.
  std::vector<uint8_t> main;
  std::vector<uint8_t> eep;
  std::vector<uint8_t> option;
  std::vector<uint8_t> extra;
  std::vector<uint8_t> driver;
  uint16_t driverSizePlusOne = 0;
  std::string imageName;  // the main image's file name
  std::string projectPath;
  // The released job this is (empty for any other job) and the operator who clicked.
  std::string releaseName;
  std::string releaseDigest;
  std::string operatorName;
  bool imageLoaded = false;
  // The serial-number plan: the programmers of the click number every channelCount-th chip.
  uint8_t channelCount = 1;
  // A download's own plan per programmer (a leased block, or the panel's numbers kept as given);
  // a programmer without one numbers as the panel's interleaved plan says.
  std::array<OfflinePlan, kChannelCount> offlinePlans{};
  // The used main range, then the data flash when the job programs it; only when asked for.
  bool hasDigest = false;
  ImageDigest digest;
};

// Freezes the station's chip, images, checksums and options with the settings read at the click.
// withDigest: the digest of the bytes a chip is given is computed too.
std::shared_ptr<const RunJob> FreezeRunJob(const Station& station, const JobSettings& settings,
                                           bool withDigest);
// The same for a command sent outside any click (its settings are the defaults).
std::shared_ptr<const RunJob> FreezeRunJob(const Station& station);

// What makes two clicks' jobs the same job: the chip, every setting but the first serial number
// (each click moves it on) and the main, data flash and option images.
std::string JobIdentity(const RunJob& job);

}  // namespace dravon
