/*
 * Opens the production record at start-up and drains it at exit. OpenProductionRecord tries the
 * data folder first, then the system log folder, and keeps the outcome in s.record (path, sink,
 * serial ledger and the unavailable and failing flags), saying each step in the information list.
 * CloseProductionRecord does nothing when no sink was installed.
 */
#include "app/production_record_setup.h"

#include <filesystem>
#include <system_error>

#include "core/channel_glance.h"
#include "core/file_io.h"
#include "core/format.h"
#include "core/info_list.h"
#include "operations/attempts.h"
#include "persistence/log_files.h"
#include "persistence/production_record.h"
#include "persistence/record_writer.h"
#include "persistence/serial_ledger.h"

namespace dravon {

void OpenProductionRecord(Station& s) {
  const Texts& t = s.texts;
  std::string error;
  std::string path = RecordPathIn(s.app.DataFolder());
  auto record = RecordWriter::Open(path, error);
  // Cleared first so an error from an earlier open does not linger; after this it keeps the first
  // error seen, whether from the data folder or from the ledger.
  s.record.ledgerLost.clear();
  if (!record) {
    s.record.ledgerLost = error;
    AddInfoLine(s, Format(t.recordNotInProgramDir, {error}));
    const std::string folder = SystemLogFolder(s);
    std::error_code ignored;
    // A folder that cannot be made is not reported here; the second Open then fails and is
    // reported below.
    std::filesystem::create_directories(Utf8Path(folder), ignored);
    path = RecordPathIn(folder);
    record = RecordWriter::Open(path, error);
  }
  if (!record) {
    AddInfoLine(s, Format(t.recordUnavailable, {error}));
    // The station goes on without a sink; refreshing the glance lets the window show that state.
    s.record.unavailable = 1;
    s.record.problem = error;
    RefreshGlance(s);
    return;
  }
  s.record.path = path;
  s.record.failing = 0;
  s.record.unavailable = 0;
  s.record.sink = std::move(record);
  AddInfoLine(s, Format(t.recordKeptIn, {path}));
  // The panel's numbers given are kept beside the rows, so no later run gives one again.
  s.record.serials = RecordSerialLedger::Open(path, error);
  // A ledger that fails does not undo the record: rows are still written, and only the given
  // numbers go unkept.
  if (!s.record.serials) {
    AddInfoLine(s, Format(t.snLedgerFailed, {error}));
    if (s.record.ledgerLost.empty()) s.record.ledgerLost = error;
  }
}

void CloseProductionRecord(Station& s) {
  // Returns at once when there is no sink, or when DrainRecord reports every queued row written
  // within the wait.
  if (!s.record.sink || DrainRecord(s, kRecordCloseWaitMs)) return;
  RecordState& r = s.record;
  const uint64_t left = r.queued - r.done;
  // The list keeps everything: what waited is shown, followed by what the record may lack.
  r.done = r.queued;
  s.info.Release(r.done);
  ReleaseGlance(s);
  AddInfoLine(s, Format(s.texts.recordNotDrained, {left, kRecordCloseWaitMs / 1000}));
}

}  // namespace dravon
