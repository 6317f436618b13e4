// A channel's states in one table: for each, the step its bar names, whether only a status may
// answer it, the flash-driver fragment its command carries and the chip data its reply brings.
// The glance, the receive path, the command builders and the chains all read this table, so a
// new state is its value in ChannelState and one row here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/station.h"
#include "texts/texts.h"

namespace dravon {

// The part of the chip's flash driver a command carries after its blocks (none for most).
enum class DriverPart : uint8_t { None, BlankCheck, ReadChecksum, Erase, Program, WriteOption };

// The chip data a reply in this state brings: a main-flash block compared (less at the chip's
// end), a whole main-flash block read, a data-flash block; none for a status or a short reply.
enum class BlockReply : uint8_t { None, MainCompared, MainWhole, DataFlash };

struct ChannelStateRow {
  ChannelState state;
  GaugeStep step;
  // Answered by a status alone: a data reply there is no "done".
  bool statusOnly;
  DriverPart driver;
  BlockReply block;
};

inline constexpr ChannelStateRow kChannelStates[] = {
    // clang-format off
    // state                                step                   status  driver                   block
    {ChannelState::DownloadJob,            GaugeStep::Download,   true,  DriverPart::None,         BlockReply::None},
    {ChannelState::DownloadMain,           GaugeStep::Download,   true,  DriverPart::None,         BlockReply::None},
    {ChannelState::DownloadEep,            GaugeStep::Download,   true,  DriverPart::None,         BlockReply::None},
    {ChannelState::DownloadDriver,         GaugeStep::Download,   true,  DriverPart::None,         BlockReply::None},
    {ChannelState::BlankCheck,             GaugeStep::BlankCheck, true,  DriverPart::BlankCheck,   BlockReply::None},
    {ChannelState::Erase,                  GaugeStep::Erase,      true,  DriverPart::Erase,        BlockReply::None},
    {ChannelState::ProgramMain,            GaugeStep::Program,    true,  DriverPart::Program,      BlockReply::None},
    {ChannelState::ProgramEep,             GaugeStep::Program,    true,  DriverPart::Program,      BlockReply::None},
    {ChannelState::WriteOption,            GaugeStep::Options,    true,  DriverPart::WriteOption,  BlockReply::None},
    {ChannelState::VerifyMain,             GaugeStep::Verify,     false, DriverPart::None,         BlockReply::MainCompared},
    {ChannelState::VerifyEep,              GaugeStep::Verify,     false, DriverPart::None,         BlockReply::DataFlash},
    {ChannelState::ReadMain,               GaugeStep::Read,       false, DriverPart::None,         BlockReply::MainWhole},
    {ChannelState::ReadEep,                GaugeStep::Read,       false, DriverPart::None,         BlockReply::DataFlash},
    {ChannelState::ReadChecksum,           GaugeStep::Read,       false, DriverPart::ReadChecksum, BlockReply::None},
    {ChannelState::ReadOption,             GaugeStep::Read,       false, DriverPart::None,         BlockReply::None},
    {ChannelState::VerifyMainInProgrammer, GaugeStep::Verify,     true,  DriverPart::None,         BlockReply::None},
    {ChannelState::VerifyEepInProgrammer,  GaugeStep::Verify,     true,  DriverPart::None,         BlockReply::None},
    {ChannelState::ReadChipInfo,           GaugeStep::Read,       false, DriverPart::None,         BlockReply::None},
    {ChannelState::ReadAddress,            GaugeStep::Read,       false, DriverPart::None,         BlockReply::None},
    {ChannelState::TableCommand,           GaugeStep::Command,    false, DriverPart::None,         BlockReply::None},
    {ChannelState::FirmwareUpgrade,        GaugeStep::Upgrade,    false, DriverPart::None,         BlockReply::None},
    {ChannelState::Resync,                 GaugeStep::Reconnect,  false, DriverPart::None,         BlockReply::None},
    {ChannelState::Idle,                   GaugeStep::None,       false, DriverPart::None,         BlockReply::None},
    // clang-format on
};

// The words each step's bar shows, in the edition's texts.
struct GaugeStepRow {
  GaugeStep step;
  const char* Texts::*text;
};

inline constexpr GaugeStepRow kGaugeSteps[] = {
    {GaugeStep::Download, &Texts::glanceStepDownload},
    {GaugeStep::BlankCheck, &Texts::glanceStepBlankCheck},
    {GaugeStep::Erase, &Texts::glanceStepErase},
    {GaugeStep::Program, &Texts::glanceStepProgram},
    {GaugeStep::Verify, &Texts::glanceStepVerify},
    {GaugeStep::Options, &Texts::glanceStepOptions},
    {GaugeStep::Read, &Texts::glanceStepRead},
    {GaugeStep::Upgrade, &Texts::glanceStepUpgrade},
    {GaugeStep::Reconnect, &Texts::glanceStepReconnect},
    {GaugeStep::Interface, &Texts::glanceStepInterface},
};

// The row of a state. Every state has one (the build checks that no state has two); the Idle row,
// the last, answers for a value that is no state.
constexpr const ChannelStateRow& RowOf(ChannelState state) {
  for (const ChannelStateRow& row : kChannelStates) {
    if (row.state == state) return row;
  }
  return kChannelStates[std::size(kChannelStates) - 1];
}
static_assert(RowOf(ChannelState{0}).state == ChannelState::Idle, "the Idle row comes last");

namespace channel_states_detail {
constexpr bool EachStateOnce() {
  const size_t n = std::size(kChannelStates);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (kChannelStates[i].state == kChannelStates[j].state) return false;
    }
  }
  return true;
}
constexpr bool EachStepOnce() {
  const size_t n = std::size(kGaugeSteps);
  for (size_t i = 0; i < n; ++i) {
    if (kGaugeSteps[i].step == GaugeStep::None) return false;
    for (size_t j = i + 1; j < n; ++j) {
      if (kGaugeSteps[i].step == kGaugeSteps[j].step) return false;
    }
  }
  return true;
}
}  // namespace channel_states_detail
static_assert(channel_states_detail::EachStateOnce(), "a state with two rows");
static_assert(channel_states_detail::EachStepOnce(), "a step with two texts, or a text for none");

}  // namespace dravon
