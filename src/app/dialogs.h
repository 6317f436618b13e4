// The About box as a model the host shows.
#pragma once

#include <string>
#include <string_view>

#include "core/dialogs/about.h"
#include "core/platform.h"
#include "core/station.h"

namespace dravon {

void About1Click(Station& station);

}  // namespace dravon
