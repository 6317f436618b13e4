/*
 * Reports a run's progress in one of three forms chosen at construction: a block of channel lines
 * redrawn in place, one line per step change, or one JSON object per event. Begin stores the
 * channels shown; Update and Finished replace a channel's stored copy and print by form; End
 * closes with JSON summaries or a count of the channels that passed. Port and Text print single
 * lines apart from the channel list. Every write is flushed at once so a reader of a pipe sees it
 * as it happens.
 */
#include "cli/ctl_report.h"

#include "core/format.h"

namespace dravon::cli {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      // Six characters and the terminator fit in the buffer.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A channel with no serial gets null for both serial and serial_source, whatever serialSource
// holds; the duration keeps three decimals, 2.5 giving "2.500".
std::string SummaryJson(const ChannelReport& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  std::string json =
      "{\"event\":\"summary\",\"channel\":" + std::to_string(r.channel + 1) +
      ",\"port\":" + JsonString(r.port) + ",\"result\":\"" + (r.failed ? "FAIL" : "PASS") +
      "\",\"code\":" + (r.code ? std::to_string(*r.code) : "null") +
      ",\"message\":" + JsonString(r.message) +
      ",\"serial\":" + (r.serial ? std::to_string(*r.serial) : "null") +
      ",\"serial_source\":" + (r.serial ? JsonString(r.serialSource) : std::string("null")) +
      ",\"duration\":" + seconds + ",\"bytes\":" + std::to_string(r.bytes) + "}";
  return json;
}

// Linear search over the channels Begin stored; null for a channel it was not given.
ChannelReport* Reporter::Find(int channel) {
  for (ChannelReport& c : channels_) {
    if (c.channel == channel) return &c;
  }
  return nullptr;
}

// A shown line reads like "C1  port  step  42%", with PASS or FAIL once done and the message after
// a FAIL.
std::string Reporter::Line(const ChannelReport& c) const {
  std::string line = Format("C%d  %s  ", {c.channel + 1, c.port});
  line += c.step;
  line += Format("  %d%%", {c.percent});
  if (c.done) {
    line += "  ";
    line += c.failed ? t_.ctlFail : t_.ctlPass;
    if (c.failed && !c.message.empty()) line += "  " + c.message;
  }
  return line;
}

// Only the terminal form draws at once; the other forms print nothing until a step or result
// arrives.
void Reporter::Begin(const std::vector<ChannelReport>& channels) {
  channels_ = channels;
  if (form_ == ReportForm::Terminal) Redraw(true);
}

void Reporter::Redraw(bool now) {
  // Ten lines redrawn at most ten times a second: enough for the eye, little for the terminal.
  const auto at = std::chrono::steady_clock::now();
  // Forced draws (begin, a finished channel, the end) skip the 100 ms limit and reset it.
  if (!now && at - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = at;
  std::string text;
  // After the first draw the cursor moves up one line per channel so the block overwrites itself;
  // "\r\x1b[2K" clears each line before it is written again.
  if (drawn_ && !channels_.empty()) text += "\x1b[" + std::to_string(channels_.size()) + "A";
  for (const ChannelReport& c : channels_)
    text += "\r\x1b[2K" + Line(c) + "\n";
  drawn_ = true;
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

// A channel Begin never listed is not stored, yet the line and JSON forms still print its step
// change.
void Reporter::Update(const ChannelReport& channel, bool stepChanged) {
  ChannelReport* mine = Find(channel.channel);
  if (mine) *mine = channel;
  switch (form_) {
    case ReportForm::Terminal:
      Redraw(false);
      break;
    case ReportForm::Lines:
      // Percent changes alone print nothing here; they show only in the terminal's redraw.
      if (stepChanged) {
        std::fprintf(out_, "%s\n", Line(channel).c_str());
        std::fflush(out_);
      }
      break;
    case ReportForm::Json:
      if (stepChanged) {
        std::fprintf(out_,
                     "{\"event\":\"step\",\"channel\":%d,\"port\":%s,\"step\":%s,\"percent\":%d}\n",
                     channel.channel + 1, JsonString(channel.port).c_str(),
                     JsonString(channel.step).c_str(), channel.percent);
        std::fflush(out_);
      }
      break;
  }
}

// The terminal form redraws at once so a verdict is never held back by the throttle.
void Reporter::Finished(const ChannelReport& channel) {
  ChannelReport* mine = Find(channel.channel);
  if (mine) *mine = channel;
  switch (form_) {
    case ReportForm::Terminal:
      Redraw(true);
      break;
    case ReportForm::Lines:
      std::fprintf(out_, "%s\n", Line(channel).c_str());
      std::fflush(out_);
      break;
    case ReportForm::Json:
      std::fprintf(
          out_, "{\"event\":\"end\",\"channel\":%d,\"port\":%s,\"result\":\"%s\",\"message\":%s}\n",
          channel.channel + 1, JsonString(channel.port).c_str(), channel.failed ? "FAIL" : "PASS",
          JsonString(channel.message).c_str());
      std::fflush(out_);
      break;
  }
}

// With no channels the text forms print no summary, and the JSON form prints nothing.
void Reporter::End() {
  if (form_ == ReportForm::Json) {
    for (const ChannelReport& c : channels_)
      std::fprintf(out_, "%s\n", SummaryJson(c).c_str());
  } else if (!channels_.empty()) {
    if (form_ == ReportForm::Terminal) Redraw(true);
    // Passed counts channels done and not failed, e.g. 3 of 4 when one failed.
    int passed = 0;
    for (const ChannelReport& c : channels_)
      passed += c.done && !c.failed;
    std::fprintf(out_, "%s\n",
                 Format(t_.ctlSummary, {passed, static_cast<int>(channels_.size())}).c_str());
  }
  std::fflush(out_);
}

void Reporter::Port(int channel, const std::string& port, bool found, const std::string& identity,
                    const std::string& firmware) {
  // In JSON a port with no programmer gets null identity and firmware.
  if (form_ == ReportForm::Json) {
    std::fprintf(out_,
                 "{\"event\":\"port\",\"channel\":%d,\"port\":%s,\"found\":%s,\"identity\":%s,"
                 "\"firmware\":%s}\n",
                 channel + 1, JsonString(port).c_str(), found ? "true" : "false",
                 found ? JsonString(identity).c_str() : "null",
                 found ? JsonString(firmware).c_str() : "null");
  } else if (found) {
    std::fprintf(out_, "%s\n",
                 Format(t_.ctlPortLine, {channel + 1, port, identity, firmware}).c_str());
  } else {
    std::fprintf(out_, "%s\n", Format(t_.ctlPortSilent, {channel + 1, port}).c_str());
  }
  std::fflush(out_);
}

// In JSON each line is wrapped as a text event so the output stays one object per line.
void Reporter::Text(const std::string& line) {
  if (form_ == ReportForm::Json) {
    std::fprintf(out_, "{\"event\":\"text\",\"line\":%s}\n", JsonString(line).c_str());
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

}  // namespace dravon::cli
