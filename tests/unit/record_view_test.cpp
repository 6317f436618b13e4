// The "Production Record" view's model: which rows its filters let through, its CSV export of
// what it shows, and the chips per hour of the day shown. Against a record file of its own.
#include "app/record_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/stored_rows.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr int64_t kHourUs = 3'600'000'000;
// 2026-03-10 00:00 local time, whatever the zone: the test's day starts there.
int64_t DayStart() {
  int64_t us = 0;
  EXPECT_TRUE(ParseLocalTime("2026-03-10", false, us));
  return us;
}

struct Chip {
  int hour;  // local hour of 2026-03-10, or 24 + n for the next day
  int channel;
  ChipOperation operation;
  bool passed;
  uint32_t serial;  // 0: none
  const char* image;
};

// Ten attempts over two days; ids 1..10 in this order.
const Chip kChips[] = {
    {8, 1, ChipOperation::Auto, true, 0x100, "Motor.hex"},
    {8, 2, ChipOperation::Auto, false, 0x101, "Motor.hex"},
    {9, 1, ChipOperation::Program, true, 0x102, "Motor.hex"},
    {9, 3, ChipOperation::Verify, true, 0, "motor_v2.HEX"},
    {9, 3, ChipOperation::Read, true, 0, ""},
    {10, 10, ChipOperation::Erase, false, 0, ""},
    {10, 10, ChipOperation::Auto, false, 0x103, "lamp.s19"},
    {23, 1, ChipOperation::Auto, true, 0x104, "lamp.s19"},
    {24 + 1, 1, ChipOperation::Auto, true, 0x105, "lamp.s19"},
    {24 + 2, 2, ChipOperation::Auto, false, 0x106, "lamp.s19"},
};

