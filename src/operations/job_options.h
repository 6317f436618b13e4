// The panel's settings taken into the job before a command goes out.
#pragma once

#include <optional>

#include "core/station.h"
#include "job/run_job.h"

namespace dravon {

// Takes the panel's settings (read from the window first when one is bound), and from them the
// job options and the option checksums. Empty when a typed number does not parse: the error box
// has been shown and the calling command must stop.
std::optional<JobSettings> GatherJobOptions(Station& station);

}  // namespace dravon
