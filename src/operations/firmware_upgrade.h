// Bringing programmers to the firmware of DravonLAPS.FWR, block by block.
#pragma once

#include <cstdint>

#include "core/channel_id.h"
#include "core/station.h"

namespace dravon {

inline constexpr char kFirmwareFileName[] = "DravonLAPS.FWR";

// Begins the upgrade of one channel; nothing happens without a valid firmware file.
void StartUpgrade(Station& station, int channel);
// The reply to a firmware block.
void OnUpgradeReply(Station& station, ChannelId channel, uint8_t result);
bool SendFirmwareBlock(Station& station, ChannelId channel, uint16_t blockIndex);
bool SendFirmwareEnd(Station& station, int channel);
// "Do Firmware Upgrade": every found programmer gets the file's firmware.
void DoFirmwareUpgrade(Station& station);
// A programmer whose firmware upgrade failed gets no job and no off-line start, whoever asks:
// true, said on its channel, when the channel's is one.
bool RefusedAfterFailedUpgrade(Station& station, int channel);

}  // namespace dravon
