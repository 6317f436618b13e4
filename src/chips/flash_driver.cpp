/*
 * Finds, loads, checks and descrambles the flash driver file for the selected chip, then hands its
 * fragments to command packets. LoadFlashDriver fills the station's buffer with 0xFF and reads the
 * file chosen by name prefix into it. It descrambles the file in place, then checks the magic, the
 * length, the CRC and where the fragments fall; any failure shows a box and leaves the buffer as
 * it was at that point. DriverFragment and DriverFragmentGeneral later copy a fragment into a
 * channel's packet at a given position. Each fragment is found through a 4-byte table entry in the
 * buffer: an offset, then a length.
 */
#include "chips/flash_driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "core/bytes.h"
#include "core/channel_states.h"
#include "core/crc16.h"
#include "core/file_io.h"
#include "core/format.h"
#include "images/object_readers.h"

namespace dravon {
namespace {

struct DriverName {
  const char* prefix;
  const char* file;
};

// Tested in this order.
constexpr DriverName kDriverFiles[] = {
    {"AC78", "FDrvAC78X.WDR"},       {"IND8", "FDrvIndieA.WDR"},   {"ML630Q46", "FDrvML6xQ.WDR"},
    {"ML630Q448", "FDrvMxQ448.WDR"}, {"MR88F", "FDrvMR88Fx5.WDR"},
};

// Each entry with the farthest place a command carries it at; the state fragments of a chip with
// chip code 1 of 0 travel in front of the general fragment and must end where it begins.
struct FragmentPlace {
  size_t entry;
  size_t at;
  bool beforeGeneral;
};

// The first three fragments may travel before the general fragment; program and write-option do
// not.
constexpr FragmentPlace kFragmentPlaces[] = {
    {kFragmentBlankCheck, kFragmentAfterConfig, true},
    {kFragmentReadChecksum, kFragmentAfterConfig, true},
    {kFragmentErase, kFragmentAfterConfig, true},
    {kFragmentProgram, kFragmentAfterBlock, false},
    {kFragmentWriteOption, kFragmentAfterOptions, false},
};

// Whether every fragment lies inside the file and fits every command that carries it.
bool FragmentsFit(const uint8_t* image, size_t fileSize, uint8_t chipCode1) {
  for (const FragmentPlace& f : kFragmentPlaces) {
    const size_t offset = GetU16(image + f.entry);
    const size_t length = GetU16(image + f.entry + 2);
    // A zero-length fragment skips both checks.
    if (length == 0) continue;
    // For a chip whose chipCode1 is 0 (the AC78 map sets 0x00), the first three fragments must end
    // by kFragmentAfterOptions; otherwise the limit is the packet size less the CRC room.
    const size_t end =
        f.beforeGeneral && chipCode1 == 0 ? kFragmentAfterOptions : kPacketSize - kFragmentCrcRoom;
    if (offset + length > fileSize || f.at + length > end) return false;
  }
  return true;
}

}  // namespace

std::string DriverFileForChip(Station& s, const std::string& chipName) {
  for (const DriverName& d : kDriverFiles) {
    // The first prefix that matches wins: "ML630Q46" catches ML630Q464 and ML630Q466, while
    // ML630Q448 falls to the next entry.
    if (chipName.compare(0, std::strlen(d.prefix), d.prefix) == 0) {
      return (Utf8Path(s.app.programDir) / "VelmorDRVs" / d.file).string();
    }
  }
  // No match shows this box and returns an empty path, and LoadFlashDriver then shows a second
  // box.
  s.host.ShowMessage(BoxKind::Information, s.texts.driverNotExists);
  return std::string();
}

// Works in 16-byte blocks from offset 32. Each byte is XORed with the constant key, the low byte
// of the block number and the byte at the same place among the 16 bytes from offset 16. last is
// the index of the last byte, so last 100 gives 100 / 16 + 1 = 7 blocks, up to offset 143,
// stopping at imageSize. The first 32 bytes are never changed, and since XOR undoes itself, the
// same call scrambles.
void ScrambleDriver(uint8_t* image, size_t imageSize, uint16_t last) {
  const size_t blocks = static_cast<size_t>(last) / 16 + 1;
  for (size_t b = 0; b < blocks; ++b) {
    for (size_t i = 0; i < 16; ++i) {
      size_t at = 32 + 16 * b + i;
      if (at >= imageSize) return;
      image[at] ^= static_cast<uint8_t>(kDriverConstantKey ^ (b & 0xFF) ^ image[16 + i]);
    }
  }
}

void LoadFlashDriver(Station& s) {
  FlashDriver& d = s.flashDriver;
  // Filled first, so bytes past the file read as 0xFF.
  std::fill(d.buffer.begin(), d.buffer.end(), 0xFF);
  d.path = DriverFileForChip(s, s.chip.chipName);
  if (d.path.empty()) {
    s.host.ShowMessage(BoxKind::Information, s.texts.noDriverFound);
    return;
  }
  std::error_code e;
  if (!std::filesystem::is_regular_file(Utf8Path(d.path), e)) {
    s.host.ShowMessage(BoxKind::Information, Format(s.texts.driverFileMissing, {d.path}));
    return;
  }
  const uint64_t size = std::filesystem::file_size(Utf8Path(d.path), e);
  // An empty file, one too large for the buffer, or a failed size query is rejected before the
  // read.
  if (e || size == 0 || size > kMaxDriverFileSize) {
    s.host.ShowMessage(BoxKind::Information, s.texts.driverCheckError);
    return;
  }
  BinaryFileResult r = ReadBinaryFile(d.path, d.buffer.data(), d.buffer.size());
  const uint16_t last = static_cast<uint16_t>(r.size - 1);
  d.sizePlusOne = static_cast<uint16_t>(last + 1);
  ScrambleDriver(d.buffer.data(), d.buffer.size(), last);
  const uint8_t* image = d.buffer.data();
  // Checking goes on only for a complete read that starts with the 8-byte magic.
  bool valid = r.bytesRead == r.size && std::memcmp(image, kDriverMagic, 8) == 0;
  if (valid) {
    // The length first: it keeps the CRC inside what was read.
    const uint16_t dataLength = GetU16(image + 12);
    // The file length must equal the header, the data length and the trailer added up. The CRC
    // over the data must match the word at offset 10, and the fragments must fit both the file and
    // their commands.
    valid = last == dataLength + kDriverHeaderLength + kDriverTrailerLength - 1 &&
            PacketCrc16N(image + kDriverHeaderLength, dataLength) == GetU16(image + 10) &&
            FragmentsFit(image, static_cast<size_t>(last) + 1, s.chip.chipCode1);
  }
  if (!valid) {
    s.host.ShowMessage(BoxKind::Information, s.texts.driverCheckError);
    return;
  }
  // The descrambled driver, for checking it by hand.
  SafeFileWriter copy((std::filesystem::current_path(e) / "TstD.x").string());
  // Writes the whole descrambled file, last + 1 bytes, to TstD.x in the current directory.
  copy.Write(image, static_cast<size_t>(last) + 1);
  copy.Commit();
}

// Maps the state's driver part to its table entry; DriverPart::None gives 0, which
// CopyDriverFragment treats as no fragment.
size_t DriverFragmentEntry(ChannelState state) {
  switch (RowOf(state).driver) {
    case DriverPart::BlankCheck:
      return kFragmentBlankCheck;
    case DriverPart::ReadChecksum:
      return kFragmentReadChecksum;
    case DriverPart::Erase:
      return kFragmentErase;
    case DriverPart::Program:
      return kFragmentProgram;
    case DriverPart::WriteOption:
      return kFragmentWriteOption;
    case DriverPart::None:
      break;
  }
  return 0;
}

// Returns the bytes copied. It returns 0 when the entry is 0, the entry or the fragment's offset
// lies outside the driver, or position already reaches the room. The length is clipped to the
// driver's end and to the room left, so a 40-byte fragment at 10 bytes before the room's end
// copies 10.
size_t CopyDriverFragment(const std::vector<uint8_t>& driver, size_t entry, uint8_t* packet,
                          size_t position) {
  if (entry == 0 || entry + 4 > driver.size()) return 0;
  const size_t offset = GetU16(driver.data() + entry);
  size_t length = GetU16(driver.data() + entry + 2);
  const size_t room = kPacketSize - kFragmentCrcRoom;
  if (offset >= driver.size() || position >= room) return 0;
  length = std::min({length, driver.size() - offset, room - position});
  std::memcpy(packet + position, driver.data() + offset, length);
  return length;
}

size_t DriverFragment(Station& s, int channel, size_t position) {
  Channel& c = s.channels[channel];
  return CopyDriverFragment(s.flashDriver.buffer, DriverFragmentEntry(c.state), c.packet.data(),
                            position);
}

// Always the write-option fragment, whatever the channel's state.
size_t DriverFragmentGeneral(Station& s, int channel, size_t position) {
  return CopyDriverFragment(s.flashDriver.buffer, kFragmentWriteOption,
                            s.channels[channel].packet.data(), position);
}

}  // namespace dravon
