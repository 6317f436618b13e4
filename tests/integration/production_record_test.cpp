// The production record behind real chains on simulated units: one row per chip, written when
// its channel ends, with the result the operator was shown.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "app/lifecycle.h"
#include "app/production_record_setup.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "chips/families.h"
#include "core/file_io.h"
#include "core/format.h"
#include "core/info_list.h"
#include "images/checksums.h"
#include "link/result_codes.h"
#include "operations/attempts.h"
#include "operations/chip_serials.h"
#include "operations/commands.h"
#include "operations/job_options.h"
#include "operations/receive.h"
#include "operations/results.h"
#include "persistence/log_files.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"
#include "persistence/record_writer.h"
#include "persistence/serial_ledger.h"
#include "support/sim_bench.h"
#include "support/stored_rows.h"

namespace dravon {
namespace {

using sim::Fault;
using sim::UnitOptions;
using test::SimBench;

// A bench with n found units, ML630Q464 chosen and 20 KiB of pattern loaded, and a record in
// the bench's folder.
struct RecordedJob {
  explicit RecordedJob(int units, UnitOptions options = {})
      : b(std::vector<UnitOptions>(units, options)) {
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.chipSelected = 1;
    s.chip.chipName = "ML630Q464";
    SetupLapis(s, "ML630Q464", 0);
    s.chip.vendor = kVendorLapis;
    for (size_t i = 0; i < 20 * 1024; ++i)
      s.mainImage.bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    s.mainImage.fileName = "pattern.hex";
    s.sums.fileAcc32 = 0x00123456;
    s.chip.mainUsedSize = 20 * 1024 + 256;
    ShowImageChecksums(s);
    s.app.fileLoaded = 1;
    s.app.projectPath = "/line/job.pmw";
    std::string error;
    auto record =
        ProductionRecord::Open(b.dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
    EXPECT_TRUE(record) << error;
    s.record.sink = std::move(record);
    b.host.boxes.clear();
  }
  bool Run(double maxMs = 60000) {
    return b.RunUntil(
        [this] {
          return std::none_of(b->channels.begin(), b->channels.end(),
                              [](const Channel& c) { return c.busy; });
        },
        maxMs);
  }
  std::vector<StoredAttempt> Rows(const RecordFilter& filter = {}) {
    std::vector<StoredAttempt> rows;
    std::string error;
    EXPECT_TRUE(Record().Query(filter, rows, error)) << error;
    return rows;
  }
  ProductionRecord& Record() { return *StationRecord(b.station()); }
  void OnlineSerials(uint64_t first) {
    Station& s = b.station();
    s.panel.settings.serialNumbers = true;
    s.panel.onlineSerials = true;
    s.panel.settings.serialBigEndian = true;
    s.panel.settings.serialInitial = first;
    s.panel.settings.serialGain = 1;
    s.panel.settings.serialAddress = s.chip.mainBase + 0x7000;
  }

  SimBench b;
};

RecordFilter Only(std::optional<int> channel, std::optional<bool> passed = {},
                  std::optional<uint32_t> serial = {}) {
  RecordFilter f;
  f.channel = channel;
  f.passed = passed;
  f.serial = serial;
  return f;
}

uint32_t ZlibCrc(const std::vector<uint8_t>& bytes, size_t n) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(n)));
}

// Auto on three channels with serial numbers, the second chip failing its verify: three rows,
// each with its own number, the failed one with the verify error's code and the very text the
// list showed, the others with their success line; all with the job's image and digests.
TEST(ProductionRecordRun, AutoWithAVerifyFault) {
  UnitOptions o;
  o.differenceAt = 0x10;
  RecordedJob j(3, o);
  Station& s = j.b.station();
  j.b.unit(1).SetFault(Fault::VerifyDifference, true);
  j.b.host.answers = {false};  // Abort at the mismatch box
  j.OnlineSerials(0x500);
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());

  const auto rows = j.Rows();
  ASSERT_EQ(rows.size(), 3u);
  // The programmed range grew to hold the number: the digest covers what the chips were given.
  const uint32_t crc = ZlibCrc(s.mainImage.bytes, s.chip.mainUsedSize);
  for (int k = 0; k < 3; ++k) {
    const StoredAttempt* r = nullptr;
    for (const StoredAttempt& row : rows) {
      if (StoredChannel(row) == k + 1) r = &row;
    }
    ASSERT_NE(r, nullptr) << k;
    EXPECT_EQ(StoredOperation(*r), "auto");
    EXPECT_EQ(r->attempt.port, "sim" + std::to_string(k));
    EXPECT_EQ(r->attempt.programmer.rfind("DravonQ40LAP", 0), 0u) << r->attempt.programmer;
    EXPECT_EQ(r->attempt.firmware, "V1.06");
    EXPECT_EQ(r->attempt.chip, "ML630Q464");
    EXPECT_EQ(r->attempt.image, "pattern.hex");
    EXPECT_EQ(StoredAcc32(*r), 0x00123456u);
    EXPECT_EQ(StoredCrc32(*r), crc);
    EXPECT_EQ(r->attempt.sha256.size(), 64u);
    EXPECT_EQ(StoredSerial(*r), 0x500u + k);
    EXPECT_EQ(r->attempt.project, "/line/job.pmw");
    if (k == 1) {
      EXPECT_FALSE(r->attempt.passed);
      EXPECT_EQ(StoredCode(*r), kResultVerifyError);
      EXPECT_EQ(r->attempt.message, "Chip Data Verify error!");
    } else {
      EXPECT_TRUE(r->attempt.passed);
      EXPECT_EQ(r->attempt.message, "Chip programming Successed!");
    }
  }
  // Filters reach the engine's rows: the failed chip by its number, and by its result.
  ASSERT_EQ(j.Rows(Only({}, {}, 0x501)).size(), 1u);
  EXPECT_EQ(StoredSerial(j.Rows(Only({}, false))[0]), 0x501u);
}

