// The production record written beside the event loop: the loop queues a chip's row and goes
// on; a thread of the writer's own commits what has been queued, FULL (durable across a power
// cut), every row queued while a commit ran going into the next transaction together. The loop
// learns what is kept from TakeOutcomes, and shows a result only then.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "persistence/production_record.h"

namespace dravon {

class RecordWriter final : public ProductionSink {
 public:
  // Writes with writer (used on the writer's thread only from now on); queries go to reader,
  // a connection of the loop's own. Both are opened on the same file.
  RecordWriter(std::unique_ptr<ProductionRecord> writer, std::unique_ptr<ProductionRecord> reader);
  // Opens both connections on path; null with the reason in error.
  [[nodiscard]] static std::unique_ptr<RecordWriter> Open(const std::string& path,
                                                          std::string& error);
  // Writes what is still queued, then ends the thread.
  ~RecordWriter() override;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  int64_t NowUs() override { return reader_->NowUs(); }
  uint64_t QueueAttempt(const ChipAttempt& attempt) override;
  uint64_t QueueOfflineReport(const OfflineReport& report) override;
  void TakeOutcomes(std::vector<RecordOutcome>& out) override;
  bool Drain(int timeoutMs) override;
  void SetCommitWake(std::function<void()> wake) override;

  ProductionRecord& Reader() { return *reader_; }
  // Rows queued and not yet taken into a transaction.
  size_t Waiting();
  // Transactions committed (or failed) so far: how many rows shared one is rows / commits.
  uint64_t Commits();

 private:
  uint64_t Queue(QueuedRow row);
  void Run();

  std::unique_ptr<ProductionRecord> writer_;
  std::unique_ptr<ProductionRecord> reader_;

  std::mutex mutex_;
  std::condition_variable queuedCv_;
  std::condition_variable doneCv_;
  // Under mutex_: rows waiting for the next transaction, the last ticket given, the highest
  // done, what happened to them not yet taken by the loop, and whether the thread is to end.
  std::vector<QueuedRow> queue_;
  uint64_t lastTicket_ = 0;
  uint64_t doneTicket_ = 0;
  uint64_t commits_ = 0;
  std::vector<RecordOutcome> outcomes_;
  bool stopping_ = false;

  // Held while the wake is called, so that clearing it waits for a call in progress.
  std::mutex wakeMutex_;
  std::function<void()> wake_;

  std::thread thread_;
};

}  // namespace dravon
