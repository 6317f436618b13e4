// One chip family as the rest of the program sees it: it sets up the chip profile for a chosen
// name, says what its chips offer, shows its option data (the image's and a chip's read back) and
// runs its option dialog. Each family file defines one such object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/station.h"

namespace dravon {

// What choosing a chip sets: its profile, the job's base option bits and the blank option image.
// A family sets it up from what the chip before left (a name it does not know keeps that
// chip's sizes), so it starts from a station's values or from another setup.
struct ChipSetup {
  ChipProfile chip;
  JobOptions job;
  std::vector<uint8_t> optionImage = std::vector<uint8_t>(kOptionImageSize, 0x00);
  bool known = true;  // false: a name the family does not know
};

// The station's chip, job options and option image as a setup to start from.
ChipSetup ChipSetupOf(const Station& station);
// Takes the setup into the station; a name the family did not know leaves no chip selected.
void ApplyChipSetup(Station& station, const ChipSetup& setup);

class ChipFamily {
 public:
  // The whole chip profile for name, the position-th chip of the family's list.
  virtual void SetupProfile(ChipSetup& setup, const std::string& name, int position) const = 0;
  // The same taken into a station.
  void SetupProfile(Station& station, const std::string& name, int position) const;
  // What the family's chips offer: the engine and the window follow it after a chip change.
  virtual ChipCapabilities Capabilities() const = 0;
  // The option image in the information list; families without option data show nothing.
  virtual void ShowOption(Station&) const {}
  // The option line printed before a command's channels start.
  virtual void ShowOptionBeforeStart(Station&) const {}
  // The option data a chip sent back, in the channel's packet area.
  virtual void ShowReadOption(Station&, int /*channel*/) const {}
  // Runs the family's option dialog over the option image and shows the result; false when the
  // family has no such dialog.
  virtual bool RunOptionDialog(Station&) const { return false; }

 protected:
  constexpr ChipFamily() = default;
  ~ChipFamily() = default;
};

// The family of a catalogue vendor index, or nullptr for an index outside the catalogue.
const ChipFamily* FamilyOf(uint8_t vendor);

}  // namespace dravon
