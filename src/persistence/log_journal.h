// The journal of the information list: each line appended and flushed to a file beside where the
// log goes the moment it is added, so that a run that never closes still leaves its log.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/info_list.h"
#include "core/platform.h"

namespace dravon {

inline constexpr char kJournalExtension[] = ".journal";
// A record longer than this is damage, not a line: nothing the program writes comes near it.
inline constexpr size_t kMaxJournalRecord = 1 << 20;

// What a journal holds: the lines since its last clear, and what could not be read.
struct JournalContent {
  std::vector<std::string> lines;
  // Local short date and long time at which those lines began (the run's start or its last
  // clear); empty when the journal never said.
  std::string started;
  // Records left out: garbage, or the last one cut off mid-line by the end of the run.
  size_t damaged = 0;
};

// Reads a journal a piece at a time; every record is bounded, nothing in the bytes can crash it.
class JournalParser {
 public:
  explicit JournalParser(JournalContent& content) : content_(content) {}
  void Feed(std::string_view bytes);
  // The end of the file: a record without its line end was being written when the run ended.
  void Finish();

 private:
  void Record(std::string_view record);

  JournalContent& content_;
  std::string partial_;
  bool overlong_ = false;
};

// False with the system's reason when the file cannot be read.
[[nodiscard]] bool ReadJournal(const std::string& path, JournalContent& content,
                               std::string& error);

// Whether a running program holds this journal: a journal left by a run that did not close is
// free, the journal of a run still going is not.
bool JournalInUse(const std::string& path);

class LogJournal final : public InfoSink {
 public:
  // Told of a failure to write, once until a write succeeds again: path, then the reason.
  using Report = std::function<void(const std::string&, const std::string&)>;

  LogJournal(Clock& clock, Report report);
  ~LogJournal() override;
  LogJournal(const LogJournal&) = delete;
  LogJournal& operator=(const LogJournal&) = delete;

  // Creates the file, which must not exist yet, holds it for this run and dates its first
  // record; false with the system's reason.
  [[nodiscard]] bool Open(const std::string& path, std::string& error);
  void LineAdded(const std::string& line) override;
  void Cleared() override;
  // Written records reach the disk itself (not only the system's cache) at most once a second;
  // called after each record and by the window's timer.
  void SyncIfDue();
  // Everything since the last clear: what the file holds, then what could not be written yet.
  [[nodiscard]] bool ReadBack(JournalContent& content, std::string& error) const;
  // Closes the file and deletes it; false with the system's reason when it stays.
  [[nodiscard]] bool Remove(std::string& error);
  const std::string& Path() const { return path_; }
  // Records that have not reached the file (the disk refused them); they are tried again with
  // every new record.
  size_t PendingCount() const { return pending_.size(); }

 private:
  void Put(std::string record);
  [[nodiscard]] bool WriteRecord(const std::string& record, std::string& reason);
  std::string DateRecord();
  void Close();

  Clock& clock_;
  Report report_;
  std::FILE* file_ = nullptr;
  std::string path_;
  // What the file holds: a failed write is cut back to here, so the file stays whole records.
  long long size_ = 0;
  std::deque<std::string> pending_;
  bool reported_ = false;
  bool unsynced_ = false;
  long long lastSyncMs_ = 0;
};

// A line of the list as one journal record.
std::string JournalLineRecord(std::string_view line);

}  // namespace dravon
