#include "operations/results.h"

#include <algorithm>
#include <optional>

#include "core/channel_glance.h"
#include "core/format.h"
#include "job/run_job.h"
#include "link/commands.h"
#include "link/packet_codec.h"
#include "operations/attempts.h"

namespace dravon {
namespace {

const char* FindCode(const CodeText* table, int count, uint8_t code) {
  for (int i = 0; i < count; ++i) {
    if (table[i].code == code) return table[i].text;
  }
  return nullptr;
}

}  // namespace

void ChannelLine(Station& station, std::string_view text, int channel) {
  // Built up piece by piece: GCC 12 warns about the temporaries of a chained "+" at -O3.
  std::string line = "C";
  line += std::to_string(channel + 1);
  line += " : ";
  line += text;
  AddInfoLine(station, line);
  Channel& c = station.channels[channel];
  c.lastLine.assign(text);
  // The chip being programmed keeps its channel's latest word for its row in the record.
  if (c.attempt.operation != ChipOperation::None) c.attempt.message.assign(text);
}

void ArmChannel(Station& station, int channel, uint16_t timeoutTicks, uint32_t size,
                ProgressMode mode) {
  Channel& c = station.channels[channel];
  c.blockIndex = 0;
  c.timeoutTicks = timeoutTicks;
  c.busy = 1;
  uint32_t blocks = size / 1024 + (size % 1024 != 0 ? 1 : 0);
  c.totalBlocks = static_cast<uint16_t>(std::min<uint32_t>(blocks, 0xFFFF));
  if (mode == ProgressMode::Tick) {
    c.gauge.value = timeoutTicks / 100 + 10;
    c.gauge.maximum = timeoutTicks;
  } else if (size == 0) {
    c.gauge.value = 2;
    c.gauge.maximum = 4;
  } else {
    c.gauge.value = 4;
    c.gauge.maximum = c.totalBlocks;
  }
  c.gauge.colour = GaugeColour::Blue;
  ShowGaugeStep(station, channel, StepOfState(c.state));
}

namespace {

// Ends the channel's chain. A channel that was running gets its verdict here, once; one that
// had already ended (a broken frame or a late reply after its result) keeps the verdict it has.
// Returns whether this call set it.
bool EndChannel(Channel& c, bool failed, std::optional<uint8_t> code) {
  const bool running = c.busy != 0;
  c.busy = 0;
  c.state = ChannelState::Idle;
  c.afterResync = nullptr;
  if (!running) return false;
  c.outcome = failed ? RunOutcome::Fail : RunOutcome::Pass;
  c.outcomeHasCode = failed && code.has_value();
  c.outcomeCode = failed ? code.value_or(0) : 0;
  c.gauge.colour = failed ? GaugeColour::Red : GaugeColour::Blue;
  c.gauge.value = c.gauge.maximum;
  return true;
}

// What the operator must know once a chain has ended: a read that failed left the images
// alone, and the chip that got this channel's serial number passed or failed.
void ReportEnd(Station& station, int channel, bool failed, ChannelState was, bool ended) {
  Channel& c = station.channels[channel];
  const Texts& t = station.texts;
  if (!ended) return;
  EndGaugeRun(station, channel, failed);
  if (was == ChannelState::FirmwareUpgrade) {
    // An upgrade that ended early leaves a programmer that must not get a job on its own.
    c.upgrading = 0;
    c.upgradeFailed = failed;
    if (failed) station.app.upgradeFailed = 1;
  }
  if (failed && (was == ChannelState::ReadMain || was == ChannelState::ReadEep)) {
    ChannelLine(station, t.readIncomplete, channel);
  }
  if (!c.snPending) return;
  c.snPending = 0;
  ChannelLine(station, Format(failed ? t.snFailed : t.snPassed, {c.serialNumber}), channel);
}

}  // namespace

void FinishChannel(Station& station, int channel, bool failed) {
  const ChannelState was = station.channels[channel].state;
  const bool ended = EndChannel(station.channels[channel], failed, std::nullopt);
  EndAttempt(station, channel, failed, std::nullopt, {});
  ReportEnd(station, channel, failed, was, ended);
  if (ended) station.channels[channel].outcomeText = station.channels[channel].lastLine;
}

void LoseSync(Station& station, int channel) {
  Channel& c = station.channels[channel];
  c.needsResync = 1;
  c.afterResync = nullptr;
  // Asked at once, the programmer has often answered before the operator starts again.
  c.state = ChannelState::Resync;
  c.rxCount = 0;
  // A probe that cannot go out now is sent again, and its failure reported, at the next start.
  static_cast<void>(ProbeSent(station, channel));
}

void EndResync(Station& station, int channel) {
  Channel& c = station.channels[channel];
  c.needsResync = 0;
  c.busy = 0;
  c.state = ChannelState::Idle;
  auto start = std::move(c.afterResync);
  c.afterResync = nullptr;
  if (start) start(station, channel);
}

void LaunchOnChannel(Station& station, int channel,
                     const std::function<void(Station&, int)>& start) {
  Channel& c = station.channels[channel];
  // Every run has its job: a start outside any click freezes the station as it stands.
  if (!c.runJob) c.runJob = FreezeRunJob(station);
  c.outcome = RunOutcome::None;
  c.outcomeHasCode = 0;
  c.outcomeCode = 0;
  c.outcomeText.clear();
  c.offline = 0;
  c.jobNumber = station.app.jobNumber;
  BeginGaugeRun(station, channel);
  // A channel that ended with a command still unanswered could take that answer for the next.
  if (c.replyAwaited) c.needsResync = 1;
  if (!c.needsResync) {
    start(station, channel);
    return;
  }
  c.state = ChannelState::Resync;
  ChannelLine(station, station.texts.resyncWaiting, channel);
  // The programmer answers the probe only once it has done with the command that timed out,
  // which may be the longest step there is (an erase).
  ArmChannel(station, channel, kResyncTicks, 0, ProgressMode::Tick);
  c.rxCount = 0;
  c.afterResync = start;
  if (!ProbeSent(station, channel)) CommandNotSent(station, channel);
}

void CommandNotSent(Station& station, int channel) {
  Channel& c = station.channels[channel];
  const std::string port = c.port ? c.port->Name() : std::string();
  ChannelLine(station, Format(station.texts.commandNotSent, {port}), channel);
  if (c.busy) FinishChannel(station, channel, true);
}

bool Sent(Station& station, int channel, bool sent) {
  if (sent) station.channels[channel].replyAwaited = 1;
  if (!sent) CommandNotSent(station, channel);
  return sent;
}

bool ProbeSent(Station& station, int channel) {
  if (!SendIdentify(station, channel)) return false;
  station.channels[channel].replyAwaited = 1;
  return true;
}

std::string ErrorMessage(const Texts& texts, uint8_t code) {
  if (const char* t = FindCode(texts.wholeByteCodes, texts.wholeByteCodeCount, code)) return t;
  if (const char* t = FindCode(texts.lowBitsCodes, texts.lowBitsCodeCount, code & 0x7F)) return t;
  return Format(texts.operationFailedCode, {code, code});
}

void ReportResult(Station& station, ChannelId id, uint8_t code) {
  const int channel = Index(id);
  const bool failed = code != kResultOk && code != kResultSuccess;
  const ChannelState was = station.channels[channel].state;
  const bool ended = EndChannel(station.channels[channel], failed, code);
  const std::string text =
      failed ? ErrorMessage(station.texts, code) : std::string(station.texts.operationSuccess);
  // The chip's row is kept before the operator is told.
  EndAttempt(station, channel, failed, code, text);
  ChannelLine(station, text, channel);
  ReportEnd(station, channel, failed, was, ended);
  if (ended) station.channels[channel].outcomeText = station.channels[channel].lastLine;
}

void HandleStatusReport(Station& station, int channel) {
  Channel& c = station.channels[channel];
  const uint8_t* p = c.packet.data();
  uint8_t sum = 0;
  for (int i = 0; i < 8; ++i)
    sum = static_cast<uint8_t>(sum + p[i]);
  if (sum != 0) {
    // An off-line chip's outcome may be in it: never dropped without a word.
    if (c.reportsDropped < UINT32_MAX) ++c.reportsDropped;
    ChannelLine(station, Format(station.texts.statusReportDropped, {c.reportsDropped}), channel);
    return;
  }
  // A channel whose own run has ended keeps its verdict: a report can only be about a chip its
  // programmer runs on its own, and this programmer was not told to.
  if (!c.busy && c.outcome != RunOutcome::None && !c.offline) return;
  // An idle programmer that reports works on its own until this program starts a run on it.
  if (!c.busy) c.offline = 1;
  uint8_t phase = p[1];
  uint8_t result = p[2];
  uint16_t count = GetU16(p + 3);
  uint16_t total = GetU16(p + 5);
  const Texts& t = station.texts;
  Gauge& g = c.gauge;
  auto halfway = [&](const char* text) {
    ChannelLine(station, text, channel);
    g.value = 50;
    g.maximum = 100;
  };
  switch (phase) {
    case kPhaseInitInterface:
      ShowGaugeStep(station, channel, GaugeStep::Interface);
      ChannelLine(station, t.phaseInitInterface, channel);
      g.value = 5;
      g.maximum = 100;
      g.colour = GaugeColour::Blue;
      break;
    case kPhaseBlankCheck:
      ShowGaugeStep(station, channel, GaugeStep::BlankCheck);
      halfway(t.phaseBlankCheck);
      break;
    case kPhaseErase:
      ShowGaugeStep(station, channel, GaugeStep::Erase);
      halfway(t.phaseErase);
      break;
    case kPhaseProgramMain:
      ShowGaugeStep(station, channel, GaugeStep::Program);
      if (count == 0) ChannelLine(station, t.phaseProgramMain, channel);
      g.value = count + 2;
      g.maximum = total;
      g.colour = GaugeColour::Blue;
      break;
    case kPhaseProgramEep:
      ShowGaugeStep(station, channel, GaugeStep::Program);
      if (count == 0) ChannelLine(station, t.phaseProgramEep, channel);
      g.value = count + 2;
      g.maximum = total;
      break;
    case kPhaseVerifyMain:
      ShowGaugeStep(station, channel, GaugeStep::Verify);
      halfway(t.phaseVerifyMain);
      g.colour = GaugeColour::Blue;
      break;
    case kPhaseVerifyEep:
      ShowGaugeStep(station, channel, GaugeStep::Verify);
      halfway(t.phaseVerifyEep);
      break;
    case kPhaseOptionBytes:
      ShowGaugeStep(station, channel, GaugeStep::Options);
      halfway(t.phaseOptionBytes);
      break;
    case kPhaseCompleted: {
      // A run of this program's ends by its own result, never by a report.
      if (c.busy) break;
      std::string line = t.programmingCompleted;
      if (result == kResultSuccess) {
        ++c.okCount;
        g.colour = GaugeColour::Blue;
        line += t.completedSuccess;
      } else {
        ++c.ngCount;
        g.colour = GaugeColour::Red;
        line += Format(t.completedFailed, {result});
      }
      RecordOfflineReport(station, channel, result, result == kResultSuccess, line);
      ChannelLine(station, line, channel);
      ChannelLine(station, Format(t.okNgCounts, {c.okCount, c.ngCount}), channel);
      g.value = g.maximum;
      // The programmer ran the chip on its own: its chip counts as an on-line run's does, on the
      // bar and in the record; the verdict of the run that started it stays its own.
      c.countsChip = 1;
      EndGaugeRun(station, channel, result != kResultSuccess);
      break;
    }
    default:
      break;
  }
}

}  // namespace dravon
