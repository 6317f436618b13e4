// What dravonctl tells while it runs: on a terminal one progress line per channel redrawn in
// place; otherwise one line per step change; with --json one JSON object per event and a
// summary object per channel. Errors go to standard error, not here.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "texts/texts.h"

namespace dravon::cli {

enum class ReportForm : uint8_t { Terminal, Lines, Json };

struct ChannelReport {
  int channel = 0;  // 0-based; shown 1-based as the window does
  std::string port;
  std::string step;
  int percent = 0;
  bool done = false;
  bool failed = false;
  std::string message;
  std::optional<int> code;  // the programmer's result code, when the failure was its answer
  std::optional<uint32_t> serial;
  std::string serialSource;  // "line" or "panel" with a serial number
  double seconds = 0;
  uint64_t bytes = 0;  // sent and received on the port while the channel worked
};

// A JSON string literal of text (UTF-8 passes through; quotes, backslashes and control
// characters are escaped).
std::string JsonString(const std::string& text);
// The summary object of one channel, on one line.
std::string SummaryJson(const ChannelReport& report);

class Reporter {
 public:
  Reporter(ReportForm form, const Texts& texts, std::FILE* out)
      : form_(form), t_(texts), out_(out) {}

  // The channels of the run, in the order they are shown.
  void Begin(const std::vector<ChannelReport>& channels);
  // A channel's step or progress changed; stepChanged for a new step.
  void Update(const ChannelReport& channel, bool stepChanged);
  void Finished(const ChannelReport& channel);
  // The final words: JSON summaries, or a count of the channels that passed.
  void End();
  // One programmer found (or not) on a port, for "ports".
  void Port(int channel, const std::string& port, bool found, const std::string& identity,
            const std::string& firmware);
  // A line of the engine's own report (reads that answer with text).
  void Text(const std::string& line);

 private:
  std::string Line(const ChannelReport& channel) const;
  void Redraw(bool now);
  ChannelReport* Find(int channel);

  ReportForm form_;
  const Texts& t_;
  std::FILE* out_;
  std::vector<ChannelReport> channels_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace dravon::cli
