/*
 * Builds each command the programmers take in a channel's packet buffer and sends it framed over
 * that channel's serial port. Most commands start with an eight-byte header written by Header,
 * then a payload, then a CRC that Finish appends before SendPacket stuffs the bytes into the
 * channel's transmit frame. Several payloads begin with an 80-byte config block in bytes 8..87.
 * For chips with a driver, those payloads end with the driver fragment for the channel's state,
 * and the header's length field is rewritten once that end is known. Each builder takes its job
 * from JobFor, so a channel in a run keeps the job its click froze.
 */
#include "link/commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>

#include "chips/flash_driver.h"
#include "job/job_blocks.h"
#include "link/packet_codec.h"

namespace dravon {
namespace {

// The run job a channel's command is built from: the one its click froze, or, for a command
// sent outside any run, the station as it stands now.
std::shared_ptr<const RunJob> JobFor(const Station& s, int channel) {
  // Only tested by reference; the pointer is returned by value, so the caller holds the job for
  // the whole build.
  const std::shared_ptr<const RunJob>& job = s.channels[channel].runJob;
  return job ? job : FreezeRunJob(s);
}

// Byte 0 is the command code, bytes 1-2 the parameter, bytes 3-5 the family and two chip codes,
// and bytes 6-7 the payload length. Builders that append a fragment overwrite the length later.
void Header(Station& s, const RunJob& job, int channel, Command command, uint16_t parameter,
            uint16_t payloadLength) {
  uint8_t* p = s.channels[channel].packet.data();
  p[0] = CodeOf(command);
  PutU16(p + 1, parameter);
  p[3] = job.chip.familyCode;
  p[4] = job.chip.chipCode1;
  p[5] = job.chip.chipCode2;
  PutU16(p + 6, payloadLength);
}

// Puts the CRC behind bytes 0..end-1 and sends end + 2 bytes.
bool Finish(Station& s, int channel, size_t end) {
  uint8_t* p = s.channels[channel].packet.data();
  // The CRC sits right at end, so a main block (end 8 + 4096 = 4104) goes out as 4106 bytes.
  PutU16(p + end, PacketCrc16N(p, static_cast<uint32_t>(end)));
  return SendPacket(s, channel, end + 2);
}

// The main checksums of the channel's own bytes, when it gives its chip a serial number.
const OwnMainSums* OwnSums(const Station& s, int channel, bool channelSums, OwnMainSums& sums) {
  const Channel& c = s.channels[channel];
  // The returned pointer points into the caller's sums, so it is valid only while that object
  // lives; without an active serial number the block gets none.
  if (!channelSums || !c.snActive) return nullptr;
  sums = {c.snMainCrc, c.snMainSum};
  return &sums;
}

// Always offers the channel's own sums and draws one random byte from the station's generator per
// call.
void ConfigBlock(Station& s, const RunJob& job, int channel, size_t offset, uint16_t key) {
  OwnMainSums own;
  WriteConfigBlock(job, OwnSums(s, channel, true, own), s.random.Byte(), key,
                   s.channels[channel].packet.data() + offset);
}

// Returns the fragment's length, which callers add to the packet end.
size_t Fragment(Station& s, const RunJob& job, int channel, size_t entry, size_t position) {
  return CopyDriverFragment(job.driver, entry, s.channels[channel].packet.data(), position);
}

size_t StateFragment(Station& s, const RunJob& job, int channel, size_t position) {
  return Fragment(s, job, channel, DriverFragmentEntry(s.channels[channel].state), position);
}

// Shared body of the main and eep data commands: the header, the config block, 4096 image bytes
// from offset 88, then the state fragment for driver chips.
bool DataCommand(Station& s, Command command, uint16_t blockIndex, int channel, bool mainFlash) {
  const auto held = JobFor(s, channel);
  const RunJob& job = *held;
  const std::vector<uint8_t>& image = mainFlash ? job.main : job.eep;
  // Main addresses start at the chip's image offset and eep ones at zero; each block index
  // advances 1024 bytes, so index 3 with offset 0 starts at byte 3072.
  const uint64_t from =
      (mainFlash ? uint64_t{job.chip.imageOffset} : uint64_t{0}) + 1024ull * blockIndex;
  // 0x1050 is 80 config bytes plus 4096 image bytes.
  Header(s, job, channel, command, blockIndex, 0x1050);
  ConfigBlock(s, job, channel, 8, 0);
  uint8_t* p = s.channels[channel].packet.data();
  WriteImageBlock(image, from, p + 88);
  // Only the main image gets the channel's serial number, written into the packet's copy and never
  // into the job.
  if (mainFlash) OverlaySerialNumber(s, channel, p + 88, from, 4096);
  size_t end = 88 + 4096;
  if (job.chip.usesDriver) {
    end += StateFragment(s, job, channel, end);
    // The length counts everything after the header; a 40-byte fragment makes end 4224 and the
    // length 4216.
    PutU16(p + 6, static_cast<uint16_t>(end - 8));
  }
  return Finish(s, channel, end);
}

}  // namespace

bool SendPacket(Station& s, int channel, size_t length) {
  Channel& c = s.channels[channel];
  // Refuses an empty packet, one longer than the channel's buffer, and a missing or closed port
  // before anything is written.
  if (length == 0 || length > c.packet.size() || !c.port || !c.port->IsOpen()) return false;
  // A zero result means the stuffed frame did not fit txFrame, and nothing is sent then.
  size_t frame = StuffFrame(c.packet.data(), length, c.txFrame.data(), c.txFrame.size());
  return frame > 0 && c.port->Write(c.txFrame.data(), frame);
}

// The probe frame goes out ready-made, with no stuffing or CRC.
bool SendIdentify(Station& s, int channel) {
  Channel& c = s.channels[channel];
  if (!c.port || !c.port->IsOpen()) return false;
  return c.port->Write(kIdentifyFrame, sizeof kIdentifyFrame);
}

bool SendIdentifyResyncing(Station& s, int channel) {
  Channel& c = s.channels[channel];
  if (!c.port || !c.port->IsOpen()) return false;
  // A delimiter first ends whatever frame the programmer still holds; of two in a row the
  // second starts the probe, so a programmer in step reads the probe as always.
  std::array<uint8_t, 1 + sizeof kIdentifyFrame> frame{kFrameEnd};
  std::copy(std::begin(kIdentifyFrame), std::end(kIdentifyFrame), frame.begin() + 1);
  return c.port->Write(frame.data(), frame.size());
}

void OverlaySerialNumber(const Station& s, int channel, uint8_t* block, uint64_t from,
                         size_t count) {
  const Channel& c = s.channels[channel];
  if (!c.snActive) return;
  // Byte i lands at snIndex + i only inside [from, from + count). With snIndex 5000, from 4096 and
  // count 4096, byte 0 goes to block[904]; a number straddling two blocks is split between them.
  for (size_t i = 0; i < c.snBytes.size(); ++i) {
    const uint64_t at = uint64_t{c.snIndex} + i;
    if (at >= from && at < from + count) block[at - from] = c.snBytes[i];
  }
}

// Like ConfigBlock, but the caller chooses whether the channel's own sums go in.
void BuildCfgBlock(Station& s, int channel, size_t offset, uint16_t key, bool channelSums) {
  const auto job = JobFor(s, channel);
  OwnMainSums own;
  WriteConfigBlock(*job, OwnSums(s, channel, channelSums, own), s.random.Byte(), key,
                   s.channels[channel].packet.data() + offset);
}

void PutText(Station& s, ChannelId id, std::string_view text, size_t offset, size_t width) {
  const int channel = Index(id);
  WriteText(text, width, s.channels[channel].packet.data() + offset);
}

void BuildJobBlock(Station& s, int channel) {
  const auto job = JobFor(s, channel);
  // Drawn in this order: the key of the block inside, then its random byte.
  const auto key = static_cast<uint16_t>(s.random.Below(65535));
  const uint8_t randomByte = s.random.Byte();
  WriteJobBlock(*job, channel, key, randomByte, s.channels[channel].packet.data() + 8);
}

// The job block is sent twice in a row, and both copies are masked together.
bool SendJobBlock(Station& s, ChannelId id, uint16_t key) {
  const int channel = Index(id);
  const auto job = JobFor(s, channel);
  Header(s, *job, channel, Command::JobBlockDownload, key, 0x0400);
  BuildJobBlock(s, channel);
  uint8_t* p = s.channels[channel].packet.data();
  // The plain block is copied behind itself before masking, so both copies get the same mask.
  std::memcpy(p + 8 + kJobBlockSize, p + 8, kJobBlockSize);
  // Both mask bytes come from the header key with the top bit forced on. Even bytes take the low
  // one and odd bytes the high one.
  const uint8_t kL = static_cast<uint8_t>((key & 0xFF) ^ kJobKeyLow) | 0x80;
  const uint8_t kH = static_cast<uint8_t>((key >> 8) ^ kJobKeyHigh) | 0x80;
  for (size_t i = 0; i < 2 * kJobBlockSize; ++i)
    p[8 + i] ^= (i % 2 == 0) ? kL : kH;
  return Finish(s, channel, 8 + 2 * kJobBlockSize);
}

// Raw image bytes with no config block and no serial overlay, unlike SendDataCommand.
bool SendMainBlock(Station& s, ChannelId id, uint16_t blockIndex) {
  const int channel = Index(id);
  const auto job = JobFor(s, channel);
  Header(s, *job, channel, Command::MainBlockDownload, blockIndex, 4096);
  WriteImageBlock(job->main, uint64_t{job->chip.imageOffset} + 1024ull * blockIndex,
                  s.channels[channel].packet.data() + 8);
  return Finish(s, channel, 8 + 4096);
}

bool SendEepBlock(Station& s, ChannelId id, uint16_t blockIndex) {
  const int channel = Index(id);
  const auto job = JobFor(s, channel);
  Header(s, *job, channel, Command::EepBlockDownload, blockIndex, 4096);
  WriteImageBlock(job->eep, 1024ull * blockIndex, s.channels[channel].packet.data() + 8);
  return Finish(s, channel, 8 + 4096);
}

bool SendDriverBlock(Station& s, int channel) {
  const auto job = JobFor(s, channel);
  // The parameter carries driverSizePlusOne; the payload is always the driver's first 2048 bytes.
  Header(s, *job, channel, Command::DriverBlockDownload, job->driverSizePlusOne, 2048);
  std::memcpy(s.channels[channel].packet.data() + 8, job->driver.data(), 2048);
  return Finish(s, channel, 8 + 2048);
}

bool SendChipAction(Station& s, ChannelId id, Command command, uint16_t parameter) {
  const int channel = Index(id);
  const auto held = JobFor(s, channel);
  const RunJob& job = *held;
  Header(s, job, channel, command, parameter, kCfgBlockSize);
  ConfigBlock(s, job, channel, 8, 0);
  size_t end = 88;
  if (job.chip.usesDriver) {
    end += StateFragment(s, job, channel, end);
    if (job.chip.chipCode1 == 0) {
      // The general fragment sits at a fixed place; the gap before it is zero.
      uint8_t* p = s.channels[channel].packet.data();
      // When the state fragment ends before 1112, the gap is zeroed so no bytes left from an
      // earlier command go out.
      if (end < 1112) std::memset(p + end, 0, 1112 - end);
      end = 1112 + Fragment(s, job, channel, kFragmentWriteOption, 1112);
    }
  }
  // Recomputed from the final end in every case; with no driver, end 88 gives 80.
  PutU16(s.channels[channel].packet.data() + 6, static_cast<uint16_t>(end - 8));
  return Finish(s, channel, end);
}

bool SendChipAction(Station& s, ChannelId id, ChipAction action) {
  return SendChipAction(s, id, Command::ChipAction, CodeOf(action));
}

bool SendDataCommand(Station& s, ChannelId id, Command command, uint16_t blockIndex) {
  const int channel = Index(id);
  return DataCommand(s, command, blockIndex, channel, true);
}

bool SendEepDataCommand(Station& s, ChannelId id, Command command, uint16_t blockIndex) {
  const int channel = Index(id);
  return DataCommand(s, command, blockIndex, channel, false);
}

bool SendOptionData(Station& s, int channel) {
  const auto held = JobFor(s, channel);
  const RunJob& job = *held;
  Header(s, job, channel, Command::ChipAction, CodeOf(ChipAction::WriteOption), 0x0450);
  ConfigBlock(s, job, channel, 8, 0);
  uint8_t* p = s.channels[channel].packet.data();
  // All 4096 option bytes are copied, but only those before end are sent: 1024 normally, and all
  // of them for chip code 0xC0.
  std::memcpy(p + 88, job.option.data(), 4096);
  // 1112 is the header, the config block and 1024 option bytes, which matches the 0x0450 (1112 -
  // 8) in the header.
  size_t end = 1112;
  if (job.chip.usesDriver) {
    end += StateFragment(s, job, channel, end);
    PutU16(p + 6, static_cast<uint16_t>(end - 8));
  } else if (job.chip.chipCode1 == 0xC0) {
    end = 4184;
    PutU16(p + 6, 0x1050);
  }
  // The programmers check this one command's CRC over every byte before it but the last.
  PutU16(p + end, PacketCrc16N(p, static_cast<uint32_t>(end - 1)));
  return SendPacket(s, channel, end + 2);
}

bool SendReadAddress(Station& s, int channel) {
  const auto held = JobFor(s, channel);
  const RunJob& job = *held;
  Header(s, job, channel, Command::ChipAction, CodeOf(ChipAction::ReadAddress), 64);
  ConfigBlock(s, job, channel, 8, 0);
  uint8_t* p = s.channels[channel].packet.data();
  // The address and length overwrite bytes 56..61 of the config block just written. Only 72 bytes,
  // 64 after the header, are sent.
  PutU32(p + 56, s.readRequest.address);
  PutU16(p + 60, s.readRequest.length);
  return Finish(s, channel, 72);
}

// No job and no config block: a fixed ten-byte header, then its CRC.
bool SendStartOffline(Station& s, int channel) {
  uint8_t* p = s.channels[channel].packet.data();
  const uint8_t header[10] = {
      CodeOf(Command::StartOffline), 'R', 'E', 'S', 'T', 0xA8, 0x02, 0x00, 0x00, 0x00};
  std::memcpy(p, header, sizeof header);
  return Finish(s, channel, 10);
}

}  // namespace dravon