// Ends that come from the PC's side keep the line that told the operator why, not a hint that
// followed it: a time-out, a reply broken in its framing, a reply with a wrong check.
TEST(ProductionRecordRun, EndsSeenByThePc) {
  struct Case {
    Fault fault;
    std::optional<int> code;
    const char* message;  // nullptr: the code's own message
  };
  for (const Case& c : {Case{Fault::NoReply, std::nullopt, "Command Executed Time Out!"},
                        Case{Fault::BadEscape, kResultPacketError, nullptr},
                        Case{Fault::WrongCrc, kResultCrcError, nullptr}}) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    RecordedJob j(2);
    Station& s = j.b.station();
    j.b.unit(0).SetFault(c.fault, true);
    SpdBtnBlankChkClick(s);
    ASSERT_TRUE(j.Run());
    const auto rows = j.Rows(Only(1));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].attempt.passed);
    EXPECT_EQ(StoredOperation(rows[0]), "blank");
    EXPECT_EQ(StoredCode(rows[0]), c.code);
    EXPECT_EQ(rows[0].attempt.message, c.message
                                           ? std::string(c.message)
                                           : ErrorMessage(s.texts, static_cast<uint8_t>(*c.code)));
    // A blank check uses no image.
    EXPECT_EQ(rows[0].attempt.image, "");
    EXPECT_FALSE(StoredCrc32(rows[0]));
    EXPECT_EQ(j.Rows(Only(2)).size(), 1u);
  }
}

// The download is a chip attempt of its own; the off-line chips come in the programmers'
// reports, each with the counts it said.
TEST(ProductionRecordRun, DownloadAndOfflineReports) {
  UnitOptions o;
  o.offlineChips = 3;
  o.offlineFailEvery = 2;
  RecordedJob j(2, o);
  Station& s = j.b.station();
  SpdBtnDownLoadClick(s);
  ASSERT_TRUE(j.Run());
  j.b.Step(3000);
  const auto rows = j.Rows();
  ASSERT_EQ(rows.size(), 2u);
  for (const StoredAttempt& r : rows) {
    EXPECT_EQ(StoredOperation(r), "download");
    EXPECT_TRUE(r.attempt.passed);
    EXPECT_EQ(r.attempt.message, "Data Donwload Success!");
  }
  std::vector<StoredReport> reports;
  std::string error;
  ASSERT_TRUE(j.Record().QueryOffline(Only(2), reports, error)) << error;
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_TRUE(reports[0].report.passed);
  EXPECT_FALSE(reports[1].report.passed);
  EXPECT_EQ(reports[2].report.okCount, 2);
  EXPECT_EQ(reports[2].report.ngCount, 1);
  EXPECT_EQ(reports[1].report.port, "sim1");
  EXPECT_EQ(reports[1].report.firmware, "V1.06");
  EXPECT_NE(reports[1].report.message.find("Completed : Failed"), std::string::npos)
      << reports[1].report.message;
}

