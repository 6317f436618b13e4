// The read-back diff of the Main Flash view: for each channel whose verify failed, the first
// differences of its failed block as the operator reads them, with the bits that came out wrong.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogs/verify_diff.h"
#include "core/platform.h"
#include "core/station.h"

namespace dravon {

// The shown row of one difference. Bits set read 1 on the chip where the buffer has 0; bits
// cleared the other way round; both as eight binary digits, bit 7 first.
VerifyDiffRow DiffRow(const VerifyDifference& difference);
// The pages of every channel with a failed verify; false when there is none.
bool PrepareVerifyDiff(const Station& station, VerifyDiffModel& model);
// The Main Flash view's menu item: the diff, or a box saying no verify has failed.
void VerifyDiff1Click(Station& station);

}  // namespace dravon
