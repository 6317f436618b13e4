// The "Production Record" view as a model the host shows: the filters as the operator typed
// them, the rows they let through, the CSV export of those rows and the chips per hour of the
// day shown. The Qt dialog only binds its widgets to it and calls apply and exportCsv.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogs/record_view.h"
#include "core/platform.h"
#include "core/station.h"
#include "persistence/production_record.h"

namespace dravon {

// A view of more rows than this shows the newest ones: the list and the export stay bounded
// however large the record has grown.
inline constexpr size_t kRecordViewMaxRows = 5000;

// Fills the model's captions and today's date as the first filter.
void PrepareRecordView(Station& station, RecordViewModel& model);
// Reads the record through the filters: rows, cells, status and hours. A filter that does not
// read is said in a box and the view keeps what it showed; false then.
bool ApplyRecordFilter(Station& station, RecordViewModel& model);
// Asks for a file and writes the rows shown as CSV; an existing file is replaced only once the
// whole export is written. False when nothing was written.
bool ExportRecordView(Station& station, const RecordViewModel& model);
// The chips per local hour of day among rows that programmed or verified a chip.
std::array<HourFigures, 24> HoursOfDay(const std::vector<StoredAttempt>& rows,
                                       std::string_view day);

// The menu item: the view over the station's record.
void ProductionRecord1Click(Station& station);

}  // namespace dravon
