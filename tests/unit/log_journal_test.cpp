// The journal of the information list: every line on disk as it is added, the exit log made
// from it, and the log of a run that never closed made from it at the next start.
#include "persistence/log_journal.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/format.h"
#include "core/info_list.h"
#include "persistence/log_files.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::TempDir;
using test::TestStation;

// Reads in binary mode so CR LF pairs arrive as written. A file that cannot be opened simply gives
// an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode writes the text byte for byte, any "\r\n" included. The temporary stream is flushed
// and closed at the end of the statement.
void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A folder that does not exist sets the error code instead of throwing, so the result is an empty
// list; tests use this to assert that there is no journal or no log. Sorting makes the order
// follow the file names, and with them the times the names begin with.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(folder, e)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Counts every line that holds the part anywhere in it, so a test can demand that a report appears
// exactly once rather than once per failure.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

// The lines a log file holds, without their CR LF ends.
std::vector<std::string> LogLines(const fs::path& path) {
  // Splits on CR LF only. For "a\r\nb\r\n" the loop gives "a", then "b", and stops with at equal
  // to the size. An empty file gives no lines.
  const std::string text = ReadAll(path);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    // A tail with no CR LF means the log was written short. It fails the test and is dropped
    // rather than counted as a line.
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF in " << path;
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A station whose home folder (and so its system log folder) is a fresh folder.
class JournalTest : public ::testing::Test {
 protected:
  // HOME is pointed at the temporary folder so that the system log folder, Logs(), lands inside
  // it. The previous value is kept for the destructor. The members dir and s already exist when
  // this body runs, so Configure can use both.
  JournalTest() {
    const char* home = std::getenv("HOME");
    oldHome_ = home ? home : "";
    test::SetEnvironment("HOME", dir.path().string());
    Configure(*s);
  }
  ~JournalTest() override { test::SetEnvironment("HOME", oldHome_); }

  // The trailing slash makes programDir a folder prefix; the customer-file tests expect a bare
  // name such as "run.log" to end up inside the temporary folder. Resetting logConfig and clearing
  // the list give every station the same starting point.
  void Configure(Station& station) {
    station.app.programDir = dir.path().string() + "/";
    station.logConfig = LogConfig{};
    station.info.Clear();  // the start-up's lines
  }
  // A run killed before it closed: its journal stays behind, no longer held by anyone.
  fs::path LeaveJournal(Station& station, const std::vector<std::string>& lines) {
    Configure(station);
    station.logConfig = s->logConfig;
    OpenLogJournal(station);
    for (const std::string& line : lines)
      AddPlainLine(station, line);
    auto* journal = dynamic_cast<LogJournal*>(station.info.Sink());
    EXPECT_NE(journal, nullptr);
    const fs::path path = journal ? journal->Path() : "";
    station.info.SetSink(nullptr);  // closed, not removed: what a killed process leaves
    return path;
  }
  // Lies under the faked HOME, so each test starts with no earlier logs or journals.
  fs::path Logs() const { return dir.path() / "QuelarxLogS"; }

  // Declared before s, so it is built first and destroyed after the station has let go of its
  // files.
  TempDir dir;
  TestStation s;

 private:
  std::string oldHome_;
};

// total is one line past kKeptInfoLines + kInfoTrimBatch, the most the list holds between trims,
// so the last append forces a trim down to kKeptInfoLines. If those were 10 and 5, total would be
// 16 and the kept lines would be "6" to "15". The counters and the sink would still count all 16,
// because the sink sees the lines the list drops.
TEST(InfoListBound, KeepsTheNewestLinesAndTellsTheSinkOfAll) {
  // The count lives in the caller's variable through a reference, because the list owns the sink
  // once SetSink takes the unique_ptr.
  struct Counter final : InfoSink {
    explicit Counter(size_t& n) : lines(n) {}
    void LineAdded(const std::string&) override { ++lines; }
    void Cleared() override {}
    size_t& lines;
  };
  InfoList list;
  size_t told = 0;
  list.SetSink(std::make_unique<Counter>(told));
  const size_t total = kKeptInfoLines + kInfoTrimBatch + 1;
  for (size_t i = 0; i < total; ++i)
    list.Append(std::to_string(i));
  EXPECT_EQ(list.Lines().size(), kKeptInfoLines);
  EXPECT_EQ(list.Lines().front(), std::to_string(total - kKeptInfoLines));
  EXPECT_EQ(list.Lines().back(), std::to_string(total - 1));
  EXPECT_EQ(list.AddedCount(), total);
  EXPECT_EQ(list.CountSinceClear(), total);
  EXPECT_EQ(told, total);
  // Between trims the list grows up to the batch above the limit, never beyond.
  for (size_t i = 0; i < kInfoTrimBatch; ++i)
    list.Append("more");
  EXPECT_EQ(list.Lines().size(), kKeptInfoLines + kInfoTrimBatch);
}

// The cases use these record kinds: D sets the start time, L adds a line, and C drops the lines so
// far. Backslash escapes stand for a backslash, LF and CR. A record that cannot be read adds one
// to damaged and is skipped: an unknown letter, an empty record, an unknown escape, a record too
// long, or one cut off at the end. So "garbage between lines" counts three bad records yet keeps
// "one" and "two".
TEST(JournalParser, DamageNeverCostsTheGoodLines) {
  // Ten characters over kMaxJournalRecord, so the record must be dropped whole. The unfinished
  // case stops five past the limit, with no LF.
  const std::string longRecord = "L" + std::string(kMaxJournalRecord + 10, 'x') + "\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    size_t damaged;
    std::string started;
  };
  const Case cases[] = {
      {"whole records",
       "D2026-12-11 14:03:22\nLone\nL\nLtwo\n",
       {"one", "", "two"},
       0,
       "2026-12-11 14:03:22"},
      {"escapes", "La\\\\b\\nc\\rd\n", {"a\\b\nc\rd"}, 0, ""},
      {"cut off mid-line", "Lone\nLtwo\nLthr", {"one", "two"}, 1, ""},
      {"cut off mid-escape", "Lone\nLtwo\\", {"one"}, 1, ""},
      {"clear keeps what follows", "D1\nLold\nC\nD2\nLnew\n", {"new"}, 0, "2"},
      {"garbage between lines", "Lone\n\x00\xff\x01zz\n\nXyz\nLtwo\n"s, {"one", "two"}, 3, ""},
      {"unknown escape", "Lone\nLbad\\q\nLtwo\n", {"one", "two"}, 1, ""},
      {"overlong record", "Lone\n" + longRecord + "Ltwo\n", {"one", "two"}, 1, ""},
      {"overlong unfinished",
       "Lone\n" + longRecord.substr(0, kMaxJournalRecord + 5),
       {"one"},
       1,
       ""},
      {"empty", "", {}, 0, ""},
  };
  for (const Case& c : cases) {
    // Whole, and a byte at a time: the pieces a file is read in must not matter.
    for (size_t piece : {c.bytes.size() + 1, size_t{1}}) {
      // Feeding one byte at a time is skipped for inputs over 100000 bytes; those cases are still
      // checked whole.
      if (piece == 1 && c.bytes.size() > 100000) continue;
      JournalContent content;
      JournalParser parser(content);
      for (size_t at = 0; at < c.bytes.size(); at += piece)
        parser.Feed(std::string_view(c.bytes).substr(at, piece));
      // Finish is where a last record with no LF is counted as damaged, as in the cut-off cases.
      parser.Finish();
      EXPECT_EQ(content.lines, c.lines) << c.what << ", pieces of " << piece;
      EXPECT_EQ(content.damaged, c.damaged) << c.what << ", pieces of " << piece;
      EXPECT_EQ(content.started, c.started) << c.what;
    }
  }
}

