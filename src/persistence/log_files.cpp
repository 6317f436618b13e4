#include "persistence/log_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_io.h"

#include "core/format.h"
#include "persistence/log_journal.h"

namespace dravon {
namespace {

namespace fs = std::filesystem;

bool WriteLines(const fs::path& path, const std::vector<std::string>& lines, bool append,
                const std::vector<std::string>& before) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out) return false;
  for (const std::string& line : before)
    out << line << "\r\n";
  for (const std::string& line : lines)
    out << line << "\r\n";
  out.flush();
  return static_cast<bool>(out);
}

// Writes a log under a name no other log has: a run that closes in the same second as another,
// in this or another program, takes the next free number instead of replacing that log.
bool WriteNewLines(fs::path& path, const std::vector<std::string>& lines) {
  const fs::path wanted = path;
  for (int n = 1; n <= 1000; ++n) {
    if (n > 1) {
      path = wanted.parent_path() /
             (wanted.stem().string() + "_" + std::to_string(n) + wanted.extension().string());
    }
    errno = 0;
    std::FILE* file = std::fopen(path.string().c_str(), "wbx");
    if (!file) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = true;
    for (const std::string& line : lines) {
      ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
           std::fwrite("\r\n", 1, 2, file) == 2;
    }
    int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (ok) return true;
    if (errno != 0) error = errno;
    // A log cut short is not left behind: the journal keeps the lines for the next start.
    std::remove(path.string().c_str());
    errno = error;
    return false;
  }
  errno = EEXIST;
  return false;
}

std::string ErrnoReason() {
  return errno != 0 ? std::strerror(errno) : "Input/output error";
}

fs::path CustomerLogPath(const Station& s) {
  fs::path path = Utf8Path(s.logConfig.customerFile);
  if (path.is_relative()) path = Utf8Path(s.app.DataFolder()) / path;
  return path;
}

constexpr char kSystemJournalPrefix[] = "Quelox_run_";

// Where this configuration keeps journals: the folder and how their names begin.
struct JournalPlace {
  fs::path folder;
  std::string prefix;
  bool operator==(const JournalPlace&) const = default;
};

JournalPlace PlaceOf(const Station& s) {
  if (s.logConfig.creationMode == 1 && !s.logConfig.customerFile.empty()) {
    const fs::path file = CustomerLogPath(s);
    return {file.parent_path(), file.filename().string() + "."};
  }
  return {Utf8Path(SystemLogFolder(s)), kSystemJournalPrefix};
}

LogJournal* JournalOf(Station& s) {
  return dynamic_cast<LogJournal*>(s.info.Sink());
}

std::unique_ptr<LogJournal> NewJournal(Station& s, const JournalPlace& place) {
  Station* station = &s;
  auto journal = std::make_unique<LogJournal>(
      s.clock, [station](const std::string& path, const std::string& reason) {
        AddInfoLine(*station, Format(station->texts.journalNotWritten, {path, reason}));
      });
  std::error_code ignored;
  if (place.prefix == kSystemJournalPrefix) fs::create_directory(place.folder, ignored);
  // Named by the start of the run; a second program started in the same second takes the next.
  std::string stamp = s.clock.ShortDate() + "_" + s.clock.LongTime();
  for (char& c : stamp) {
    if (c == '-' || c == '/' || c == ':' || c == '\\' || c == ' ') c = '_';
  }
  std::string error;
  std::string path;
  for (int n = 1; n <= 100; ++n) {
    const std::string suffix = n == 1 ? "" : "_" + std::to_string(n);
    path = (place.folder / (place.prefix + stamp + suffix + kJournalExtension)).string();
    if (journal->Open(path, error)) return journal;
    if (errno != EEXIST) break;
  }
  AddInfoLine(s, Format(s.texts.journalNotOpened, {path, error}));
  return nullptr;
}

enum class LogWrite { Written, TooShort, NoFile, Failed };

// Writes one run's lines where the configuration says; path and reason tell what happened.
LogWrite WriteLogFile(Station& s, const JournalContent& block, fs::path& path,
                      std::string& reason) {
  const std::vector<std::string>& lines = block.lines;
  if (s.logConfig.creationMode == 0) {
    const fs::path folder = Utf8Path(SystemLogFolder(s));
    std::error_code ignored;
    fs::create_directory(folder, ignored);
    if (lines.size() <= 6) return LogWrite::TooShort;
    path = folder / SystemLogFileName(s);
    if (WriteNewLines(path, lines)) return LogWrite::Written;
    reason = ErrnoReason();
    return LogWrite::Failed;
  }
  if (s.logConfig.customerFile.empty()) return LogWrite::NoFile;
  path = CustomerLogPath(s);
  std::vector<std::string> before;
  const bool append = s.logConfig.customerMode == 2;
  if (append) {
    std::error_code error;
    if (!fs::exists(path, error)) before.push_back(s.texts.logFileHeader);
  }
  errno = 0;
  if (WriteLines(path, lines, append, before)) return LogWrite::Written;
  reason = ErrnoReason();
  return LogWrite::Failed;
}

