/*
 * Reads the whole line's chip rows, off-line reports and yield from the line server, and formats
 * yield rows as CSV and JSON. A LineFilter becomes a parameterised WHERE clause, and the selected
 * columns follow the server table's actual columns, with MissingValue standing in for any the
 * table lacks. Each returned row is filled through its Column setters, and a row that does not fit
 * is reported as damaged. Yield is either counted by the server with one grouped query or counted
 * here from rows already read, and both give the same ordering.
 */
#include "line/line_query.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "persistence/record_columns.h"

namespace dravon {
namespace {

// The WHERE clause of a filter, with its values bound from first on.
std::string Where(const LineFilter& f, std::vector<PgValue>& params, bool withSerial) {
  // Starting with "WHERE true" lets every condition be appended with " AND " without treating the
  // first one specially.
  std::string sql = " WHERE true";
  auto add = [&](const std::string& condition, std::string value) {
    params.emplace_back(std::move(value));
    // The placeholder number is the parameter count after the push, so fromUs and channel alone
    // give " WHERE true AND at_us >= $1 AND channel = $2".
    sql += " AND " + condition + " $" + std::to_string(params.size());
  };
  if (f.record.fromUs) add("at_us >=", std::to_string(*f.record.fromUs));
  if (f.record.toUs) add("at_us <=", std::to_string(*f.record.toUs));
  if (f.record.channel) add("channel =", std::to_string(*f.record.channel));
  if (f.record.passed) add("passed =", *f.record.passed ? "true" : "false");
  // withSerial is false for off-line reports, whose server table has serial_first, serial_step and
  // serial_count but no serial column.
  if (withSerial && f.record.serial) add("serial =", std::to_string(*f.record.serial));
  if (!f.station.empty()) add("station =", f.station);
  if (!f.record.operatorName.empty()) add("operator =", f.record.operatorName);
  if (!f.record.release.empty()) {
    params.emplace_back(f.record.release);
    const std::string n = std::to_string(params.size());
    // One parameter is used twice, so a release filter matches a row by either its name or its
    // digest.
    sql += " AND (release_name = $" + n + " OR release_digest = $" + n + ")";
  }
  return sql;
}

// True when the filter touches operator or release columns, which a table set up before them may
// lack.
bool FilterNeedsRelease(const LineFilter& f) {
  return !f.record.operatorName.empty() || !f.record.release.empty();
}

// Values of the server's own columns; anything else is a damaged row, said as such.
bool Int(const PgValue& v, int64_t& out) {
  // A NULL fails, and so does any text that is not wholly a decimal integer: "" and "12x" are both
  // rejected.
  if (!v) return false;
  char* end = nullptr;
  out = std::strtoll(v->c_str(), &end, 10);
  return end != v->c_str() && *end == '\0';
}

std::string Text(const PgValue& v) {
  return v ? *v : std::string();
}

std::string CsvField(const std::string& field) {
  // Fields with a comma, quote, CR or LF are quoted and inner quotes doubled: a"b becomes "a""b".
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

namespace {

// The rows of one of the line's tables, in time order; columns a table set up before them lacks
// read empty, and a filter on release or operator then lets nothing through.
template <class Row>
bool QueryLine(LineServer& server, const LineFilter& filter, const char* table,
               const std::vector<Column<Row>>& columns, bool withSerial, std::vector<Row>& rows,
               std::string& error) {
  std::set<std::string> present;
  if (!server.TableColumns(table, present, error)) return false;
  rows.clear();
  // The operator column's absence stands for a table without the release columns too; no row could
  // pass such a filter, so an empty result is returned without querying.
  if (FilterNeedsRelease(filter) && !present.count("operator")) return true;
  std::string list;
  for (const Column<Row>& c : columns) {
    const std::string name = ServerName(c.name);
    list += list.empty() ? "" : ", ";
    // An absent column is selected as a typed placeholder under its own name, so every row keeps
    // the column count and order that the setters expect.
    list += present.count(name) ? name : std::string(MissingValue(c.type)) + " AS " + name;
  }
  std::vector<PgValue> params;
  const std::string sql = "SELECT " + list + " FROM " + table + Where(filter, params, withSerial) +
                          " ORDER BY at_us, station, local_id";
  std::vector<PgRow> got;
  if (!server.Exec(sql.c_str(), params, &got, error)) return false;
  rows.reserve(got.size());
  for (const PgRow& g : got) {
    Row r;
    // The size check comes first, so a short row never indexes past its end.
    bool ok = g.size() == columns.size();
    for (size_t i = 0; ok && i < columns.size(); ++i)
      ok = columns[i].set(r, g[i]);
    if (!ok) {
      // For chip rows, the second column's text is quoted so that the damaged row can be located.
      error = withSerial ? "the line server holds a damaged chip row (" +
                               Text(g.size() > 1 ? g[1] : PgValue{}) + ")"
                         : std::string("the line server holds a damaged off-line report");
      return false;
    }
    rows.push_back(std::move(r));
  }
  return true;
}

}  // namespace

bool QueryLineRows(LineServer& server, const LineFilter& filter, std::vector<StoredAttempt>& rows,
                   std::string& error) {
  return QueryLine(server, filter, kServerChipTable, ChipColumns(), true, rows, error);
}

bool QueryLineOffline(LineServer& server, const LineFilter& filter, std::vector<StoredReport>& rows,
                      std::string& error) {
  return QueryLine(server, filter, kServerOfflineTable, OfflineColumns(), false, rows, error);
}

bool QueryLineYield(LineServer& server, const LineFilter& filter, std::vector<YieldRow>& rows,
                    std::string& error) {
  std::vector<PgValue> params;
  rows.clear();
  // The column check is needed only when the filter reads operator or release; otherwise the yield
  // query runs on any table.
  if (FilterNeedsRelease(filter)) {
    std::set<std::string> present;
    if (!server.TableColumns(kServerChipTable, present, error)) return false;
    if (!present.count("operator")) return true;
  }
  const std::string sql =
      "SELECT station, channel, count(*) FILTER (WHERE passed), count(*) FILTER (WHERE NOT passed)"
      " FROM dravon_chip_records" +
      Where(filter, params, true) + " GROUP BY station, channel ORDER BY station, channel";
  std::vector<PgRow> got;
  if (!server.Exec(sql.c_str(), params, &got, error)) return false;
  rows.clear();
  for (const PgRow& g : got) {
    YieldRow y;
    int64_t channel = 0;
    if (g.size() != 4 || !Int(g[1], channel) || !Int(g[2], y.passed) || !Int(g[3], y.failed)) {
      error = "the line server gave a damaged summary";
      return false;
    }
    y.station = Text(g[0]);
    y.channel = static_cast<int>(channel);
    rows.push_back(std::move(y));
  }
  return true;
}

std::vector<YieldRow> YieldOf(const std::vector<StoredAttempt>& rows) {
  // The map is keyed by station and channel, so the output comes sorted the same way as the
  // server's ORDER BY station, channel.
  std::map<std::pair<std::string, int>, YieldRow> by;
  for (const StoredAttempt& r : rows) {
    // attempt.channel counts from 0; adding 1 gives the 1-based channel that YieldRow holds.
    const int channel = r.attempt.channel + 1;
    YieldRow& y = by[{r.stamp.station, channel}];
    y.station = r.stamp.station;
    y.channel = channel;
    ++(r.attempt.passed ? y.passed : y.failed);
  }
  std::vector<YieldRow> out;
  for (auto& [key, y] : by)
    out.push_back(y);
  return out;
}

std::string YieldPercent(const YieldRow& y) {
  const int64_t total = y.passed + y.failed;
  if (total == 0) return "";
  // Rounded in integers: 1/3 is 33.3, 2/3 is 66.7, and no float prints 99.95 as 100.0.
  const int64_t tenths = (y.passed * 2000 + total) / (2 * total);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string YieldCsvHeader() {
  return "station,channel,passed,failed,yield_percent\r\n";
}

std::string YieldCsvLine(const YieldRow& y) {
  return CsvField(y.station) + "," + std::to_string(y.channel) + "," + std::to_string(y.passed) +
         "," + std::to_string(y.failed) + "," + YieldPercent(y) + "\r\n";
}

std::string YieldJsonLine(const YieldRow& y) {
  const std::string percent = YieldPercent(y);
  return "{\"station\":" + JsonText(y.station) + ",\"channel\":" + std::to_string(y.channel) +
         ",\"passed\":" + std::to_string(y.passed) + ",\"failed\":" + std::to_string(y.failed) +
         ",\"yield_percent\":" + (percent.empty() ? "null" : percent) + "}\n";
}

}  // namespace dravon
