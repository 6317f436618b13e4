/*
 * Drives the production record view through a RecordViewModel. ProductionRecord1Click prepares the
 * captions and the default date, wires apply and exportCsv to ApplyRecordFilter and
 * ExportRecordView, runs a first query when a record path is known, and hands the model to the
 * host dialog. ApplyRecordFilter opens its own read-only ProductionRecord on s.record.path and
 * fills the rows, display cells, a status line and the pass and fail counts per hour for one day.
 * ExportRecordView writes exactly the rows the model currently holds.
 */
#include "app/record_view.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/file_io.h"
#include "core/format.h"
#include "core/main_window_model.h"
#include "core/numbers.h"

namespace dravon {
namespace {

const char kCsvFilter[] = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";

// Only attempts that ran Auto, Program or Verify count in the hourly chart; rows of any other
// operation are skipped.
bool CountsChip(const StoredAttempt& row) {
  const ChipOperation operation = row.attempt.operation;
  return operation == ChipOperation::Auto || operation == ChipOperation::Program ||
         operation == ChipOperation::Verify;
}

// "2026-12-12T17:58:30.123+01:00" as "2026-12-12 17:58:30".
std::string ShownTime(const std::string& local) {
  // A text of 10 characters or fewer comes back unchanged.
  std::string shown = local.substr(0, std::min<size_t>(local.size(), 19));
  if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
  return shown;
}

// The channel is shown 1-based, so channel 0 shows as 1; the serial is 0x with eight hex digits,
// or blank when the attempt has none.
std::vector<std::string> Cells(const Texts& t, const StoredAttempt& row) {
  const ChipAttempt& a = row.attempt;
  return {ShownTime(row.stamp.timeLocal),
          Format(t.glanceChannel, {a.channel + 1}),
          a.port,
          std::string(OperationName(a.operation)),
          a.chip,
          a.image,
          a.serial ? Format("0x%0.8x", {*a.serial}) : std::string(),
          a.passed ? t.recordViewPassed : t.recordViewFailed,
          a.message};
}

// Empty text means no bound: it succeeds and leaves out empty. The caller passes endOfDay true for
// the "to" field and false for "from".
bool ReadTime(Station& s, const std::string& text, bool endOfDay, std::optional<int64_t>& out) {
  out.reset();
  if (text.empty()) return true;
  int64_t us = 0;
  if (!ParseLocalTime(text, endOfDay, us)) {
    s.host.ShowMessage(BoxKind::Error, Format(s.texts.recordViewBadTime, {text}));
    return false;
  }
  out = us;
  return true;
}

}  // namespace

void PrepareRecordView(Station& s, RecordViewModel& m) {
  const Texts& t = s.texts;
  m.caption = t.recordViewCaption;
  m.fromCaption = t.recordViewFrom;
  m.toCaption = t.recordViewTo;
  m.channelCaption = t.recordViewChannel;
  m.resultCaption = t.recordViewResult;
  m.serialCaption = t.recordViewSerial;
  m.imageCaption = t.recordViewImage;
  m.applyCaption = t.recordViewApply;
  m.exportCaption = t.recordViewExport;
  m.closeCaption = t.recordViewClose;
  // Item 0 means all channels, so item k is channel k, matching the range test on m.channel in
  // ApplyRecordFilter.
  m.channelItems = {t.recordViewAll};
  for (int k = 1; k <= kChannelCount; ++k)
    m.channelItems.push_back(Format(t.glanceChannel, {k}));
  // Index 0 is all, 1 passed and 2 failed, as ApplyRecordFilter reads m.result.
  m.resultItems = {t.recordViewAll, t.recordViewPassed, t.recordViewFailed};
  m.columns = SplitItems(t.recordViewColumns);
  // Today's chips first: the record of a busy line is long.
  if (s.record.sink) m.from = LocalTimeText(s.record.sink->NowUs()).substr(0, 10);
}

bool ApplyRecordFilter(Station& s, RecordViewModel& m) {
  const Texts& t = s.texts;
  RecordFilter filter;
  // Both times are checked before anything else; a bad one has already shown its box.
  if (!ReadTime(s, m.from, false, filter.fromUs) || !ReadTime(s, m.to, true, filter.toUs)) {
    return false;
  }
  // Index 0 and out-of-range values leave the channel filter unset.
  if (m.channel >= 1 && m.channel <= kChannelCount) filter.channel = m.channel;
  // For example, result 1 sets passed to true, 2 sets it to false, and 0 leaves it unset.
  if (m.result == 1 || m.result == 2) filter.passed = m.result == 1;
  if (!m.serial.empty()) {
    const auto serial = ParseInteger(m.serial, IntegerWidth::Bits64);
    // Only values from 0 to UINT32_MAX fit the 32-bit filter; e.g. 4294967296 is refused.
    if (!serial || *serial < 0 || *serial > int64_t{UINT32_MAX}) {
      s.host.ShowMessage(BoxKind::Error, Format(t.notValidInteger, {m.serial}));
      return false;
    }
    filter.serial = static_cast<uint32_t>(*serial);
  }
  if (s.record.path.empty()) {
    s.host.ShowMessage(BoxKind::Information, t.recordViewNoRecord);
    return false;
  }
  // A reader of its own: the station's writer goes on meanwhile.
  std::string error;
  auto record = ProductionRecord::Open(s.record.path, ProductionRecord::Mode::Read, error);
  // Only the newest rows are read: a record of years stays a bounded read.
  filter.imagePart = m.image;
  filter.newest = kRecordViewMaxRows;
  std::vector<StoredAttempt> rows;
  int64_t found = 0;
  // Count gives the total number of matching rows, and Query gives at most kRecordViewMaxRows of
  // them. On any failure the model is not touched, so the view keeps its earlier rows.
  if (!record || !record->Count(filter, found, error) || !record->Query(filter, rows, error)) {
    s.host.ShowMessage(BoxKind::Error, Format(t.recordViewReadFailed, {error}));
    return false;
  }
  m.rows = std::move(rows);
  m.cells.clear();
  m.cells.reserve(m.rows.size());
  for (const StoredAttempt& r : m.rows)
    m.cells.push_back(Cells(t, r));
  // For example, 7200 found with 5000 read gives the cut message with both numbers.
  m.status = found > static_cast<int64_t>(m.rows.size())
                 ? Format(t.recordViewCut, {found, m.rows.size()})
                 : Format(t.recordViewCount, {m.rows.size()});
  // The chart shows the day of the last row; with no rows it falls back to the date part of the
  // from field.
  m.chartDay = m.rows.empty() ? m.from.substr(0, std::min<size_t>(m.from.size(), 10))
                              : m.rows.back().stamp.timeLocal.substr(0, 10);
  m.chartCaption = Format(t.recordViewChart, {m.chartDay});
  m.hours = HoursOfDay(m.rows, m.chartDay);
  return true;
}

std::array<HourFigures, 24> HoursOfDay(const std::vector<StoredAttempt>& rows,
                                       std::string_view day) {
  std::array<HourFigures, 24> hours{};
  for (const StoredAttempt& r : rows) {
    // "YYYY-MM-DDTHH:..." in local time; anything shorter is no row of that day.
    const std::string& local = r.stamp.timeLocal;
    // A row is skipped unless it counts, is at least 13 characters long (enough to reach the hour)
    // and its first 10 characters equal day.
    if (!CountsChip(r) || local.size() < 13 || local.compare(0, 10, day) != 0) continue;
    const char h1 = local[11];
    const char h2 = local[12];
    if (!std::isdigit(static_cast<unsigned char>(h1)) ||
        !std::isdigit(static_cast<unsigned char>(h2))) {
      continue;
    }
    // For example, digits '0' and '9' give hour 9; anything above 23 is dropped.
    const int hour = (h1 - '0') * 10 + (h2 - '0');
    if (hour > 23) continue;
    ++(r.attempt.passed ? hours[hour].passed : hours[hour].failed);
  }
  return hours;
}

bool ExportRecordView(Station& s, const RecordViewModel& m) {
  FileDialogRequest request;
  request.filter = kCsvFilter;
  request.defaultExtension = "csv";
  auto choice = s.host.SaveFileDialog(request);
  if (!choice) return false;
  const std::string& path = choice->path;
  // Written beside the target and put in its place only when whole: a failed export leaves
  // the file that was there.
  const std::filesystem::path target = Utf8Path(path);
  std::filesystem::path part = target;
  part += ".part";
  bool ok = false;
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    std::string text = CsvHeader();
    for (const StoredAttempt& r : m.rows)
      text += CsvLine(r);
    // ok is true only when the file opened and the whole text was written and flushed.
    ok = out && out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush();
  }
  std::string error;
  // The system error is taken right after the failed write, before other calls can change it.
  if (!ok) error = LastSystemError();
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(part, target, ec);
    if (ec) error = ec.message();
  }
  if (!error.empty()) {
    // The part file is removed on either kind of failure; a file that is not there is absorbed by
    // ec.
    std::filesystem::remove(part, ec);
    s.host.ShowMessage(BoxKind::Error, Format(s.texts.fileWriteError, {path, error}));
    return false;
  }
  s.host.ShowMessage(BoxKind::Information,
                     Format(s.texts.recordViewExported, {m.rows.size(), path}));
  return true;
}

void ProductionRecord1Click(Station& s) {
  RecordViewModel model;
  PrepareRecordView(s, model);
  // The lambdas capture the local model by reference, so they are valid only while RunDialog runs.
  model.apply = [&s, &model] { ApplyRecordFilter(s, model); };
  model.exportCsv = [&s, &model] { ExportRecordView(s, model); };
  // With no record path the first apply is skipped, so the dialog opens empty and does not show
  // the no-record box.
  if (!s.record.path.empty()) ApplyRecordFilter(s, model);
  s.host.RunDialog(model);
}

}  // namespace dravon