class RecordView : public ::testing::Test {
 protected:
  RecordView() {
    std::string error;
    auto record =
        ProductionRecord::Open(dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
    EXPECT_TRUE(record) << error;
    int minute = 0;
    for (const Chip& c : kChips) {
      ChipAttempt a;
      a.operation = c.operation;
      a.endedUs = DayStart() + c.hour * kHourUs + (++minute) * 60'000'000;
      a.startedUs = a.endedUs - 2'000'000;
      a.channel = c.channel - 1;
      a.port = "/dev/ttyUSB" + std::to_string(c.channel - 1);
      a.chip = "ML630Q464";
      a.image = c.image;
      if (c.serial != 0) a.serial = c.serial;
      a.passed = c.passed;
      a.message = c.passed ? "Chip programming Successed!" : "Verify Error!";
      EXPECT_TRUE(record->AddAttempt(a, error)) << error;
    }
    s->record.path = record->Path();
    PrepareRecordView(*s, model);
  }
  std::vector<int64_t> Ids() {
    std::vector<int64_t> ids;
    for (const StoredAttempt& r : model.rows)
      ids.push_back(r.stamp.id);
    return ids;
  }

  test::TempDir dir;
  test::TestStation s;
  RecordViewModel model;
};

TEST_F(RecordView, FiltersLetThroughTheirRows) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    int channel;
    int result;
    const char* serial;
    const char* image;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {"everything", "", "", 0, 0, "", "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"the first day", "2026-03-10", "2026-03-10", 0, 0, "", "", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"from a time", "2026-03-10 10:00", "", 0, 0, "", "", {6, 7, 8, 9, 10}},
      {"up to a time", "", "2026-03-10T09:00", 0, 0, "", "", {1, 2}},
      {"channel 1", "", "", 1, 0, "", "", {1, 3, 8, 9}},
      {"channel 10", "", "", 10, 0, "", "", {6, 7}},
      {"failed", "", "", 0, 2, "", "", {2, 6, 7, 10}},
      {"passed on channel 3", "", "", 3, 1, "", "", {4, 5}},
      {"serial in hex", "", "", 0, 0, "0x102", "", {3}},
      {"serial in decimal", "", "", 0, 0, "260", "", {8}},
      {"image part in any case", "", "", 0, 0, "", "MOTOR", {1, 2, 3, 4}},
      {"image and result", "", "", 0, 1, "", "lamp", {8, 9}},
      {"nothing", "2027-01-01", "", 0, 0, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.from = c.from;
    model.to = c.to;
    model.channel = c.channel;
    model.result = c.result;
    model.serial = c.serial;
    model.image = c.image;
    ASSERT_TRUE(ApplyRecordFilter(*s, model));
    EXPECT_EQ(Ids(), c.ids);
    EXPECT_EQ(model.cells.size(), c.ids.size());
    EXPECT_EQ(model.status, std::to_string(c.ids.size()) + " records");
  }
  EXPECT_TRUE(s.host.boxes.empty());
}

// A record larger than the view: only the newest rows are read and shown, oldest first, and the
// status says how many there are in all.
TEST_F(RecordView, ALargeRecordShowsItsNewestRows) {
  std::string error;
  auto record =
      ProductionRecord::Open(dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
  ASSERT_TRUE(record) << error;
  std::vector<QueuedRow> more(kRecordViewMaxRows + 3);
  for (size_t i = 0; i < more.size(); ++i) {
    ChipAttempt& a = more[i].attempt;
    a.operation = ChipOperation::Auto;
    a.endedUs = DayStart() + 3 * 24 * kHourUs + static_cast<int64_t>(i) * 1'000'000;
    a.startedUs = a.endedUs;
    a.passed = i % 7 != 0;
    a.acc32 = 0;
    a.crc32 = 0;
    a.image = i % 2 ? "valve.hex" : "VALVE_v2.hex";
  }
  ASSERT_TRUE(record->AddBatch(more, error)) << error;
  const int64_t total = std::size(kChips) + static_cast<int64_t>(more.size());

  ASSERT_TRUE(ApplyRecordFilter(*s, model));
  ASSERT_EQ(model.rows.size(), kRecordViewMaxRows);
  EXPECT_EQ(model.rows.front().stamp.id, total - static_cast<int64_t>(kRecordViewMaxRows) + 1);
  EXPECT_EQ(model.rows.back().stamp.id, total);
  EXPECT_EQ(model.status, std::to_string(total) + " records; the newest " +
                              std::to_string(kRecordViewMaxRows) + " are shown");

  // The image filter is applied before the bound: all the valve rows there are are counted.
  model.image = "valve";
  ASSERT_TRUE(ApplyRecordFilter(*s, model));
  EXPECT_EQ(model.rows.size(), kRecordViewMaxRows);
  EXPECT_EQ(model.status, std::to_string(more.size()) + " records; the newest " +
                              std::to_string(kRecordViewMaxRows) + " are shown");
}

// A filter that does not read is said, and the view keeps what it showed.
TEST_F(RecordView, BadFiltersAreSaidAndChangeNothing) {
  model.from = "2026-03-10";
  ASSERT_TRUE(ApplyRecordFilter(*s, model));
  const std::vector<int64_t> before = Ids();
  struct Case {
    const char* from;
    const char* serial;
    const char* box;
  };
  const Case cases[] = {
      {"10.03.2026", "",
       "'10.03.2026' is not a date (2026-12-31) or a date and time (2026-12-31 "
       "08:30)!"},
      {"2026-02-30x", "",
       "'2026-02-30x' is not a date (2026-12-31) or a date and time "
       "(2026-12-31 08:30)!"},
      {"", "12ab", "'12ab' is not a valid integer value"},
      {"", "0x100000000", "'0x100000000' is not a valid integer value"},
      {"", "-1", "'-1' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    s.host.boxes.clear();
    model.from = c.from;
    model.serial = c.serial;
    EXPECT_FALSE(ApplyRecordFilter(*s, model));
    ASSERT_EQ(s.host.boxes.size(), 1u);
    EXPECT_EQ(s.host.boxes[0].text, c.box);
    EXPECT_EQ(Ids(), before);
  }
}

TEST_F(RecordView, ARecordThatCannotBeReadIsSaid) {
  s->record.path = (dir.path() / "none" / kRecordFileName).string();
  EXPECT_FALSE(ApplyRecordFilter(*s, model));
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text.rfind("The production record could not be read: ", 0), 0u)
      << s.host.boxes[0].text;
  s.host.boxes.clear();
  s->record.path.clear();  // the program runs without one
  EXPECT_FALSE(ApplyRecordFilter(*s, model));
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text, "No production record is open; see the information list.");
}

// The export holds exactly the rows shown, in the record's own CSV; a failed export leaves the
// file that was there.
TEST_F(RecordView, ExportWritesWhatIsShown) {
  model.channel = 1;
  ASSERT_TRUE(ApplyRecordFilter(*s, model));
  const std::filesystem::path out = dir.path() / "chips.csv";
  s.host.fileChoices.push_back(FileChoice{out.string(), 0});
  ASSERT_TRUE(ExportRecordView(*s, model));
  std::string expected = CsvHeader();
  for (const StoredAttempt& r : model.rows)
    expected += CsvLine(r);
  EXPECT_EQ(ReadBytes(out), expected);
  EXPECT_EQ(s.host.fileRequests.back().defaultExtension, "csv");
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text, "4 records exported to " + out.string());

