#include "operations/receive.h"

#include "core/channel_states.h"
#include "core/format.h"
#include "link/identity.h"
#include "link/packet_codec.h"
#include "operations/attempts.h"
#include "operations/chains.h"
#include "operations/discovery.h"
#include "operations/firmware_upgrade.h"
#include "operations/results.h"

namespace dravon {

void ReceiveData(Station& s, int k, const uint8_t* bytes, size_t length) {
  Channel& c = s.channels[k];
  // Bytes and frames keep no channel alive: only the awaited reply does (Dispatch).
  CollectFrames(c, bytes, length, [&s, &c, k](size_t frameLength) {
    if (c.found) {
      Dispatch(s, k, frameLength);
    } else {
      DiscoveryReply(s, k, frameLength);
    }
  });
}

void Dispatch(Station& s, int k, size_t frameLength) {
  Channel& c = s.channels[k];
  size_t length = 0;
  if (UnstuffFrame(c, frameLength, length) != kResultOk) {
    // While waiting for the identity every broken frame is one more left-over.
    if (c.state == ChannelState::Resync) return;
    ReportResult(s, ChannelId{k}, kResultPacketError);
    LoseSync(s, k);
    return;
  }
  const uint8_t* p = c.packet.data();
  const uint8_t result = CheckReply(p, length);
  if (p[0] == kStatusReportMark) {
    HandleStatusReport(s, k);
    return;
  }
  // A reply names no command: one command is outstanding at a time, and a frame is its reply
  // only while it is awaited. While the operator looks at a mismatch nothing is outstanding.
  if (!c.replyAwaited || c.askingOperator) return;
  // The answer to a probe is the one reply that shows what it is: while resynchronising nothing
  // else counts, and at any other time it answers an earlier probe, never the command.
  const bool identity = HasIdentityMarks(p, length) && result != kResultCrcError;
  if (identity != (c.state == ChannelState::Resync)) return;
  c.replyAwaited = 0;
  // The programmer is at work: the next block gets its own time (a longer step keeps its own).
  if (c.timeoutTicks < 1000) c.timeoutTicks = 1000;
  if (result == kResultOk && RowOf(c.state).statusOnly) {
    const std::string_view text = s.texts.dataWhereStatusAwaited;
    EndAttempt(s, k, true, std::nullopt, text);
    ChannelLine(s, text, k);
    FinishChannel(s, k, true);
    // Data out of turn may be the late answer to an earlier command; what follows it is unsure.
    LoseSync(s, k);
    return;
  }
  HandleReply(s, k, result, length);
  // A damaged frame may have been noise, not the reply, which may still come.
  if (result == kResultCrcError && !c.busy) LoseSync(s, k);
}

void Timer1Tick(Station& s) {
  // Rows kept beside the loop since the last tick: what waited for them is shown first.
  PickUpRecordOutcomes(s);
  for (int k = 0; k < kChannelCount; ++k) {
    Channel& c = s.channels[k];
    if (!c.busy || c.askingOperator) continue;
    if (c.tickProgress && c.gauge.value < c.gauge.maximum) ++c.gauge.value;
    if (c.timeoutTicks > 0) --c.timeoutTicks;
    if (c.timeoutTicks == 0) {
      EndAttempt(s, k, true, std::nullopt, s.texts.commandTimeOut);
      ChannelLine(s, s.texts.commandTimeOut, k);
      ChannelLine(s, Format(s.texts.checkCableHint, {c.port ? c.port->Name() : std::string()}), k);
      FinishChannel(s, k, true);
      // The programmer may still answer the command that timed out.
      if (c.found) LoseSync(s, k);
    }
  }
  SearchTick(s);
}

void ReceiveError(Station& s, int k) {
  // A partial frame cannot complete after lost bytes; the running step is left to its reply
  // or its time-out. The other ports lost nothing.
  if (k >= 0 && k < kChannelCount) s.channels[k].rxCount = 0;
}

}  // namespace dravon
