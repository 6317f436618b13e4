// Production mode at the window: a station set up for production runs released jobs only. What
// would change the job is locked (one table, below), leaving the mode takes the engineer's
// password, and the operator at the station is named before the first run.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/dialogs/production_mode.h"
#include "core/platform.h"
#include "core/station.h"
#include "release/release.h"

namespace dravon {

// The window's commands and settings that change the job: loading images, data flash or plain
// projects, saving, the chip dialog, the settings panel's controls, the option-byte dialogs,
// reads that write into the images, and the project and settings menu items.
std::span<const std::string_view> LockedInProduction();
bool IsLockedInProduction(std::string_view command);
// The commands that run chips: each asks for the operator first in production mode.
bool IsRunCommand(std::string_view command);

// In production mode, a locked command is refused with one message naming it; true when
// refused. The window calls it before every command, however the command was reached (menu,
// shortcut, button, drop).
bool RefuseInProduction(Station& station, std::string_view command);

// A name or badge as given: spaces around it dropped, nothing that is not printable (a scanner
// may send a tab or a control code), at most kOperatorNameMax bytes. Empty when nothing is left.
inline constexpr size_t kOperatorNameMax = 64;
std::string CleanOperatorName(std::string_view typed);

// Asks for the operator (the menu item); the name given is kept in the station and named in the
// list. True when a name was given.
bool AskOperator(Station& station);
// Before a command that runs chips: in production mode without an operator, asks for one. False
// when the run may not start (nobody was named).
bool OperatorReady(Station& station, std::string_view command);

// Leaves production mode when the password typed is the engineer's, as the station file keeps
// it; a wrong one (or a station file that names none, or cannot be trusted) keeps the mode and
// says why. The password is wiped from memory once checked, and never written anywhere. True
// when the mode was left.
bool LeaveProductionMode(Station& station, const ProductionStation& production);

// The mode the station file sets: production whenever the file is there (also when it cannot be
// trusted: then no released job opens until the administrator mends it, which is said).
void StartProductionMode(Station& station, const ProductionStation& production);

// Opens a released job file: checked against the station's trusted keys (outside production
// mode, against the key it names), its images against their digests, then taken into the
// station. A refusal is one message and changes nothing.
// True when the job was taken.
bool OpenRelease(Station& station, const ProductionStation& production, const std::string& path);
// The File menu's "Open Released Job": asks for the file, then opens it as above.
bool OpenReleaseClick(Station& station, const ProductionStation& production);

// What the window shows of production mode: the released job and the operator; empty texts
// outside production mode without an operator.
std::string ProductionBanner(const Station& station);
std::string OperatorBanner(const Station& station);

// Shows or hides the production menu items and banners, as the station's mode says.
void ShowProductionState(Station& station);

}  // namespace dravon
