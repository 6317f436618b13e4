#include "core/channel_glance.h"

#include <algorithm>
#include <cstdint>

#include "core/channel_states.h"
#include "core/format.h"

namespace dravon {
namespace {

// Rows of the production record still being written: a bar's outcome or count must not get
// ahead of them, so its newest texts wait for the ticket queued last.
bool HoldForRecord(Station& s, uint64_t& held) {
  if (s.record.queued > s.record.done) {
    held = s.record.queued;
    return true;
  }
  held = 0;
  return false;
}

void RefreshTotals(Station& s) {
  if (HoldForRecord(s, s.record.totalsHeld)) return;
  const ChipTally job = JobTotal(s);
  const ChipTally all = SessionTotal(s);
  // Rows the record lacks are said where the counts are, not only in one line of the list; the
  // warning takes the session's place (each bar still shows its session) so the line stays whole.
  std::string caption =
      s.record.missing > 0
          ? Format(s.texts.glanceTotalsJob, {job.passed, job.failed, YieldText(s.texts, job)}) +
                Format(s.texts.glanceRowsMissing, {s.record.missing})
          : Format(s.texts.glanceTotals, {job.passed, job.failed, YieldText(s.texts, job),
                                          all.passed, all.failed, YieldText(s.texts, all)});
  s.window["LabelTotals"].caption = std::move(caption);
}

// Counts never wrap: a station left running for years stops at the largest count.
void Bump(int32_t& count) {
  if (count < INT32_MAX) ++count;
}

// Ten full counters would overflow: the sum stops at the largest count as each one does.
ChipTally Sum(const Station& s, ChipTally Channel::*which) {
  int64_t passed = 0;
  int64_t failed = 0;
  for (const Channel& c : s.channels) {
    passed += (c.*which).passed;
    failed += (c.*which).failed;
  }
  return {static_cast<int32_t>(std::min<int64_t>(passed, INT32_MAX)),
          static_cast<int32_t>(std::min<int64_t>(failed, INT32_MAX))};
}

}  // namespace

std::string YieldText(const Texts& t, const ChipTally& tally) {
  const int64_t ran = int64_t{tally.passed} + tally.failed;
  if (ran <= 0) return t.glanceNoYield;
  // Rounded to the nearest tenth; a yield with a failed chip never reads 100.0 %, one with a
  // passed chip never 0.0 %.
  int64_t tenths = (int64_t{tally.passed} * 2000 + ran) / (2 * ran);
  if (tally.failed > 0) tenths = std::min<int64_t>(tenths, 999);
  if (tally.passed > 0) tenths = std::max<int64_t>(tenths, 1);
  return Format("%d.%d%%", {tenths / 10, tenths % 10});
}

const char* GaugeStepText(const Texts& t, GaugeStep step, const char* command) {
  if (step == GaugeStep::Command) {
    const CommandText* texts = command ? FindCommandText(t, command) : nullptr;
    return texts ? texts->step : "";
  }
  for (const GaugeStepRow& row : kGaugeSteps) {
    if (row.step == step) return t.*row.text;
  }
  return "";
}

GaugeStep StepOfState(ChannelState state) {
  return RowOf(state).step;
}

void ShowGaugeStep(Station& s, int k, GaugeStep step) {
  Gauge& g = s.channels[k].gauge;
  if (g.step == step && g.outcome == RunOutcome::None) return;
  g.step = step;
  g.outcome = RunOutcome::None;
  RefreshGaugeCaption(s, k);
}

void BeginGaugeRun(Station& s, int k) {
  Gauge& g = s.channels[k].gauge;
  if (g.outcome == RunOutcome::None) return;
  g.outcome = RunOutcome::None;
  RefreshGaugeCaption(s, k);
}

void ShowNotConnected(Station& s, int k) {
  Gauge& g = s.channels[k].gauge;
  g.step = GaugeStep::None;
  g.value = 0;
  if (g.outcome == RunOutcome::NotConnected) return;
  g.outcome = RunOutcome::NotConnected;
  RefreshGaugeCaption(s, k);
}

void EndGaugeRun(Station& s, int k, bool failed) {
  Channel& c = s.channels[k];
  c.gauge.step = GaugeStep::None;
  c.gauge.outcome = failed ? RunOutcome::Fail : RunOutcome::Pass;
  if (c.countsChip) {
    c.countsChip = 0;
    CountChip(s, k, !failed);  // refreshes the caption with the counts
    return;
  }
  RefreshGaugeCaption(s, k);
}

void CountChip(Station& s, int k, bool passed) {
  Channel& c = s.channels[k];
  if (c.jobNumber == s.app.jobNumber) Bump(passed ? c.job.passed : c.job.failed);
  Bump(passed ? c.sinceStart.passed : c.sinceStart.failed);
  RefreshGaugeCaption(s, k);
  RefreshTotals(s);
}

void ResetJobTally(Station& s) {
  ++s.app.jobNumber;
  // Whatever was loaded is no longer the released job (opening one names it afterwards).
  s.app.releaseName.clear();
  s.app.releaseDigest.clear();
  s.app.releaseIdentity.clear();
  for (Channel& c : s.channels)
    c.job = ChipTally{};
  RefreshGlance(s);
}

void RefreshGaugeCaption(Station& s, int k) {
  if (HoldForRecord(s, s.record.captionHeld[k])) return;
  const Texts& t = s.texts;
  Channel& c = s.channels[k];
  Gauge& g = c.gauge;
  std::string caption = Format(t.glanceChannel, {k + 1});
  auto add = [&caption](std::string_view piece) {
    if (piece.empty()) return;
    caption += "  ";
    caption += piece;
  };
  // While rows are not kept the warning takes the room of the port and firmware, so that no bar
  // cuts it off.
  const bool unrecorded = s.record.unavailable || s.record.failing;
  if (!unrecorded) {
    if (c.port) add(c.port->Name());
    add(c.firmwareVersion);
  }
  if (g.outcome == RunOutcome::NotConnected) {
    add(t.glanceNotConnected);
  } else if (g.outcome != RunOutcome::None) {
    add(g.outcome == RunOutcome::Pass ? t.glancePass : t.glanceFail);
  } else {
    add(GaugeStepText(t, g.step, c.command));
  }
  if (unrecorded) add(t.glanceUnrecorded);
  std::string tally = Format(t.glanceTally, {c.job.passed, c.job.failed, YieldText(t, c.job),
                                             c.sinceStart.passed, c.sinceStart.failed});
  if (caption == g.caption && tally == g.tally) return;
  g.caption = std::move(caption);
  g.tally = std::move(tally);
  ++g.revision;
}

void RefreshGlance(Station& s) {
  for (int k = 0; k < kChannelCount; ++k)
    RefreshGaugeCaption(s, k);
  RefreshTotals(s);
}

void ReleaseGlance(Station& s) {
  for (int k = 0; k < kChannelCount; ++k) {
    const uint64_t held = s.record.captionHeld[k];
    if (held != 0 && held <= s.record.done) RefreshGaugeCaption(s, k);
  }
  if (s.record.totalsHeld != 0 && s.record.totalsHeld <= s.record.done) RefreshTotals(s);
}

bool AnyProgrammerBusy(const Station& s) {
  for (const Channel& c : s.channels) {
    if (c.busy) return true;
  }
  return false;
}

ChipTally JobTotal(const Station& s) {
  return Sum(s, &Channel::job);
}

ChipTally SessionTotal(const Station& s) {
  return Sum(s, &Channel::sinceStart);
}

}  // namespace dravon
