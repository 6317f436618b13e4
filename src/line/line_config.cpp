/*
 * Reads the line configuration, a key=value text file in a folder, into a LineConfig, collecting
 * each problem as a message instead of failing. ReadLineConfig bounds the read and hands the text
 * to ParseLineConfig, which walks the lines and decides the serial-number source only after all of
 * them are seen. Also gives the host part of a connection string and this machine's name.
 */
#include "line/line_config.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#include "core/file_io.h"
#include "line/line_server.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace dravon {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
    --e;
  return s.substr(b, e - b);
}

// Decimal, or hex after 0x/0X; the whole text must parse and fall in minimum..maximum, e.g. "0x10"
// gives 16. On failure out is left untouched, so the default stays.
bool ParseCount(const std::string& v, uint32_t minimum, uint32_t maximum, uint32_t& out) {
  uint64_t n = 0;
  const char* end = v.data() + v.size();
  int base = 10;
  const char* p = v.data();
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    p += 2;
  }
  auto [at, ec] = std::from_chars(p, end, n, base);
  if (ec != std::errc() || at != end || n < minimum || n > maximum) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

}  // namespace

LineConfig ParseLineConfig(const std::string& text, std::vector<std::string>& problems) {
  LineConfig c;
  size_t pos = 0;
  int number = 0;
  std::string serials;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    // Trim also drops a trailing '\r'; number counts every line, blanks and comments too, so
    // messages point at the file's real line.
    const std::string line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problems.push_back(where + "no '=' in \"" + line.substr(0, 40) + "\"");
      continue;
    }
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "server") {
      c.server = value;
    } else if (key == "serials") {
      // A refused value keeps any earlier valid choice; a later valid line replaces an earlier
      // one.
      if (value != "server" && value != "panel") {
        problems.push_back(where + "serials is \"server\" or \"panel\"");
        continue;
      }
      serials = value;
    } else if (key == "product") {
      if (value.empty() || value.size() > 200) {
        problems.push_back(where + "product needs a name of 1 to 200 characters");
        continue;
      }
      c.product = value;
    } else if (key == "block") {
      if (!ParseCount(value, 1, 100000, c.block))
        problems.push_back(where + "block is a count of 1 to 100000");
    } else if (key == "serial_first") {
      if (!ParseCount(value, 0, 0xFFFFFFFFu, c.serialFirst))
        problems.push_back(where + "serial_first is a number of 0 to 0xFFFFFFFF");
    } else if (key == "serial_step") {
      if (!ParseCount(value, 1, 0xFFFF, c.serialStep))
        problems.push_back(where + "serial_step is a number of 1 to 65535");
    } else if (key == "station") {
      if (value.empty() || value.size() > 200) {
        problems.push_back(where + "station needs a name of 1 to 200 characters");
        continue;
      }
      c.station = value;
    } else {
      problems.push_back(where + "unknown setting \"" + key.substr(0, 40) + "\"");
    }
  }
  // Anything but "server", no serials line included, means the panel's numbers; server numbers
  // also need both product and server, or they fall back with a problem.
  c.serverSerials = serials == "server";
  if (c.serverSerials && c.product.empty()) {
    problems.push_back("serials=server needs product=<name>; the panel's numbers are used");
    c.serverSerials = false;
  }
  if (c.serverSerials && c.server.empty()) {
    problems.push_back("serials=server needs server=<connection>; the panel's numbers are used");
    c.serverSerials = false;
  }
  return c;
}

LineConfig ReadLineConfig(const std::string& folder, std::vector<std::string>& problems) {
  const std::filesystem::path path = Utf8Path(folder) / kLineConfigFileName;
  std::error_code e;
  // A missing file, or one whose existence cannot be checked, gives the defaults with no problem.
  if (!std::filesystem::exists(path, e)) return {};
  std::vector<uint8_t> bytes;
  std::string error;
  // One byte past the limit is read so an oversized file is caught without reading all of it.
  if (!ReadFileStart(path.string(), kMaxLineConfigSize + 1, bytes, error)) {
    problems.push_back(path.string() + ": " + error);
    return {};
  }
  if (bytes.size() > kMaxLineConfigSize) {
    problems.push_back(path.string() + ": larger than 64 KiB, not read");
    return {};
  }
  return ParseLineConfig(std::string(bytes.begin(), bytes.end()), problems);
}

std::string ConninfoHost(const std::string& conninfo) {
  return LineServer(conninfo).Where();
}

std::string LineHostName() {
#ifdef _WIN32
  const char* name = std::getenv("COMPUTERNAME");
  return name ? name : "";
#else
  char name[256] = {};
  // The buffer is zero-filled and one byte is held back, so the name stays terminated even if it
  // is cut; failure gives an empty name.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
#endif
}

}  // namespace dravon
