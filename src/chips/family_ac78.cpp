// AutoChip AC78xx: option bytes with read protection, watchdog and page write protection.
#include <algorithm>

#include "chips/families.h"
#include "chips/option_dialogs.h"
#include "core/bytes.h"
#include "core/format.h"
#include "core/info_list.h"

namespace dravon {
namespace {

// The words the operator knows: read protection, watchdog, four write-protection words and the
// two user data words.
constexpr int kOptionWordOffsets[] = {0, 4, 8, 12, 16, 20, 40, 44};

// Reads a 16-bit value at each listed offset and prints each as a space and four hex digits; the
// bytes must reach at least offset 46.
std::string OptionWords(const uint8_t* bytes) {
  std::string words;
  for (int offset : kOptionWordOffsets)
    words += Format(" %0.4x", {GetU16(bytes + offset)});
  return words;
}

}  // namespace

// The main size comes from one letter of the name. For AC7801 names it is the 9th character, so
// "AC78012xBxx" gives 'B' and 0x8000. For AC781 names it is the 7th, so "AC7811MBxx" gives 'M' and
// 0x10000. Any other letter takes the largest size.
void SetupAc78(ChipSetup& s, const std::string& name) {
  using namespace family;
  uint32_t size = 0;
  // For a name the family does not know, chipCode2 keeps the previous chip's value.
  uint8_t code2 = s.chip.chipCode2;
  bool known = true;
  if (StartsWith(name, "AC7801")) {
    char c = NameChar(name, 9);
    size = c == 'A' ? 0x4000 : c == 'B' ? 0x8000 : c == 'C' ? 0x10000 : 0x20000;
    code2 = 0;
  } else if (StartsWith(name, "AC781")) {
    char c = NameChar(name, 7);
    size = c == 'J' ? 0x8000 : c == 'M' ? 0x10000 : c == 'O' ? 0x20000 : 0x40000;
    code2 = 1;
  } else {
    // The previous chip's sizes are kept and the setup is marked unknown, so ApplyChipSetup clears
    // chipSelected.
    known = false;
    s.known = false;
  }
  // Main flash at 0x08000000 with no data flash and 0x800-byte sectors.
  SetMemoryMap(s.chip, {size, 0x08000000, 0, kNone, 0x800, 0x00}, known);
  s.chip.chipCode2 = code2;
  s.chip.usesDriver = 1;
  s.chip.verifyInProgrammer = 0;
  SetBaseValues(s, {0x08, 0x80, 0x81, 0x40, 0x00});
  // The option image is blank 0xFF except for bytes 0 and 2.
  std::fill(s.optionImage.begin(), s.optionImage.end(), 0xFF);
  s.optionImage[0] = 0xAC;
  s.optionImage[2] = 0x53;
}

void ShowAc78Option(Station& s) {
  AddInfoLine(s, "Current Option:" + OptionWords(s.optionImage.data()));
}

void ShowAc78ReadOption(Station& s, int channel) {
  // The read option data starts right after the packet header.
  const uint8_t* payload = s.channels[channel].packet.data() + kPacketHeaderLength;
  AddInfoLine(s, Format(" C%d Read Option:", {channel + 1}) + OptionWords(payload));
}

namespace {

class Ac78 final : public ChipFamily {
 public:
  // The list position is ignored; only the name decides the setup.
  void SetupProfile(ChipSetup& s, const std::string& name, int) const override {
    SetupAc78(s, name);
  }
  ChipCapabilities Capabilities() const override { return {.optionBytes = true}; }
  void ShowOption(Station& s) const override { ShowAc78Option(s); }
  void ShowOptionBeforeStart(Station& s) const override { ShowAc78Option(s); }
  void ShowReadOption(Station& s, int channel) const override { ShowAc78ReadOption(s, channel); }
  // Returns true even when the dialog is cancelled; the image is shown either way.
  bool RunOptionDialog(Station& s) const override {
    Ac78OptionModel model;
    Ac78FormShow(s, model);
    if (s.host.RunDialog(model)) Ac78OkClick(s, model);
    ShowAc78Option(s);
    return true;
  }
};

constexpr Ac78 kAc78;

}  // namespace

const ChipFamily& Ac78Family() {
  return kAc78;
}

}  // namespace dravon
