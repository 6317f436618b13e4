// Indie IND832xx.
#include <algorithm>

#include "chips/families.h"

namespace dravon {

// Every Indie chip gets 64 KiB of main flash at 0 with no data flash. The name is ignored, and the
// list position becomes chipCode2, so "IND83205xx" at position 1 gives 1.
void SetupIndie(ChipSetup& s, const std::string&, int position) {
  using namespace family;
  SetMemoryMap(s.chip, {0x10000, 0, 0, kNone, 0x200, 0x01}, true);
  s.chip.chipCode2 = static_cast<uint8_t>(position);
  s.chip.usesDriver = 1;
  s.chip.verifyInProgrammer = 0;
  SetBaseValues(s, {0x00, 0x80, 0x81, 0x40, 0x00});
  std::fill(s.optionImage.begin(), s.optionImage.end(), 0x00);
}

namespace {

class Indie final : public ChipFamily {
 public:
  void SetupProfile(ChipSetup& s, const std::string& name, int position) const override {
    SetupIndie(s, name, position);
  }
  // All capabilities keep their defaults.
  ChipCapabilities Capabilities() const override { return {}; }
};

constexpr Indie kIndie;

}  // namespace

const ChipFamily& IndieFamily() {
  return kIndie;
}

}  // namespace dravon
