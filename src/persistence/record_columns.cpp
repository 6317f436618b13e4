/*
 * Defines the column tables for two kinds of stored rows, chip attempts and offline reports, and
 * exports those rows as CSV and JSON lines. Each column holds its name, its type, its local and
 * server SQL declarations, an export position with an optional export name, and four converters
 * that move a field to and from a text Cell and a typed Value. Col binds a field reached through
 * two member pointers. Conv goes through a getter and a putter, and the putter may refuse a value.
 * Each table is built once on first use; the exporters walk it in exportAt order and skip negative
 * positions.
 */
#include "persistence/record_columns.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace dravon {
namespace {

// A field and the row it belongs to, from a pointer to the member.
template <class T>
struct MemberOf;
// Takes the row type R from a pointer to a member of R; Col uses it to learn which row a part such
// as stamp or attempt belongs to.
template <class R, class F>
struct MemberOf<F R::*> {
  using Row = R;
};

Cell ToCell(std::string_view v) {
  return std::string(v);
}
// Flags are stored as "t" or "f"; FromCell also takes "1" and "0" back.
Cell ToCell(bool v) {
  return std::string(v ? "t" : "f");
}
Cell ToCell(int64_t v) {
  return std::to_string(v);
}
Cell ToCell(int v) {
  return std::to_string(v);
}
// An empty optional becomes a missing cell (NULL); a present value becomes decimal text.
template <class T>
Cell ToCell(const std::optional<T>& v) {
  return v ? Cell(std::to_string(*v)) : std::nullopt;
}

// A missing or empty cell fails. The whole text must parse, so "12x" fails because end stops at
// 'x'. A value beyond int64, such as twenty nines, fails through ERANGE. strtoll still accepts
// leading spaces and a '+' sign.
bool ParseInteger(const Cell& c, int64_t& out) {
  if (!c || c->empty()) return false;
  char* end = nullptr;
  // strtoll sets errno only on error, so it has to be cleared first or an older error would fail a
  // good number.
  errno = 0;
  out = std::strtoll(c->c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Never fails: a missing cell reads as an empty string.
bool FromCell(const Cell& c, std::string& v) {
  v = c ? *c : std::string();
  return true;
}
// A missing cell matches none of the four texts and is refused.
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
  // "3000000000" parses as int64 but is refused here because it does not fit a 32-bit int.
  if (!ParseInteger(c, n) || n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int>(n);
  return true;
}
// A missing cell gives an empty optional and succeeds; a cell that is present but not a valid int
// fails.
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
  // "-1" and "4294967296" are refused; "4294967295" is the largest value taken.
  if (!ParseInteger(c, n) || n < 0 || n > 0xFFFFFFFFll) return false;
  v = static_cast<uint32_t>(n);
  return true;
}

// The typed side, with the same meaning as the text cells above: NULL where a value may be
// empty, a flag 0 or 1, a number out of its field's range refused.
Value ToValue(std::string_view v) {
  // A text Value is never null; an empty string stays an empty text.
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
  // An empty optional is the only way a Value becomes null on this side.
  return v ? Value{false, static_cast<int64_t>(*v), {}} : Value{true, 0, {}};
}

bool FromValue(const Value& x, std::string& v) {
  v.assign(x.text);
  return true;
}
// A null Value cannot be a flag; any nonzero number reads as true.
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

// A column that is one field of one part of the row (its stamp, attempt or report).
template <auto Part, auto M>
Column<typename MemberOf<decltype(Part)>::Row> Col(const char* name, ColumnType type,
                                                   const char* declaration,
                                                   const char* serverDeclaration, int exportAt,
                                                   const char* exportName = nullptr) {
  using Row = typename MemberOf<decltype(Part)>::Row;
  // Every converter reaches the field as (r.*Part).*M, so M must name a member of the type that
  // Part points to.
  return {name,
          type,
          declaration,
          serverDeclaration,
          exportAt,
          exportName,
          [](const Row& r) { return ToCell((r.*Part).*M); },
          [](Row& r, const Cell& c) { return FromCell(c, (r.*Part).*M); },
          [](const Row& r) { return ToValue((r.*Part).*M); },
          [](Row& r, const Value& v) { return FromValue(v, (r.*Part).*M); }};
}

// Takes the row type and the stored type from a putter's signature bool(R&, V). Conv parses a cell
// or Value into a V before the putter judges it.
template <class F>
struct PutOf;
template <class R, class V>
struct PutOf<bool (*)(R&, V)> {
  using Row = R;
  using Stored = V;
};

// A column whose stored value is made from the row by get and put back by put, which refuses a
// value the row cannot hold. A text that get gives points into the row or to a constant.
template <auto Get, auto Put>
Column<typename PutOf<decltype(Put)>::Row> Conv(const char* name, ColumnType type,
                                                const char* declaration,
                                                const char* serverDeclaration, int exportAt,
                                                const char* exportName = nullptr) {
  using Row = typename PutOf<decltype(Put)>::Row;
  using Stored = typename PutOf<decltype(Put)>::Stored;
  static_assert(!std::is_same_v<decltype(Get(std::declval<const Row&>())), std::string>,
                "a text made afresh would not outlive its Value");
  return {name,
          type,
          declaration,
          serverDeclaration,
          exportAt,
          exportName,
          [](const Row& r) { return ToCell(Get(r)); },
          [](Row& r, const Cell& c) {
            // The row changes only if the cell parses and Put accepts it. Parsing goes into this
            // local, so a bad cell never reaches the row.
            Stored v{};
            return FromCell(c, v) && Put(r, v);
          },
          [](const Row& r) { return ToValue(Get(r)); },
          [](Row& r, const Value& x) {
            Stored v{};
            return FromValue(x, v) && Put(r, v);
          }};
}

// The conversions between the engine's rows and the columns.

// Channels are 0..9 in the engine and 1..10 wherever they are stored or shown.
template <class Row, auto Part>
int ChannelOf(const Row& r) {
  // For example, engine channel 0 is stored and shown as 1.
  return (r.*Part).channel + 1;
}
template <class Row, auto Part>
bool PutChannel(Row& r, int stored) {
  // INT32_MIN is refused because stored - 1 would overflow an int.
  if (stored == INT32_MIN) return false;
  (r.*Part).channel = stored - 1;
  return true;
}

// A result code is one byte.
bool PutCode(uint8_t& code, int64_t stored) {
  // For example, 256 and -1 are refused.
  if (stored < 0 || stored > 0xFF) return false;
  code = static_cast<uint8_t>(stored);
  return true;
}

// When the attempt ended; its duration stays as it was, so the end and the duration may be put
// back in either order.
int64_t EndOf(const StoredAttempt& r) {
  return r.attempt.endedUs;
}
bool PutEnd(StoredAttempt& r, int64_t endedUs) {
  // The old duration is carried over. With start 1,000 and end 5,000, took is 4,000, and putting
  // 10,000 gives start 6,000 and end 10,000. If either subtraction overflows, the value is refused
  // and the row stays as it was.
  int64_t took = 0, startedUs = 0;
  if (__builtin_sub_overflow(r.attempt.endedUs, r.attempt.startedUs, &took) ||
      __builtin_sub_overflow(endedUs, took, &startedUs))
    return false;
  r.attempt.startedUs = startedUs;
  r.attempt.endedUs = endedUs;
  return true;
}

// Whole milliseconds, none for an attempt whose clock went back.
int64_t DurationOf(const StoredAttempt& r) {
  const ChipAttempt& a = r.attempt;
  // The division truncates: start 1,000 µs and end 3,500 µs give 2 ms. Putting 2 back gives a
  // 2,000 µs span, so sub-millisecond parts do not round-trip.
  return a.endedUs > a.startedUs ? (a.endedUs - a.startedUs) / 1000 : 0;
}
bool PutDuration(StoredAttempt& r, int64_t ms) {
  int64_t us = 0, startedUs = 0;
  // Only the start moves. For example, 3 ms becomes 3,000 µs before end, so the end already put by
  // PutEnd stays fixed.
  if (__builtin_mul_overflow(ms, int64_t{1000}, &us) ||
      __builtin_sub_overflow(r.attempt.endedUs, us, &startedUs))
    return false;
  r.attempt.startedUs = startedUs;
  return true;
}

std::string_view OperationOf(const StoredAttempt& r) {
  return OperationName(r.attempt.operation);
}
// Stored is std::string here, so a missing cell arrives as an empty name. Any name OperationNamed
// does not know is refused.
bool PutOperation(StoredAttempt& r, std::string name) {
  const std::optional<ChipOperation> operation = OperationNamed(name);
  if (!operation) return false;
  r.attempt.operation = *operation;
  return true;
}

std::optional<int> ChipCodeOf(const StoredAttempt& r) {
  // An empty code stays empty and is stored as NULL in the result_code column.
  return r.attempt.code ? std::optional<int>(*r.attempt.code) : std::nullopt;
}
bool PutChipCode(StoredAttempt& r, std::optional<int> code) {
  r.attempt.code.reset();
  if (!code) return true;
  uint8_t byte = 0;
  if (!PutCode(byte, *code)) return false;
  r.attempt.code = byte;
  return true;
}

int OfflineCodeOf(const StoredReport& r) {
  return r.report.code;
}
// The int code is widened to PutCode's int64 and must still lie in 0..255.
bool PutOfflineCode(StoredReport& r, int code) {
  return PutCode(r.report.code, code);
}

using T = ColumnType;
constexpr char kText[] = "TEXT NOT NULL";
constexpr char kLaterText[] = "TEXT NOT NULL DEFAULT ''";  // added to older files
constexpr char kNumber[] = "INTEGER NOT NULL";
// No NOT NULL constraint, so Hex32 and optional columns declared with it can store NULL.
constexpr char kMaybe[] = "INTEGER";
constexpr char kServerText[] = "text NOT NULL";
constexpr char kServerLaterText[] = "text NOT NULL DEFAULT ''";
constexpr char kBig[] = "bigint NOT NULL";
constexpr char kInt[] = "integer NOT NULL";

// One field after the others of its line, quoted only when it holds a comma, a quote or a
// line break.
void AppendCsvField(std::string& line, bool first, std::string_view field) {
  // Quotes inside a quoted field are doubled: say "x" is written as "say ""x""".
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

// A missing or out-of-range cell gives "", which both exporters show as empty or null. For
// example, "255" becomes "0x000000FF"; the buffer easily holds the ten characters and the
// terminator.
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
  // Columns with a negative exportAt, such as at_us, are left out. Sorting by exportAt is why chip
  // rows export passed (16) before result_code (17), although the table lists result_code first.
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
  // One static list per Row type, built on the first call and reused after it. It points into the
  // table it was given, which works because in this file each Row type is only ever given its own
  // static table.
  static const std::vector<const Column<Row>*> exported = Exported(columns);
  return exported;
}

// A value as the CSV shows it.
std::string CsvText(ColumnType type, const Cell& c) {
  switch (type) {
    case ColumnType::Hex32:
      return Hex32(c);
    case ColumnType::Flag:
      // Only "t" shows as pass; "f", a missing cell or any other text shows as fail.
      return c == "t" ? "pass" : "fail";
    default:
      return c ? *c : std::string();
  }
}

// A value as the CSV shows it (as CsvText), appended without making text of it first: an export
// of a long record writes every column of every row.
void AppendCsvValue(std::string& line, bool first, ColumnType type, const Value& v) {
  // Twenty-four bytes hold the longest int64 in decimal, sign included, and the ten characters of
  // a hex value.
  char text[24];
  switch (type) {
    case ColumnType::Text:
      AppendCsvField(line, first, v.text);
      return;
    case ColumnType::Flag:
      AppendCsvField(line, first, v.number != 0 ? "pass" : "fail");
      return;
    case ColumnType::Hex32:
      // Matches Hex32 on the Cell side: null or outside 0..0xFFFFFFFF shows empty.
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
        // to_chars writes no terminator, so the length comes from the returned end pointer.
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
    // Goes through the typed value converter rather than get, so no Cell string is made for each
    // column.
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
        // Integer cells already hold decimal text and are written bare. A missing or empty cell
        // becomes JSON null.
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
        // Flags become the strings "pass" or "fail", the same words the CSV uses.
        AppendJsonString(out, CsvText(c->type, cell));
        break;
    }
  }
  return out + "}\n";
}

template <class Row>
std::vector<std::string> ServerNamesOf(const std::vector<Column<Row>>& columns) {
  // The server row starts with uid, station and local_id. id, uid and station are then skipped so
  // none of them appears twice; the local id goes only under local_id.
  std::vector<std::string> names{"uid", "station", "local_id"};
  for (const Column<Row>& c : columns) {
    const std::string name = c.name;
    if (name != "id" && name != "uid" && name != "station") names.push_back(name);
  }
  return names;
}

}  // namespace

