// A kept row's values as the record's columns store and export them (channel 1..10, the
// operation's name, empty values as nullopt), for tests that check what a row says.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "persistence/record_columns.h"

namespace dravon {

// Row type picks the list: StoredAttempt searches ChipColumns, any other type OfflineColumns. The
// search is linear by name, and an unknown name throws logic_error naming the column.
template <class Row>
const Column<Row>& StoredColumn(std::string_view name) {
  if constexpr (std::is_same_v<Row, StoredAttempt>) {
    for (const Column<Row>& c : ChipColumns())
      if (name == c.name) return c;
  } else {
    for (const Column<Row>& c : OfflineColumns())
      if (name == c.name) return c;
  }
  throw std::logic_error("no column " + std::string(name));
}

template <class Row>
std::optional<int64_t> StoredNumber(const Row& row, std::string_view name) {
  const Value v = StoredColumn<Row>(name).value(row);
  // A null value becomes nullopt; any other value is returned as its number.
  return v.null ? std::nullopt : std::optional<int64_t>(v.number);
}

template <class Row>
std::optional<uint32_t> StoredU32(const Row& row, std::string_view name) {
  const std::optional<int64_t> n = StoredNumber(row, name);
  // The cast keeps the low 32 bits, so a stored 4294967297 gives 1.
  return n ? std::optional<uint32_t>(static_cast<uint32_t>(*n)) : std::nullopt;
}

template <class Row>
int StoredChannel(const Row& row) {
  // A null channel gives -1 rather than a channel number of 1..10.
  return static_cast<int>(StoredNumber(row, "channel").value_or(-1));
}
inline std::string StoredOperation(const StoredAttempt& row) {
  // Takes the column's text part and copies it into a string.
  return std::string(StoredColumn<StoredAttempt>("operation").value(row).text);
}
inline std::optional<uint32_t> StoredSerial(const StoredAttempt& row) {
  return StoredU32(row, "serial");
}
inline std::optional<uint32_t> StoredAcc32(const StoredAttempt& row) {
  return StoredU32(row, "image_acc32");
}
inline std::optional<uint32_t> StoredCrc32(const StoredAttempt& row) {
  return StoredU32(row, "image_crc32");
}
inline std::optional<int> StoredCode(const StoredAttempt& row) {
  // For attempts a null result code stays nullopt, while the report overload below gives -1.
  const std::optional<int64_t> n = StoredNumber(row, "result_code");
  return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}
inline int StoredCode(const StoredReport& row) {
  return static_cast<int>(StoredNumber(row, "result_code").value_or(-1));
}
inline int64_t StoredDurationMs(const StoredAttempt& row) {
  // A null duration gives -1.
  return StoredNumber(row, "duration_ms").value_or(-1);
}
inline std::optional<uint32_t> StoredPlanFirst(const StoredReport& row) {
  return StoredU32(row, "serial_first");
}
inline std::optional<uint32_t> StoredPlanStep(const StoredReport& row) {
  return StoredU32(row, "serial_step");
}
inline std::optional<uint32_t> StoredPlanCount(const StoredReport& row) {
  return StoredU32(row, "serial_count");
}

}  // namespace dravon
