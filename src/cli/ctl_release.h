// dravonctl's engineer subcommands (keygen, release, verify-job, station-password) and the
// production station's gate in front of every command that touches a programmer.
#pragma once

#include <optional>
#include <string>

#include "cli/ctl_options.h"
#include "core/station.h"
#include "release/release.h"

namespace dravon::cli {

// Runs one of the subcommands IsEngineerCommand names; the exit status. station lends its host
// and clock to the release's reading of the project; programDir is where the station file is.
int RunEngineerCommand(const CtlOptions& options, Station& station, const std::string& programDir);

// What a command may run on this station. On a production station (its file in programDir, the
// folder of the program itself, never --dir) only a released job that the station trusts, with
// no option that changes it, and an operator named. Elsewhere a released job named by --project
// is checked on its own signature. Empty release: a plain command; refused: the message and the
// exit status.
struct GateOutcome {
  std::optional<OpenedRelease> release;
  std::string refusal;
  int status = 0;
};
GateOutcome ProductionGate(const CtlOptions& options, const Texts& texts,
                           const std::string& programDir);

}  // namespace dravon::cli
