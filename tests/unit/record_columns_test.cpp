// The record's columns turn the engine's rows into stored values and back: channels 1..10,
// operation names, values that are empty when the attempt had none, the duration from the two
// times. A row read back (from the file or the line server) must give every stored value as it
// was, whatever order the columns are put in, and a value the row cannot hold is refused, never
// bent into another one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "persistence/record_columns.h"

namespace dravon {
namespace {

using Cells = std::map<std::string, Cell>;

Cells ChipCells() {
  return {{"id", "7"},
          {"uid", "0b4e7f6c-9a31-4c55-8d1e-2f6a7b8c9d0e"},
          {"at_us", "1765555201234567"},
          {"time_utc", "2025-12-12T16:00:01.234Z"},
          {"time_local", "2025-12-12T17:00:01.234+01:00"},
          {"station", "line-7"},
          {"channel", "10"},
          {"port", "COM3"},
          {"programmer", "DravonQ40LAP"},
          {"firmware", "V2.07"},
          {"operation", "auto"},
          {"chip", "ML630Q464"},
          {"image", "fw.hex"},
          {"image_acc32", "0"},
          {"image_crc32", "4294967295"},
          {"image_sha256", std::string(64, 'a')},
          {"serial", "0"},
          {"result_code", std::nullopt},
          {"passed", "t"},
          {"message", "PASS"},
          {"duration_ms", "1234"},
          {"project", "job.vpj"},
          {"release_name", ""},
          {"release_digest", ""},
          {"operator", "Wei"}};
}

Cells ReportCells() {
  return {{"id", "3"},
          {"uid", "5c1d2e3f-4a5b-4c6d-8e7f-8091a2b3c4d5"},
          {"at_us", "1765555201234567"},
          {"time_utc", "2025-12-12T16:00:01.234Z"},
          {"time_local", "2025-12-12T17:00:01.234+01:00"},
          {"station", "line-7"},
          {"channel", "1"},
          {"port", "COM4"},
          {"programmer", "DravonQ40LAP"},
          {"firmware", "V2.07"},
          {"result_code", "0"},
          {"passed", "f"},
          {"ok_count", "12"},
          {"ng_count", "1"},
          {"message", "NG"},
          {"serial_first", "4294967295"},
          {"serial_step", "1"},
          {"serial_count", "0"},
          {"release_name", "X-100"},
          {"release_digest", std::string(64, 'd')},
          {"operator", ""}};
}

// The value a column reads from a stored cell, as the record file hands it over.
Value ValueOf(ColumnType type, const Cell& cell) {
  Value v;
  v.null = !cell.has_value();
  if (type == ColumnType::Text) {
    v.text = cell ? std::string_view(*cell) : std::string_view();
  } else if (type == ColumnType::Flag) {
    v.number = cell == "t" ? 1 : 0;
  } else if (cell) {
    v.number = std::stoll(*cell);
  }
  return v;
}

// Puts the cells into a fresh row, the columns in order or backwards, from text cells (the line
// server) or typed values (the record file). False when a column refused its value.
template <class Row>
bool Put(const std::vector<Column<Row>>& table, const Cells& cells, bool backwards, bool typed,
         Row& row) {
  std::vector<const Column<Row>*> columns;
  for (const Column<Row>& c : table)
    columns.push_back(&c);
  if (backwards) std::reverse(columns.begin(), columns.end());
  for (const Column<Row>* c : columns) {
    const Cell& cell = cells.at(c->name);
    if (!(typed ? c->assign(row, ValueOf(c->type, cell)) : c->set(row, cell))) return false;
  }
  return true;
}

template <class Row>
Cells Got(const std::vector<Column<Row>>& table, const Row& row) {
  Cells cells;
  for (const Column<Row>& c : table) {
    cells[c.name] = c.get(row);
    // The typed side gives the same value as the text side.
    const Value v = c.value(row);
    const Cell typed =
        v.null ? Cell()
        : c.type == ColumnType::Text
            ? Cell(std::string(v.text))
            : Cell(c.type == ColumnType::Flag ? (v.number ? "t" : "f") : std::to_string(v.number));
    EXPECT_EQ(typed, cells[c.name]) << c.name;
  }
  return cells;
}

struct Change {
  const char* name;
  Cell cell;
};

template <class Row>
void ExpectRoundTrips(const std::vector<Column<Row>>& table, Cells cells,
                      const std::vector<Change>& changes) {
  for (const Change& c : changes)
    cells[c.name] = c.cell;
  for (bool backwards : {false, true}) {
    for (bool typed : {false, true}) {
      SCOPED_TRACE(std::string(backwards ? "backwards" : "in order") +
                   (typed ? ", typed" : ", text"));
      Row row;
      ASSERT_TRUE(Put(table, cells, backwards, typed, row));
      EXPECT_EQ(Got(table, row), cells);
    }
  }
}

template <class Row>
void ExpectRefused(const std::vector<Column<Row>>& table, Cells cells,
                   const std::vector<Change>& changes) {
  for (const Change& c : changes)
    cells[c.name] = c.cell;
  for (bool backwards : {false, true}) {
    for (bool typed : {false, true}) {
      Row row;
      EXPECT_FALSE(Put(table, cells, backwards, typed, row))
          << (backwards ? "backwards" : "in order") << (typed ? ", typed" : ", text");
    }
  }
}

TEST(RecordColumns, ChipRowsReadBackAsTheyWereStored) {
  const struct {
    const char* what;
    std::vector<Change> changes;
  } cases[] = {
      {"as stored", {}},
      {"first channel, no result code of the programmer", {{"channel", "1"}}},
      {"the last result code and the first", {{"result_code", "255"}}},
      {"result code zero", {{"result_code", "0"}}},
      {"no operation open", {{"operation", ""}}},
      {"an operation with a space", {{"operation", "off-line start"}}},
      {"no image",
       {{"image", ""},
        {"image_acc32", std::nullopt},
        {"image_crc32", std::nullopt},
        {"image_sha256", ""}}},
      {"one digest without the other", {{"image_acc32", std::nullopt}}},
      {"no serial number", {{"serial", std::nullopt}}},
      {"the highest serial number", {{"serial", "4294967295"}}},
      {"no time taken", {{"duration_ms", "0"}}},
      {"a day taken", {{"duration_ms", "86400000"}}},
      {"before 1970", {{"at_us", "-5"}, {"duration_ms", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRoundTrips(ChipColumns(), ChipCells(), c.changes);
  }
}

TEST(RecordColumns, ChipValuesTheEngineCannotHoldAreRefused) {
  const struct {
    const char* what;
    std::vector<Change> changes;
  } cases[] = {
      {"an operation this program does not know", {{"operation", "tune"}}},
      {"a result code above a byte", {{"result_code", "256"}}},
      {"a negative result code", {{"result_code", "-1"}}},
      {"a channel below every channel", {{"channel", "-2147483648"}}},
      {"a duration no clock holds", {{"duration_ms", "9223372036854775807"}}},
      {"a start before the clock's first moment",
       {{"at_us", "-9223372036854775807"}, {"duration_ms", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(ChipColumns(), ChipCells(), c.changes);
  }
}

TEST(RecordColumns, OfflineReportsReadBackAsTheyWereStored) {
  const struct {
    const char* what;
    std::vector<Change> changes;
  } cases[] = {
      {"as stored", {}},
      {"the last channel and result code", {{"channel", "10"}, {"result_code", "255"}}},
      {"no serial plan known",
       {{"serial_first", std::nullopt},
        {"serial_step", std::nullopt},
        {"serial_count", std::nullopt}}},
      {"a plan from serial zero", {{"serial_first", "0"}, {"serial_count", "4294967295"}}},
      {"a plan without its step", {{"serial_step", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRoundTrips(OfflineColumns(), ReportCells(), c.changes);
  }
  SCOPED_TRACE("a result code above a byte");
  ExpectRefused(OfflineColumns(), ReportCells(), {{"result_code", "256"}});
}

// The engine's attempt is what the columns read: the duration is the time between its start and
// its end, whole milliseconds and never below zero.
TEST(RecordColumns, TheDurationIsTheTimeBetweenStartAndEnd) {
  const struct {
    int64_t startedUs, endedUs;
    const char* durationMs;
  } cases[] = {
      {1'000'000, 3'999'999, "2999"},  // cut to whole milliseconds
      {1'000'000, 1'000'000, "0"},
      {4'000'000, 3'999'999, "0"},  // a clock that went back
      {-2'000, 1'000, "3"},
  };
  for (const auto& c : cases) {
    StoredAttempt row;
    row.attempt.startedUs = c.startedUs;
    row.attempt.endedUs = c.endedUs;
    Cells got = Got(ChipColumns(), row);
    EXPECT_EQ(got["at_us"], std::to_string(c.endedUs));
    EXPECT_EQ(got["duration_ms"], c.durationMs) << c.startedUs << ".." << c.endedUs;
  }
}

}  // namespace
}  // namespace dravon
