// Start-up of the production record: the file found or made, installed as the station's sink.
#pragma once

#include "core/station.h"

namespace dravon {

// Opens DravonRecord.db in the program's folder, or else in the system log folder, installs it
// and says in the information list where it is kept; a record that cannot be opened anywhere
// is said too, and the program goes on without one.
void OpenProductionRecord(Station& station);
// The program ends: waits a few seconds at most for the rows still being written, shows what
// waited for them, and says so when some were not written in that time.
void CloseProductionRecord(Station& station);
// How long the end of the program waits for the record.
inline constexpr int kRecordCloseWaitMs = 5000;

}  // namespace dravon
