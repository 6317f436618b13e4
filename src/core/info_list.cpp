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

void AddInfoLine(Station& station, std::string_view text) {
  std::string line = "> ";
  line += station.clock.LongTime();
  line += ' ';
  line += text;
  station.info.Append(std::move(line));
}

void AddPlainLine(Station& station, std::string_view text) {
  station.info.Append(std::string(text));
}

void ClearInformation1Click(Station& station) {
  // The list is what the log will hold at exit: the operator confirms before it goes.
  if (station.info.Lines().empty()) return;
  if (!station.host.AskConfirm(station.texts.clearInfoConfirm)) return;
  station.info.Clear();
}

void CopytoCli1Click(Station& station, const std::string& selectedText) {
  if (selectedText.empty()) return;
  station.host.SetClipboardText(selectedText);
}

}  // namespace dravon