// Each command names its chain; those that program, verify or download the image carry it.
TEST(ProductionRecordRun, EachCommandNamesItsOperation) {
  struct Case {
    void (*click)(Station&);
    const char* operation;
    bool image;
  };
  const Case cases[] = {
      {AutoSpdBtnClick, "auto", true},
      {SpdBtnProgClick, "program", true},
      {SpdBtnVerifyClick, "verify", true},
      {SpdBtnEraseClick, "erase", false},
      {SpdBtnBlankChkClick, "blank", false},
      {ReadChipMemory1Click, "read", false},
      {ReadChipCheckSum1Click, "read", false},
      {SpdBtnDownLoadClick, "download", true},
      {StartOfflineProgrm1Click, "off-line start", false},
      {SpdBtnWrtOPBClick, "options", false},
      {WriteEepDataMemory1Click, "program", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    RecordedJob j(1);
    j.b.host.answers = {false};  // a verify of a blank chip stops at its first mismatch
    // The off-line start lists the ports again from the folder dravonsim's list is in.
    j.b->app.programDir = j.b.dir.path().string() + "/";
    c.click(j.b.station());
    ASSERT_TRUE(j.Run());
    j.b.Step(200);  // the off-line start goes out on the timer
    const auto rows = j.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(StoredOperation(rows[0]), c.operation);
    EXPECT_EQ(StoredChannel(rows[0]), 1);
    EXPECT_EQ(rows[0].attempt.image, c.image ? "pattern.hex" : "");
    EXPECT_EQ(rows[0].attempt.sha256.size(), c.image ? 64u : 0u);
    EXPECT_FALSE(rows[0].attempt.message.empty());
  }
}

// A sink that fails while told to: what the operator sees of a record that cannot be written.
class FailingSink final : public ImmediateSink {
 public:
  int64_t NowUs() override { return 0; }
  bool AddAttempt(const ChipAttempt&, std::string& error) override {
    ++attempts;
    error = "disk I/O error";
    return !failing;
  }
  bool AddOfflineReport(const OfflineReport&, std::string& error) override {
    error = "disk I/O error";
    return !failing;
  }
  bool failing = true;
  int attempts = 0;
};

// Looks at what the operator has been told at the moment each row is kept.
class WatchingSink final : public ImmediateSink {
 public:
  explicit WatchingSink(const Station& s) : s_(s) {}
  int64_t NowUs() override { return 0; }
  bool AddAttempt(const ChipAttempt& a, std::string&) override {
    const std::string told = " C" + std::to_string(a.channel + 1) + " : " + a.message;
    for (const std::string& line : s_.info.Lines()) {
      if (line.size() >= told.size() &&
          line.compare(line.size() - told.size(), told.size(), told) == 0) {
        toldFirst.push_back(a.message);
      }
    }
    messages.push_back(a.message);
    return true;
  }
  bool AddOfflineReport(const OfflineReport&, std::string&) override { return true; }
  std::vector<std::string> messages;
  std::vector<std::string> toldFirst;

 private:
  const Station& s_;
};

// A chip's row is kept before its result line reaches the list (and so the screen, and any
// journal of the list): a passed chip, a failed verify, a time-out.
TEST(ProductionRecordRun, RowBeforeTheResultLine) {
  UnitOptions o;
  o.differenceAt = 0x10;
  RecordedJob j(3, o);
  Station& s = j.b.station();
  auto sink = std::make_unique<WatchingSink>(s);
  WatchingSink& watching = *sink;
  s.record.sink = std::move(sink);
  j.b.unit(1).SetFault(Fault::VerifyDifference, true);
  j.b.unit(2).SetFault(Fault::NoReply, true);
  j.b.host.answers = {false};
  j.OnlineSerials(0x10);
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  std::sort(watching.messages.begin(), watching.messages.end());
  EXPECT_EQ(watching.messages,
            (std::vector<std::string>{"Chip Data Verify error!", "Chip programming Successed!",
                                      "Command Executed Time Out!"}));
  EXPECT_TRUE(watching.toldFirst.empty()) << watching.toldFirst[0];
}

// Writes that fail are said once per run of failures, on the bars and with the count of rows
// the record lacks on the totals line; the next start programs without a record only once the
// operator has confirmed it, and asks again after the record has worked again.
TEST(ProductionRecordRun, FailedWritesAreSaidAndGoingOnUnrecordedIsConfirmed) {
  RecordedJob j(3);
  Station& s = j.b.station();
  auto sink = std::make_unique<FailingSink>();
  FailingSink& failing = *sink;
  s.record.sink = std::move(sink);
  auto count = [&s](const std::string& text) {
    return std::count_if(s.info.Lines().begin(), s.info.Lines().end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  auto asked = [&j] {
    return std::count_if(j.b.host.boxes.begin(), j.b.host.boxes.end(), [](const auto& box) {
      return box.text.find("Program them without a record?") != std::string::npos;
    });
  };
  const std::string totals = "LabelTotals";
  const std::string said = Format(s.texts.recordWriteFailed, {"disk I/O error"});
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(failing.attempts, 3);
  EXPECT_EQ(count(said), 1);
  EXPECT_EQ(asked(), 0);
  EXPECT_NE(s.window[totals].caption.find("Record lacks 3 row(s)!"), std::string::npos)
      << s.window[totals].caption;
  for (int k = 0; k < 3; ++k)
    EXPECT_NE(s.channels[k].gauge.caption.find("NOT RECORDED"), std::string::npos) << k;

  // No: nothing starts.
  j.b.host.answers = {false};
  AutoSpdBtnClick(s);
  EXPECT_EQ(asked(), 1);
  EXPECT_TRUE(std::none_of(s.channels.begin(), s.channels.end(),
                           [](const Channel& c) { return c.busy != 0; }));
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(failing.attempts, 3);
  ASSERT_EQ(j.b.host.boxes.back().text,
            "The production record cannot be written (disk I/O error): chips programmed now get "
            "no row in it. Program them without a record?");

  // Yes: programmed, and not asked again while the record keeps failing.
  j.b.host.answers = {true};
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(failing.attempts, 9);
  EXPECT_EQ(count(said), 1);
  EXPECT_NE(s.window[totals].caption.find("Record lacks 9 row(s)!"), std::string::npos);

  failing.failing = false;
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(count(s.texts.recordWritingAgain), 1);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(s.channels[k].gauge.caption.find("NOT RECORDED"), std::string::npos) << k;
  EXPECT_NE(s.window[totals].caption.find("Record lacks 9 row(s)!"), std::string::npos);
  failing.failing = true;
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(count(said), 2);  // a new run of failures is said again
  j.b.host.answers = {false};
  AutoSpdBtnClick(s);
  EXPECT_EQ(asked(), 3);  // and asked again
  EXPECT_EQ(count("Chip programming Successed!"), 15);
}

// Whether the list (and so the screen and the journal) shows a line ending in text.
bool Shows(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0;
  });
}

// Rows kept beside the loop: a result line, its journal line and the bar's PASS/FAIL and
// counts wait until that chip's row and every row queued before it are committed, and then
// come out in order, one commit at a time.
TEST(ProductionRecordRun, ResultsWaitForTheirRowsAndComeOutInOrder) {
  UnitOptions o;
  o.differenceAt = 0x10;
  RecordedJob j(3, o);
  Station& s = j.b.station();
  auto sink = std::make_unique<test::HeldBackSink>();
  test::HeldBackSink& held = *sink;
  s.record.sink = std::move(sink);
  std::vector<std::string> journal;
  s.info.SetSink(std::make_unique<test::RecordingInfoSink>(journal));
  j.b.unit(1).SetFault(Fault::VerifyDifference, true);
  j.b.unit(2).SetFault(Fault::NoReply, true);
  j.b.host.answers = {false};
  const std::string totalsBefore = s.window["LabelTotals"].caption;
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  ASSERT_EQ(held.attempts.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const std::string& caption = s.channels[k].gauge.caption;
    EXPECT_EQ(caption.find(s.texts.glancePass), std::string::npos) << caption;
    EXPECT_EQ(caption.find(s.texts.glanceFail), std::string::npos) << caption;
    EXPECT_EQ(s.channels[k].gauge.tally.find("1"), std::string::npos) << s.channels[k].gauge.tally;
  }
  EXPECT_EQ(s.window["LabelTotals"].caption, totalsBefore);
  for (uint64_t ticket = 0; ticket <= 3; ++ticket) {
    SCOPED_TRACE("committed up to " + std::to_string(ticket));
    if (ticket > 0) {
      held.Commit(ticket);
      Timer1Tick(s);  // the loop picks the commit up on its tick
    }
    for (size_t i = 0; i < held.attempts.size(); ++i) {
      const ChipAttempt& a = held.attempts[i];
      const std::string told = " C" + std::to_string(a.channel + 1) + " : " + a.message;
      EXPECT_EQ(Shows(s.info.Lines(), told), i < ticket) << told;
      EXPECT_EQ(Shows(journal, told), i < ticket) << told;
    }
  }
  // The last row is kept: every bar tells its outcome, and the counts are in.
  // The journal was told the same lines as the list shows, in the same order.
  ASSERT_LE(journal.size(), s.info.Lines().size());
  EXPECT_TRUE(std::equal(journal.begin(), journal.end(), s.info.Lines().end() - journal.size()));
  EXPECT_TRUE(s.info.Held().empty());
  EXPECT_NE(s.channels[0].gauge.caption.find(s.texts.glancePass), std::string::npos);
  EXPECT_NE(s.channels[1].gauge.caption.find(s.texts.glanceFail), std::string::npos);
  EXPECT_NE(s.window["LabelTotals"].caption, totalsBefore);
  std::vector<std::string> messages;
  for (const ChipAttempt& a : held.attempts)
    messages.push_back(a.message);
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Chip Data Verify error!", "Chip programming Successed!",
                                      "Command Executed Time Out!"}));
}

