// The production record's writer beside the loop, on a real file: rows that queue up while a
// commit runs share the next one, a commit that fails is reported with the tickets it covered,
// and nothing queued is lost when the writer ends.
#include "persistence/record_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "support/stored_rows.h"
#include "support/temp_dir.h"

namespace dravon {
namespace {

using test::TempDir;

ChipAttempt AttemptOn(int channel) {
  ChipAttempt a;
  a.operation = ChipOperation::Auto;
  a.startedUs = 1'765'555'200'000'000;
  a.endedUs = a.startedUs + 2'000'000;
  a.channel = channel;
  a.passed = true;
  a.message = "Chip programming Successed!";
  return a;
}

// Another connection on the file holding its write lock, as a second program writing would.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLock() {
    Release();
    sqlite3_close(db_);
  }
  bool Locked() const { return locked_; }
  void Release() {
    if (locked_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    locked_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

// Waits (bounded) until the writer has taken every queued row into its transaction.
bool AllTaken(RecordWriter& writer) {
  for (int i = 0; i < 5000 && writer.Waiting() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return writer.Waiting() == 0;
}

std::vector<StoredAttempt> Rows(RecordWriter& writer) {
  std::vector<StoredAttempt> rows;
  std::string error;
  EXPECT_TRUE(writer.Reader().Query({}, rows, error)) << error;
  return rows;
}

// Ten channels end while the first one's commit waits for the disk: the nine that came in the
// meantime go into one transaction together, and the outcomes say which tickets each covered.
TEST(RecordWriter, RowsQueuedDuringACommitShareTheNext) {
  TempDir dir;
  std::string error;
  auto writer = RecordWriter::Open(dir.File(kRecordFileName), error);
  ASSERT_TRUE(writer) << error;
  WriteLock lock(dir.File(kRecordFileName));
  ASSERT_TRUE(lock.Locked());
  EXPECT_EQ(writer->QueueAttempt(AttemptOn(0)), 1u);
  ASSERT_TRUE(AllTaken(*writer));
  for (int k = 1; k < 10; ++k)
    EXPECT_EQ(writer->QueueAttempt(AttemptOn(k)), static_cast<uint64_t>(k + 1));
  lock.Release();
  ASSERT_TRUE(writer->Drain(10000));
  std::vector<RecordOutcome> outcomes;
  writer->TakeOutcomes(outcomes);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].upTo, 1u);
  EXPECT_TRUE(outcomes[0].ok) << outcomes[0].error;
  EXPECT_EQ(outcomes[1].upTo, 10u);
  EXPECT_TRUE(outcomes[1].ok) << outcomes[1].error;
  EXPECT_EQ(writer->Commits(), 2u);
  const auto rows = Rows(*writer);
  ASSERT_EQ(rows.size(), 10u);
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(StoredChannel(rows[k]), k + 1);  // in ticket order
}

// A file another program keeps locked past the wait: the batch fails as a whole with the
// system's reason, and the next batch is written once the file is free.
TEST(RecordWriter, AFailedCommitIsReportedAndTheNextOneWrites) {
  TempDir dir;
  std::string error;
  auto writer = RecordWriter::Open(dir.File(kRecordFileName), error);
  ASSERT_TRUE(writer) << error;
  {
    WriteLock lock(dir.File(kRecordFileName));
    ASSERT_TRUE(lock.Locked());
    writer->QueueAttempt(AttemptOn(0));
    writer->QueueOfflineReport(OfflineReport{});
    ASSERT_TRUE(writer->Drain(30000));
  }
  writer->QueueAttempt(AttemptOn(2));
  ASSERT_TRUE(writer->Drain(10000));
  std::vector<RecordOutcome> outcomes;
  writer->TakeOutcomes(outcomes);
  ASSERT_GE(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes.front().ok);
  EXPECT_NE(outcomes.front().error.find("locked"), std::string::npos) << outcomes.front().error;
  EXPECT_EQ(outcomes.back().upTo, 3u);
  EXPECT_TRUE(outcomes.back().ok) << outcomes.back().error;
  const auto rows = Rows(*writer);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(StoredChannel(rows[0]), 3);
}

// Rows still queued when the writer ends are written before its thread stops.
TEST(RecordWriter, EndingWritesWhatIsQueued) {
  TempDir dir;
  std::string error;
  auto writer = RecordWriter::Open(dir.File(kRecordFileName), error);
  ASSERT_TRUE(writer) << error;
  for (int k = 0; k < 10; ++k)
    writer->QueueAttempt(AttemptOn(k));
  writer.reset();
  auto record =
      ProductionRecord::Open(dir.File(kRecordFileName), ProductionRecord::Mode::Read, error);
  ASSERT_TRUE(record) << error;
  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(record->Query({}, rows, error)) << error;
  EXPECT_EQ(rows.size(), 10u);
}

}  // namespace
}  // namespace dravon
