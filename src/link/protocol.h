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

// What a unit answers a chip action with, as the units promise it: a status alone (0), or one data
// reply of this many bytes. Actions whose reply depends on the request (an address range) or that
// the units do not promise a shape for are not listed.
struct ChipActionReply {
  ChipAction action;
  uint16_t dataBytes;
};

inline constexpr ChipActionReply kChipActionReplies[] = {
    {ChipAction::Erase, 0},       {ChipAction::BlankCheck, 0},     {ChipAction::ReadChecksum, 4},
    {ChipAction::WriteOption, 0}, {ChipAction::ReadChipInfo, 512},
};

// The promised reply of an action: nullptr when the units promise none of fixed shape.
constexpr const ChipActionReply* ReplyOf(ChipAction action) {
  for (const ChipActionReply& reply : kChipActionReplies) {
    if (reply.action == action) return &reply;
  }
  return nullptr;
}

// The byte on the wire.
constexpr uint8_t CodeOf(Command command) {
  return static_cast<uint8_t>(command);
}
constexpr uint16_t CodeOf(ChipAction action) {
  return static_cast<uint16_t>(action);
}

}  // namespace dravon
