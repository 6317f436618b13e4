/*
 * Moves chip setups between a station and a ChipSetup, and maps a vendor index to its family
 * object. The station form of SetupProfile copies the station out, lets the family work on the
 * copy and writes the result back, so families deal only with ChipSetup.
 */
#include "chips/chip_family.h"

#include <algorithm>

#include <iterator>

#include "chips/families.h"

namespace dravon {

ChipSetup ChipSetupOf(const Station& s) {
  // known starts true; only a family that does not know the name clears it.
  return ChipSetup{s.chip, s.job, s.optionImage, true};
}

void ApplyChipSetup(Station& s, const ChipSetup& setup) {
  s.chip = setup.chip;
  s.job = setup.job;
  // Copies the setup's bytes into the start of the station's image.
  std::copy(setup.optionImage.begin(), setup.optionImage.end(), s.optionImage.begin());
  if (!setup.known) s.app.chipSelected = 0;
}

void ChipFamily::SetupProfile(Station& s, const std::string& name, int position) const {
  ChipSetup setup = ChipSetupOf(s);
  SetupProfile(setup, name, position);
  ApplyChipSetup(s, setup);
}

const ChipFamily* FamilyOf(uint8_t vendor) {
  // In the order of the catalogue's vendors, kVendorAutoChip to kVendorMeiren.
  static constexpr const ChipFamily& (*kFamilies[])() = {Ac78Family, IndieFamily, LapisFamily,
                                                         AucuFamily, Mr88fFamily};
  // Indexes 0 to 4 give a family; any other index gives nullptr.
  return vendor < std::size(kFamilies) ? &kFamilies[vendor]() : nullptr;
}

}  // namespace dravon
