// The settings panel read into the job before a command goes out.
#pragma once

#include <optional>

#include "core/station.h"
#include "job/run_job.h"

namespace dravon {

// Reads the settings panel into typed settings, and from them the job options and the option
// checksums. Empty when a number does not parse: the error box has been shown and the calling
// command must stop.
std::optional<JobSettings> GatherJobOptions(Station& station);

}  // namespace dravon