void RecoverJournal(Station& s, const fs::path& journal) {
  const std::string name = journal.string();
  JournalContent content;
  std::string error;
  if (!ReadJournal(name, content, error)) {
    AddInfoLine(s, Format(s.texts.journalNotRecovered, {name, error}));
    return;
  }
  fs::path log;
  const LogWrite result = WriteLogFile(s, content, log, error);
  if (result == LogWrite::Failed || result == LogWrite::NoFile) {
    if (result == LogWrite::NoFile) error = s.texts.logNameMissing;
    AddInfoLine(s, Format(s.texts.journalNotRecovered, {name, error}));
    return;
  }
  // Only now that its log is on disk may the journal go; a short run leaves no log at exit either.
  std::error_code removed;
  fs::remove(journal, removed);
  if (result != LogWrite::Written) return;
  AddInfoLine(s, Format(s.texts.journalRecovered, {log.string(), content.lines.size()}));
  if (content.damaged > 0) AddInfoLine(s, Format(s.texts.journalDamaged, {name, content.damaged}));
}

}  // namespace

void ParseLogConfig(const std::string& text, LogConfig& c) {
  std::istringstream in(text);
  std::string line;
  auto next = [&in, &line] {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  if (!next() || line != "[ConfigLog]") return;
  while (next() && line != "[EndCfg]") {
    if (line == "EnLog") {
      c.enabled = true;
    } else if (line == "DnLog") {
      c.enabled = false;
    } else if (line == "System") {
      c.creationMode = 0;
    } else if (line == "Customer") {
      c.creationMode = 1;
    } else if (line == "CusDef0" || line == "CusDef1" || line == "CusDef2") {
      c.customerMode = line.back() - '0';
    } else if (line.rfind("SpcFile=", 0) == 0) {
      c.customerFile = line.substr(8);
    }
  }
}

std::string LogConfigText(const LogConfig& c) {
  std::string text = "[ConfigLog]\r\n";
  text += c.enabled ? "EnLog\r\n" : "DnLog\r\n";
  if (c.creationMode == 0) {
    text += "System\r\n";
  } else {
    text += "Customer\r\nCusDef" + std::to_string(c.customerMode) +
            "\r\nSpcFile=" + c.customerFile + "\r\n";
  }
  return text + "[EndCfg]\r\n";
}

void ReadLogConfig(Station& s) {
  const fs::path path = Utf8Path(s.app.DataFolder()) / kLogConfigFileName;
  std::error_code e;
  if (!fs::exists(path, e)) return;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path.string(), bytes, error)) {
    s.host.ShowMessage(BoxKind::Error, path.string() + ": " + error);
    return;
  }
  ParseLogConfig(std::string(bytes.begin(), bytes.end()), s.logConfig);
}

void SaveLogConfig(Station& s) {
  const std::string path = (Utf8Path(s.app.DataFolder()) / kLogConfigFileName).string();
  SafeFileWriter file(path);
  file.Write(LogConfigText(s.logConfig));
  if (!file.Commit()) s.host.ShowMessage(BoxKind::Error, path + ": " + file.error());
}

void CheckBoxLogClick(LogConfigModel& m) {
  m.creationEnabled = m.enabled;
  m.modeEnabled = m.enabled && m.creationMode == 1;
  m.fileEnabled = m.enabled && m.creationMode == 1;
}

void RadioGrpCreatClick(LogConfigModel& m) {
  m.customerMode = 0;
  CheckBoxLogClick(m);
}

void ConfigLogFile1Click(Station& s) {
  const Texts& t = s.texts;
  LogConfigModel m;
  m.caption = t.logDialogCaption;
  m.enableCaption = t.logEnable;
  m.creationCaption = t.logCreationCaption;
  m.modeCaption = t.logModeCaption;
  m.fileLabel = t.logFileLabel;
  m.openCaption = t.logOpenButton;
  m.creationItems = SplitItems(t.logCreationItems);
  m.modeItems = SplitItems(t.logModeItems);
  m.enabled = s.logConfig.enabled;
  m.fileName = s.logConfig.customerFile;
  // The dialog shows the configuration in force, so that OK keeps it.
  m.creationMode = s.logConfig.creationMode;
  m.customerMode = s.logConfig.customerMode;
  CheckBoxLogClick(m);
  // Asked of the host like every other file, so the dialog starts where log files were last
  // chosen; the file may not exist yet, or be appended to, so choosing one asks nothing more.
  m.chooseFile = [&s]() -> std::optional<std::string> {
    FileDialogRequest request;
    request.filter = "All Log Files(*.Log,*.Txt)|*.log;*.Txt";
    request.defaultExtension = "log";
    request.confirmOverwrite = false;
    auto choice = s.host.SaveFileDialog(request);
    if (!choice) return std::nullopt;
    return choice->path;
  };
  while (s.host.RunDialog(m)) {
    if (m.creationMode == 1 && m.fileName.empty()) {
      s.host.ShowMessage(BoxKind::Information, t.logNameMissing);
      continue;
    }
    break;
  }
  s.logConfig.enabled = m.enabled;
  s.logConfig.creationMode = m.creationMode;
  s.logConfig.customerMode = m.customerMode;
  s.logConfig.customerFile = m.fileName;
  SaveLogConfig(s);
  MoveLogJournal(s);
}

