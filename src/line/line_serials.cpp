#include "line/line_serials.h"

#include "core/format.h"

namespace dravon {

LineSerials::LineSerials(std::unique_ptr<LineLocal> local, std::string product, const Texts& texts,
                         LineForwarder* forwarder)
    : local_(std::move(local)),
      product_(std::move(product)),
      texts_(texts),
      forwarder_(forwarder) {}

bool LineSerials::Reserve(int count, std::string& error) {
  // Numbers set aside by an earlier click that started fewer chips are used first.
  const int more = count - static_cast<int>(reserved_.size());
  if (more <= 0) return true;
  std::vector<uint32_t> numbers;
  std::string reason;
  const bool taken = local_->Take(product_, more, numbers, reason);
  if (forwarder_) forwarder_->Wake();
  if (!taken) {
    int64_t left = 0;
    std::string ignored;
    // Only for the message: none left is said when the count cannot be read either.
    (void)local_->NumbersLeft(product_, left, ignored);
    const LineStatus status = forwarder_ ? forwarder_->Status() : LineStatus{};
    // What stands in the way, as the server said it; a lease on its way only when nothing did.
    const std::string why = !status.lastError.empty() ? status.lastError
                            : status.connected        ? texts_.lineLeasePending
                                                      : texts_.lineNotConnected;
    error = Format(texts_.lineSerialsShort, {static_cast<long long>(left), product_, count, why});
    return false;
  }
  reserved_.insert(reserved_.end(), numbers.begin(), numbers.end());
  return true;
}

bool LineSerials::TakeRuns(uint32_t count, int runs, std::vector<OfflinePlan>& plans,
                           std::string& error) {
  plans.clear();
  std::vector<SerialBlock> taken;
  std::string reason;
  const bool ok = local_->TakeRuns(product_, count, runs, taken, reason);
  if (forwarder_) forwarder_->Wake();
  if (!ok) {
    AskForRuns(count, runs);
    const LineStatus status = forwarder_ ? forwarder_->Status() : LineStatus{};
    const std::string why = !status.lastError.empty() ? status.lastError
                            : status.connected        ? texts_.lineLeasePending
                                                      : texts_.lineNotConnected;
    error = Format(texts_.lineOfflineShort, {product_, count, runs, why});
    return false;
  }
  for (const SerialBlock& b : taken)
    plans.push_back({true, b.first, b.step, b.count});
  return true;
}

bool LineSerials::RunsAtHand(uint32_t count, int runs) {
  std::vector<SerialBlock> taken;
  std::string ignored;
  if (local_->TakeRuns(product_, count, runs, taken, ignored, true)) return true;
  AskForRuns(count, runs);
  return false;
}

void LineSerials::AskForRuns(uint32_t count, int runs) {
  // The server leases at most a million numbers at once; more is refused there, and said so.
  const uint64_t numbers = uint64_t{count} * static_cast<uint64_t>(runs);
  if (forwarder_ && numbers > 0 && numbers <= 1000000)
    forwarder_->WantBlock(static_cast<uint32_t>(numbers));
}

bool LineSerials::Next(uint32_t& value) {
  if (reserved_.empty()) return false;
  value = reserved_.front();
  reserved_.pop_front();
  return true;
}

bool LineSerials::GiveUp(std::string& error) {
  reserved_.clear();
  // A lease after this would leave a block nobody gives up.
  if (forwarder_) forwarder_->StopLeasing();
  const bool ok = local_->GiveUp(error);
  if (forwarder_) forwarder_->Wake();
  return ok;
}

}  // namespace dravon
