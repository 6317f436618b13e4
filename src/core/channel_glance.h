// What each channel's bar says at a glance: which programmer it is, the step it is in, how its
// last run ended and how many chips it passed and failed; and the totals of all channels. The
// texts are built here when one of those changes, never per block, so a bar moving costs no
// text.
#pragma once

#include <string>

#include "core/station.h"

namespace dravon {

// passed / (passed + failed) to the nearest tenth of a percent, but one failed chip in thousands
// never reads as 100.0 % (nor one passed chip as 0.0 %); the edition's dash while no chip ran.
std::string YieldText(const Texts& texts, const ChipTally& tally);

// The step a channel waiting in that state is in.
GaugeStep StepOfState(ChannelState state);
// The name of a step as its bar shows it; "" for none.
// command: the control name of the table command that runs (Channel::command), which names the
// words of GaugeStep::Command.
const char* GaugeStepText(const Texts& texts, GaugeStep step, const char* command = nullptr);

// The bar names this step; nothing changes when it already does.
void ShowGaugeStep(Station& station, int channel, GaugeStep step);
// A run starts on the channel: the outcome of the last one goes.
void BeginGaugeRun(Station& station, int channel);
// The channel has no programmer (it never answered, or it was lost): the bar says so, empty,
// until a search finds one or a run starts.
void ShowNotConnected(Station& station, int channel);
// A run ended: PASS or FAIL stays on the bar until the next one starts, and the chip counts
// when the run was one that programs or verifies (countsChip, cleared here).
void EndGaugeRun(Station& station, int channel, bool failed);
// A chip of the channel's run counts as passed or failed: for the job now loaded only when the
// run started after it was loaded.
void CountChip(Station& station, int channel, bool passed);
// Another object file or project was loaded: the job's counts start again.
void ResetJobTally(Station& station);

// Rebuilds the channel's caption and tally (port, firmware, step, outcome, counts); while rows
// of the production record are being written the new texts wait for them (ReleaseGlance).
void RefreshGaugeCaption(Station& station, int channel);
// Rebuilds every bar's texts and the totals line.
void RefreshGlance(Station& station);
// The rows the held texts waited for are done: they are shown now.
void ReleaseGlance(Station& station);

// A programmer is working on some channel.
bool AnyProgrammerBusy(const Station& station);

// The sums over all channels.
ChipTally JobTotal(const Station& station);
ChipTally SessionTotal(const Station& station);

}  // namespace dravon
