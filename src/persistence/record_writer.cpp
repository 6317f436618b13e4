/*
 * Commits queued rows on a thread of its own. Queue appends a row under mutex_, gives it the next
 * ticket and wakes Run. Run swaps out the whole queue, writes it in one AddBatch call and records
 * an outcome covering every ticket up to the last given at the swap. TakeOutcomes hands these
 * outcomes to the loop, and Drain waits until the last ticket given is done.
 */
#include "persistence/record_writer.h"

#include <chrono>
#include <utility>

namespace dravon {

RecordWriter::RecordWriter(std::unique_ptr<ProductionRecord> writer,
                           std::unique_ptr<ProductionRecord> reader)
    : writer_(std::move(writer)), reader_(std::move(reader)) {
  thread_ = std::thread([this] { Run(); });
}

std::unique_ptr<RecordWriter> RecordWriter::Open(const std::string& path, std::string& error) {
  auto writer = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  if (!writer) return nullptr;
  auto reader = ProductionRecord::Open(path, ProductionRecord::Mode::Read, error);
  if (!reader) return nullptr;
  return std::make_unique<RecordWriter>(std::move(writer), std::move(reader));
}

RecordWriter::~RecordWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queuedCv_.notify_one();
  thread_.join();
}

uint64_t RecordWriter::QueueAttempt(const ChipAttempt& attempt) {
  QueuedRow row;
  row.attempt = attempt;
  return Queue(std::move(row));
}

uint64_t RecordWriter::QueueOfflineReport(const OfflineReport& report) {
  QueuedRow row;
  row.offline = true;
  row.report = report;
  return Queue(std::move(row));
}

uint64_t RecordWriter::Queue(QueuedRow row) {
  uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(row));
    // The ticket is incremented under the same lock as the push, so a swapped batch holds exactly
    // the tickets up to lastTicket_. For example, rows 4, 5 and 6 queued during a commit go into
    // one transaction, with outcome.upTo 6.
    ticket = ++lastTicket_;
  }
  queuedCv_.notify_one();
  return ticket;
}

void RecordWriter::TakeOutcomes(std::vector<RecordOutcome>& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (outcomes_.empty()) return;
  for (RecordOutcome& o : outcomes_)
    out.push_back(std::move(o));
  outcomes_.clear();
}

bool RecordWriter::Drain(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns true at once when nothing was queued since the last batch, since both tickets are then
  // equal (0 and 0 at start); returns false when the timeout passes first.
  return doneCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return doneTicket_ == lastTicket_; });
}

void RecordWriter::SetCommitWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  wake_ = std::move(wake);
}

size_t RecordWriter::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

uint64_t RecordWriter::Commits() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commits_;
}

void RecordWriter::Run() {
  std::vector<QueuedRow> batch;
  for (;;) {
    uint64_t upTo = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queuedCv_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      // Rows still queued are written before the thread ends.
      if (queue_.empty()) return;
      batch.swap(queue_);
      upTo = lastTicket_;
    }
    RecordOutcome outcome;
    outcome.upTo = upTo;
    outcome.ok = writer_->AddBatch(batch, outcome.error);
    batch.clear();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      doneTicket_ = upTo;
      ++commits_;
      outcomes_.push_back(std::move(outcome));
    }
    doneCv_.notify_all();
    // This lock is taken only after mutex_ is released, so a wake that calls back into the
    // writer's locked methods cannot deadlock on this thread.
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (wake_) wake_();
  }
}

}  // namespace dravon
