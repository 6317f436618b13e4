// The receive pump of one channel: complete frames go to the handler of the channel's state, or
// to discovery while no programmer is found; time-outs and receive errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/station.h"
#include "link/frames.h"

namespace dravon {

// A chunk of bytes from the channel's port (at most 2,048 at a time): every complete frame goes
// to the dispatcher, or to discovery while no programmer is found on the channel.
void ReceiveData(Station& station, int channel, const uint8_t* bytes, size_t length);
// Unstuffs and checks a frame and hands it to the handler of the channel's state.
void Dispatch(Station& station, int channel, size_t frameLength);
// Every 10 ms: busy channels count down their time-out and move their time-based bars.
void Timer1Tick(Station& station);
// The port reported a receive error: its channel drops its partial frame.
void ReceiveError(Station& station, int channel);

}  // namespace dravon
