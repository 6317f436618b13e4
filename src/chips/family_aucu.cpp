// AUCUiC AU30x: configuration data in an option range, one binary image over main and data
// flash.
#include <algorithm>

#include "chips/families.h"
#include "chips/option_dialogs.h"
#include "core/bytes.h"
#include "core/format.h"
#include "core/info_list.h"

namespace dravon {
namespace {

// Prints 16 rows of 16 bytes (256 in all), each labelled with 0x03802000 plus its offset; the
// second row reads "0x03802010".
void ConfigRows(Station& s, const uint8_t* bytes) {
  for (int r = 0; r < 16; ++r) {
    std::string row = Format("  0x03802%0.3x :", {16 * r});
    for (int i = 0; i < 16; ++i)
      row += Format(" %0.2x", {bytes[16 * r + i]});
    AddPlainLine(s, row);
  }
}

}  // namespace

// Every AUCUiC chip gets the same map: 0x26000 bytes of main flash at 0x03000000, followed
// directly by 0x2000 bytes of data flash at 0x03026000; name and position play no part.
void SetupAucu(ChipSetup& s) {
  using namespace family;
  SetMemoryMap(s.chip, {0x26000, 0x03000000, 0x2000, 0x03026000, 0x200, 0xC0}, true);
  // Set after SetMemoryMap, which resets the option range to kNone.
  s.chip.optionBase = 0x03802000;
  s.chip.optionEnd = 0x03803FFF;
  s.chip.usesDriver = 0;
  s.chip.verifyInProgrammer = 0;
  SetBaseValues(s, {0xFF, 0x08, 0x81, 0x00, 0x80});
  std::fill(s.optionImage.begin(), s.optionImage.end(), 0xFF);
}

void ShowAucuConfig(Station& s) {
  AddPlainLine(s, "Current Option:");
  ConfigRows(s, s.optionImage.data());
}

// Needs 256 bytes of payload after the packet header.
void ShowAucuReadConfig(Station& s, int channel) {
  AddPlainLine(s, Format(">     C%d Read Chip Config Data:", {channel + 1}));
  ConfigRows(s, s.channels[channel].packet.data() + kPacketHeaderLength);
}

namespace {

class Aucu final : public ChipFamily {
 public:
  void SetupProfile(ChipSetup& s, const std::string&, int) const override { SetupAucu(s); }
  ChipCapabilities Capabilities() const override {
    // forcesOptions makes MCUNameEditChange set programOption for these chips.
    return {.optionBytes = true, .forcesOptions = true};
  }
  void ShowOption(Station& s) const override { ShowAucuConfig(s); }
  void ShowReadOption(Station& s, int channel) const override { ShowAucuReadConfig(s, channel); }
  // Returns true even when the dialog is cancelled; the configuration is shown either way.
  bool RunOptionDialog(Station& s) const override {
    AucuConfigModel model;
    AucuFormShow(s, model);
    if (s.host.RunDialog(model)) AucuOkClick(s, model);
    ShowAucuConfig(s);
    return true;
  }
};

constexpr Aucu kAucu;

}  // namespace

const ChipFamily& AucuFamily() {
  return kAucu;
}

}  // namespace dravon