const std::vector<Column<StoredAttempt>>& ChipColumns() {
  using R = StoredAttempt;
  using A = ChipAttempt;
  constexpr auto S = &R::stamp;
  constexpr auto At = &R::attempt;
  // Built once, on the first call. The order here is the table's column order; the last number of
  // each entry sets the export order.
  static const std::vector<Column<R>> columns = {
      Col<S, &RowStamp::id>("id", T::Integer, "INTEGER PRIMARY KEY AUTOINCREMENT",
                            "bigint NOT NULL", 0),
      Col<S, &RowStamp::uid>("uid", T::Text, "TEXT NOT NULL UNIQUE", "text PRIMARY KEY", 1),
      Conv<EndOf, PutEnd>("at_us", T::Integer, kNumber, kBig, -1),
      Col<S, &RowStamp::timeUtc>("time_utc", T::Text, kText, kServerText, 2),
      Col<S, &RowStamp::timeLocal>("time_local", T::Text, kText, kServerText, 3),
      Col<S, &RowStamp::station>("station", T::Text, kText, kServerText, 4),
      Conv<ChannelOf<R, At>, PutChannel<R, At>>("channel", T::Integer, kNumber, kInt, 5),
      Col<At, &A::port>("port", T::Text, kText, kServerText, 6),
      Col<At, &A::programmer>("programmer", T::Text, kText, kServerText, 7),
      Col<At, &A::firmware>("firmware", T::Text, kText, kServerText, 8),
      Conv<OperationOf, PutOperation>("operation", T::Text, kText, kServerText, 9),
      Col<At, &A::chip>("chip", T::Text, kText, kServerText, 10),
      Col<At, &A::image>("image", T::Text, kText, kServerText, 11),
      Col<At, &A::acc32>("image_acc32", T::Hex32, kMaybe, "bigint", 12),
      Col<At, &A::crc32>("image_crc32", T::Hex32, kMaybe, "bigint", 13),
      Col<At, &A::sha256>("image_sha256", T::Text, kText, kServerText, 14),
      Col<At, &A::serial>("serial", T::Hex32, kMaybe, "bigint", 15),
      Conv<ChipCodeOf, PutChipCode>("result_code", T::OptionalInteger, kMaybe, "integer", 17),
      Col<At, &A::passed>("passed", T::Flag, kNumber, "boolean NOT NULL", 16, "result"),
      Col<At, &A::message>("message", T::Text, kText, kServerText, 18),
      Conv<DurationOf, PutDuration>("duration_ms", T::Integer, kNumber, kBig, 19),
      Col<At, &A::project>("project", T::Text, kText, kServerText, 20),
      Col<At, &A::releaseName>("release_name", T::Text, kLaterText, kServerLaterText, 21),
      Col<At, &A::releaseDigest>("release_digest", T::Text, kLaterText, kServerLaterText, 22),
      Col<At, &A::operatorName>("operator", T::Text, kLaterText, kServerLaterText, 23),
  };
  return columns;
}

