// The information list: the running report of everything the program does, and at exit the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dravon {

// Told of every change of the list as it happens, so that the lines reach disk at once. A sink
// may add a line of its own (a failure report), once it is done with the line it was handed.
class InfoSink {
 public:
  virtual ~InfoSink() = default;
  virtual void LineAdded(const std::string& line) = 0;
  virtual void Cleared() = 0;
};

// The list keeps the most recent lines in memory; a shift's whole report lives in its sink.
inline constexpr size_t kKeptInfoLines = 20000;
// Old lines leave in batches of this many, so that adding a line stays cheap at the limit.
inline constexpr size_t kInfoTrimBatch = 4096;

class InfoList {
 public:
  void Append(std::string line);
  void Clear();
  // The most recent lines since the last Clear: at least the last kKeptInfoLines of them, never
  // more than kKeptInfoLines + kInfoTrimBatch.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Lines ever added, also those no longer kept: a view that appends incrementally compares it
  // with what it has shown.
  uint64_t AddedCount() const { return addedCount_; }
  // Grows on every Clear, so a view that appends incrementally knows when to start over.
  uint64_t ClearCount() const { return clearCount_; }
  // Lines added since the last Clear, also those no longer kept.
  uint64_t CountSinceClear() const { return sinceClear_; }

  // A line (or a clear, with clear set) that waits until the rows queued before it are kept:
  // what it tells is shown only then. Held lines are not in Lines() and not told to the sink.
  struct HeldLine {
    uint64_t ticket = 0;  // the last row queued before it
    bool clear = false;
    std::string line;
  };
  void Hold(uint64_t ticket, std::string line);
  void HoldClear(uint64_t ticket);
  // Adds, in order, every held line whose ticket is at most done.
  void Release(uint64_t done);
  const std::deque<HeldLine>& Held() const { return held_; }
  // The newest line, held or not; null when there is none.
  const std::string* Newest() const;

  // From now on the sink is told of every change; none detaches it.
  void SetSink(std::unique_ptr<InfoSink> sink);
  InfoSink* Sink() const { return sink_.get(); }

 private:
  std::vector<std::string> lines_;
  uint64_t addedCount_ = 0;
  uint64_t clearCount_ = 0;
  uint64_t sinceClear_ = 0;
  std::unique_ptr<InfoSink> sink_;
  std::deque<HeldLine> held_;
};

struct Station;

// "> " + local long time + " " + text. While rows of the production record are still being
// written, the line waits for them in the list's hold.
void AddInfoLine(Station& station, std::string_view text);
// The text alone; an empty text separates operations.
void AddPlainLine(Station& station, std::string_view text);
// Pop-up menu of the list. Clearing asks first; No keeps every line.
void ClearInformation1Click(Station& station);
// Copies the operator's selection; with nothing selected the clipboard stays as it was.
void CopytoCli1Click(Station& station, const std::string& selectedText);

}  // namespace dravon
