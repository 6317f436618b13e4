// The read-back diff of the Main Flash view: for each channel whose verify failed, the first
// differences of its failed block as the operator reads them, with the bits that came out wrong.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/station.h"

namespace dravon {

// One difference as shown: address, expected, found, bits set, bits cleared.
using VerifyDiffRow = std::array<std::string, 5>;

struct VerifyDiffPage {
  int channel = 0;      // 0-based
  std::string name;     // "C3"
  std::string summary;  // which block, when, how many bytes differ
  std::vector<VerifyDiffRow> rows;
};

// TVerifyDiffForm.
struct VerifyDiffModel final : DialogModel {
  std::string_view DialogName() const override { return "TVerifyDiffForm"; }
  std::string caption, channelCaption, closeCaption;
  std::vector<std::string> columns;
  std::vector<VerifyDiffPage> pages;  // channels with a failed verify, in channel order
  int shown = 0;                      // the page shown first
};

// The shown row of one difference. Bits set read 1 on the chip where the buffer has 0; bits
// cleared the other way round; both as eight binary digits, bit 7 first.
VerifyDiffRow DiffRow(const VerifyDifference& difference);
// The pages of every channel with a failed verify; false when there is none.
bool PrepareVerifyDiff(const Station& station, VerifyDiffModel& model);
// The Main Flash view's menu item: the diff, or a box saying no verify has failed.
void VerifyDiff1Click(Station& station);

}  // namespace dravon
