// The chip attempts the production record keeps: opened when a command starts a channel's
// chain, completed and handed to the station's record sink when the channel ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/station.h"

namespace dravon {

// Whether the operation gives chips the image (and so names it in the record).
bool OperationUsesImage(ChipOperation operation);
// A command is about to start its channels: what their attempts share (operation, chip,
// image and its digests, project), taken from the run job the command froze.
void BeginJob(Station& station, ChipOperation operation, const RunJob& job);
// The same for a command that gives no image (the off-line start), from the station.
void BeginJob(Station& station, ChipOperation operation);
// The channel takes part in the command: its attempt opens, with its serial number if given.
void BeginAttempt(Station& station, int channel);
// The channel's chain ended: its attempt is queued for the record; the lines and bar texts that
// follow wait until it is kept (PickUpRecordOutcomes). code
// is the programmer's result code when one ended it; message the text that tells the result,
// or empty for the last line the channel showed during this attempt (none: empty). A channel
// with no open attempt writes nothing.
void EndAttempt(Station& station, int channel, bool failed, std::optional<uint8_t> code,
                std::string_view message);
// A programmer reported an off-line chip done.
void RecordOfflineReport(Station& station, int channel, uint8_t code, bool passed,
                         std::string_view message);
// Takes what the record's sink has done since the last call: shows, in order, the lines and bar
// texts that waited for those rows, and says once when writing fails (and when it works again).
// Cheap enough for every tick.
void PickUpRecordOutcomes(Station& station);
// While the record cannot be written, a command that starts chips asks the operator once whether
// to program them without a row; false when the operator said no.
bool ProgramUnrecordedConfirmed(Station& station);
// Rows queued and not yet done, or lines still waiting for them.
bool RecordPending(const Station& station);
// Waits at most timeoutMs for the queued rows, then shows what waited for them; true when every
// row is done.
bool DrainRecord(Station& station, int timeoutMs);

}  // namespace dravon
