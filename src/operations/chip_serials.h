// On-line serial numbers: every chip that a click starts gets a number of its own, carried in
// the blocks its channel programs and verifies; the shared image is never written.
#pragma once

#include <array>
#include <string>

#include "core/station.h"

namespace dravon {

// The panel asks for on-line serial numbers ("Enable S/N" and the on-line box ticked).
bool OnlineSerialNumbers(Station& station);
// Before any channel starts: the number must lie inside main flash and the gain must move it
// on; the programmed range grows to cover it; line serial numbers are set aside for every
// channel about to start, or else the panel's numbers for them are noted as given in the record
// (continuing after any given before). False, after one box, when it cannot be placed or
// numbers are short.
bool PrepareSerialNumbers(Station& station);
// The product the panel's numbers belong to: the project (without one, the image) with the
// address and byte order the number goes to.
std::string SerialProduct(Station& station);
// A project just opened: a number at or below the highest one this station already gave for the
// product moves on past it, with one line saying so.
void ContinueSerialsAfterGiven(Station& station);
// Gives channel k the panel's current number and moves the panel on by the gain at once, so a
// number is never given twice, whatever becomes of the chip. With line serial numbers the chip
// gets the next one set aside instead (the panel stays); false when none is left.
bool GiveSerialNumber(Station& station, int channel);
// Off-line, each programmer numbers its chips from its own start in steps of gain × programmers;
// false, after one box, when that step does not fit the programmers' 16 bits.
bool CheckOfflineSerialPlan(Station& station);
// The off-line plan of each programmer about to get the download (starting[k]): with line
// serial numbers a run of the count limit's size from a leased block of its own, else the
// panel's interleaved numbers, noted as given in the record so that later runs continue after
// them; where the record keeps the numbers given, a plan without a count limit is refused.
// False, after one box, when the plans cannot be made; nothing is downloaded then.
bool PlanOfflineSerials(Station& station, const std::array<bool, kChannelCount>& starting,
                        std::array<OfflinePlan, kChannelCount>& plans);

}  // namespace dravon
