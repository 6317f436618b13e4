/*
 * Keeps the information list in a file of one-line records and reads it back. LogJournal takes
 * each list line as a sink, queues it as a record and writes the queued records in order,
 * unbuffered and flushed. When a write fails, the file is cut back to its last whole record and
 * the records stay queued for the next attempt. JournalParser rebuilds the lines from byte chunks
 * of any size: a clear drops what came before, and bad or overlong records are counted. The run
 * holds its file (a lock on POSIX, deny-write on Windows), which lets JournalInUse tell a leftover
 * from a live journal.
 */
#include "persistence/log_journal.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/file_io.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace dravon {
namespace {

// Records, one a line: 'L' and a line of the list with '\', CR and LF escaped; 'C' where the
// operator cleared the list; 'D' and the local date and time where the lines begin.
constexpr char kLine = 'L';
constexpr char kClear = 'C';
constexpr char kDate = 'D';

// Reverses JournalLineRecord: a backslash must be followed by '\\', 'n' or 'r'. Any other escape,
// or a backslash at the very end, fails, and the record then counts as damaged.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// An errno of 0 is reported as EIO, so the reason text is never empty.
std::string Reason(int error) {
  return std::strerror(error != 0 ? error : EIO);
}

// Uses the steady clock, so the one-second sync interval does not move when the wall clock is
// changed.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#ifdef _WIN32
std::FILE* OpenNewHeld(const std::string& path) {
  // Denying writers to others holds the journal for this run; "x" never replaces a file.
  return _wfsopen(Utf8Path(path).c_str(), L"wbx", _SH_DENYWR);
}
bool Truncate(std::FILE* file, long long size) {
  return _chsize_s(_fileno(file), size) == 0;
}
bool SyncToDisk(std::FILE* file) {
  return _commit(_fileno(file)) == 0;
}
#else
std::FILE* OpenNewHeld(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (!file) return nullptr;
  // The lock ends with the process however it ends: a journal nobody holds is a leftover.
  if (flock(fileno(file), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    std::fclose(file);
    errno = error;
    return nullptr;
  }
  return file;
}
bool Truncate(std::FILE* file, long long size) {
  return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}
bool SyncToDisk(std::FILE* file) {
  return fdatasync(fileno(file)) == 0;
}
#endif

}  // namespace

// After escaping, a record holds no LF except its terminator, so the parser can split on '\n'.
// Example: the line x\y becomes Lx\\y plus LF.
std::string JournalLineRecord(std::string_view line) {
  std::string record;
  record.reserve(line.size() + 2);
  record += kLine;
  for (char c : line) {
    switch (c) {
      case '\\':
        record += "\\\\";
        break;
      case '\n':
        record += "\\n";
        break;
      case '\r':
        record += "\\r";
        break;
      default:
        record += c;
    }
  }
  record += '\n';
  return record;
}

// A record may span several chunks: its text builds up in partial_ until its '\n' arrives. Once a
// record passes kMaxJournalRecord, the rest of it is skipped and it counts as one damaged record,
// so memory stays bounded.
void JournalParser::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!overlong_) {
      if (partial_.size() + piece.size() > kMaxJournalRecord) {
        overlong_ = true;
        partial_.clear();
      } else {
        partial_.append(piece);
      }
    }
    if (end == std::string_view::npos) return;
    if (overlong_) {
      ++content_.damaged;
    } else {
      Record(partial_);
    }
    overlong_ = false;
    partial_.clear();
    bytes.remove_prefix(end + 1);
  }
}

// Bytes after the last LF belong to a record that was cut off.
void JournalParser::Finish() {
  if (overlong_ || !partial_.empty()) ++content_.damaged;
  overlong_ = false;
  partial_.clear();
}

// A 'C' empties both the lines and the start date. A 'D' sets the date only when no lines come
// before it, that is at the start or just after a clear.
void JournalParser::Record(std::string_view record) {
  std::string line;
  if (record.size() >= 1 && record[0] == kLine && Unescape(record.substr(1), line)) {
    content_.lines.push_back(std::move(line));
  } else if (record.size() == 1 && record[0] == kClear) {
    content_.lines.clear();
    content_.started.clear();
  } else if (record.size() > 1 && record[0] == kDate) {
    if (content_.lines.empty()) content_.started = std::string(record.substr(1));
  } else {
    ++content_.damaged;
  }
}

bool ReadJournal(const std::string& path, JournalContent& content, std::string& error) {
  std::FILE* file = std::fopen(Utf8Path(path).string().c_str(), "rb");
  if (!file) {
    error = Reason(errno);
    return false;
  }
  JournalParser parser(content);
  std::vector<char> chunk(65536);
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
    parser.Feed(std::string_view(chunk.data(), got));
  // errno is read before fclose, which could change it.
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    error = Reason(readError);
    return false;
  }
  parser.Finish();
  return true;
}

