#include "operations/job_options.h"

#include "images/checksums.h"

namespace dravon {

std::optional<JobSettings> GatherJobOptions(Station& s) {
  JobSettings g = s.panel.settings;
  if (s.panel.read) {
    // A number that does not parse stops the read there: the fields before it are taken, it and
    // the ones after it keep what the job had.
    g = SettingsOf(s.job);
    if (!s.panel.read(s, g)) {
      s.job = JobOptionsOf(g, s.chip, s.job);
      return std::nullopt;
    }
  }
  g = WithinRanges(g);
  s.job = JobOptionsOf(g, s.chip, s.job);
  uint32_t last = s.chip.chipCode1 == 0xC0 ? 255 : 127;
  s.sums.optionSum = static_cast<uint16_t>(Acc32(s.optionImage, 0, last));
  s.sums.optionCrc = Crc16Range(s.optionImage, 0, last);
  return g;
}

}  // namespace dravon