// The line added before OpenLogJournal is in the journal too, so opening writes out what the list
// already holds. AddInfoLine adds a "> hh:mm:ss " prefix, while AddPlainLine keeps the text as it
// is. The CR LF inside "two\r\nparts" survives through the escapes.
TEST_F(JournalTest, EveryLineIsOnDiskAsItIsAdded) {
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  AddPlainLine(*s, "before the journal");
  OpenLogJournal(*s);
  const auto journals = FilesIn(Logs(), kJournalExtension);
  ASSERT_EQ(journals.size(), 1u);
  EXPECT_EQ(journals[0].filename(), "Quelox_run_2026_12_11_14_03_22.journal");
  AddInfoLine(*s, "C:\\jobs\\a.pmw loaded");
  AddPlainLine(*s, "two\r\nparts");
  // Read while the run goes on, as the next start would after a crash.
  JournalContent content;
  std::string error;
  // The journal is read while this run still holds it open.
  ASSERT_TRUE(ReadJournal(journals[0].string(), content, error)) << error;
  EXPECT_EQ(content.lines,
            (std::vector<std::string>{"before the journal", "> 14:03:22 C:\\jobs\\a.pmw loaded",
                                      "two\r\nparts"}));
  EXPECT_EQ(content.started, "2026-12-11 14:03:22");
  EXPECT_EQ(content.damaged, 0u);
}

