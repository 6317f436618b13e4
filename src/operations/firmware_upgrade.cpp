/*
 * Upgrades the firmware of every found, idle programmer from the firmware file, one block per
 * acknowledged reply. DoFirmwareUpgrade loads and checks the file, then launches StartUpgrade on
 * each eligible channel through LaunchOnChannel. StartUpgrade arms the channel's time-out, block
 * counters and gauge and sends block 0. Each successful reply reaches OnUpgradeReply, which sends
 * the next block until totalBlocks have gone out, then the end packet, and finishes the channel.
 * The channel's blockIndex, totalBlocks and gauge carry the progress between these calls.
 */
#include "operations/firmware_upgrade.h"

#include "core/channel_glance.h"

#include <cstring>
#include <filesystem>

#include "core/file_io.h"
#include "core/format.h"
#include "link/commands.h"
#include "link/firmware_file.h"
#include "link/packet_codec.h"
#include "operations/results.h"

namespace dravon {
namespace {

uint16_t BlockCount(const Station& s) {
  // Blocks span the image from kFirmwareStartAddress to endAddress, 1024 addresses each, counting
  // a partial one: an endAddress 2047 past the start gives 1 + 1 = 2 blocks. An endAddress below
  // the start is clamped to 0 blocks.
  const int blocks = (static_cast<int>(s.firmware.endAddress) - kFirmwareStartAddress) / 1024 + 1;
  return static_cast<uint16_t>(std::max(blocks, 0));
}

}  // namespace

void StartUpgrade(Station& s, int k) {
  if (!s.app.firmwareValid) return;
  s.app.upgradePending = 1;
  Channel& c = s.channels[k];
  c.upgrading = 1;
  c.found = 1;
  c.state = ChannelState::FirmwareUpgrade;
  c.tickProgress = 0;
  c.busy = 1;
  c.timeoutTicks = 500;
  c.blockIndex = 0;
  // The gauge starts at 2 and moves one step per acknowledged block, up to totalBlocks.
  c.totalBlocks = BlockCount(s);
  c.gauge.value = 2;
  c.gauge.maximum = c.totalBlocks;
  c.gauge.colour = GaugeColour::Blue;
  ShowGaugeStep(s, k, GaugeStep::Upgrade);
  ChannelLine(s, Format(s.texts.startUpgrade, {k + 1}), k);
  // A block that cannot be written ends the upgrade at once.
  Sent(s, k, SendFirmwareBlock(s, ChannelId{k}, 0));
}

void OnUpgradeReply(Station& s, ChannelId id, uint8_t result) {
  const int k = Index(id);
  Channel& c = s.channels[k];
  // Only the boot loader's acknowledgement moves the upgrade on; anything else, a "done" or
  // data included, means blocks would go unwritten.
  if (result != kResultSuccess) {
    if (result == kResultOk) {
      ChannelLine(s, s.texts.upgradeNotAcknowledged, k);
      FinishChannel(s, k, true);
    } else {
      ReportResult(s, ChannelId{k}, result);
    }
    return;
  }
  // The gauge is clamped so that it never passes its maximum.
  c.gauge.value = std::min(c.gauge.value + 1, c.gauge.maximum);
  ++c.blockIndex;
  if (c.blockIndex < c.totalBlocks) {
    Sent(s, k, SendFirmwareBlock(s, ChannelId{k}, c.blockIndex));
    return;
  }
  // The upgrading flag is cleared before the end packet, so a failed send ends the channel through
  // CommandNotSent alone.
  c.upgrading = 0;
  if (!SendFirmwareEnd(s, k)) {
    CommandNotSent(s, k);
    return;
  }
  ChannelLine(s, Format(s.texts.upgradeCompleted, {k + 1}), k);
  FinishChannel(s, k, false);
}

bool SendFirmwareBlock(Station& s, ChannelId id, uint16_t b) {
  const int k = Index(id);
  uint8_t* p = s.channels[k].packet.data();
  // The key's low byte masks the first and third byte of every group, and its high byte masks the
  // second.
  const uint16_t key = static_cast<uint16_t>(s.random.Below(65525));
  p[0] = CodeOf(Command::FirmwareBlock);
  p[1] = static_cast<uint8_t>(4 * b);
  PutU16(p + 2, key);
  p[4] = s.random.Byte();
  p[5] = s.random.Byte();
  PutU16(p + 6, 0x1020);
  uint8_t* payload = p + 8;
  const uint8_t low = static_cast<uint8_t>(key);
  const uint8_t high = static_cast<uint8_t>(key >> 8);
  const uint8_t* image = s.firmware.buffer.data();
  for (size_t i = 0; i < 512; ++i) {
    // Each of the 512 groups takes three image bytes from a four-byte step, starting 2048 bytes
    // into the image per block; the fourth payload byte is zero.
    const size_t at = 2048u * b + 4 * i;
    // A group whose third byte would fall past the loaded buffer is sent as 0xFF in all three
    // bytes.
    const bool inside = at + 2 < s.firmware.buffer.size();
    payload[4 * i] = static_cast<uint8_t>((inside ? image[at] : 0xFF) ^ low);
    payload[4 * i + 1] = static_cast<uint8_t>((inside ? image[at + 1] : 0xFF) ^ high);
    payload[4 * i + 2] = static_cast<uint8_t>((inside ? image[at + 2] : 0xFF) ^ low);
    payload[4 * i + 3] = 0;
  }
  // 551 random groups are drawn; the first 520 fall inside the packet.
  for (size_t g = 0; g < 551; ++g) {
    uint8_t group[4] = {s.random.Byte(), s.random.Byte(), s.random.Byte(), 0};
    if (g < 520) std::memcpy(payload + 2048 + 4 * g, group, 4);
  }
  // The first 2048 payload bytes are XORed with the random groups that follow them, which travel
  // in the packet as well.
  for (size_t i = 0; i < 2048; ++i)
    payload[i] ^= payload[i + 2048];
  // 8 header bytes, 2048 masked bytes and 520 random groups of 4 give 4136 bytes; the CRC makes
  // the packet 4138.
  PutU16(p + 4136, PacketCrc16N(p, 4136));
  return SendPacket(s, k, 4138);
}

bool SendFirmwareEnd(Station& s, int k) {
  uint8_t* p = s.channels[k].packet.data();
  const uint8_t packet[10] = {
      CodeOf(Command::FirmwareEnd), 0x00, 'R', 'S', 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  std::memcpy(p, packet, sizeof packet);
  PutU16(p + 10, PacketCrc16N(p, 10));
  return SendPacket(s, k, 12);
}

bool RefusedAfterFailedUpgrade(Station& s, int k) {
  if (!s.channels[k].upgradeFailed) return false;
  ChannelLine(s, s.texts.noJobAfterFailedUpgrade, k);
  return true;
}

void DoFirmwareUpgrade(Station& s) {
  const std::string path = (Utf8Path(s.app.programDir) / kFirmwareFileName).string();
  std::error_code e;
  if (!std::filesystem::exists(Utf8Path(path), e)) {
    s.app.firmwareValid = 0;
    s.host.ShowMessage(BoxKind::Information, Format(s.texts.fileNotFoundConfirm, {path}));
    return;
  }
  LoadFirmwareFile(s, path);
  if (!s.app.firmwareValid) {
    s.host.ShowMessage(BoxKind::Error, Format(s.texts.firmwareFileBad, {path}));
    return;
  }
  // Only programmers that answered, and that are not at work, are upgraded.
  bool any = false;
  // Both the configured channel count and the array size bound the loop.
  for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k) {
    Channel& c = s.channels[k];
    if (!c.found || c.busy) continue;
    c.rxCount = 0;
    // A channel with a reply still unaccounted for is resynchronised first: that reply must not
    // pass for a block's acknowledgement.
    LaunchOnChannel(s, k, StartUpgrade);
    any = true;
  }
  if (!any) s.host.ShowMessage(BoxKind::Information, s.texts.noDeviceConnected);
}

}  // namespace dravon
