// dravonrecords: prints the production record as CSV or JSON lines, filtered by time, channel,
// result or serial number. Run in the program's folder it finds the record by itself.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/file_io.h"
#include "line/line_config.h"
#include "line/line_query.h"
#include "line/line_server.h"
#include "persistence/production_record.h"

#ifndef DRAVON_VERSION
// Fallback version string, used when the build does not define one.
#define DRAVON_VERSION "0"
#endif

namespace {

namespace fs = std::filesystem;
using namespace dravon;

// The exit statuses the usage text promises; success returns 0 directly.
constexpr int kExitRead = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: dravonrecords [options]\n"
    "Prints the production record (DravonRecord.db): one line per chip attempt.\n"
    "\n"
    "  --db FILE          the record to read (default: DravonRecord.db in the current\n"
    "                     folder, else where this program keeps its operators' files)\n"
    "  --csv              CSV with a header line (the default)\n"
    "  --json             one JSON object per line\n"
    "  --from WHEN        rows at or after WHEN: a local date 2026-12-12 or date-time\n"
    "                     2026-12-12T08:00[:00]\n"
    "  --to WHEN          rows at or before WHEN (a date alone means its whole day)\n"
    "  --channel N        channel 1..10\n"
    "  --result R         pass or fail\n"
    "  --serial N         serial number, decimal or 0x hex\n"
    "  --operator NAME    the rows of this operator (name or badge number, exactly)\n"
    "  --release R        the rows of the released job named R, or of SHA-256 digest R\n"
    "  --offline          the programmers' off-line status reports instead of chip attempts\n"
    "  --summary          chips passed and failed and the yield per station and channel\n"
    "  --server [CONN]    read the whole line from the line server: CONN is a libpq\n"
    "                     connection string; without it, server= of DravonLine.conf in\n"
    "                     the current folder, else in this program's folder\n"
    "  --station NAME     with --server: one station's rows only\n"
    "  --help             this text\n"
    "  --version          the program's version\n"
    "\n"
    "Exit status: 0 done, 1 the record cannot be read, 2 bad usage.\n";

// Returns kExitUsage, so each option check can end main with a single return Usage(...).
int Usage(const std::string& message) {
  std::fprintf(stderr, "dravonrecords: %s\nTry 'dravonrecords --help'.\n", message.c_str());
  return kExitUsage;
}

// A whole number in decimal or 0x hex, no sign, nothing after it, at most max.
std::optional<uint64_t> ParseNumber(const std::string& text, uint64_t max) {
  // A sign or a leading space is rejected up front because strtoull would skip whitespace and
  // accept a sign. It would negate "-1" into a huge unsigned value.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
  // The size > 2 test keeps a bare "0x" from counting as hex. It is then read as decimal, stops at
  // 'x', and the *end test rejects it.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  // The same sign and space check again after the prefix, so "0x-1" and "0x 5" fail as well.
  if (*digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' ') return std::nullopt;
  // errno is cleared so that an ERANGE seen afterwards can only come from this call, that is, from
  // more than 64 bits of digits.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
  // Everything must be consumed and within max. For example, ParseNumber("0x1F", 10) reads 31,
  // which is above 10, so it gives nullopt, while "10" gives 10.
  if (errno != 0 || *end != '\0' || value > max) return std::nullopt;
  return value;
}

// The folder this program's file is in, "" when the system does not say.
fs::path ProgramFolder(const char* argv0) {
  std::error_code e;
#ifdef __linux__
  // On Linux the executable's real path comes from /proc, whatever path it was started by.
  fs::path self = fs::read_symlink("/proc/self/exe", e);
  if (!e) return self.parent_path();
#endif
  // Elsewhere, or when the link cannot be read, argv0 is made absolute against the current folder.
  fs::path given = fs::absolute(argv0, e);
  // An empty path stands for "unknown", and every caller checks for it.
  return e ? fs::path() : given.parent_path();
}

// The record beside the operator first, then where the program's operators' files are kept.
std::string FindRecord(const char* argv0) {
  std::error_code e;
  // The current folder is tried first. If current_path fails, the error makes the existence check
  // fail and the search moves on.
  const fs::path here = fs::current_path(e) / kRecordFileName;
  if (!e && fs::exists(here, e)) return here.string();
  const fs::path folder = ProgramFolder(argv0);
  if (folder.empty()) return "";
  // Second place: the record path inside the data folder that belongs to the program's folder. It
  // is returned only if the file exists, else "" for not found.
  const std::string record = RecordPathIn(DataFolderOf(folder.string()));
  return fs::exists(Utf8Path(record), e) ? record : "";
}

// server= of DravonLine.conf beside the operator, then beside the program.
std::string ConfiguredServer(const char* argv0, std::string& problem) {
  std::error_code e;
  // The current folder comes first, then the program's folder. The first folder that holds the
  // file decides, even when it names no server: the loop returns instead of trying the next
  // folder.
  for (const fs::path& folder : {fs::current_path(e), ProgramFolder(argv0)}) {
    if (folder.empty() || !fs::exists(folder / kLineConfigFileName, e)) continue;
    std::vector<std::string> problems;
    const LineConfig config = ReadLineConfig(folder.string(), problems);
    if (!config.server.empty()) return config.server;
    problem = (folder / kLineConfigFileName).string() + " names no server";
    // Only the first of the reader's problems is added, to keep the message to one line.
    if (!problems.empty()) problem += " (" + problems.front() + ")";
    return "";
  }
  problem = "no DravonLine.conf in the current folder or beside this program; give --server CONN";
  return "";
}

bool Print(const std::string& text) {
  // True only when every byte was taken; a short write counts as failure.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// The line server's rows, the same lines as the local record's.
int ExportServer(const std::string& conninfo, const LineFilter& filter, ExportFormat format,
                 bool offline, bool summary) {
  LineServer server(conninfo);
  std::string error;
  // A connection failure is reported with the read status, like an unreadable local record.
  if (!server.Connect(error)) {
    std::fprintf(stderr, "dravonrecords: %s\n", error.c_str());
    return kExitRead;
  }
  const bool csv = format == ExportFormat::Csv;
  bool ok = true;
  // Summary is checked before offline. main rejects the two together, so the order only matters
  // for direct callers.
  if (summary) {
    std::vector<YieldRow> rows;
    // On a failed query ok turns false, so neither the header nor any row is printed, and the
    // query's error becomes the message.
    if (!QueryLineYield(server, filter, rows, error)) ok = false;
    if (ok && csv) ok = Print(YieldCsvHeader());
    // ok && Print short-circuits: after the first failed write no further lines are attempted.
    for (const YieldRow& r : rows)
      ok = ok && Print(csv ? YieldCsvLine(r) : YieldJsonLine(r));
  } else if (offline) {
    std::vector<StoredReport> rows;
    if (!QueryLineOffline(server, filter, rows, error)) ok = false;
    if (ok && csv) ok = Print(OfflineCsvHeader());
    for (const StoredReport& r : rows)
      ok = ok && Print(csv ? OfflineCsvLine(r) : OfflineJsonLine(r));
  } else {
    std::vector<StoredAttempt> rows;
    if (!QueryLineRows(server, filter, rows, error)) ok = false;
    if (ok && csv) ok = Print(CsvHeader());
    for (const StoredAttempt& r : rows)
      ok = ok && Print(csv ? CsvLine(r) : JsonLine(r));
  }
  // fflush is checked so that a failure in buffered output still shows. The generic message is
  // used only when no query error was set.
  if (!ok || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "dravonrecords: %s\n",
                 error.empty() ? "the output could not be written" : error.c_str());
    return kExitRead;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  dravon::LetTheGroupWriteNewFiles();
  std::string db;
  ExportFormat format = ExportFormat::Csv;
  bool offline = false;
  bool summary = false;
  bool fromServer = false;
  std::string conninfo;
  std::string station;
  RecordFilter filter;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and advances i. It returns false when the
    // option is the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("dravonrecords %s\n", DRAVON_VERSION);
      return 0;
    } else if (arg == "--json") {
      format = ExportFormat::Json;
    } else if (arg == "--csv") {
      format = ExportFormat::Csv;
    } else if (arg == "--offline") {
      offline = true;
    } else if (arg == "--summary") {
      summary = true;
    } else if (arg == "--server") {
      fromServer = true;
      // The connection string is optional: the next argument unless it is an option.
      if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) conninfo = argv[++i];
    } else if (arg == "--station") {
      if (!value(station) || station.empty()) return Usage("--station needs a name");
    } else if (arg == "--db") {
      if (!value(db) || db.empty()) return Usage("--db needs a file name");
    } else if (arg == "--from" || arg == "--to") {
      int64_t us = 0;
      if (!value(v)) return Usage(std::string(arg) + " needs a date or date-time");
      // The second argument is true for --to, so that a date alone covers its whole day, as the
      // usage text says.
      if (!ParseLocalTime(v, arg == "--to", us)) {
        return Usage("not an ISO 8601 date or date-time: '" + v + "'");
      }
      (arg == "--from" ? filter.fromUs : filter.toUs) = us;
    } else if (arg == "--channel") {
      if (!value(v)) return Usage("--channel needs a number 1..10");
      const auto n = ParseNumber(v, 10);
      // ParseNumber's max of 10 plus the < 1 test give the range 1..10. "0" is rejected, while
      // "0xA" gives 10.
      if (!n || *n < 1) return Usage("not a channel 1..10: '" + v + "'");
      filter.channel = static_cast<int>(*n);
    } else if (arg == "--result") {
      if (!value(v) || (v != "pass" && v != "fail")) return Usage("--result takes pass or fail");
      filter.passed = v == "pass";
    } else if (arg == "--operator") {
      if (!value(filter.operatorName) || filter.operatorName.empty())
        return Usage("--operator needs a name");
    } else if (arg == "--release") {
      if (!value(filter.release) || filter.release.empty())
        return Usage("--release needs a release name or digest");
    } else if (arg == "--serial") {
      if (!value(v)) return Usage("--serial needs a number");
      // The limit is 32 bits: "0xFFFFFFFF" passes and "0x100000000" is rejected.
      const auto n = ParseNumber(v, 0xFFFFFFFFu);
      if (!n) return Usage("not a serial number (decimal or 0x hex, 32 bits): '" + v + "'");
      filter.serial = static_cast<uint32_t>(*n);
    } else {
      return Usage("unknown argument '" + std::string(arg) + "'");
    }
  }
  // These combinations are checked after the loop because options may come in any order.
  if (offline && filter.serial) return Usage("--serial does not apply to --offline reports");
  if (offline && summary) return Usage("--summary counts chip attempts, not --offline reports");
  if (!station.empty() && !fromServer) return Usage("--station applies to --server");
  if (fromServer) {
    if (!db.empty()) return Usage("--db and --server name two different records");
    if (conninfo.empty()) {
      std::string problem;
      // The configuration file is consulted only when --server came without a connection string.
      conninfo = ConfiguredServer(argv[0], problem);
      if (conninfo.empty()) {
        std::fprintf(stderr, "dravonrecords: %s\n", problem.c_str());
        return kExitRead;
      }
    }
    // The record filter and the station name together make the server's filter.
    return ExportServer(conninfo, {filter, station}, format, offline, summary);
  }

  // Without --db, the current folder is searched first, then the program's data folder.
  if (db.empty()) db = FindRecord(argv[0]);
  if (db.empty()) {
    std::fprintf(stderr,
                 "dravonrecords: no %s in the current folder or beside this program; name one "
                 "with --db\n",
                 kRecordFileName);
    return kExitRead;
  }
  std::string error;
  // The record is opened read-only.
  auto record = ProductionRecord::Open(db, ProductionRecord::Mode::Read, error);
  if (!record) {
    std::fprintf(stderr, "dravonrecords: %s\n", error.c_str());
    return kExitRead;
  }
  if (summary) {
    std::vector<StoredAttempt> rows;
    const bool csv = format == ExportFormat::Csv;
    // For a local summary, all matching attempts are queried and YieldOf totals them. The CSV
    // header is printed only after a successful query.
    bool ok = record->Query(filter, rows, error) && (!csv || Print(YieldCsvHeader()));
    for (const YieldRow& r : YieldOf(rows))
      ok = ok && Print(csv ? YieldCsvLine(r) : YieldJsonLine(r));
    if (!ok || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "dravonrecords: %s\n",
                   error.empty() ? "the output could not be written" : error.c_str());
      return kExitRead;
    }
    return 0;
  }
  // Chip attempts and offline reports both go through ExportRecord, straight to stdout.
  if (!ExportRecord(*record, filter, format, offline, stdout, error)) {
    std::fprintf(stderr, "dravonrecords: %s\n", error.c_str());
    return kExitRead;
  }
  return 0;
}
