// The dialog of "Read Specific Address" as a model the host shows: start address and length.
#pragma once

#include <string>
#include <string_view>

#include "core/dialogs/set_address.h"
#include "core/platform.h"
#include "core/station.h"

namespace dravon {

void SetAddressFormShow(Station& station, SetAddressModel& model);
// OK: address and length taken over, the address rounded down to 16. An address that does not
// parse shows the conversion error and keeps the previous address and length.
void SetAddressOkClick(Station& station, const SetAddressModel& model);
// Creates, shows and destroys the dialog; closed other than by OK, nothing changes and the
// result is false.
bool RunSetAddressDialog(Station& station);

}  // namespace dravon
