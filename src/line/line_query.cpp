#include "line/line_query.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace dravon {
namespace {

// The WHERE clause of a filter, with its values bound from first on.
std::string Where(const LineFilter& f, std::vector<PgValue>& params, bool withSerial) {
  std::string sql = " WHERE true";
  auto add = [&](const std::string& condition, std::string value) {
    params.emplace_back(std::move(value));
    sql += " AND " + condition + " $" + std::to_string(params.size());
  };
  if (f.record.fromUs) add("at_us >=", std::to_string(*f.record.fromUs));
  if (f.record.toUs) add("at_us <=", std::to_string(*f.record.toUs));
  if (f.record.channel) add("channel =", std::to_string(*f.record.channel));
  if (f.record.passed) add("passed =", *f.record.passed ? "true" : "false");
  if (withSerial && f.record.serial) add("serial =", std::to_string(*f.record.serial));
  if (!f.station.empty()) add("station =", f.station);
  if (!f.record.operatorName.empty()) add("operator =", f.record.operatorName);
  if (!f.record.release.empty()) {
    params.emplace_back(f.record.release);
    const std::string n = std::to_string(params.size());
    sql += " AND (release_name = $" + n + " OR release_digest = $" + n + ")";
  }
  return sql;
}

// Tables set up before rows named their release and operator read as empty there; a filter on
// them then lets nothing through.
bool ReleaseColumns(LineServer& server, const char* table, std::string& columns,
                    std::string& error) {
  std::vector<PgRow> got;
  if (!server.Exec("SELECT count(*) FROM information_schema.columns WHERE table_schema ="
                   " current_schema() AND table_name = $1 AND column_name = 'operator'",
                   {std::string(table)}, &got, error) ||
      got.empty())
    return false;
  const bool has = got[0][0] && *got[0][0] != "0";
  columns = has ? ", release_name, release_digest, operator"
                : ", '' AS release_name, '' AS release_digest, '' AS operator";
  return true;
}

bool FilterNeedsRelease(const LineFilter& f) {
  return !f.record.operatorName.empty() || !f.record.release.empty();
}

// Values of the server's own columns; anything else is a damaged row, said as such.
bool Int(const PgValue& v, int64_t& out) {
  if (!v) return false;
  char* end = nullptr;
  out = std::strtoll(v->c_str(), &end, 10);
  return end != v->c_str() && *end == '\0';
}

bool OptionalU32(const PgValue& v, std::optional<uint32_t>& out) {
  out.reset();
  if (!v) return true;
  int64_t n = 0;
  if (!Int(v, n) || n < 0 || n > 0xFFFFFFFFll) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

std::string Text(const PgValue& v) {
  return v ? *v : std::string();
}

std::string CsvField(const std::string& field) {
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

bool QueryLineRows(LineServer& server, const LineFilter& filter, std::vector<RecordRow>& rows,
                   std::string& error) {
  std::vector<PgValue> params;
  std::string release;
  if (!ReleaseColumns(server, "dravon_chip_records", release, error)) return false;
  rows.clear();
  if (release[2] == '\'' && FilterNeedsRelease(filter)) return true;
  const std::string sql =
      "SELECT local_id, uid, at_us, time_utc, time_local, station, channel, port, programmer,"
      " firmware, operation, chip, image, image_acc32, image_crc32, image_sha256, serial,"
      " result_code, passed, message, duration_ms, project" +
      release + " FROM dravon_chip_records" + Where(filter, params, true) +
      " ORDER BY at_us, station, local_id";
  std::vector<PgRow> got;
  if (!server.Exec(sql.c_str(), params, &got, error)) return false;
  rows.reserve(got.size());
  for (const PgRow& g : got) {
    RecordRow r;
    int64_t channel = 0, code = 0;
    bool ok = g.size() == 25 && Int(g[0], r.id) && Int(g[2], r.atUs) && Int(g[6], channel) &&
              OptionalU32(g[13], r.acc32) && OptionalU32(g[14], r.crc32) &&
              OptionalU32(g[16], r.serial) && Int(g[20], r.durationMs);
    if (ok && g[17]) {
      ok = Int(g[17], code);
      r.code = static_cast<int>(code);
    }
    if (!ok) {
      error = "the line server holds a damaged chip row (" + Text(g.size() > 1 ? g[1] : PgValue{}) +
              ")";
      return false;
    }
    r.uid = Text(g[1]);
    r.timeUtc = Text(g[3]);
    r.timeLocal = Text(g[4]);
    r.station = Text(g[5]);
    r.channel = static_cast<int>(channel);
    r.port = Text(g[7]);
    r.programmer = Text(g[8]);
    r.firmware = Text(g[9]);
    r.operation = Text(g[10]);
    r.chip = Text(g[11]);
    r.image = Text(g[12]);
    r.sha256 = Text(g[15]);
    r.passed = g[18] == "t";
    r.message = Text(g[19]);
    r.project = Text(g[21]);
    r.releaseName = Text(g[22]);
    r.releaseDigest = Text(g[23]);
    r.operatorName = Text(g[24]);
    rows.push_back(std::move(r));
  }
  return true;
}

bool QueryLineOffline(LineServer& server, const LineFilter& filter, std::vector<OfflineRow>& rows,
                      std::string& error) {
  // A server whose reports carry no plan (set up before they did) reads none.
  std::vector<PgRow> got;
  if (!server.Exec("SELECT count(*) FROM information_schema.columns WHERE table_schema ="
                   " current_schema() AND table_name = 'dravon_offline_reports'"
                   " AND column_name = 'serial_first'",
                   {}, &got, error) ||
      got.empty() || got[0].empty())
    return false;
  const bool plan = got[0][0] != "0";
  std::vector<PgValue> params;
  std::string release;
  if (!ReleaseColumns(server, "dravon_offline_reports", release, error)) return false;
  rows.clear();
  if (release[2] == '\'' && FilterNeedsRelease(filter)) return true;
  const std::string sql =
      "SELECT local_id, uid, at_us, time_utc, time_local, station, channel, port, programmer,"
      " firmware, result_code, passed, ok_count, ng_count, message" +
      release + (plan ? ", serial_first, serial_step, serial_count" : ", NULL, NULL, NULL") +
      " FROM dravon_offline_reports" + Where(filter, params, false) +
      " ORDER BY at_us, station, local_id";
  if (!server.Exec(sql.c_str(), params, &got, error)) return false;
  for (const PgRow& g : got) {
    OfflineRow r;
    int64_t channel = 0, code = 0, ok = 0, ng = 0;
    if (g.size() != 21 || !Int(g[0], r.id) || !Int(g[2], r.atUs) || !Int(g[6], channel) ||
        !Int(g[10], code) || !Int(g[12], ok) || !Int(g[13], ng)) {
      error = "the line server holds a damaged off-line report";
      return false;
    }
    r.uid = Text(g[1]);
    r.timeUtc = Text(g[3]);
    r.timeLocal = Text(g[4]);
    r.station = Text(g[5]);
    r.channel = static_cast<int>(channel);
    r.port = Text(g[7]);
    r.programmer = Text(g[8]);
    r.firmware = Text(g[9]);
    r.code = static_cast<int>(code);
    r.passed = g[11] == "t";
    r.okCount = static_cast<int32_t>(ok);
    r.ngCount = static_cast<int32_t>(ng);
    r.message = Text(g[14]);
    r.releaseName = Text(g[15]);
    r.releaseDigest = Text(g[16]);
    r.operatorName = Text(g[17]);
    for (auto [column, field] : {std::pair{18, &r.serialFirst}, std::pair{19, &r.serialStep},
                                 std::pair{20, &r.serialCount}}) {
      int64_t v = 0;
      if (g[column] && Int(g[column], v) && v >= 0 && v <= 0xFFFFFFFFll)
        *field = static_cast<uint32_t>(v);
    }
    rows.push_back(std::move(r));
  }
  return true;
}

bool QueryLineYield(LineServer& server, const LineFilter& filter, std::vector<YieldRow>& rows,
                    std::string& error) {
  std::vector<PgValue> params;
  rows.clear();
  if (FilterNeedsRelease(filter)) {
    std::string release;
    if (!ReleaseColumns(server, "dravon_chip_records", release, error)) return false;
    if (release[2] == '\'') return true;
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

std::vector<YieldRow> YieldOf(const std::vector<RecordRow>& rows) {
  std::map<std::pair<std::string, int>, YieldRow> by;
  for (const RecordRow& r : rows) {
    YieldRow& y = by[{r.station, r.channel}];
    y.station = r.station;
    y.channel = r.channel;
    ++(r.passed ? y.passed : y.failed);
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
