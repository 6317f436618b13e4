#include "core/info_list.h"

#include "core/station.h"

namespace dravon {

void InfoList::Append(std::string line) {
  lines_.push_back(std::move(line));
  ++addedCount_;
  ++sinceClear_;
  // The sink may add a line of its own (a failure report), so it is told before any trimming
  // and is handed a line that stays in place while it works.
  if (sink_) sink_->LineAdded(lines_.back());
  if (lines_.size() > kKeptInfoLines + kInfoTrimBatch) {
    lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(kKeptInfoLines));
  }
}

void InfoList::Clear() {
  lines_.clear();
  ++clearCount_;
  sinceClear_ = 0;
  if (sink_) sink_->Cleared();
}

void InfoList::SetSink(std::unique_ptr<InfoSink> sink) {
  sink_ = std::move(sink);
}

void InfoList::Hold(uint64_t ticket, std::string line) {
  held_.push_back({ticket, false, std::move(line)});
}

void InfoList::HoldClear(uint64_t ticket) {
  held_.push_back({ticket, true, {}});
}

void InfoList::Release(uint64_t done) {
  while (!held_.empty() && held_.front().ticket <= done) {
    HeldLine next = std::move(held_.front());
    held_.pop_front();
    if (next.clear) {
      Clear();
    } else {
      Append(std::move(next.line));
    }
  }
}

const std::string* InfoList::Newest() const {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    if (it->clear) return nullptr;
    return &it->line;
  }
  return lines_.empty() ? nullptr : &lines_.back();
}

namespace {

// Behind rows still being written, or behind lines already waiting: the line waits too.
bool MustWait(const Station& s) {
  return s.record.queued > s.record.done || !s.info.Held().empty();
}

void Add(Station& s, std::string line) {
  if (MustWait(s)) {
    s.info.Hold(s.record.queued, std::move(line));
  } else {
    s.info.Append(std::move(line));
  }
}

}  // namespace

void AddInfoLine(Station& station, std::string_view text) {
  std::string line = "> ";
  line += station.clock.LongTime();
  line += ' ';
  line += text;
  Add(station, std::move(line));
}

void AddPlainLine(Station& station, std::string_view text) {
  Add(station, std::string(text));
}

void ClearInformation1Click(Station& station) {
  // The list is what the log will hold at exit: the operator confirms before it goes.
  if (station.info.Lines().empty() && station.info.Held().empty()) return;
  if (!station.host.AskConfirm(station.texts.clearInfoConfirm)) return;
  // The lines still waiting were added before the clear, so they go with it when they are due.
  if (MustWait(station)) {
    station.info.HoldClear(station.record.queued);
  } else {
    station.info.Clear();
  }
}

void CopytoCli1Click(Station& station, const std::string& selectedText) {
  if (selectedText.empty()) return;
  station.host.SetClipboardText(selectedText);
}

}  // namespace dravon