TEST_F(JournalTest, ExitLogHoldsEveryLineSinceTheClearThenTheJournalGoes) {
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  OpenLogJournal(*s);
  AddPlainLine(*s, "cleared away");
  // The queued answer confirms the clear. "cleared away" must then be missing, because the log
  // starts at the clear.
  s.host.answers = {true};
  ClearInformation1Click(*s);
  // More lines than the list keeps: the log still has them all.
  const size_t count = kKeptInfoLines + kInfoTrimBatch + 100;
  for (size_t i = 0; i < count; ++i)
    AddPlainLine(*s, "line " + std::to_string(i));
  // Proves that the list did trim, so a full log can only have come from the journal.
  ASSERT_LT(s->info.Lines().size(), count);
  // The exit log is named by the time of exit, not by the run's start.
  s.clock.time = "18:00:00";
  WriteLogAtExit(*s);
  const fs::path log = Logs() / "Quelox_2026_12_11_18_00_00.log";
  const auto lines = LogLines(log);
  ASSERT_EQ(lines.size(), count);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line " + std::to_string(count - 1));
  // Once the log is written, the journal file is deleted and the sink is detached.
  EXPECT_TRUE(FilesIn(Logs(), kJournalExtension).empty());
  EXPECT_EQ(s->info.Sink(), nullptr);
}

// A folder at the customer file's path makes the log impossible to write. One box is shown, the
// journal beside the customer file stays, and the sink stays attached so later lines still reach
// it.
TEST_F(JournalTest, ExitLogThatFailsKeepsTheJournal) {
  s->logConfig.creationMode = 1;
  s->logConfig.customerFile = "run.log";
  fs::create_directory(dir.path() / "run.log");  // a folder where the file should go
  OpenLogJournal(*s);
  AddPlainLine(*s, "kept");
  WriteLogAtExit(*s);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(FilesIn(dir.path(), kJournalExtension).size(), 1u);
  EXPECT_NE(s->info.Sink(), nullptr);
}

// The crashed run leaves seven lines, while a three-line run elsewhere gets no log. The recovering
// run opens its own journal first and must skip it because it is still held. The recovered log
// takes the recovering run's time, 07:30:00, not the crashed run's.
TEST_F(JournalTest, NextStartMakesTheLogOfARunThatDidNotClose) {
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  TestStation crashed;
  crashed.clock.time = "06:00:00";
  const std::vector<std::string> lines{"a", "b", "c", "d", "e", "f", "g"};
  const fs::path left = LeaveJournal(*crashed, lines);
  ASSERT_TRUE(fs::exists(left));

  s.clock.time = "07:30:00";
  OpenLogJournal(*s);
  RecoverLogJournals(*s);
  const fs::path log = Logs() / "Quelox_2026_12_11_07_30_00.log";
  EXPECT_EQ(LogLines(log), lines);
  EXPECT_FALSE(fs::exists(left));
  ASSERT_EQ(CountContaining(s->info.Lines(), "was recovered into"), 1u);
  EXPECT_EQ(s->info.Lines().back(),
            "> 07:30:00 The log of a run that did not close was recovered into " + log.string() +
                " (7 lines).");
  // This run's own journal is neither recovered nor removed, and it has the recovery line.
  const auto journals = FilesIn(Logs(), kJournalExtension);
  ASSERT_EQ(journals.size(), 1u);
  JournalContent own;
  std::string error;
  ASSERT_TRUE(ReadJournal(journals[0].string(), own, error));
  // The recovery report also went to this run's own journal, as its last line.
  EXPECT_EQ(own.lines.back(), s->info.Lines().back());
}