// A chip whose result is its channel's last line takes that line even while the line still
// waits behind another chip's row.
TEST(ProductionRecordRun, AnAttemptTakesItsLastLineWhileItWaits) {
  RecordedJob j(2);
  Station& s = j.b.station();
  auto sink = std::make_unique<test::HeldBackSink>();
  test::HeldBackSink& held = *sink;
  s.record.sink = std::move(sink);
  BeginJob(s, ChipOperation::Erase);
  BeginAttempt(s, 0);
  BeginAttempt(s, 1);
  ChannelLine(s, "an older word", 1);
  EndAttempt(s, 0, false, std::nullopt, "the first chip's result");
  ChannelLine(s, "the second chip's last word", 1);
  EndAttempt(s, 1, true, std::nullopt, {});
  ASSERT_EQ(held.attempts.size(), 2u);
  EXPECT_EQ(held.attempts[1].message, "the second chip's last word");
}

// A row's message is what its own chip's channel said during that chip: a chip that said
// nothing gets no earlier chip's line, and the operator clearing the list takes nothing away.
TEST(ProductionRecordRun, AnAttemptsMessageIsItsOwnChipsWord) {
  RecordedJob j(2);
  Station& s = j.b.station();
  auto sink = std::make_unique<test::HeldBackSink>();
  test::HeldBackSink& held = *sink;
  s.record.sink = std::move(sink);
  BeginJob(s, ChipOperation::Erase);
  BeginAttempt(s, 0);
  ChannelLine(s, "Chip programming Successed!", 0);
  EndAttempt(s, 0, false, std::nullopt, {});
  BeginAttempt(s, 0);  // the next chip on that channel fails before it says a word
  EndAttempt(s, 0, true, std::nullopt, {});
  BeginAttempt(s, 1);
  ChannelLine(s, "Chip erased", 1);
  j.b.host.answers = {true};
  ClearInformation1Click(s);  // waits behind the rows, as the line does
  EndAttempt(s, 1, false, std::nullopt, {});
  ASSERT_EQ(held.attempts.size(), 3u);
  EXPECT_EQ(held.attempts[0].message, "Chip programming Successed!");
  EXPECT_EQ(held.attempts[1].message, "");
  EXPECT_FALSE(held.attempts[1].passed);
  EXPECT_EQ(held.attempts[2].message, "Chip erased");
}

