#include "chips/chip_family.h"

#include <iterator>

#include "chips/families.h"

namespace dravon {

const ChipFamily* FamilyOf(uint8_t vendor) {
  // In the order of the catalogue's vendors, kVendorAutoChip to kVendorMeiren.
  static constexpr const ChipFamily& (*kFamilies[])() = {Ac78Family, IndieFamily, LapisFamily,
                                                         AucuFamily, Mr88fFamily};
  return vendor < std::size(kFamilies) ? &kFamilies[vendor]() : nullptr;
}

}  // namespace dravon