const std::vector<Column<StoredReport>>& OfflineColumns() {
  using R = StoredReport;
  using O = OfflineReport;
  constexpr auto S = &R::stamp;
  constexpr auto Rp = &R::report;
  static const std::vector<Column<R>> columns = {
      Col<S, &RowStamp::id>("id", T::Integer, "INTEGER PRIMARY KEY AUTOINCREMENT",
                            "bigint NOT NULL", 0),
      Col<S, &RowStamp::uid>("uid", T::Text, "TEXT NOT NULL UNIQUE", "text PRIMARY KEY", 1),
      Col<Rp, &O::atUs>("at_us", T::Integer, kNumber, kBig, -1),
      Col<S, &RowStamp::timeUtc>("time_utc", T::Text, kText, kServerText, 2),
      Col<S, &RowStamp::timeLocal>("time_local", T::Text, kText, kServerText, 3),
      Col<S, &RowStamp::station>("station", T::Text, kText, kServerText, 4),
      Conv<ChannelOf<R, Rp>, PutChannel<R, Rp>>("channel", T::Integer, kNumber, kInt, 5),
      Col<Rp, &O::port>("port", T::Text, kText, kServerText, 6),
      Col<Rp, &O::programmer>("programmer", T::Text, kText, kServerText, 7),
      Col<Rp, &O::firmware>("firmware", T::Text, kText, kServerText, 8),
      Conv<OfflineCodeOf, PutOfflineCode>("result_code", T::Integer, kNumber, kInt, 10),
      Col<Rp, &O::passed>("passed", T::Flag, kNumber, "boolean NOT NULL", 9, "result"),
      Col<Rp, &O::okCount>("ok_count", T::Integer, kNumber, kInt, 11),
      Col<Rp, &O::ngCount>("ng_count", T::Integer, kNumber, kInt, 12),
      Col<Rp, &O::message>("message", T::Text, kText, kServerText, 13),
      Col<Rp, &O::planFirst>("serial_first", T::Hex32, kMaybe, "bigint", 17),
      Col<Rp, &O::planStep>("serial_step", T::OptionalInteger, kMaybe, "integer", 18),
      Col<Rp, &O::planCount>("serial_count", T::OptionalInteger, kMaybe, "bigint", 19),
      Col<Rp, &O::releaseName>("release_name", T::Text, kLaterText, kServerLaterText, 14),
      Col<Rp, &O::releaseDigest>("release_digest", T::Text, kLaterText, kServerLaterText, 15),
      Col<Rp, &O::operatorName>("operator", T::Text, kLaterText, kServerLaterText, 16),
  };
  return columns;
}

std::vector<std::string> ServerColumnNames(bool offline) {
  return offline ? ServerNamesOf(OfflineColumns()) : ServerNamesOf(ChipColumns());
}

std::string ServerName(const std::string& name) {
  // Matches ServerNamesOf: the local id column is named local_id on the server.
  return name == "id" ? "local_id" : name;
}

const char* MissingValue(ColumnType type) {
  // Text columns fall back to the SQL literal '' and every other type to NULL, in line with the
  // DEFAULT '' of the text columns added later.
  return type == ColumnType::Text ? "''" : "NULL";
}

std::string CsvHeader() {
  return CsvHeaderOf(ChipColumns());
}

std::string CsvLine(const StoredAttempt& row) {
  return CsvLineOf(ChipColumns(), row);
}

std::string JsonLine(const StoredAttempt& row) {
  return JsonLineOf(ChipColumns(), row);
}

std::string OfflineCsvHeader() {
  return CsvHeaderOf(OfflineColumns());
}

std::string OfflineCsvLine(const StoredReport& row) {
  return CsvLineOf(OfflineColumns(), row);
}

std::string OfflineJsonLine(const StoredReport& row) {
  return JsonLineOf(OfflineColumns(), row);
}

}  // namespace dravon
