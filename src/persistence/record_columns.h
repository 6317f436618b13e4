// The columns of the record's two row kinds, each described once: its name, how it is kept and
// shown, and how it is read from and written to the row. The SQLite tables and statements, the
// CSV and JSON exports, the values forwarded to the line server and the decoding of the line's
// rows are all made from these tables. A new column is one line here (older files and lines
// get it added when they are next opened).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/production_record.h"

namespace dravon {

// A value in text form, as the line server also exchanges it; nullopt is SQL NULL. Numbers are
// decimal, a flag is "t" or "f".
using Cell = std::optional<std::string>;

// A value typed as its column keeps it: text for Text, otherwise a number (a flag is 0 or 1).
struct Value {
  bool null = false;
  int64_t number = 0;
  std::string_view text;
};

enum class ColumnType {
  Integer,          // never empty; a number in the exports
  OptionalInteger,  // may be empty; a number or nothing in the exports
  Hex32,            // may be empty; "0x%08X" in the exports
  Flag,             // "pass" or "fail" in the exports
  Text,             // never NULL; text kept as valid UTF-8
};

template <class Row>
struct Column {
  const char* name;  // in the SQLite file and on the line server
  ColumnType type;
  const char* declaration;        // SQLite's column definition after the name
  const char* serverDeclaration;  // the line server's (PostgreSQL) definition
  int exportAt;                   // its place in the CSV and JSON exports; -1 when not exported
  const char* exportName;         // in the exports, when not the name
  Cell (*get)(const Row& row);
  bool (*set)(Row& row, const Cell& cell);  // false when the value does not fit the field
  // The same value typed, without its text form: the record file's writes and queries go row
  // after row through these. A text value points into the row or the statement it came from.
  Value (*value)(const Row& row);
  bool (*assign)(Row& row, const Value& value);  // false as set

  const char* ExportName() const { return exportName ? exportName : name; }
};

// The columns in the order of the SQLite table (older files have later columns added at the
// end). "id" is the row's local id (local_id on the line server), "uid" its unique name and
// "station" the station that wrote it.
const std::vector<Column<StoredAttempt>>& ChipColumns();
const std::vector<Column<StoredReport>>& OfflineColumns();

inline constexpr char kChipTable[] = "chip_attempt";
inline constexpr char kOfflineTable[] = "offline_report";
inline constexpr char kServerChipTable[] = "dravon_chip_records";
inline constexpr char kServerOfflineTable[] = "dravon_offline_reports";

// The exports (CsvHeader, CsvLine, JsonLine and the off-line ones) are declared with the record.

// The line server's columns in the order forwarded rows carry them: uid, station and local id,
// then the table's other columns in their order.
std::vector<std::string> ServerColumnNames(bool offline);
// The server's name of a local column ("id" is "local_id").
std::string ServerName(const std::string& name);

// What a column reads as where a table lacks it (an older file or line): NULL, or '' for text.
const char* MissingValue(ColumnType type);

}  // namespace dravon
