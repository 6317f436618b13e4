// The production log: the information list written to a file when the program ends.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogs/log_config.h"
#include "core/platform.h"

#include "core/station.h"

namespace dravon {

inline constexpr char kLogConfigFileName[] = "GenLogX.cfg";

// Reads GenLogX.cfg from the program's folder; a missing or foreign file changes nothing.
void ReadLogConfig(Station& station);
// Parses the configuration's text into config (what ReadLogConfig does with the file's text).
void ParseLogConfig(const std::string& text, LogConfig& config);
// The file's text for a configuration, lines ended by CR LF.
std::string LogConfigText(const LogConfig& config);
void SaveLogConfig(Station& station);

// The enabling rules of the dialog.
void CheckBoxLogClick(LogConfigModel& model);
void RadioGrpCreatClick(LogConfigModel& model);
// "Config Log File": the dialog, then the configuration saved whichever way it was closed.
void ConfigLogFile1Click(Station& station);

// Writes the log the configuration asks for, from the run's journal (the list alone holds only
// the most recent lines), then removes the journal; a journal whose log could not be written
// stays for the next start. Called after the ports are closed.
void WriteLogAtExit(Station& station);

// Opens this run's journal where the configured log goes (the system log folder, or beside the
// customer file), with the lines already in the list; a failure is a line in the list.
void OpenLogJournal(Station& station);
// Makes each journal left by a run that did not close into the log that run would have written,
// and removes it only once that log is on disk. Journals of programs still running are left.
void RecoverLogJournals(Station& station);
// After the configuration changed: the journal moves to where the log now goes.
void MoveLogJournal(Station& station);
// Now and then the journal's written lines are made durable on the disk itself.
void SyncLogJournal(Station& station);

// "QuelarxLogS" at the drive root on Windows, in the home folder elsewhere.
std::string SystemLogFolder(const Station& station);
// "Quelox_<short date>_<long time>.log" with the date and time separators made '_'.
std::string SystemLogFileName(Station& station);

}  // namespace dravon
