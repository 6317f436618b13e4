// The panel's serial numbers given at this station, kept in the production record's file beside
// its rows: one row per product with the highest number given. The loop's thread writes it with a
// connection of its own, committed before a chip gets a number.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/serial_source.h"

struct sqlite3;

namespace dravon {

class RecordSerialLedger final : public SerialLedger {
 public:
  // Opens the record at path (it must already hold the production record's tables) and adds
  // the ledger's table when absent. Null, with the reason, when it cannot.
  [[nodiscard]] static std::unique_ptr<RecordSerialLedger> Open(const std::string& path,
                                                                std::string& error);
  ~RecordSerialLedger() override;
  RecordSerialLedger(const RecordSerialLedger&) = delete;
  RecordSerialLedger& operator=(const RecordSerialLedger&) = delete;

  [[nodiscard]] bool Highest(const std::string& product, std::optional<uint32_t>& highest,
                             std::string& error) override;
  // Never moves a product's highest number down.
  [[nodiscard]] bool Given(const std::string& product, uint32_t highest,
                           std::string& error) override;

 private:
  explicit RecordSerialLedger(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

}  // namespace dravon
