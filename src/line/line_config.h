// Where a station's records and serial numbers go on the line: DravonLine.conf in the program's
// folder. Without it (or without a server line) the station works alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dravon {

inline constexpr char kLineConfigFileName[] = "DravonLine.conf";
// Larger files are not a configuration someone wrote by hand.
inline constexpr size_t kMaxLineConfigSize = 64 * 1024;

struct LineConfig {
  // A libpq connection string, passed to libpq as it stands; empty: no server.
  std::string server;
  // serials=server: chips get numbers leased from the server instead of the panel's.
  bool serverSerials = false;
  std::string product;
  // Numbers leased at once, and where the product's numbering starts on a server that has
  // never seen it (the server's own row rules after that).
  uint32_t block = 100;
  uint32_t serialFirst = 1;
  uint32_t serialStep = 1;
  // The name this station's blocks and records carry; empty: the host name.
  std::string station;
};

// Reads key=value lines ('#' starts a comment). Lines that are not understood are skipped, each
// with a message in problems ("line 3: ..."), so one typo does not cost the whole file.
LineConfig ParseLineConfig(const std::string& text, std::vector<std::string>& problems);
// The file in folder; a missing file gives the empty configuration and no problem.
LineConfig ReadLineConfig(const std::string& folder, std::vector<std::string>& problems);

// "host:port" named by a connection string, for messages (no other part of it).
std::string ConninfoHost(const std::string& conninfo);

// This computer's name, as the records name their station.
std::string LineHostName();

}  // namespace dravon
