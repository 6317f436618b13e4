// The settings panel read into the job before a command goes out.
#pragma once

#include "core/station.h"

namespace dravon {

// Reads the settings panel into JobOptions and the option checksums. Returns false when a
// number does not parse: the error box has been shown and the calling command must stop.
bool GatherJobOptions(Station& station);

}  // namespace dravon