std::string SystemLogFolder(const Station& s) {
#ifdef _WIN32
  std::string root = s.app.programDir.substr(0, 3);
  return root + "QuelarxLogS";
#else
  (void)s;
  const char* home = std::getenv("HOME");
  fs::path folder = fs::path(home && *home ? home : ".") / "QuelarxLogS";
  return folder.string();
#endif
}

std::string SystemLogFileName(Station& s) {
  std::string name = "Quelox_" + s.clock.ShortDate() + "_" + s.clock.LongTime();
  // The separators of the date and time cannot stand in a file name.
  for (size_t i = 5; i < name.size(); ++i) {
    if (name[i] == '-' || name[i] == '/' || name[i] == ':' || name[i] == '\\') name[i] = '_';
  }
  return name + ".log";
}

void WriteLogAtExit(Station& s) {
  LogJournal* journal = JournalOf(s);
  std::string error;
  if (!s.logConfig.enabled) {
    if (journal && journal->Remove(error)) s.info.SetSink(nullptr);
    return;
  }
  // The journal holds every line since the last clear; the list only the most recent ones.
  JournalContent block;
  if (!journal || !journal->ReadBack(block, error)) {
    block = JournalContent{};
    block.lines = s.info.Lines();
  }
  fs::path path;
  std::string reason;
  switch (WriteLogFile(s, block, path, reason)) {
    case LogWrite::Failed:
      // The journal stays: the next start makes the log from it.
      s.app.logNotWritten = 1;
      if (s.logConfig.creationMode == 0) {
        s.host.ShowMessage(BoxKind::Error,
                           std::string(s.texts.writeLogError) + "\n" +
                               Format(s.texts.logNotWritten, {path.string(), reason}));
      } else if (s.logConfig.customerMode == 2) {
        s.host.ShowMessage(BoxKind::Error, Format(s.texts.logNotWritten, {path.string(), reason}));
      } else {
        s.host.ShowMessage(BoxKind::Error, path.string() + ": " + reason);
      }
      return;
    case LogWrite::NoFile:
      return;
    case LogWrite::Written:
    case LogWrite::TooShort:
      break;
  }
  if (journal && journal->Remove(error)) s.info.SetSink(nullptr);
}

void OpenLogJournal(Station& s) {
  if (JournalOf(s)) return;
  std::unique_ptr<LogJournal> journal = NewJournal(s, PlaceOf(s));
  if (!journal) return;
  // The lines of the start-up so far, then every line as it comes.
  const std::vector<std::string> earlier = s.info.Lines();
  for (const std::string& line : earlier)
    journal->LineAdded(line);
  s.info.SetSink(std::move(journal));
}

void RecoverLogJournals(Station& s) {
  if (!s.logConfig.enabled) return;
  // Journals are looked for where either kind of log keeps them: the configuration may have
  // changed since the run that left them.
  std::vector<JournalPlace> places{{Utf8Path(SystemLogFolder(s)), kSystemJournalPrefix}};
  if (!(PlaceOf(s) == places[0])) places.push_back(PlaceOf(s));
  LogJournal* own = JournalOf(s);
  std::vector<fs::path> found;
  for (const JournalPlace& place : places) {
    std::error_code e;
    for (fs::directory_iterator it(place.folder, e), end; !e && it != end; it.increment(e)) {
      const std::string name = it->path().filename().string();
      if (name.size() <= place.prefix.size() || name.rfind(place.prefix, 0) != 0) continue;
      if (it->path().extension() != kJournalExtension) continue;
      std::error_code kind;
      if (!it->is_regular_file(kind)) continue;
      if (own && it->path() == Utf8Path(own->Path())) continue;
      found.push_back(it->path());
    }
  }
  std::sort(found.begin(), found.end());
  for (const fs::path& journal : found) {
    if (!JournalInUse(journal.string())) RecoverJournal(s, journal);
  }
}

void MoveLogJournal(Station& s) {
  LogJournal* old = JournalOf(s);
  if (!old) return;
  const JournalPlace place = PlaceOf(s);
  const fs::path current = Utf8Path(old->Path());
  if (current.parent_path() == place.folder &&
      current.filename().string().rfind(place.prefix, 0) == 0) {
    return;
  }
  JournalContent content;
  std::string error;
  if (!old->ReadBack(content, error)) return;
  std::unique_ptr<LogJournal> journal = NewJournal(s, place);
  if (!journal) return;
  for (const std::string& line : content.lines)
    journal->LineAdded(line);
  // One that stays behind is made a log at the next start: its lines are then in two logs,
  // never in none.
  (void)old->Remove(error);
  s.info.SetSink(std::move(journal));
}

void SyncLogJournal(Station& s) {
  if (LogJournal* journal = JournalOf(s)) journal->SyncIfDue();
}

}  // namespace dravon
