/*
 * Builds and queues the production record's rows. BeginJob fills the fields a command's chips
 * share, BeginAttempt copies them into a channel's attempt with its port, programmer and serial
 * number, and EndAttempt or RecordOfflineReport hands a row to the sink. PickUpRecordOutcomes
 * reads what the sink finished, releases held info lines up to it, counts lost rows and says once
 * when writing fails or recovers.
 */
#include "operations/attempts.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "core/channel_glance.h"
#include "core/format.h"
#include "core/info_list.h"
#include "images/digests.h"
#include "job/run_job.h"

namespace dravon {
namespace {

// A failed write is said once; the next good one says the record is written again.
void Written(Station& s, bool ok, const std::string& error) {
  RecordState& r = s.record;
  // Clearing unrecordedAccepted means a later failure asks the operator again in
  // ProgramUnrecordedConfirmed.
  if (ok && r.failing) {
    r.failing = 0;
    r.unrecordedAccepted = 0;
    AddInfoLine(s, s.texts.recordWritingAgain);
    RefreshGlance(s);
  } else if (!ok && !r.failing) {
    r.failing = 1;
    r.problem = error;
    AddInfoLine(s, Format(s.texts.recordWriteFailed, {error}));
    RefreshGlance(s);
  }
}

}  // namespace

bool OperationUsesImage(ChipOperation operation) {
  return operation == ChipOperation::Auto || operation == ChipOperation::Program ||
         operation == ChipOperation::Verify || operation == ChipOperation::Download;
}

void BeginJob(Station& s, ChipOperation operation, const RunJob& run) {
  if (!s.record.sink) return;
  ChipAttempt& job = s.record.job;
  // Reset first, so a job that gives no image leaves the image and digest fields empty rather than
  // those of the previous job.
  job = ChipAttempt{};
  job.operation = operation;
  job.chip = run.chip.chipName;
  job.project = run.projectPath;
  job.releaseName = run.releaseName;
  job.releaseDigest = run.releaseDigest;
  job.operatorName = run.operatorName;
  if (!OperationUsesImage(operation) || !run.imageLoaded || !run.hasDigest) return;
  // The bytes a chip of this job is given: the used main range, then the data flash when the
  // job programs it.
  job.image = run.imageName;
  job.acc32 = run.sums.fileAcc32;
  job.crc32 = run.digest.crc32;
  job.sha256 = run.digest.sha256;
}

void BeginJob(Station& s, ChipOperation operation) {
  if (!s.record.sink) return;
  const bool image = OperationUsesImage(operation);
  BeginJob(s, operation, *FreezeRunJob(s, JobSettings{}, image));
}

void BeginAttempt(Station& s, int k) {
  if (!s.record.sink) return;
  Channel& c = s.channels[k];
  c.attempt = s.record.job;
  c.attempt.channel = k;
  c.attempt.port = c.port ? c.port->Name() : std::string();
  c.attempt.programmer = c.programmer;
  c.attempt.firmware = c.firmware;
  c.attempt.serial = c.snActive != 0 ? std::optional<uint32_t>(c.serialNumber) : std::nullopt;
  c.attempt.startedUs = s.record.sink->NowUs();
}

void EndAttempt(Station& s, int k, bool failed, std::optional<uint8_t> code,
                std::string_view message) {
  ChipAttempt& a = s.channels[k].attempt;
  // Operation None marks a channel with no open attempt; setting it back to None after queuing
  // makes a second EndAttempt for the same chip write nothing.
  if (a.operation == ChipOperation::None || !s.record.sink) return;
  a.endedUs = s.record.sink->NowUs();
  a.passed = !failed;
  a.code = code;
  // Without a text of its own, the row says the last line its channel showed for this chip.
  if (!message.empty()) a.message = std::string(message);
  // queued keeps what the sink returns, the value RecordPending compares with done.
  s.record.queued = s.record.sink->QueueAttempt(a);
  a.operation = ChipOperation::None;
  // A sink that kept the row at once has its outcome now: nothing waits.
  PickUpRecordOutcomes(s);
}

void RecordOfflineReport(Station& s, int k, uint8_t code, bool passed, std::string_view message) {
  if (!s.record.sink) return;
  const Channel& c = s.channels[k];
  OfflineReport r;
  r.atUs = s.record.sink->NowUs();
  r.channel = k;
  r.port = c.port ? c.port->Name() : std::string();
  r.programmer = c.programmer;
  r.firmware = c.firmware;
  r.code = code;
  r.passed = passed;
  r.okCount = c.okCount;
  r.ngCount = c.ngCount;
  r.message = std::string(message);
  if (c.runJob) {
    r.releaseName = c.runJob->releaseName;
    r.releaseDigest = c.runJob->releaseDigest;
  }
  r.operatorName = s.app.operatorName;
  if (c.offlinePlan.set) {
    r.planFirst = c.offlinePlan.first;
    r.planStep = c.offlinePlan.step;
    r.planCount = c.offlinePlan.count;
  }
  s.record.queued = s.record.sink->QueueOfflineReport(r);
  PickUpRecordOutcomes(s);
}

void PickUpRecordOutcomes(Station& s) {
  RecordState& r = s.record;
  if (!r.sink) return;
  r.outcomes.clear();
  r.sink->TakeOutcomes(r.outcomes);
  const uint64_t missing = r.missing;
  for (const RecordOutcome& o : r.outcomes) {
    const uint64_t before = r.done;
    // done only grows, so an outcome for rows already done adds nothing. Example: done 5, a failed
    // outcome up to 8 adds 3 to missing.
    r.done = std::max(r.done, o.upTo);
    if (!o.ok) r.missing += r.done - before;
    // Lost rows too: the list still has everything, and says that they are lost.
    s.info.Release(r.done);
    Written(s, o.ok, o.error);
  }
  // A change in lost rows needs the full glance refresh; otherwise ReleaseGlance is enough when
  // any outcome came in.
  if (r.missing != missing) {
    RefreshGlance(s);
  } else if (!r.outcomes.empty()) {
    ReleaseGlance(s);
  }
}

bool ProgramUnrecordedConfirmed(Station& s) {
  RecordState& r = s.record;
  // Asks only while the record is unavailable or failing, and only until the operator has accepted
  // once.
  if (!(r.unavailable || r.failing) || r.unrecordedAccepted) return true;
  if (!s.host.AskConfirm(Format(s.texts.recordGoOnUnrecorded, {r.problem}))) return false;
  r.unrecordedAccepted = 1;
  return true;
}

bool RecordPending(const Station& s) {
  return s.record.queued > s.record.done || !s.info.Held().empty();
}

bool DrainRecord(Station& s, int timeoutMs) {
  if (!s.record.sink) return true;
  // Outcomes are picked up even when the wait timed out, so rows done in time still release their
  // lines.
  const bool drained = s.record.sink->Drain(timeoutMs);
  PickUpRecordOutcomes(s);
  return drained;
}

}  // namespace dravon
