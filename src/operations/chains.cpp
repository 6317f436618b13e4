#include "operations/chains.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "chips/families.h"
#include "core/channel_states.h"
#include "core/format.h"
#include "core/hex_views.h"
#include "core/info_list.h"
#include "images/checksums.h"
#include "job/run_job.h"
#include "link/commands.h"
#include "link/packet_codec.h"
#include "operations/attempts.h"
#include "operations/firmware_upgrade.h"
#include "operations/results.h"

namespace dravon {
namespace {

// What the channel's chain works from: the run job its click froze (the station itself only for
// a chain started outside any run, which reads it at once).
const ChipProfile& ChipOf(const Station& s, int k) {
  const auto& job = s.channels[k].runJob;
  return job ? job->chip : s.chip;
}
const JobOptions& OptionsOf(const Station& s, int k) {
  const auto& job = s.channels[k].runJob;
  return job ? job->options : s.job;
}
const std::vector<uint8_t>& MainOf(const Station& s, int k) {
  const auto& job = s.channels[k].runJob;
  return job ? job->main : s.mainImage.bytes;
}
const std::vector<uint8_t>& EepOf(const Station& s, int k) {
  const auto& job = s.channels[k].runJob;
  return job ? job->eep : s.eepImage;
}

// Sets the step's state and flags, announces it, arms the channel.
void Begin(Station& s, int k, ChannelState state, int autoSequence, int tickProgress,
           std::string_view announcement, uint16_t ticks, uint32_t size, ProgressMode mode) {
  Channel& c = s.channels[k];
  c.state = state;
  if (autoSequence >= 0) c.autoSequence = static_cast<uint8_t>(autoSequence);
  if (tickProgress >= 0) c.tickProgress = static_cast<uint8_t>(tickProgress);
  if (!announcement.empty()) ChannelLine(s, announcement, k);
  ArmChannel(s, k, ticks, size, mode);
}

constexpr int kKeep = -1;

bool StatusAccepted(Station& s, int k, uint8_t code) {
  if (code == kResultOk || code == kResultSuccess) return true;
  ReportResult(s, ChannelId{k}, code);
  return false;
}

// Ends the channel as failed with a line of its own, kept in the production record first.
void Fail(Station& s, int k, std::string_view text) {
  EndAttempt(s, k, true, std::nullopt, text);
  ChannelLine(s, text, k);
  FinishChannel(s, k, true);
}

// Only a data reply with the bytes the step asked for is taken in: a status reply, even a
// "done", or a shorter reply where chip data should be, never counts as that data. With exact,
// the reply must hold exactly that many bytes (a block read answers with one whole block).
bool DataAccepted(Station& s, int k, uint8_t code, size_t replyLength, size_t needed,
                  bool exact = false) {
  const uint8_t* p = s.channels[k].packet.data();
  const size_t n = replyLength >= kPacketHeaderLength + 2 ? GetU16(p + 6) : 0;
  const bool statusReply = replyLength < kPacketHeaderLength + 2 || n < 3;
  if (code == kResultCrcError || (statusReply && code != kResultOk && code != kResultSuccess)) {
    ReportResult(s, ChannelId{k}, code);
    return false;
  }
  if (statusReply || n + kPacketHeaderLength + 2 != replyLength || n < needed ||
      (exact && n != needed)) {
    Fail(s, k, s.texts.noDataReply);
    return false;
  }
  return true;
}

// The shared advance of block steps; true when the step is complete.
bool Advance(Station& s, int k, const std::function<bool(uint16_t)>& send) {
  Channel& c = s.channels[k];
  c.blockIndex = static_cast<uint16_t>(c.blockIndex + 4);
  c.gauge.value = c.blockIndex + 1;
  if (c.blockIndex < c.totalBlocks) {
    Sent(s, k, send(c.blockIndex));
    return false;
  }
  return true;
}

void Success(Station& s, int k) {
  FinishChannel(s, k, false);
}

// A step that ended well and whose line, if any, comes after it: its row says what was done,
// not the last line the channel happened to show.
void SuccessSaying(Station& s, int k, std::string_view text) {
  EndAttempt(s, k, false, std::nullopt, text);
  Success(s, k);
}

// The chip's row in the production record is kept before the operator is told.
void ChipProgrammed(Station& s, int k) {
  EndAttempt(s, k, false, std::nullopt, s.texts.chipProgrammingSuccess);
  ChannelLine(s, s.texts.chipProgrammingSuccess, k);
  Success(s, k);
}

// Compares the image with the chip's bytes in the reply; each mismatch asks the operator. The
// boxes keep events flowing, so both sides are compared from copies of their own, the whole
// block is counted and kept for the read-back diff before the first box, and the channel's
// time-out waits while the operator decides. blockAddress is the chip address of reply[0].
bool Compare(Station& s, int k, const uint8_t* reply, const uint8_t* buffer, size_t count,
             uint32_t blockAddress, bool dataFlash) {
  if (std::memcmp(reply, buffer, count) == 0) return true;
  const size_t n = std::min<size_t>(count, 4096);
  std::array<uint8_t, 4096> chip;
  std::array<uint8_t, 4096> expected;
  std::memcpy(chip.data(), reply, n);
  std::memcpy(expected.data(), buffer, n);
  Channel& c = s.channels[k];
  KeepVerifyDiff(s, k, expected.data(), chip.data(), n, blockAddress, dataFlash);
  const uint32_t differing = c.verifyDiff.differing;
  c.askingOperator = 1;
  for (size_t i = 0; i < n; ++i) {
    if (expected[i] == chip[i]) continue;
    const std::string text =
        Format(s.texts.verifyMismatch,
               {k + 1, blockAddress + static_cast<uint32_t>(i), expected[i], chip[i]});
    ChannelLine(s, text, k);
    if (!s.host.AskVerifyMismatch(text)) break;
  }
  c.askingOperator = 0;
  ChannelLine(s, Format(s.texts.verifyDifferingBytes, {blockAddress, n, differing}), k);
  return false;
}

void OnBlankCheckReply(Station& s, int k, uint8_t code) {
  Channel& c = s.channels[k];
  const Texts& t = s.texts;
  if (code == kResultOk || code == kResultSuccess) {
    ChannelLine(s, t.chipBlank, k);
    if (c.autoSequence) {
      StartProgramMain(s, k);
    } else {
      Success(s, k);
    }
  } else if (code == kResultNotBlank) {
    if (c.autoSequence) {
      StartErase(s, k, t.notBlankErasing);
    } else {
      ChannelLine(s, t.notBlank, k);
      FinishChannel(s, k, true);
    }
  } else if (IsProtectedChipResult(code)) {
    if (c.autoSequence) {
      StartErase(s, k, t.protectedErasing);
    } else {
      ChannelLine(s, t.protectedChip, k);
      FinishChannel(s, k, true);
    }
  } else {
    ReportResult(s, ChannelId{k}, code);
  }
}

// The bytes of main flash a verify block compares: 4 KiB, less at the end of the chip.
size_t VerifyMainCount(const Station& s, int k) {
  const uint64_t start = uint64_t{s.channels[k].blockIndex} * 1024;
  const uint64_t last = uint64_t{ChipOf(s, k).mainEnd} - ChipOf(s, k).mainBase;
  return start > last ? 0 : static_cast<size_t>(std::min<uint64_t>(4096, last - start + 1));
}

// The bytes of data flash a block of it holds: 4 KiB, less at the end of the data flash.
size_t EepCount(const Station& s, int k) {
  const uint32_t start = uint32_t{s.channels[k].blockIndex} * 1024;
  return ChipOf(s, k).eepSize > start ? std::min<size_t>(4096, ChipOf(s, k).eepSize - start) : 0;
}

void OnVerifyMainReply(Station& s, int k, uint8_t code, size_t length) {
  if (!DataAccepted(s, k, code, length, 4096, true)) return;
  Channel& c = s.channels[k];
  const ChipProfile& chip = ChipOf(s, k);
  const uint64_t start = uint64_t{c.blockIndex} * 1024;
  const size_t count = VerifyMainCount(s, k);
  const uint64_t at = chip.imageOffset + start;
  if (at + count > MainOf(s, k).size()) {
    ReportResult(s, ChannelId{k}, kResultPacketError);
    return;
  }
  // What this channel programmed: its job's image with its own serial number.
  std::array<uint8_t, 4096> expected;
  std::memcpy(expected.data(), MainOf(s, k).data() + at, count);
  OverlaySerialNumber(s, k, expected.data(), at, count);
  const uint32_t address = chip.mainBase + static_cast<uint32_t>(start);
  if (!Compare(s, k, c.packet.data() + 8, expected.data(), count, address, false)) {
    if (c.busy)
      ReportResult(s, ChannelId{k}, kResultVerifyError);  // unless the port went away meanwhile
    return;
  }
  if (!Advance(s, k, [&s, k](uint16_t b) {
        return SendChipAction(s, ChannelId{k}, Command::ReadMainBlock, b);
      })) {
    return;
  }
  ChannelLine(s, s.texts.mainVerifySuccess, k);
  if (OptionsOf(s, k).programEep) {
    StartVerifyEep(s, k);
  } else if (!c.autoSequence) {
    Success(s, k);
  } else if (OptionsOf(s, k).programOption) {
    StartWriteOption(s, k);
  } else {
    ChipProgrammed(s, k);
  }
}

void OnVerifyEepReply(Station& s, int k, uint8_t code, size_t length) {
  if (!DataAccepted(s, k, code, length, 4096, true)) return;
  Channel& c = s.channels[k];
  const uint32_t start = uint32_t{c.blockIndex} * 1024;
  const size_t count = EepCount(s, k);
  const std::vector<uint8_t>& eep = EepOf(s, k);
  if (start + count > eep.size()) {
    ReportResult(s, ChannelId{k}, kResultPacketError);
    return;
  }
  if (!Compare(s, k, c.packet.data() + 8, eep.data() + start, count, ChipOf(s, k).eepBase + start,
               true)) {
    if (c.busy) ReportResult(s, ChannelId{k}, kResultVerifyError);
    return;
  }
  c.blockIndex = static_cast<uint16_t>(c.blockIndex + 4);
  c.gauge.value = c.blockIndex + 3;
  if (uint32_t{c.blockIndex} * 1024 < ChipOf(s, k).eepSize) {
    Sent(s, k, SendChipAction(s, ChannelId{k}, Command::ReadEepBlock, c.blockIndex));
    return;
  }
  ChannelLine(s, s.texts.eepVerifySuccess, k);
  if (!c.autoSequence) {
    Success(s, k);
  } else if (OptionsOf(s, k).programOption) {
    StartWriteOption(s, k);
  } else {
    ChipProgrammed(s, k);
  }
}

// A load, a project or a chip chosen while the read ran is what the operator now works with:
// the chip's bytes do not overwrite it, and the read fails saying so.
bool ImageReplacedSinceClick(Station& s, int k) {
  const auto& job = s.channels[k].runJob;
  if (!job) return false;
  if (job->chip.chipName == s.chip.chipName && job->main == s.mainImage.bytes &&
      job->eep == s.eepImage) {
    return false;
  }
  Fail(s, k, s.texts.imageReplacedDuringRead);
  return true;
}

// A read gathers in readBack; only a complete one replaces the image, so a read that fails
// leaves the loaded data as it was.
void OnReadMainReply(Station& s, int k, uint8_t code, size_t length) {
  if (!DataAccepted(s, k, code, length, 4096, true)) return;
  Channel& c = s.channels[k];
  const uint64_t at = ChipOf(s, k).imageOffset + uint64_t{c.blockIndex} * 1024;
  if (at < s.readBack.size()) {
    std::memcpy(s.readBack.data() + at, c.packet.data() + 8,
                std::min<size_t>(4096, s.readBack.size() - at));
  }
  if (!Advance(s, k, [&s, k](uint16_t b) {
        return SendChipAction(s, ChannelId{k}, Command::ReadMainBlock, b);
      })) {
    return;
  }
  if (ImageReplacedSinceClick(s, k)) return;
  const uint64_t first = ChipOf(s, k).imageOffset;
  const uint64_t end =
      std::min<uint64_t>(first + uint64_t{c.totalBlocks} * 1024, s.readBack.size());
  if (first < end) {
    std::memcpy(s.mainImage.bytes.data() + first, s.readBack.data() + first, end - first);
  }
  s.app.fileLoaded = 1;
  SuccessSaying(s, k, s.texts.mainReadOut);
  ChannelLine(s, s.texts.mainReadOut, k);
  ShowReadMainChecksum(s);
  FillMainView(s, ChipOf(s, k).mainBase, ChipOf(s, k).mainEnd);
}

void OnReadEepReply(Station& s, int k, uint8_t code, size_t length) {
  if (!DataAccepted(s, k, code, length, 4096, true)) return;
  Channel& c = s.channels[k];
  const uint32_t start = uint32_t{c.blockIndex} * 1024;
  const size_t count = EepCount(s, k);
  if (start < s.eepImage.size()) {
    std::memcpy(s.readBack.data() + start, c.packet.data() + 8,
                std::min<size_t>(count, s.eepImage.size() - start));
  }
  c.blockIndex = static_cast<uint16_t>(c.blockIndex + 4);
  if (uint32_t{c.blockIndex} * 1024 < ChipOf(s, k).eepSize) {
    Sent(s, k, SendChipAction(s, ChannelId{k}, Command::ReadEepBlock, c.blockIndex));
    return;
  }
  if (ImageReplacedSinceClick(s, k)) return;
  const size_t total = std::min<size_t>(ChipOf(s, k).eepSize, s.eepImage.size());
  std::memcpy(s.eepImage.data(), s.readBack.data(), total);
  ChannelLine(s, s.texts.eepReadOut, k);
  Success(s, k);
  ShowReadEepChecksum(s);
  FillDataFlashView(s);
}

void OnReadAddressReply(Station& s, int k, uint8_t code, size_t length) {
  const size_t rows = s.readRequest.length / 16;
  if (!DataAccepted(s, k, code, length, rows * 16)) return;
  SuccessSaying(s, k, s.texts.addressReadOut);
  const uint8_t* p = s.channels[k].packet.data() + 8;
  AddPlainLine(s, "> Read Address Memory Data below: ");
  for (size_t r = 0; r < rows; ++r) {
    std::string row = Format("0x%0.8x : ", {s.readRequest.address + static_cast<uint32_t>(16 * r)});
    for (size_t i = 0; i < 16; ++i)
      row += Format("%0.2x ", {p[16 * r + i]});
    AddPlainLine(s, row);
  }
}

void OnChipInfoReply(Station& s, int k, uint8_t code, size_t length) {
  if (!DataAccepted(s, k, code, length, 512)) return;
  SuccessSaying(s, k, s.texts.chipInfoReadOut);
  const uint8_t* p = s.channels[k].packet.data() + 8;
  AddPlainLine(s, "");
  AddPlainLine(s, ">     Chip Information Data as Below: ");
  for (int r = 0; r < 32; ++r) {
    std::string row = Format("  0x0380%0.4x :", {16 * r});
    for (int i = 0; i < 16; ++i)
      row += Format(" %0.2x", {p[16 * r + i]});
    AddPlainLine(s, row);
  }
}

// A table action ends with the one reply its units promise: a status, or data shown in hex in the
// line its texts give.
void OnTableReply(Station& s, int k, uint8_t code, size_t length) {
  const Channel& c = s.channels[k];
  const ChipActionReply* reply = ReplyOf(static_cast<ChipAction>(c.commandAction));
  const CommandText* texts = c.command ? FindCommandText(s.texts, c.command) : nullptr;
  if (!reply || !texts) {
    // The command table's test keeps this from happening; a reply nobody can read fails.
    ReportResult(s, ChannelId{k}, kResultPacketError);
    return;
  }
  if (reply->dataBytes == 0) {
    if (!StatusAccepted(s, k, code)) return;
    SuccessSaying(s, k, texts->result);
    ChannelLine(s, texts->result, k);
    return;
  }
  if (!DataAccepted(s, k, code, length, reply->dataBytes)) return;
  std::string hex;
  for (size_t i = 0; i < reply->dataBytes; ++i)
    hex += Format("%0.2x", {c.packet[8 + i]});
  const std::string line = Format(texts->result, {hex});
  SuccessSaying(s, k, line);
  ChannelLine(s, line, k);
}

}  // namespace

void KeepVerifyDiff(Station& s, int k, const uint8_t* expected, const uint8_t* chip, size_t count,
                    uint32_t blockAddress, bool dataFlash) {
  VerifyDiff& d = s.channels[k].verifyDiff;
  d.present = true;
  d.dataFlash = dataFlash;
  d.blockAddress = blockAddress;
  d.blockBytes = static_cast<uint32_t>(count);
  d.differing = 0;
  d.kept = 0;
  d.when = s.clock.LongTime();
  for (size_t i = 0; i < count; ++i) {
    if (expected[i] == chip[i]) continue;
    ++d.differing;
    if (d.kept < d.first.size())
      d.first[d.kept++] = {blockAddress + static_cast<uint32_t>(i), expected[i], chip[i]};
  }
  s.verifyDiffReady = 1;
}

void StartJobDownload(Station& s, int k) {
  Begin(s, k, ChannelState::DownloadJob, kKeep, 1, s.texts.announceJobDownload, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Tick);
  Sent(s, k, SendJobBlock(s, ChannelId{k}, static_cast<uint16_t>(s.random.Below(65535))));
}

void StartDriverDownload(Station& s, int k) {
  Channel& c = s.channels[k];
  c.state = ChannelState::DownloadDriver;
  c.tickProgress = 0;
  c.timeoutTicks = 500;
  c.gauge.value = 3;
  Sent(s, k, SendDriverBlock(s, k));
}

void StartMainDownload(Station& s, int k) {
  Begin(s, k, ChannelState::DownloadMain, kKeep, 0, s.texts.announceMainDownload, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Block);
  Sent(s, k, SendMainBlock(s, ChannelId{k}, 0));
}

void StartEepDownload(Station& s, int k) {
  Begin(s, k, ChannelState::DownloadEep, kKeep, 0, s.texts.announceEepDownload, 500,
        ChipOf(s, k).eepSize, ProgressMode::Block);
  Sent(s, k, SendEepBlock(s, ChannelId{k}, 0));
}

void StartAutoProgram(Station& s, int k) {
  Begin(s, k, ChannelState::BlankCheck, kKeep, 1, s.texts.announceAuto, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Tick);
  Sent(s, k, SendChipAction(s, ChannelId{k}, ChipAction::BlankCheck));
}

void StartBlankCheck(Station& s, int k) {
  Begin(s, k, ChannelState::BlankCheck, kKeep, 1, s.texts.announceBlankCheck, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Tick);
  Sent(s, k, SendChipAction(s, ChannelId{k}, ChipAction::BlankCheck));
}

void StartErase(Station& s, int k, std::string_view announcement) {
  Begin(s, k, ChannelState::Erase, kKeep, 1, announcement, 2000, ChipOf(s, k).mainUsedSize,
        ProgressMode::Tick);
  Sent(s, k, SendChipAction(s, ChannelId{k}, ChipAction::Erase));
}

void StartProgramMain(Station& s, int k) {
  Begin(s, k, ChannelState::ProgramMain, kKeep, 0, s.texts.announceProgramMain, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Block);
  Sent(s, k, SendDataCommand(s, ChannelId{k}, Command::ProgramMainBlock, 0));
}

void StartProgramEep(Station& s, int k) {
  Begin(s, k, ChannelState::ProgramEep, kKeep, 0, s.texts.announceProgramEep, 500,
        ChipOf(s, k).eepSize, ProgressMode::Block);
  Sent(s, k, SendEepDataCommand(s, ChannelId{k}, Command::ProgramEepBlock, 0));
}

void StartVerifyMain(Station& s, int k) {
  Begin(s, k, ChannelState::VerifyMain, kKeep, 0, s.texts.announceVerifyMain, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Block);
  Sent(s, k, SendChipAction(s, ChannelId{k}, Command::ReadMainBlock, 0));
}

void StartVerifyEep(Station& s, int k) {
  Begin(s, k, ChannelState::VerifyEep, kKeep, 0, s.texts.announceVerifyEep, 500,
        ChipOf(s, k).eepSize, ProgressMode::Block);
  Sent(s, k, SendChipAction(s, ChannelId{k}, Command::ReadEepBlock, 0));
}

void StartVerifyMainInProgrammer(Station& s, int k) {
  Begin(s, k, ChannelState::VerifyMainInProgrammer, kKeep, 0, s.texts.announceVerifyMain, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Block);
  Sent(s, k, SendDataCommand(s, ChannelId{k}, Command::VerifyMainBlock, 0));
}

void StartVerifyEepInProgrammer(Station& s, int k) {
  Begin(s, k, ChannelState::VerifyEepInProgrammer, kKeep, 0, s.texts.announceVerifyEep, 500,
        ChipOf(s, k).eepSize, ProgressMode::Block);
  Sent(s, k, SendEepDataCommand(s, ChannelId{k}, Command::VerifyEepBlock, 0));
}

void StartWriteOption(Station& s, int k) {
  Begin(s, k, ChannelState::WriteOption, kKeep, 1, s.texts.announceWriteOption, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Tick);
  Sent(s, k, SendOptionData(s, k));
}

void StartReadOption(Station& s, int k) {
  AddPlainLine(s, "");
  Begin(s, k, ChannelState::ReadOption, kKeep, kKeep, s.texts.announceReadOption, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Tick);
  Sent(s, k, SendChipAction(s, ChannelId{k}, ChipAction::ReadOption));
}

void StartReadMain(Station& s, int k) {
  Begin(s, k, ChannelState::ReadMain, 0, 0, s.texts.announceReadMain, 500, ChipOf(s, k).mainSize,
        ProgressMode::Block);
  Sent(s, k, SendChipAction(s, ChannelId{k}, Command::ReadMainBlock, 0));
}

void StartReadEep(Station& s, int k) {
  Begin(s, k, ChannelState::ReadEep, 0, 0, s.texts.announceReadEep, 500, ChipOf(s, k).eepSize,
        ProgressMode::Block);
  Sent(s, k, SendChipAction(s, ChannelId{k}, Command::ReadEepBlock, 0));
}

void StartReadChecksum(Station& s, int k) {
  Begin(s, k, ChannelState::ReadChecksum, 0, 1, s.texts.announceReadChecksum, 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Block);
  Sent(s, k, SendChipAction(s, ChannelId{k}, ChipAction::ReadChecksum));
}

void StartTableAction(Station& s, int k, const char* command, ChipAction action) {
  const CommandText* texts = FindCommandText(s.texts, command);
  s.channels[k].command = command;
  s.channels[k].commandAction = CodeOf(action);
  Begin(s, k, ChannelState::TableCommand, 0, 1, texts ? texts->announce : "", 500,
        ChipOf(s, k).mainUsedSize, ProgressMode::Tick);
  Sent(s, k, SendChipAction(s, ChannelId{k}, action));
}

void StartVerify(Station& s, int k) {
  if (ChipOf(s, k).verifyInProgrammer) {
    StartVerifyMainInProgrammer(s, k);
  } else {
    StartVerifyMain(s, k);
  }
}

void FinishMainProgram(Station& s, int k) {
  ChannelLine(s, s.texts.mainProgrammingSuccess, k);
  if (s.channels[k].autoSequence) {
    StartVerify(s, k);
  } else {
    Success(s, k);
  }
}

void FinishDownload(Station& s, int k) {
  ++s.app.downloadsDone;
  // The row in the production record is kept before the operator is told.
  EndAttempt(s, k, false, std::nullopt, s.texts.downloadDone);
  ChannelLine(s, s.texts.downloadDone, k);
  Success(s, k);
  // The download itself is complete; a start that cannot be sent is said, not counted as failed.
  if (s.app.unattended) return;
  if (SendStartOffline(s, k)) {
    s.channels[k].offline = 1;
  } else {
    CommandNotSent(s, k);
  }
}

void HandleReply(Station& s, int k, uint8_t code, size_t length) {
  Channel& c = s.channels[k];
  const Texts& t = s.texts;
  switch (c.state) {
    case ChannelState::DownloadJob:
      if (!StatusAccepted(s, k, code)) return;
      if (ChipOf(s, k).usesDriver) {
        StartDriverDownload(s, k);
      } else {
        StartMainDownload(s, k);
      }
      return;
    case ChannelState::DownloadDriver:
      if (StatusAccepted(s, k, code)) StartMainDownload(s, k);
      return;
    case ChannelState::DownloadMain:
      if (!StatusAccepted(s, k, code)) return;
      if (!Advance(s, k, [&s, k](uint16_t b) { return SendMainBlock(s, ChannelId{k}, b); })) return;
      ChannelLine(s, t.mainDownloadSuccess, k);
      if (OptionsOf(s, k).programEep) {
        StartEepDownload(s, k);
      } else {
        FinishDownload(s, k);
      }
      return;
    case ChannelState::DownloadEep:
      if (!StatusAccepted(s, k, code)) return;
      if (Advance(s, k, [&s, k](uint16_t b) { return SendEepBlock(s, ChannelId{k}, b); }))
        FinishDownload(s, k);
      return;
    case ChannelState::BlankCheck:
      OnBlankCheckReply(s, k, code);
      return;
    case ChannelState::Erase:
      if (!StatusAccepted(s, k, code)) return;
      ChannelLine(s, t.chipErased, k);
      if (c.autoSequence) {
        StartProgramMain(s, k);
      } else {
        Success(s, k);
      }
      return;
    case ChannelState::ProgramMain:
      if (!StatusAccepted(s, k, code)) return;
      if (!Advance(s, k, [&s, k](uint16_t b) {
            return SendDataCommand(s, ChannelId{k}, Command::ProgramMainBlock, b);
          })) {
        return;
      }
      if (OptionsOf(s, k).programEep) {
        StartProgramEep(s, k);
      } else {
        FinishMainProgram(s, k);
      }
      return;
    case ChannelState::ProgramEep:
      if (!StatusAccepted(s, k, code)) return;
      if (!Advance(s, k, [&s, k](uint16_t b) {
            return SendEepDataCommand(s, ChannelId{k}, Command::ProgramEepBlock, b);
          })) {
        return;
      }
      ChannelLine(s, t.eepProgramSuccess, k);
      if (c.autoSequence) {
        StartVerify(s, k);
      } else {
        Success(s, k);
      }
      return;
    case ChannelState::VerifyMain:
      OnVerifyMainReply(s, k, code, length);
      return;
    case ChannelState::VerifyEep:
      OnVerifyEepReply(s, k, code, length);
      return;
    case ChannelState::VerifyMainInProgrammer:
      if (!StatusAccepted(s, k, code)) return;
      if (!Advance(s, k, [&s, k](uint16_t b) {
            return SendDataCommand(s, ChannelId{k}, Command::VerifyMainBlock, b);
          })) {
        return;
      }
      ChannelLine(s, t.mainVerifySuccess, k);
      if (OptionsOf(s, k).programEep) {
        StartVerifyEepInProgrammer(s, k);
      } else if (c.autoSequence) {
        ChipProgrammed(s, k);
      } else {
        Success(s, k);
      }
      return;
    case ChannelState::VerifyEepInProgrammer:
      if (!StatusAccepted(s, k, code)) return;
      if (!Advance(s, k, [&s, k](uint16_t b) {
            return SendEepDataCommand(s, ChannelId{k}, Command::VerifyEepBlock, b);
          })) {
        return;
      }
      ChannelLine(s, t.eepVerifySuccess, k);
      if (c.autoSequence) {
        ChipProgrammed(s, k);
      } else {
        Success(s, k);
      }
      return;
    case ChannelState::WriteOption:
      if (!StatusAccepted(s, k, code)) return;
      ChannelLine(s, t.writeOptionSuccess, k);
      Success(s, k);
      return;
    case ChannelState::ReadMain:
      OnReadMainReply(s, k, code, length);
      return;
    case ChannelState::ReadEep:
      OnReadEepReply(s, k, code, length);
      return;
    case ChannelState::ReadOption:
      if (!StatusAccepted(s, k, code)) return;
      if (code == kResultOk && !DataAccepted(s, k, code, length, 256)) return;
      SuccessSaying(s, k, t.optionReadOut);
      if (const ChipFamily* family = FamilyOf(ChipOf(s, k).vendor)) family->ShowReadOption(s, k);
      return;
    case ChannelState::ReadChecksum:
      if (!DataAccepted(s, k, code, length, 4)) return;
      ChannelLine(
          s,
          Format(t.readChecksumLine, {GetU16(c.packet.data() + 8), GetU16(c.packet.data() + 10)}),
          k);
      Success(s, k);
      return;
    case ChannelState::ReadAddress:
      OnReadAddressReply(s, k, code, length);
      return;
    case ChannelState::ReadChipInfo:
      OnChipInfoReply(s, k, code, length);
      return;
    case ChannelState::TableCommand:
      OnTableReply(s, k, code, length);
      return;
    case ChannelState::FirmwareUpgrade:
      OnUpgradeReply(s, ChannelId{k}, code);
      return;
    case ChannelState::Resync:
      if (code != kResultCrcError && length >= kPacketHeaderLength &&
          c.packet[1] == kIdentityMark[1] && c.packet[2] == kIdentityMark[2]) {
        EndResync(s, k);
      }
      return;
    case ChannelState::Idle:
      return;
  }
}

size_t BytesStillComing(const Station& s, int k) {
  const Channel& c = s.channels[k];
  if (!c.busy || !c.found) return 0;
  // The reply has begun only once its opening delimiter is in; bytes before it are left over,
  // and a reply that has not begun is still wholly to come (its command has just gone out).
  // Stuffed data holds no delimiter, so the first one found is where the reply starts (or
  // earlier, which only shortens the answer).
  const auto* opening =
      c.rxCount == 0 ? nullptr
                     : static_cast<const uint8_t*>(std::memchr(c.rxBuffer.data(), 0xC0, c.rxCount));
  const size_t received =
      opening ? static_cast<size_t>(c.rxBuffer.data() + c.rxCount - opening) : 0;
  size_t payload = 0;
  switch (RowOf(c.state).block) {
    case BlockReply::MainCompared:
      payload = VerifyMainCount(s, k);
      break;
    case BlockReply::MainWhole:
      payload = 4096;
      break;
    case BlockReply::DataFlash:
      payload = EepCount(s, k);
      break;
    case BlockReply::None:
      return 0;
  }
  // Two delimiters around the header, the payload and its two check bytes; stuffing only adds.
  const size_t frame = 2 + kPacketHeaderLength + payload + 2;
  return frame > received ? frame - received : 0;
}

}  // namespace dravon