// first keeps the default clock time, 14:03:22, while second starts at 06:00:01. So second's
// journal sorts first, and its 8 lines take the plain name. Both logs are named by the time of s,
// so first's 7 lines, landing in the same second, get the "_2" suffix.
TEST_F(JournalTest, TwoRecoveredInOneSecondKeepBothLogs) {
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  TestStation first, second;
  second.clock.time = "06:00:01";
  LeaveJournal(*first, std::vector<std::string>(7, "first"));
  LeaveJournal(*second, std::vector<std::string>(8, "second"));
  RecoverLogJournals(*s);
  // Taken in the order of their names, which begin with the time their runs started.
  EXPECT_EQ(LogLines(Logs() / "Quelox_2026_12_11_14_03_22.log").size(), 8u);
  EXPECT_EQ(LogLines(Logs() / "Quelox_2026_12_11_14_03_22_2.log").size(), 7u);
  EXPECT_TRUE(FilesIn(Logs(), kJournalExtension).empty());
}

// running keeps its sink, so its journal is still held. Recovery must neither turn it into a log
// nor delete it.
TEST_F(JournalTest, AJournalStillHeldIsLeftAlone) {
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  TestStation running;
  Configure(*running);
  OpenLogJournal(*running);
  for (int i = 0; i < 10; ++i)
    AddPlainLine(*running, "running");
  RecoverLogJournals(*s);
  EXPECT_EQ(FilesIn(Logs(), kJournalExtension).size(), 1u);
  EXPECT_TRUE(FilesIn(Logs(), ".log").empty());
}

// With creationMode 1 and customerMode 2 the customer file is appended to: its header and earlier
// line stay, and the run's line follows with CR LF. The crashed run's journal sits beside that
// file, and its earlier date does not send it anywhere else.
TEST_F(JournalTest, RecoveryIntoAnAppendedFileAddsTheRunsLines) {
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  s->logConfig.creationMode = 1;
  s->logConfig.customerMode = 2;
  s->logConfig.customerFile = "line1.log";
  WriteAll(dir.path() / "line1.log", "Velmor Log File!\r\nearlier\r\n");
  TestStation crashed;
  crashed.clock.date = "2026-12-10";
  crashed.clock.time = "22:10:00";
  const fs::path left = LeaveJournal(*crashed, {"night shift"});
  EXPECT_EQ(left.parent_path(), dir.path());
  RecoverLogJournals(*s);
  EXPECT_EQ(ReadAll(dir.path() / "line1.log"), "Velmor Log File!\r\nearlier\r\nnight shift\r\n");
  EXPECT_FALSE(fs::exists(left));
}

// The folder is made after the journal was left, so only recovery fails: the journal stays and one
// report is listed. The test needs no system log folder, because both files live in the temporary
// folder.
TEST_F(JournalTest, ALogThatCannotBeWrittenKeepsItsJournal) {
  s->logConfig.creationMode = 1;
  s->logConfig.customerFile = "run.log";
  TestStation crashed;
  const fs::path left = LeaveJournal(*crashed, {"precious"});
  fs::create_directory(dir.path() / "run.log");
  RecoverLogJournals(*s);
  EXPECT_TRUE(fs::exists(left));
  EXPECT_EQ(CountContaining(s->info.Lines(), "could not become its log"), 1u);
  // Once the way is clear, the next start succeeds.
  fs::remove(dir.path() / "run.log");
  RecoverLogJournals(*s);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(ReadAll(dir.path() / "run.log"), "precious\r\n");
}

// A hand-made journal: seven good lines, one unreadable record, "good 7", and a last record with
// no LF. The unreadable record and the unfinished one make the 2 damaged lines, and the 8 good
// lines go to the log.
TEST_F(JournalTest, DamagedJournalIsRecoveredWithItsGoodLines) {
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  fs::create_directory(Logs());
  const fs::path left = Logs() / "Quelox_run_2026_12_11_06_00_00.journal";
  std::string bytes = "D2026-12-11 06:00:00\n";
  for (int i = 0; i < 7; ++i)
    bytes += "Lgood " + std::to_string(i) + "\n";
  bytes += "\xff\xfe\x00garbage\n"s;
  bytes += "Lgood 7\nLhalf a li";
  WriteAll(left, bytes);
  RecoverLogJournals(*s);
  const auto logs = FilesIn(Logs(), ".log");
  ASSERT_EQ(logs.size(), 1u);
  const auto lines = LogLines(logs[0]);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.back(), "good 7");
  EXPECT_EQ(CountContaining(s->info.Lines(), "2 damaged journal lines were left out"), 1u);
  EXPECT_FALSE(fs::exists(left));
}

