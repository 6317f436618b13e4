/*
 * Station forms of each family setup, each copying the station into a ChipSetup, running the setup
 * and applying it back. Also the helpers the family files share: writing a memory map and base
 * values, and reading characters and prefixes of a chip name.
 */
#include <algorithm>
#include <cstring>

#include "chips/families.h"

namespace dravon {

void SetupAc78(Station& s, const std::string& name) {
  ChipSetup setup = ChipSetupOf(s);
  SetupAc78(setup, name);
  ApplyChipSetup(s, setup);
}

void SetupIndie(Station& s, const std::string& name, int position) {
  ChipSetup setup = ChipSetupOf(s);
  SetupIndie(setup, name, position);
  ApplyChipSetup(s, setup);
}

void SetupLapis(Station& s, const std::string& name, int position) {
  ChipSetup setup = ChipSetupOf(s);
  SetupLapis(setup, name, position);
  ApplyChipSetup(s, setup);
}

void SetupAucu(Station& s) {
  ChipSetup setup = ChipSetupOf(s);
  SetupAucu(setup);
  ApplyChipSetup(s, setup);
}

void SetupMr88f(Station& s, const std::string& name, int position) {
  ChipSetup setup = ChipSetupOf(s);
  SetupMr88f(setup, name, position);
  ApplyChipSetup(s, setup);
}

}  // namespace dravon

namespace dravon::family {

void SetMemoryMap(ChipProfile& c, const MemoryMap& map, bool knownSize) {
  // With knownSize false the sizes stay, but the ends are still worked out from the new bases;
  // main 0x10000 at 0x08000000 ends at 0x0800FFFF.
  if (knownSize) {
    c.mainSize = map.mainSize;
    c.eepSize = map.eepSize;
  }
  c.mainBase = map.mainBase;
  c.mainEnd = c.mainBase + c.mainSize - 1;
  // With no data flash, both data flash addresses become kNone and the map's eepBase is ignored.
  if (c.eepSize == 0) {
    c.eepBase = kNone;
    c.eepEnd = kNone;
  } else {
    c.eepBase = map.eepBase;
    c.eepEnd = c.eepBase + c.eepSize - 1;
  }
  // Every call resets the fields below, so a family must set optionBase and similar fields after
  // it, as the AUCUiC setup does.
  c.imageOffset = 0;
  c.sectorSize = map.sectorSize;
  c.chipCode1 = map.chipCode1;
  c.familyCode = 'U';
  c.blankIsZero = 0;
  c.extraBase = kNone;
  c.extraEnd = kNone;
  c.optionBase = kNone;
  c.optionEnd = kNone;
}

// Only configByte1 and four flags come from the values; the other config bytes and flags are
// cleared, and flags35 is always 0x17.
void SetBaseValues(ChipSetup& s, const BaseValues& v) {
  s.chip.configByte1 = v.configByte1;
  s.chip.configByte64 = 0;
  s.chip.configByte65 = 0;
  s.chip.configByte8 = 0;
  s.chip.configByte9 = 0;
  s.job.deviceAddress = 0;
  s.job.flags32 = v.flags32;
  s.job.flags33 = v.flags33;
  s.job.flags34 = v.flags34;
  s.job.flags35 = 0x17;
  s.job.flags36 = v.flags36;
  s.job.flags37 = 0;
  s.job.flags38 = 0;
  s.job.flags39 = 0;
}

char NameChar(const std::string& name, size_t position) {
  // Positions are 1-based; 0 or a position past the end gives '\0', which falls to the default
  // cases of the size choices.
  return position >= 1 && position <= name.size() ? name[position - 1] : '\0';
}

bool StartsWith(const std::string& name, const char* prefix) {
  // A name shorter than the prefix does not match.
  return name.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace dravon::family