  // The file cannot be written: the one there stays as it was.
  s.host.boxes.clear();
  std::filesystem::create_directory(dir.path() / "chips.csv.part");
  model.channel = 0;
  ASSERT_TRUE(ApplyRecordFilter(*s, model));
  s.host.fileChoices.push_back(FileChoice{out.string(), 0});
  EXPECT_FALSE(ExportRecordView(*s, model));
  EXPECT_EQ(ReadBytes(out), expected);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].kind, BoxKind::Error);

  // Cancelled: nothing is written, nothing is said.
  s.host.boxes.clear();
  s.host.fileChoices.push_back(std::nullopt);
  EXPECT_FALSE(ExportRecordView(*s, model));
  EXPECT_TRUE(s.host.boxes.empty());
}

// Chips per local hour of the newest day shown, of the runs that program or verify a chip.
TEST_F(RecordView, HoursOfTheDayShown) {
  model.from = "2026-03-10";
  model.to = "2026-03-10";
  ASSERT_TRUE(ApplyRecordFilter(*s, model));
  EXPECT_EQ(model.chartDay, "2026-03-10");
  EXPECT_EQ(model.chartCaption, "Chips per hour on 2026-03-10 (passed blue, failed red) and yield");
  struct Hour {
    int hour, passed, failed;
  };
  // The read at 9 and the erase at 10 are no chips.
  const Hour hours[] = {{8, 1, 1}, {9, 2, 0}, {10, 0, 1}, {23, 1, 0}};
  int listed = 0;
  for (const Hour& h : hours) {
    EXPECT_EQ(model.hours[h.hour].passed, h.passed) << h.hour;
    EXPECT_EQ(model.hours[h.hour].failed, h.failed) << h.hour;
    listed += h.passed + h.failed;
  }
  int total = 0;
  for (const HourFigures& f : model.hours)
    total += f.passed + f.failed;
  EXPECT_EQ(total, listed);

  model.to.clear();  // the second day is now the newest shown
  ASSERT_TRUE(ApplyRecordFilter(*s, model));
  EXPECT_EQ(model.chartDay, "2026-03-11");
  EXPECT_EQ(model.hours[1].passed, 1);
  EXPECT_EQ(model.hours[2].failed, 1);
  EXPECT_EQ(model.hours[8].passed, 0);
}

// Rows with a local time that does not read as one are left out of the hours, not miscounted.
TEST(RecordViewHours, OddTimesAreLeftOut) {
  StoredAttempt good;
  good.attempt.operation = ChipOperation::Auto;
  good.attempt.passed = true;
  good.stamp.timeLocal = "2026-03-10T07:59:59.999+01:00";
  std::vector<StoredAttempt> rows(5, good);
  rows[1].stamp.timeLocal = "2026-03-10T";
  rows[2].stamp.timeLocal = "2026-03-10T7x:00";
  rows[3].stamp.timeLocal = "2026-03-10T24:00";
  rows[4].attempt.operation = ChipOperation::Blank;
  const auto hours = HoursOfDay(rows, "2026-03-10");
  EXPECT_EQ(hours[7].passed, 1);
  int total = 0;
  for (const HourFigures& f : hours)
    total += f.passed + f.failed;
  EXPECT_EQ(total, 1);
}

}  // namespace
}  // namespace dravon