// Three lines give no log, as at exit. The journal is still removed, and nothing is reported.
TEST_F(JournalTest, ShortRunLeavesNoLogAsAtExit) {
  TestStation crashed;
  const fs::path left = LeaveJournal(*crashed, {"1", "2", "3"});
  RecoverLogJournals(*s);
  EXPECT_TRUE(FilesIn(Logs(), ".log").empty());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(CountContaining(s->info.Lines(), "recovered"), 0u);
}

// After MoveLogJournal the journal sits beside the customer file, and its name begins with that
// file's name and a dot. Lines from before and after the move both reach the exit log.
TEST_F(JournalTest, MovesWithTheConfiguration) {
  OpenLogJournal(*s);
  AddPlainLine(*s, "in the system folder");
  s->logConfig.creationMode = 1;
  s->logConfig.customerFile = "line2.log";
  MoveLogJournal(*s);
  AddPlainLine(*s, "beside the customer file");
  EXPECT_TRUE(FilesIn(Logs(), kJournalExtension).empty());
  const auto moved = FilesIn(dir.path(), kJournalExtension);
  ASSERT_EQ(moved.size(), 1u);
  // rfind with position 0 can only match at the start, so this checks a prefix.
  EXPECT_EQ(moved[0].filename().string().rfind("line2.log.", 0), 0u);
  WriteLogAtExit(*s);
  EXPECT_EQ(ReadAll(dir.path() / "line2.log"),
            "in the system folder\r\nbeside the customer file\r\n");
}

#ifndef _WIN32  // a file size limit (setrlimit) stands in for a full disk
// The file may grow by this many bytes more, then every write fails as on a full disk.
class FileSizeLimit {
 public:
  // RLIMIT_FSIZE caps the size of files this process writes. A write past the cap fails with EFBIG
  // and raises SIGXFSZ, which is ignored here so the test process is not killed. The old limit and
  // the old handler are saved for the destructor.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit before the handler, so no write can raise SIGXFSZ once the old handler is
  // back.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// Five bytes of room cannot hold the record for "while full 0", so the file size must stay exactly
// where it was; a partly written record is not allowed. The failed lines stay pending in the
// journal, and the failure is reported once, not five times.
TEST_F(JournalTest, FailedWritesAreReportedOnceAndLoseNothing) {
  OpenLogJournal(*s);
  auto* journal = dynamic_cast<LogJournal*>(s->info.Sink());
  ASSERT_NE(journal, nullptr);
  const fs::path path = journal->Path();
  AddPlainLine(*s, "before");
  const auto size = fs::file_size(path);
  {
    // Room for part of the next record only: it must not stay half-written.
    FileSizeLimit full(size + 5);
    for (int i = 0; i < 5; ++i)
      AddPlainLine(*s, "while full " + std::to_string(i));
  }
  EXPECT_EQ(CountContaining(s->info.Lines(), "cannot be written"), 1u);
  EXPECT_EQ(fs::file_size(path), size);
  EXPECT_GT(journal->PendingCount(), 0u);
  // Space again: the kept lines go out before the next one, in order.
  AddPlainLine(*s, "after");
  EXPECT_EQ(journal->PendingCount(), 0u);
  JournalContent content;
  std::string error;
  ASSERT_TRUE(ReadJournal(path.string(), content, error));
  EXPECT_EQ(content.damaged, 0u);
  std::vector<std::string> expected{"before", "while full 0"};
  expected.push_back(content.lines[2]);  // the report, added while the first line waited
  for (int i = 1; i < 5; ++i)
    expected.push_back("while full " + std::to_string(i));
  expected.push_back("after");
  EXPECT_EQ(content.lines, expected);
  EXPECT_NE(content.lines[2].find("cannot be written"), std::string::npos);
}
#endif

// With the log unticked at exit, no log is written, and the journal is still removed.
TEST_F(JournalTest, AnUntickedLogLeavesNeitherLogNorJournal) {
  OpenLogJournal(*s);
  for (int i = 0; i < 10; ++i)
    AddPlainLine(*s, "line");
  s->logConfig.enabled = false;
  WriteLogAtExit(*s);
  EXPECT_TRUE(FilesIn(Logs(), kJournalExtension).empty());
  EXPECT_TRUE(FilesIn(Logs(), ".log").empty());
  EXPECT_EQ(s->info.Sink(), nullptr);
}

// A placeholder left unfilled would keep its '%', and each text must carry the path. The counts 7
// and 2 must show up in the recovered and damaged texts. Both editions are checked.
TEST(JournalTexts, EveryPlaceholderIsFilledInBothEditions) {
  for (const Texts* t : {&kEnglishTexts, &kChineseTexts}) {
    const std::string texts[] = {
        Format(t->journalRecovered, {"/logs/a.log", 7}),
        Format(t->journalDamaged, {"/logs/b.journal", 2}),
        Format(t->journalNotRecovered, {"/logs/b.journal", "No space left on device"}),
        Format(t->journalNotWritten, {"/logs/b.journal", "No space left on device"}),
        Format(t->journalNotOpened, {"/logs/b.journal", "Permission denied"}),
    };
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find('%'), std::string::npos) << text;
      EXPECT_NE(text.find("/logs/"), std::string::npos) << text;
    }
    EXPECT_NE(texts[0].find('7'), std::string::npos);
    EXPECT_NE(texts[1].find('2'), std::string::npos);
  }
}

