// The station's place on the line: at start-up DravonLine.conf decides whether records are
// forwarded to a line server and whether chips take their serial numbers from it; the window
// shows the forwarder's state; at close the serial blocks are given up.
#pragma once

#include <memory>
#include <string>

#include "core/station.h"
#include "line/line_config.h"
#include "line/line_forwarder.h"
#include "line/line_serials.h"

namespace dravon {

struct LineLink {
  LineConfig config;
  std::unique_ptr<LineForwarder> forwarder;
  std::unique_ptr<LineSerials> serials;
  LineStatus shown;
  std::string shownError;  // the last error already in the information list
};

// Reads DravonLine.conf in the program's folder; with a server named, starts forwarding the
// record at recordPath (empty: the record is not open, and the line is not used). Null when the
// station works alone. Problems go to the information list.
std::unique_ptr<LineLink> StartLineLink(Station& station, const std::string& recordPath);
// Same, with the configuration given (tests, and a configuration read elsewhere).
std::unique_ptr<LineLink> StartLineLink(Station& station, const LineConfig& config,
                                        const std::string& recordPath,
                                        LineForwarderOptions options = {});
// Called from the window's timer: the forwarder's state into LineServerPanel; a new error once
// into the information list. True when something shown changed.
bool LineLinkTimer(Station& station, LineLink& link);
// At close: the serial blocks given up, a last pass of at most flushMs while the server is
// there, the thread ended.
void StopLineLink(Station& station, LineLink& link, int flushMs = 2000);

}  // namespace dravon
