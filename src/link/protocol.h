// The programmer's command codes (packet byte 0) and the chip actions of ChipAction (its
// parameter), in one place for the engine and the unit simulator. Header-only, with no
// dependencies, so that the simulator can share it.
#pragma once

#include <cstdint>

namespace dravon {

enum class Command : uint8_t {
  JobBlockDownload = 0x53,
  MainBlockDownload = 0x55,
  EepBlockDownload = 0x5A,
  DriverBlockDownload = 0x5F,
  StartOffline = 0x8A,
  VerifyMainBlock = 0x92,
  ChipAction = 0x93,
  VerifyEepBlock = 0x94,
  ProgramMainBlock = 0x95,
  ProgramEepBlock = 0x99,
  ReadMainBlock = 0x9B,
  ReadEepBlock = 0x9D,
  FirmwareBlock = 0xB7,
  FirmwareEnd = 0xBD,
};

// The identity probe, and the identity reply, carry these marks in packet bytes 0..2.
inline constexpr uint8_t kIdentityMark[3] = {0xA3, 0xA5, 0x35};

// The parameter of Command::ChipAction.
enum class ChipAction : uint16_t {
  Erase = 3,
  BlankCheck = 5,
  ReadChecksum = 0x30,
  ReadOption = 0x33,
  WriteOption = 0x35,
  ReadChipInfo = 0x3C,
  ReadAddress = 0x79,
};

// The byte on the wire.
constexpr uint8_t CodeOf(Command command) {
  return static_cast<uint8_t>(command);
}
constexpr uint16_t CodeOf(ChipAction action) {
  return static_cast<uint16_t>(action);
}

}  // namespace dravon