// The customer file's folder does not exist, so no journal can be made beside it: the sink stays
// empty and one report is listed. Once the folder exists, the exit log is made from the list alone
// and equals it, the report included.
TEST_F(JournalTest, NoJournalIsReportedAndTheListStillMakesTheLog) {
  s->logConfig.creationMode = 1;
  s->logConfig.customerFile = (dir.path() / "missing" / "run.log").string();
  OpenLogJournal(*s);
  EXPECT_EQ(s->info.Sink(), nullptr);
  EXPECT_EQ(CountContaining(s->info.Lines(), "cannot be created"), 1u);
  fs::create_directory(dir.path() / "missing");
  WriteLogAtExit(*s);
  EXPECT_EQ(LogLines(dir.path() / "missing" / "run.log"), s->info.Lines());
}

// Runs that close in the same second, as quick command-line runs do, each keep their own log.
TEST_F(JournalTest, RunsClosingInOneSecondKeepEveryLog) {
  // All three stations share the test clock, so their logs close in the same second, and the
  // second and third logs take "_2" and "_3" in the order they are written. Configure runs again
  // on s and clears its start-up lines too.
  SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE();
  TestStation second, third;
  std::vector<Station*> runs{&*s, &*second, &*third};
  for (size_t i = 0; i < runs.size(); ++i) {
    Configure(*runs[i]);
    OpenLogJournal(*runs[i]);
    for (int n = 0; n < 7; ++n)
      AddPlainLine(*runs[i], "run " + std::to_string(i + 1));
  }
  for (Station* run : runs)
    WriteLogAtExit(*run);
  const std::vector<std::string> names{"Quelox_2026_12_11_14_03_22.log",
                                       "Quelox_2026_12_11_14_03_22_2.log",
                                       "Quelox_2026_12_11_14_03_22_3.log"};
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(LogLines(Logs() / names[i]),
              std::vector<std::string>(7, "run " + std::to_string(i + 1)));
  EXPECT_TRUE(FilesIn(Logs(), kJournalExtension).empty());
}

#ifndef _WIN32  // a file size limit (setrlimit) stands in for a full disk
// A log that cannot be written: the box names the file and the reason, no log cut short is
// left, and the journal stays for the next start.
TEST_F(JournalTest, ASystemLogThatCannotBeWrittenSaysWhereAndWhy) {
  // The 10-byte cap is smaller than seven "kept" lines with their CR LF ends, which take 42 bytes,
  // so writing the exit log fails with EFBIG. The box names the log's path and the system's text
  // for EFBIG. No partial log stays, and the journal stays for the next start.
  OpenLogJournal(*s);
  for (int n = 0; n < 7; ++n)
    AddPlainLine(*s, "kept");
  s.clock.time = "18:00:00";
  {
    FileSizeLimit full(10);
    WriteLogAtExit(*s);
  }
  const fs::path log = Logs() / "Quelox_2026_12_11_18_00_00.log";
  ASSERT_EQ(s.host.boxes.size(), 1u);
  const std::string& box = s.host.boxes[0].text;
  EXPECT_NE(box.find("Write Log File error!"), std::string::npos) << box;
  EXPECT_NE(box.find(log.string()), std::string::npos) << box;
  EXPECT_NE(box.find(std::strerror(EFBIG)), std::string::npos) << box;
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(FilesIn(Logs(), kJournalExtension).size(), 1u);
  EXPECT_EQ(s->app.logNotWritten, 1);  // for the exit status
}
#endif

}  // namespace
}  // namespace dravon