// A commit that fails still lets its results out (the list keeps everything) and says once
// that the rows are lost; a commit that works again says so once.
TEST(ProductionRecordRun, AFailedCommitReleasesItsResultsAndIsSaidOnce) {
  RecordedJob j(3);
  Station& s = j.b.station();
  auto sink = std::make_unique<test::HeldBackSink>();
  test::HeldBackSink& held = *sink;
  s.record.sink = std::move(sink);
  const std::string said = Format(s.texts.recordWriteFailed, {"disk I/O error"});
  auto count = [&s](const std::string& text) {
    return std::count_if(s.info.Lines().begin(), s.info.Lines().end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  ASSERT_EQ(held.queued, 3u);
  held.Commit(1, false, "disk I/O error");
  held.Commit(3, false, "disk I/O error");
  Timer1Tick(s);
  EXPECT_EQ(count("Chip programming Successed!"), 3);
  EXPECT_EQ(count(said), 1);
  EXPECT_TRUE(s.info.Held().empty());
  EXPECT_FALSE(RecordPending(s));
  EXPECT_NE(s.window["LabelTotals"].caption.find("Record lacks 3 row(s)!"), std::string::npos)
      << s.window["LabelTotals"].caption;
  j.b.host.answers = {true};  // program on without the record
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(count("Chip programming Successed!"), 3);
  held.Commit(6);
  Timer1Tick(s);
  EXPECT_EQ(count("Chip programming Successed!"), 6);
  EXPECT_EQ(count(s.texts.recordWritingAgain), 1);
  EXPECT_EQ(count(said), 1);
}

// Closing waits for the rows still being written before the log is made from the list; a
// record that does not answer in time lets the results out all the same and says what it
// may lack.
TEST(ProductionRecordRun, ClosingWaitsForTheRows) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the record answers" : "the record does not answer");
    RecordedJob j(3);
    Station& s = j.b.station();
    s.logConfig.enabled = false;  // the list is what the log would hold
    auto sink = std::make_unique<test::HeldBackSink>();
    test::HeldBackSink& held = *sink;
    held.commitOnDrain = answers;
    s.record.sink = std::move(sink);
    AutoSpdBtnClick(s);
    ASSERT_TRUE(j.Run());
    ASSERT_EQ(held.queued, 3u);
    const std::string lacking = Format(s.texts.recordNotDrained, {3, kRecordCloseWaitMs / 1000});
    FormClose(s);
    const auto& lines = s.info.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                              return l.find("Chip programming Successed!") != std::string::npos;
                            }),
              3);
    EXPECT_TRUE(s.info.Held().empty());
    EXPECT_EQ(Shows(lines, lacking), !answers);
    if (!answers) {
      EXPECT_TRUE(Shows({lines.back()}, lacking)) << lines.back();
    }
  }
}

// Closing while four chips are being programmed: each gets its row, failed and naming the step
// it had reached, and its line in the list the log is made from, before the program ends.
TEST(ProductionRecordRun, ChipsBeingProgrammedAtCloseHaveTheirRows) {
  UnitOptions paced;
  paced.pace = true;  // at the wire's rate, so that all four are programming at once
  RecordedJob j(4, paced);
  Station& s = j.b.station();
  s.logConfig.enabled = false;  // the list is what the log would hold
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.b.RunUntil(
      [&s] {
        return std::all_of(s.channels.begin(), s.channels.begin() + 4, [](const Channel& c) {
          return c.busy && c.state == ChannelState::ProgramMain;
        });
      },
      60000));
  FormClose(s);
  const std::string text =
      "Interrupted during Program: the program closed before this chip was finished!";
  std::string error;
  auto record =
      ProductionRecord::Open(j.b.dir.File(kRecordFileName), ProductionRecord::Mode::Read, error);
  ASSERT_TRUE(record) << error;
  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 4u);
  for (const StoredAttempt& r : rows) {
    EXPECT_FALSE(r.attempt.passed) << StoredChannel(r);
    EXPECT_EQ(StoredOperation(r), "auto");
    EXPECT_EQ(r.attempt.message, text) << StoredChannel(r);
  }
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(Shows(s.info.Lines(), Format("C%d : %s", {k, text}))) << k;
  EXPECT_TRUE(s.info.Held().empty());
}

// The program's own record: rows go through the writer beside the loop, each chip's result
// shown once its row is in the file.
TEST(ProductionRecordRun, TheStationWritesBesideTheLoop) {
  RecordedJob j(3);
  Station& s = j.b.station();
  s.record.sink.reset();
  s.app.programDir = j.b.dir.path().string() + "/";
  OpenProductionRecord(s);
  ASSERT_TRUE(dynamic_cast<RecordWriter*>(s.record.sink.get()));
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  ASSERT_TRUE(DrainRecord(s, 10000));
  EXPECT_EQ(j.Rows().size(), 3u);
  EXPECT_FALSE(RecordPending(s));
  EXPECT_EQ(std::count_if(s.info.Lines().begin(), s.info.Lines().end(),
                          [](const std::string& l) {
                            return l.find("Chip programming Successed!") != std::string::npos;
                          }),
            3);
}

