// The command builders: each assembles its packet in the channel's packet area, frames it and
// writes it to the channel's port in one write. None waits for an answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/channel_id.h"
#include "core/station.h"
#include "link/protocol.h"

namespace dravon {

inline constexpr size_t kCfgBlockSize = 80;
inline constexpr size_t kJobBlockSize = 512;
inline constexpr uint8_t kJobKeyLow = 0x3B;
inline constexpr uint8_t kJobKeyHigh = 0x6E;
inline constexpr uint8_t kIdentifyFrame[10] = {
    0xC0, kIdentityMark[0], kIdentityMark[1], kIdentityMark[2], 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Frames packet bytes 0..length-1 of the channel and writes them; false when the port is not
// open or there is nothing to send.
bool SendPacket(Station& station, int channel, size_t length);

bool SendIdentify(Station& station, int channel);
// The probe after a frame delimiter, for a programmer that did not answer the plain one.
bool SendIdentifyResyncing(Station& station, int channel);
bool SendJobBlock(Station& station, ChannelId channel, uint16_t key);
bool SendMainBlock(Station& station, ChannelId channel, uint16_t blockIndex);
bool SendEepBlock(Station& station, ChannelId channel, uint16_t blockIndex);
bool SendDriverBlock(Station& station, int channel);
// A chip command with the configuration block: ChipAction with its action, or a read block.
bool SendChipAction(Station& station, ChannelId channel, Command command, uint16_t parameter);
bool SendChipAction(Station& station, ChannelId channel, ChipAction action);
bool SendDataCommand(Station& station, ChannelId channel, Command command, uint16_t blockIndex);
bool SendEepDataCommand(Station& station, ChannelId channel, Command command, uint16_t blockIndex);
bool SendOptionData(Station& station, int channel);
bool SendReadAddress(Station& station, int channel);
bool SendStartOffline(Station& station, int channel);

// The configuration block at packet offset; key goes into its bytes 10..11. With channelSums,
// a channel that has its own serial number carries the main checksums of its own bytes.
void BuildCfgBlock(Station& station, int channel, size_t offset, uint16_t key,
                   bool channelSums = true);
// Puts the channel's serial-number bytes into a block of count main-image bytes that starts at
// image index from, where they fall inside it.
void OverlaySerialNumber(const Station& station, int channel, uint8_t* block, uint64_t from,
                         size_t count);
// The 512-byte job block at packet byte 8.
void BuildJobBlock(Station& station, int channel);
// The text, or '?' when empty, then zero bytes up to width; cut at width.
void PutText(Station& station, ChannelId channel, std::string_view text, size_t offset,
             size_t width);

}  // namespace dravon
