// Channel primitives every operation uses: the channel's line in the information list, arming
// a step, ending the channel, result-code messages and the programmers' own status reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/channel_id.h"
#include "core/station.h"

namespace dravon {

enum class ProgressMode : uint8_t {
  Tick,   // the bar moves on every timer tick
  Block,  // the bar moves with the blocks of the transfer
};

// "> " + local long time + " C<channel+1> : " + text.
void ChannelLine(Station& station, std::string_view text, int channel);

void ArmChannel(Station& station, int channel, uint16_t timeoutTicks, uint32_t size,
                ProgressMode mode);

// The only way a chain ends: idle, not busy, full bar, red when failed; the chip that got the
// channel's serial number is reported as passed or failed.
void FinishChannel(Station& station, int channel, bool failed);

// How long a channel waits for the identity that resynchronises it: as long as the longest step.
inline constexpr uint16_t kResyncTicks = 2000;

// After a time-out or a broken frame: the channel asks its programmer for its identity and
// takes no reply until that identity arrives, since only then is every earlier reply in.
void LoseSync(Station& station, int channel);
// The identity came: the channel is usable again, and the operation waiting for it starts.
void EndResync(Station& station, int channel);
// Starts an operation on a channel, after the resynchronisation when the channel needs one.
void LaunchOnChannel(Station& station, int channel,
                     const std::function<void(Station&, int)>& start);
// A command could not be written: the channel says so and ends at once.
void CommandNotSent(Station& station, int channel);
// Passes a send's result on: the channel now awaits the reply to the command in its packet
// area, or ends when it could not be sent.
bool Sent(Station& station, int channel, bool sent);
// Sends the identity probe; the channel then awaits the identity reply.
bool ProbeSent(Station& station, int channel);

// 0 and 6 end the channel as a success; every other code as a failure with its message.
void ReportResult(Station& station, ChannelId channel, uint8_t code);

// The text the operator sees for a programmer result code.
std::string ErrorMessage(const Texts& texts, uint8_t code);

// Takes in the 8-byte status report in the channel's packet area.
void HandleStatusReport(Station& station, int channel);

}  // namespace dravon