// No usable folder for the record at start-up: the list says so (and so the log), and the
// chips are programmed without it.
TEST(ProductionRecordRun, NoFolderForTheRecord) {
  RecordedJob j(2);
  Station& s = j.b.station();
  s.record.sink.reset();
  // Folders below a plain file can be made by nobody, not even root.
  const std::string blocker = j.b.dir.File("plain-file");
  test::WriteFile(blocker, "x");
  s.app.programDir = blocker + "/prog/";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("HOME", (blocker + "/home").c_str(), 1);
  OpenProductionRecord(s);
  setenv("HOME", savedHome.c_str(), 1);
  EXPECT_FALSE(s.record.sink);
  const auto& lines = s.info.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find("cannot be kept in the program's folder"),
            std::string::npos)
      << lines[lines.size() - 2];
  EXPECT_NE(lines.back().find("programmed without it only once you confirm"), std::string::npos)
      << lines.back();
  s.app.programDir = DRAVON_PROGRAM_DIR;
  j.b.host.answers = {true};
  AutoSpdBtnClick(s);
  ASSERT_EQ(j.b.host.boxes.size(), 1u);
  EXPECT_NE(j.b.host.boxes[0].text.find("Program them without a record?"), std::string::npos);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("Chip programming Successed!") != std::string::npos;
                          }),
            2);
}

// An installed program keeps the port list, the log settings and the record in the folder it
// names for its operators; its own folder gets none of them.
TEST(ProductionRecordRun, AnInstalledProgramKeepsOperatorFilesInItsDataFolder) {
  RecordedJob j(2);
  Station& s = j.b.station();
  s.record.sink.reset();
  const std::filesystem::path prog = j.b.dir.path() / "prog";
  std::filesystem::create_directory(prog);
  test::WriteFile((prog / kDataFolderFileName).string(), j.b.dir.path().string() + "\n");
  FormShow(s, prog.string());
  EXPECT_EQ(s.app.programDir, prog.string() + "/");
  EXPECT_EQ(s.app.DataFolder(), j.b.dir.path().string() + "/");
  EXPECT_EQ(s.ports.names, (std::vector<std::string>{"sim0", "sim1"}));
  OpenProductionRecord(s);
  EXPECT_EQ(s.record.path, j.b.dir.File(kRecordFileName));
  s.logConfig.creationMode = 1;
  s.logConfig.customerFile = "line.log";
  SaveLogConfig(s);
  EXPECT_TRUE(std::filesystem::exists(j.b.dir.path() / kLogConfigFileName));
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(prog))
    beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{kDataFolderFileName});
}

// The program's folder first; the system log folder when the program's folder refuses.
TEST(ProductionRecordRun, OpenedAtStartWhereItCanBe) {
  RecordedJob j(1);
  Station& s = j.b.station();
  s.record.sink.reset();
  s.app.programDir = j.b.dir.path().string() + "/";
  OpenProductionRecord(s);
  ASSERT_TRUE(s.record.sink);
  EXPECT_EQ(s.record.path, j.b.dir.File(kRecordFileName));
  EXPECT_NE(s.info.Lines().back().find("The production record is kept in " + s.record.path),
            std::string::npos);
  // The panel's numbers given are kept in the same file from the start.
  ASSERT_TRUE(s.record.serials);
  std::string error;
  ASSERT_TRUE(s.record.serials->Given("job@0x10000100/MSB", 0x42, error)) << error;
  std::optional<uint32_t> highest;
  auto another = RecordSerialLedger::Open(s.record.path, error);
  ASSERT_TRUE(another) << error;
  ASSERT_TRUE(another->Highest("job@0x10000100/MSB", highest, error)) << error;
  EXPECT_EQ(highest, 0x42u);

  s.record.sink.reset();
  const std::string blocker = j.b.dir.File("plain-file");
  test::WriteFile(blocker, "x");
  s.app.programDir = blocker + "/";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("HOME", j.b.dir.path().c_str(), 1);
  OpenProductionRecord(s);
  setenv("HOME", savedHome.c_str(), 1);
  ASSERT_TRUE(s.record.sink);
  EXPECT_EQ(s.record.path, (j.b.dir.path() / "QuelarxLogS" / kRecordFileName).string());
}

