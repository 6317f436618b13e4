#include "operations/receive.h"

#include "core/format.h"
#include "link/packet_codec.h"
#include "operations/attempts.h"
#include "operations/chains.h"
#include "operations/discovery.h"
#include "operations/firmware_upgrade.h"
#include "operations/results.h"

namespace dravon {

void ReceiveData(Station& s, int k, const uint8_t* bytes, size_t length) {
  Channel& c = s.channels[k];
  CollectFrames(c, bytes, length, [&s, &c, k](size_t frameLength) {
    // Only a whole frame shows the programmer is at work; noise keeps no channel alive, and a
    // step that was given longer (an erase) keeps its time.
    if (c.timeoutTicks < 1000) c.timeoutTicks = 1000;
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
    ReportResult(s, kResultPacketError, k);
    LoseSync(s, k);
    return;
  }
  const uint8_t result = CheckReply(c.packet.data(), length);
  if (c.packet[0] == kStatusReportMark) {
    HandleStatusReport(s, k);
    return;
  }
  // A reply to an earlier command (one that came after its time-out) is not this step's answer;
  // while the operator looks at a mismatch nothing is outstanding on the channel.
  if (c.packet[0] != c.awaitedCode || c.askingOperator) return;
  HandleReply(s, k, result, length);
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
