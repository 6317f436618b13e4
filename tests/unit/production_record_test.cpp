#include "persistence/production_record.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace dravon {
namespace {

using test::TempDir;

// An attempt with every column set to something that tells it from the others.
ChipAttempt FullAttempt() {
  ChipAttempt a;
  a.operation = ChipOperation::Auto;
  a.startedUs = 1'765'555'200'000'000;  // 2025-12-12T16:00:00Z
  a.endedUs = a.startedUs + 1'234'567;
  a.channel = 9;
  a.port = "/dev/ttyUSB9";
  a.programmer = "DravonQ40LAP V2.07 SN 1234";
  a.firmware = "V2.07";
  a.chip = "AC7801x";
  a.project = "/home/line/job.vpj";
  a.hasImage = true;
  a.image = "firmware.hex";
  a.acc32 = 0x00ABCDEF;
  a.crc32 = 0xFEDCBA98;
  a.sha256 = std::string(64, 'a');
  a.hasSerial = true;
  a.serial = 0x1234;
  a.passed = false;
  a.hasCode = true;
  a.code = 0x8B;
  a.message = "Verify Error!";
  return a;
}

TEST(ProductionRecord, EveryColumnComesBack) {
  TempDir dir;
  std::string error;
  auto record =
      ProductionRecord::Open(dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
  ASSERT_TRUE(record) << error;
  record->SetStationName("line-7");
  const ChipAttempt a = FullAttempt();
  ASSERT_TRUE(record->AddAttempt(a, error)) << error;

  std::vector<RecordRow> rows;
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  const RecordRow& r = rows[0];
  EXPECT_EQ(r.id, 1);
  EXPECT_EQ(r.uid.size(), 36u);
  EXPECT_EQ(r.atUs, a.endedUs);
  EXPECT_EQ(r.timeUtc, "2025-12-12T16:00:01.234Z");
  EXPECT_EQ(r.station, "line-7");
  EXPECT_EQ(r.channel, 10);
  EXPECT_EQ(r.port, a.port);
  EXPECT_EQ(r.programmer, a.programmer);
  EXPECT_EQ(r.firmware, a.firmware);
  EXPECT_EQ(r.operation, "auto");
  EXPECT_EQ(r.chip, a.chip);
  EXPECT_EQ(r.image, a.image);
  EXPECT_EQ(r.acc32, a.acc32);
  EXPECT_EQ(r.crc32, a.crc32);
  EXPECT_EQ(r.sha256, a.sha256);
  EXPECT_EQ(r.serial, a.serial);
  EXPECT_EQ(r.code, 0x8B);
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.message, a.message);
  EXPECT_EQ(r.durationMs, 1234);
  EXPECT_EQ(r.project, a.project);
}

}  // namespace
}  // namespace dravon