// On POSIX, the shared lock fails while another process holds its exclusive lock. On Windows, the
// open fails while the owner's deny-write handle is open. Any failure to open counts as in use, so
// the file is left alone.
bool JournalInUse(const std::string& path) {
#ifdef _WIN32
  std::FILE* file = _wfsopen(Utf8Path(path).c_str(), L"ab", _SH_DENYNO);
  if (!file) return true;
  std::fclose(file);
  return false;
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return true;  // gone, or not ours to read: left alone
  const bool held = flock(fileno(file), LOCK_SH | LOCK_NB) != 0;
  std::fclose(file);
  return held;
#endif
}

LogJournal::LogJournal(Clock& clock, Report report) : clock_(clock), report_(std::move(report)) {}

LogJournal::~LogJournal() {
  Close();
}

void LogJournal::Close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

bool LogJournal::Open(const std::string& path, std::string& error) {
  Close();
  // Cleared so that Reason reports EIO if the open fails without setting errno.
  errno = 0;
  file_ = OpenNewHeld(path);
  if (!file_) {
    error = Reason(errno);
    return false;
  }
  // Each record goes out whole in one write: a failed one leaves nothing behind in a buffer.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  path_ = path;
  size_ = 0;
  reported_ = false;
  lastSyncMs_ = NowMs();
  Put(DateRecord());
  return true;
}

std::string LogJournal::DateRecord() {
  return kDate + clock_.ShortDate() + ' ' + clock_.LongTime() + '\n';
}

void LogJournal::LineAdded(const std::string& line) {
  Put(JournalLineRecord(line));
}

// A fresh date record follows the clear, so the lines after it carry their own start time.
void LogJournal::Cleared() {
  Put(std::string(1, kClear) + '\n');
  Put(DateRecord());
}

// A new record queues behind any that failed. Writing stops at the first failure, so records reach
// the file in the order they were added. reported_ resets only once the queue is empty.
void LogJournal::Put(std::string record) {
  pending_.push_back(std::move(record));
  if (!file_) return;
  std::string reason;
  while (!pending_.empty()) {
    if (!WriteRecord(pending_.front(), reason)) break;
    pending_.pop_front();
  }
  if (pending_.empty()) {
    reported_ = false;
    SyncIfDue();
    return;
  }
  // Told last: the report adds a line of its own, which comes back here.
  if (!reported_) {
    reported_ = true;
    if (report_) report_(path_, reason);
  }
}

// size_ grows only by records written whole. Example: with size_ at 120, a 30-byte record that
// fails after 10 bytes is cut back to 120, and the position returns to 120.
bool LogJournal::WriteRecord(const std::string& record, std::string& reason) {
  errno = 0;
  const size_t written = std::fwrite(record.data(), 1, record.size(), file_);
  if (written == record.size() && std::fflush(file_) == 0) {
    size_ += static_cast<long long>(record.size());
    unsynced_ = true;
    return true;
  }
  reason = Reason(errno);
  std::clearerr(file_);
  // A record that got out in part is taken back, and the next write goes where it began:
  // the file stays a sequence of whole records.
  if (written > 0) Truncate(file_, size_);
  std::fseek(file_, static_cast<long>(size_), SEEK_SET);
  return false;
}

// unsynced_ is cleared before the sync, so a failed sync is tried again only after the next record
// is written.
void LogJournal::SyncIfDue() {
  if (!file_ || !unsynced_) return;
  const long long now = NowMs();
  if (now - lastSyncMs_ < 1000) return;
  lastSyncMs_ = now;
  unsynced_ = false;
  SyncToDisk(file_);
}

// Pending records are parsed after the file's content, so a clear or line among them applies in
// order. With an empty path_, only the pending records are read.
bool LogJournal::ReadBack(JournalContent& content, std::string& error) const {
  content = JournalContent{};
  if (!path_.empty() && !ReadJournal(path_, content, error)) return false;
  JournalParser parser(content);
  for (const std::string& record : pending_)
    parser.Feed(record);
  parser.Finish();
  return true;
}

// On failure path_ is kept, so Remove can be tried again. The file is already closed, so later
// records only queue.
bool LogJournal::Remove(std::string& error) {
  Close();
  if (path_.empty()) return true;
  std::error_code e;
  std::filesystem::remove(Utf8Path(path_), e);
  if (e) {
    error = e.message();
    return false;
  }
  path_.clear();
  return true;
}

}  // namespace dravon
