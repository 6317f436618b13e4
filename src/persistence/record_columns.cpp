#include "persistence/record_columns.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dravon {
namespace {

// A field and the row it belongs to, from a pointer to the member.
template <class T>
struct MemberOf;
template <class R, class F>
struct MemberOf<F R::*> {
  using Row = R;
};

Cell ToCell(const std::string& v) {
  return v;
}
Cell ToCell(bool v) {
  return std::string(v ? "t" : "f");
}
Cell ToCell(int64_t v) {
  return std::to_string(v);
}
Cell ToCell(int v) {
  return std::to_string(v);
}
template <class T>
Cell ToCell(const std::optional<T>& v) {
  return v ? Cell(std::to_string(*v)) : std::nullopt;
}

bool ParseInteger(const Cell& c, int64_t& out) {
  if (!c || c->empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(c->c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool FromCell(const Cell& c, std::string& v) {
  v = c ? *c : std::string();
  return true;
}
bool FromCell(const Cell& c, bool& v) {
  if (c == "t" || c == "1") {
    v = true;
  } else if (c == "f" || c == "0") {
    v = false;
  } else {
    return false;
  }
  return true;
}
bool FromCell(const Cell& c, int64_t& v) {
  return ParseInteger(c, v);
}
bool FromCell(const Cell& c, int& v) {
  int64_t n = 0;
  if (!ParseInteger(c, n) || n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int>(n);
  return true;
}
bool FromCell(const Cell& c, std::optional<int>& v) {
  v.reset();
  if (!c) return true;
  int n = 0;
  if (!FromCell(c, n)) return false;
  v = n;
  return true;
}
bool FromCell(const Cell& c, std::optional<uint32_t>& v) {
  v.reset();
  if (!c) return true;
  int64_t n = 0;
  if (!ParseInteger(c, n) || n < 0 || n > 0xFFFFFFFFll) return false;
  v = static_cast<uint32_t>(n);
  return true;
}

// The typed side, with the same meaning as the text cells above: NULL where a value may be
// empty, a flag 0 or 1, a number out of its field's range refused.
Value ToValue(const std::string& v) {
  return {false, 0, v};
}
Value ToValue(bool v) {
  return {false, v ? 1 : 0, {}};
}
Value ToValue(int64_t v) {
  return {false, v, {}};
}
Value ToValue(int v) {
  return {false, v, {}};
}
template <class T>
Value ToValue(const std::optional<T>& v) {
  return v ? Value{false, static_cast<int64_t>(*v), {}} : Value{true, 0, {}};
}

bool FromValue(const Value& x, std::string& v) {
  v.assign(x.text);
  return true;
}
bool FromValue(const Value& x, bool& v) {
  if (x.null) return false;
  v = x.number != 0;
  return true;
}
bool FromValue(const Value& x, int64_t& v) {
  if (x.null) return false;
  v = x.number;
  return true;
}
bool FromValue(const Value& x, int& v) {
  if (x.null || x.number < INT32_MIN || x.number > INT32_MAX) return false;
  v = static_cast<int>(x.number);
  return true;
}
bool FromValue(const Value& x, std::optional<int>& v) {
  v.reset();
  if (x.null) return true;
  int n = 0;
  if (!FromValue(x, n)) return false;
  v = n;
  return true;
}
bool FromValue(const Value& x, std::optional<uint32_t>& v) {
  v.reset();
  if (x.null) return true;
  if (x.number < 0 || x.number > 0xFFFFFFFFll) return false;
  v = static_cast<uint32_t>(x.number);
  return true;
}

template <auto M>
Column<typename MemberOf<decltype(M)>::Row> Col(const char* name, ColumnType type,
                                                const char* declaration,
                                                const char* serverDeclaration, int exportAt,
                                                const char* exportName = nullptr) {
  using Row = typename MemberOf<decltype(M)>::Row;
  return {name,
          type,
          declaration,
          serverDeclaration,
          exportAt,
          exportName,
          [](const Row& r) { return ToCell(r.*M); },
          [](Row& r, const Cell& c) { return FromCell(c, r.*M); },
          [](const Row& r) { return ToValue(r.*M); },
          [](Row& r, const Value& v) { return FromValue(v, r.*M); }};
}

using T = ColumnType;
constexpr char kText[] = "TEXT NOT NULL";
constexpr char kLaterText[] = "TEXT NOT NULL DEFAULT ''";  // added to older files
constexpr char kNumber[] = "INTEGER NOT NULL";
constexpr char kMaybe[] = "INTEGER";
constexpr char kServerText[] = "text NOT NULL";
constexpr char kServerLaterText[] = "text NOT NULL DEFAULT ''";
constexpr char kBig[] = "bigint NOT NULL";
constexpr char kInt[] = "integer NOT NULL";

// One field after the others of its line, quoted only when it holds a comma, a quote or a
// line break.
void AppendCsvField(std::string& line, bool first, std::string_view field) {
  if (!first) line += ',';
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (char ch : field) {
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

std::string Hex32(const Cell& c) {
  std::optional<uint32_t> value;
  if (!c || !FromCell(c, value)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", *value);
  return text;
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (ch < 0x20 || ch == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", ch);
          out += esc;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

// The columns of a table in their export order.
template <class Row>
std::vector<const Column<Row>*> Exported(const std::vector<Column<Row>>& columns) {
  std::vector<const Column<Row>*> out;
  for (const Column<Row>& c : columns) {
    if (c.exportAt >= 0) out.push_back(&c);
  }
  std::sort(out.begin(), out.end(),
            [](const Column<Row>* a, const Column<Row>* b) { return a->exportAt < b->exportAt; });
  return out;
}

template <class Row>
const std::vector<const Column<Row>*>& ExportedColumns(const std::vector<Column<Row>>& columns) {
  static const std::vector<const Column<Row>*> exported = Exported(columns);
  return exported;
}

// A value as the CSV shows it.
std::string CsvText(ColumnType type, const Cell& c) {
  switch (type) {
    case ColumnType::Hex32:
      return Hex32(c);
    case ColumnType::Flag:
      return c == "t" ? "pass" : "fail";
    default:
      return c ? *c : std::string();
  }
}

// A value as the CSV shows it (as CsvText), appended without making text of it first: an export
// of a long record writes every column of every row.
void AppendCsvValue(std::string& line, bool first, ColumnType type, const Value& v) {
  char text[24];
  switch (type) {
    case ColumnType::Text:
      AppendCsvField(line, first, v.text);
      return;
    case ColumnType::Flag:
      AppendCsvField(line, first, v.number != 0 ? "pass" : "fail");
      return;
    case ColumnType::Hex32:
      if (v.null || v.number < 0 || v.number > 0xFFFFFFFFll) {
        AppendCsvField(line, first, "");
      } else {
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v.number));
        AppendCsvField(line, first, text);
      }
      return;
    case ColumnType::Integer:
    case ColumnType::OptionalInteger:
      if (v.null) {
        AppendCsvField(line, first, "");
      } else {
        const auto end = std::to_chars(text, text + sizeof text, v.number).ptr;
        AppendCsvField(line, first, std::string_view(text, static_cast<size_t>(end - text)));
      }
      return;
  }
}

template <class Row>
std::string CsvHeaderOf(const std::vector<Column<Row>>& columns) {
  std::string line;
  for (const Column<Row>* c : ExportedColumns(columns))
    line += std::string(line.empty() ? "" : ",") + c->ExportName();
  return line + "\r\n";
}

template <class Row>
std::string CsvLineOf(const std::vector<Column<Row>>& columns, const Row& row) {
  std::string line;
  bool first = true;
  for (const Column<Row>* c : ExportedColumns(columns)) {
    AppendCsvValue(line, first, c->type, c->value(row));
    first = false;
  }
  return line + "\r\n";
}

// One object per line: numbers bare, empty ones null, the 32-bit codes as hex strings.
template <class Row>
std::string JsonLineOf(const std::vector<Column<Row>>& columns, const Row& row) {
  std::string out = "{";
  for (const Column<Row>* c : ExportedColumns(columns)) {
    if (out.size() > 1) out += ',';
    AppendJsonString(out, c->ExportName());
    out += ':';
    const Cell cell = c->get(row);
    switch (c->type) {
      case ColumnType::Integer:
      case ColumnType::OptionalInteger:
        out += cell && !cell->empty() ? *cell : "null";
        break;
      case ColumnType::Hex32: {
        const std::string hex = Hex32(cell);
        if (hex.empty()) {
          out += "null";
        } else {
          AppendJsonString(out, hex);
        }
        break;
      }
      case ColumnType::Flag:
      case ColumnType::Text:
        AppendJsonString(out, CsvText(c->type, cell));
        break;
    }
  }
  return out + "}\n";
}

template <class Row>
std::vector<std::string> ServerNamesOf(const std::vector<Column<Row>>& columns) {
  std::vector<std::string> names{"uid", "station", "local_id"};
  for (const Column<Row>& c : columns) {
    const std::string name = c.name;
    if (name != "id" && name != "uid" && name != "station") names.push_back(name);
  }
  return names;
}

}  // namespace

const std::vector<Column<RecordRow>>& ChipColumns() {
  using R = RecordRow;
  static const std::vector<Column<R>> columns = {
      Col<&R::id>("id", T::Integer, "INTEGER PRIMARY KEY AUTOINCREMENT", "bigint NOT NULL", 0),
      Col<&R::uid>("uid", T::Text, "TEXT NOT NULL UNIQUE", "text PRIMARY KEY", 1),
      Col<&R::atUs>("at_us", T::Integer, kNumber, kBig, -1),
      Col<&R::timeUtc>("time_utc", T::Text, kText, kServerText, 2),
      Col<&R::timeLocal>("time_local", T::Text, kText, kServerText, 3),
      Col<&R::station>("station", T::Text, kText, kServerText, 4),
      Col<&R::channel>("channel", T::Integer, kNumber, kInt, 5),
      Col<&R::port>("port", T::Text, kText, kServerText, 6),
      Col<&R::programmer>("programmer", T::Text, kText, kServerText, 7),
      Col<&R::firmware>("firmware", T::Text, kText, kServerText, 8),
      Col<&R::operation>("operation", T::Text, kText, kServerText, 9),
      Col<&R::chip>("chip", T::Text, kText, kServerText, 10),
      Col<&R::image>("image", T::Text, kText, kServerText, 11),
      Col<&R::acc32>("image_acc32", T::Hex32, kMaybe, "bigint", 12),
      Col<&R::crc32>("image_crc32", T::Hex32, kMaybe, "bigint", 13),
      Col<&R::sha256>("image_sha256", T::Text, kText, kServerText, 14),
      Col<&R::serial>("serial", T::Hex32, kMaybe, "bigint", 15),
      Col<&R::code>("result_code", T::OptionalInteger, kMaybe, "integer", 17),
      Col<&R::passed>("passed", T::Flag, kNumber, "boolean NOT NULL", 16, "result"),
      Col<&R::message>("message", T::Text, kText, kServerText, 18),
      Col<&R::durationMs>("duration_ms", T::Integer, kNumber, kBig, 19),
      Col<&R::project>("project", T::Text, kText, kServerText, 20),
      Col<&R::releaseName>("release_name", T::Text, kLaterText, kServerLaterText, 21),
      Col<&R::releaseDigest>("release_digest", T::Text, kLaterText, kServerLaterText, 22),
      Col<&R::operatorName>("operator", T::Text, kLaterText, kServerLaterText, 23),
  };
  return columns;
}

const std::vector<Column<OfflineRow>>& OfflineColumns() {
  using R = OfflineRow;
  static const std::vector<Column<R>> columns = {
      Col<&R::id>("id", T::Integer, "INTEGER PRIMARY KEY AUTOINCREMENT", "bigint NOT NULL", 0),
      Col<&R::uid>("uid", T::Text, "TEXT NOT NULL UNIQUE", "text PRIMARY KEY", 1),
      Col<&R::atUs>("at_us", T::Integer, kNumber, kBig, -1),
      Col<&R::timeUtc>("time_utc", T::Text, kText, kServerText, 2),
      Col<&R::timeLocal>("time_local", T::Text, kText, kServerText, 3),
      Col<&R::station>("station", T::Text, kText, kServerText, 4),
      Col<&R::channel>("channel", T::Integer, kNumber, kInt, 5),
      Col<&R::port>("port", T::Text, kText, kServerText, 6),
      Col<&R::programmer>("programmer", T::Text, kText, kServerText, 7),
      Col<&R::firmware>("firmware", T::Text, kText, kServerText, 8),
      Col<&R::code>("result_code", T::Integer, kNumber, kInt, 10),
      Col<&R::passed>("passed", T::Flag, kNumber, "boolean NOT NULL", 9, "result"),
      Col<&R::okCount>("ok_count", T::Integer, kNumber, kInt, 11),
      Col<&R::ngCount>("ng_count", T::Integer, kNumber, kInt, 12),
      Col<&R::message>("message", T::Text, kText, kServerText, 13),
      Col<&R::serialFirst>("serial_first", T::Hex32, kMaybe, "bigint", 17),
      Col<&R::serialStep>("serial_step", T::OptionalInteger, kMaybe, "integer", 18),
      Col<&R::serialCount>("serial_count", T::OptionalInteger, kMaybe, "bigint", 19),
      Col<&R::releaseName>("release_name", T::Text, kLaterText, kServerLaterText, 14),
      Col<&R::releaseDigest>("release_digest", T::Text, kLaterText, kServerLaterText, 15),
      Col<&R::operatorName>("operator", T::Text, kLaterText, kServerLaterText, 16),
  };
  return columns;
}

std::vector<std::string> ServerColumnNames(bool offline) {
  return offline ? ServerNamesOf(OfflineColumns()) : ServerNamesOf(ChipColumns());
}

std::string ServerName(const std::string& name) {
  return name == "id" ? "local_id" : name;
}

const char* MissingValue(ColumnType type) {
  return type == ColumnType::Text ? "''" : "NULL";
}

std::string CsvHeader() {
  return CsvHeaderOf(ChipColumns());
}

std::string CsvLine(const RecordRow& row) {
  return CsvLineOf(ChipColumns(), row);
}

std::string JsonLine(const RecordRow& row) {
  return JsonLineOf(ChipColumns(), row);
}

std::string OfflineCsvHeader() {
  return CsvHeaderOf(OfflineColumns());
}

std::string OfflineCsvLine(const OfflineRow& row) {
  return CsvLineOf(OfflineColumns(), row);
}

std::string OfflineJsonLine(const OfflineRow& row) {
  return JsonLineOf(OfflineColumns(), row);
}

}  // namespace dravon