// A folder several benches of one test share (each bench's own folder is made afresh).
class SharedFolder {
 public:
  SharedFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("dravon-test-shared-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(test::ProcessId()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~SharedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A station as a new process finds it: record and serial numbers given in the file at path.
void UseRecordAt(RecordedJob& j, const std::string& path) {
  Station& s = j.b.station();
  std::string error;
  auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  ASSERT_TRUE(record) << error;
  s.record.sink = std::move(record);
  s.record.serials = RecordSerialLedger::Open(path, error);
  ASSERT_TRUE(s.record.serials) << error;
}

std::vector<uint32_t> GivenSerials(Station& s) {
  std::vector<uint32_t> given;
  for (int k = 0; k < kChannelCount; ++k) {
    if (s.channels[k].snActive) given.push_back(s.channels[k].serialNumber);
  }
  return given;
}

bool Says(Station& s, const std::string& part) {
  return std::any_of(s.info.Lines().begin(), s.info.Lines().end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Three runs of one job in one folder, each a station of its own with the panel at 0x100, as
// three command-line runs are: twelve chips, twelve numbers, each run continuing after the last
// and saying so.
TEST(SerialsAcrossRuns, EveryRunContinuesAfterTheNumbersGivenBefore) {
  SharedFolder shared;
  const std::string path = shared.File(kRecordFileName);
  std::vector<uint32_t> all;
  for (int run = 0; run < 3; ++run) {
    RecordedJob j(4);
    UseRecordAt(j, path);
    Station& s = j.b.station();
    j.OnlineSerials(0x100);
    AutoSpdBtnClick(s);
    ASSERT_TRUE(j.Run()) << run;
    EXPECT_TRUE(j.b.host.boxes.empty()) << j.b.host.boxes.front().text;
    const auto given = GivenSerials(s);
    ASSERT_EQ(given.size(), 4u) << run;
    all.insert(all.end(), given.begin(), given.end());
    EXPECT_EQ(Says(s, "were already given at this station for job.pmw@"), run > 0) << run;
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 0x100u);
  EXPECT_EQ(all.back(), 0x10Bu);
}

// A station whose own record cannot be opened (a folder stands in its place) falls back to one
// in the home folder, which does not know the numbers its own has given: the panel gives none,
// on line or off line, and nothing starts.
TEST(SerialsAcrossRuns, NoPanelNumbersWithoutTheStationsOwnRecord) {
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "off line" : "on line");
    RecordedJob j(2);
    Station& s = j.b.station();
    s.record.sink.reset();
    const std::filesystem::path prog = j.b.dir.path() / "prog";
    std::filesystem::create_directories(prog / kRecordFileName);
    s.app.programDir = prog.string() + "/";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", j.b.dir.File("home").c_str(), 1);
    OpenProductionRecord(s);
    setenv("HOME", savedHome.c_str(), 1);
    s.app.programDir = DRAVON_PROGRAM_DIR;
    ASSERT_TRUE(s.record.sink);  // the fallback record
    j.OnlineSerials(0x100);
    if (offline) {
      s.panel.onlineSerials = false;
      s.panel.settings.limitCount = true;
      s.panel.settings.maxCount = 5;
      SpdBtnDownLoadClick(s);
    } else {
      AutoSpdBtnClick(s);
    }
    ASSERT_TRUE(j.Run());
    ASSERT_EQ(j.b.host.boxes.size(), 1u);
    EXPECT_NE(j.b.host.boxes[0].text.find("so a number could be given twice"), std::string::npos)
        << j.b.host.boxes[0].text;
    EXPECT_TRUE(GivenSerials(s).empty());
    EXPECT_TRUE(j.Rows().empty());
  }
}

// A station killed right after its click, before any chip ended and any row was written: the
// numbers the click took are still never given again.
TEST(SerialsAcrossRuns, AKilledClickKeepsItsNumbers) {
  SharedFolder shared;
  const std::string path = shared.File(kRecordFileName);
  {
    RecordedJob killed(3);
    UseRecordAt(killed, path);
    killed.OnlineSerials(0x200);
    AutoSpdBtnClick(killed.b.station());
    ASSERT_EQ(GivenSerials(killed.b.station()).size(), 3u);
    ASSERT_TRUE(killed.b->channels[0].busy);
  }
  RecordedJob next(2);
  UseRecordAt(next, path);
  next.OnlineSerials(0x200);
  AutoSpdBtnClick(next.b.station());
  ASSERT_TRUE(next.Run());
  EXPECT_EQ(GivenSerials(next.b.station()), (std::vector<uint32_t>{0x203, 0x204}));
}

// Off-line downloads in one folder, each a station of its own with the panel at 0x100 and five
// chips per programmer: every download's plans continue after the numbers the last one planned,
// and so do the on-line chips after them.
TEST(SerialsAcrossRuns, OfflinePlansAreNumbersGiven) {
  SharedFolder shared;
  const std::string path = shared.File(kRecordFileName);
  auto panel = [](RecordedJob& j) {
    j.OnlineSerials(0x100);
    Station& s = j.b.station();
    s.panel.onlineSerials = false;
    s.panel.settings.limitCount = true;
    s.panel.settings.maxCount = 5;
  };
  for (uint32_t first : {0x100u, 0x10Au}) {
    RecordedJob j(2);
    UseRecordAt(j, path);
    panel(j);
    SpdBtnDownLoadClick(j.b.station());
    ASSERT_TRUE(j.Run());
    EXPECT_TRUE(j.b.host.boxes.empty()) << j.b.host.boxes.front().text;
    for (uint32_t k = 0; k < 2; ++k) {
      EXPECT_EQ(j.b.unit(static_cast<int>(k)).Job().snInitial, first + k) << first;
      EXPECT_EQ(j.b.unit(static_cast<int>(k)).Job().snStep, 2u) << first;
    }
  }
  RecordedJob online(2);
  UseRecordAt(online, path);
  panel(online);
  online.b.station().panel.onlineSerials = true;
  AutoSpdBtnClick(online.b.station());
  ASSERT_TRUE(online.Run());
  EXPECT_EQ(GivenSerials(online.b.station()), (std::vector<uint32_t>{0x114, 0x115}));
}

// A programmer without a count limit numbers on as far as it programs, so a later download's
// programmers would start on numbers the earlier ones go on to use. Where the record keeps the
// numbers given, such a download is refused with a box: no programmer gets the job and nothing
// is noted. With the count limit ticked it goes, and the next continues after it.
TEST(SerialsAcrossRuns, AnOfflinePlanWithoutACountLimitIsRefused) {
  SharedFolder shared;
  const std::string path = shared.File(kRecordFileName);
  RecordedJob j(2);
  UseRecordAt(j, path);
  j.OnlineSerials(0x100);
  Station& s = j.b.station();
  s.panel.onlineSerials = false;
  for (int download = 0; download < 2; ++download) {
    SpdBtnDownLoadClick(s);
    ASSERT_TRUE(j.Run()) << download;
    ASSERT_EQ(j.b.host.boxes.size(), static_cast<size_t>(download + 1)) << download;
    EXPECT_NE(j.b.host.boxes.back().text.find("without a count limit could run on into numbers"),
              std::string::npos)
        << j.b.host.boxes.back().text;
    for (int k = 0; k < 2; ++k)
      EXPECT_FALSE(j.b.unit(k).Job().received) << download;
  }
  std::optional<uint32_t> highest;
  std::string error;
  ASSERT_TRUE(s.record.serials->Highest(SerialProduct(s), highest, error)) << error;
  EXPECT_FALSE(highest);

  s.panel.settings.limitCount = true;
  s.panel.settings.maxCount = 3;
  for (uint32_t first : {0x100u, 0x106u}) {
    SpdBtnDownLoadClick(s);
    ASSERT_TRUE(j.Run());
    EXPECT_EQ(j.b.host.boxes.size(), 2u) << j.b.host.boxes.back().text;
    for (uint32_t k = 0; k < 2; ++k)
      EXPECT_EQ(j.b.unit(static_cast<int>(k)).Job().snInitial, first + k) << first;
  }
}

// Numbering that would run past 0xFFFFFFFF would start again at numbers given before: the click
// is refused with a box, no chip starts and nothing is noted.
TEST(SerialsAcrossRuns, NoNumberIsLeftPastTheLast) {
  SharedFolder shared;
  const std::string path = shared.File(kRecordFileName);
  struct Case {
    uint64_t first;
    int units;
    bool starts;
  };
  for (const Case c :
       {Case{0xFFFFFFFC, 4, true}, Case{0xFFFFFFFE, 2, false}, Case{0xFFFFFFFD, 2, false}}) {
    RecordedJob j(c.units);
    UseRecordAt(j, path);
    j.OnlineSerials(c.first);
    AutoSpdBtnClick(j.b.station());
    EXPECT_EQ(GivenSerials(j.b.station()).size(), c.starts ? size_t(c.units) : 0u) << c.first;
    EXPECT_EQ(j.b.host.boxes.empty(), c.starts) << c.first;
    if (!c.starts && !j.b.host.boxes.empty()) {
      EXPECT_NE(j.b.host.boxes.back().text.find("No serial number after 0xFFFFFFFF is left"),
                std::string::npos)
          << j.b.host.boxes.back().text;
    }
    ASSERT_TRUE(j.Run());
  }
}

// A project saved with a number the station has given since: opening it moves the panel past
// the numbers given, with one line; a project whose number lies ahead is left as it is.
TEST(SerialsAcrossRuns, OpeningAProjectContinuesAfterTheNumbersGiven) {
  SharedFolder shared;
  const std::string path = shared.File(kRecordFileName);
  const std::string project = shared.File("job.pmw");
  {
    RecordedJob j(2);
    UseRecordAt(j, path);
    j.OnlineSerials(0x300);
    ASSERT_TRUE(GatherJobOptions(j.b.station()));
    ASSERT_TRUE(SaveProject(j.b.station(), project));
    AutoSpdBtnClick(j.b.station());
    ASSERT_TRUE(j.Run());
  }
  RecordedJob j(1);
  UseRecordAt(j, path);
  Station& s = j.b.station();
  ASSERT_EQ(LoadProject(s, project), kProjectOk);
  EXPECT_EQ(s.panel.settings.serialInitial, 0x302u);
  EXPECT_TRUE(Says(s,
                   "Serial numbers up to 0x00000301 were already given at this station for "
                   "job.pmw@"));
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(GivenSerials(s), (std::vector<uint32_t>{0x302}));
}

// The same job under another file name (a copy handed to a second shift, or the released job
// made from it) programs the same chips at the same address: it continues after the numbers the
// first name gave, never starting again at the number the file holds.
TEST(SerialsAcrossRuns, ACopyOfTheProjectContinuesAfterTheNumbersGiven) {
  SharedFolder shared;
  const std::string path = shared.File(kRecordFileName);
  const std::string project = shared.File("job.pmw");
  {
    RecordedJob j(2);
    UseRecordAt(j, path);
    j.OnlineSerials(0x300);
    ASSERT_TRUE(GatherJobOptions(j.b.station()));
    ASSERT_TRUE(SaveProject(j.b.station(), project));
    AutoSpdBtnClick(j.b.station());
    ASSERT_TRUE(j.Run());
    ASSERT_EQ(GivenSerials(j.b.station()), (std::vector<uint32_t>{0x300, 0x301}));
  }
  uint32_t expected = 0x302;
  for (const char* name : {"job (copy).pmw", "X-100 rev C.pmw"}) {
    const std::string copy = shared.File(name);
    std::filesystem::copy_file(project, copy);
    RecordedJob j(1);
    UseRecordAt(j, path);
    Station& s = j.b.station();
    ASSERT_EQ(LoadProject(s, copy), kProjectOk) << name;
    AutoSpdBtnClick(s);
    ASSERT_TRUE(j.Run()) << name;
    EXPECT_EQ(GivenSerials(s), (std::vector<uint32_t>{expected})) << name;
    ++expected;
  }
}

}  // namespace
}  // namespace dravon
