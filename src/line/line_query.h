// The line as a whole, read from the line server: the rows of every station (the same rows and
// exports as the local record's) and the yield per station and channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line/line_server.h"
#include "persistence/production_record.h"

namespace dravon {

// Chips passed and failed on one channel of one station.
struct YieldRow {
  std::string station;
  int channel = 0;  // 1..10
  int64_t passed = 0;
  int64_t failed = 0;
};

// A filter on the line's rows: the record's filter plus a station ("" for all).
struct LineFilter {
  RecordFilter record;
  std::string station;
};

// Rows in time order (then station and local id); id is the station's own local id.
bool QueryLineRows(LineServer& server, const LineFilter& filter, std::vector<StoredAttempt>& rows,
                   std::string& error);
bool QueryLineOffline(LineServer& server, const LineFilter& filter, std::vector<StoredReport>& rows,
                      std::string& error);
// Chip attempts passed and failed per station and channel, in that order.
bool QueryLineYield(LineServer& server, const LineFilter& filter, std::vector<YieldRow>& rows,
                    std::string& error);
// The same from rows already read (the local record).
std::vector<YieldRow> YieldOf(const std::vector<StoredAttempt>& rows);

// Yield as a percentage with one decimal ("97.5"); "" when no chip was tried.
std::string YieldPercent(const YieldRow& row);
std::string YieldCsvHeader();
std::string YieldCsvLine(const YieldRow& row);
std::string YieldJsonLine(const YieldRow& row);

}  // namespace dravon
