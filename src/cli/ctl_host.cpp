#include "cli/ctl_host.h"

#include <chrono>
#include <thread>

#include "chips/catalogue.h"
#include "core/dialogs/dialog_models.h"
#include "core/format.h"
#include "images/object_readers.h"
#include "operations/read_address.h"

namespace dravon::cli {

void CtlHost::Say(const std::string& text) {
  ++boxes_;
  if (sink_) sink_(text);
}

int CtlHost::AskingChannel() const {
  if (!station_) return -1;
  for (int k = 0; k < kChannelCount; ++k) {
    if (station_->channels[k].askingOperator) return k;
  }
  return -1;
}

void CtlHost::ShowMessage(BoxKind, const std::string& text) {
  Say(text);
}

// A file line the reader cannot take stops the load: a script must not program half a file.
bool CtlHost::AskLineError(const std::string& text) {
  Say(text);
  return false;
}

bool CtlHost::AskVerifyMismatch(const std::string& text) {
  Say(text);
  const int k = AskingChannel();
  if (k >= 0) {
    if (questions_[k].empty()) questions_[k] = text;
    mismatch_[k] = true;
  }
  return false;
}

bool CtlHost::AskConfirm(const std::string& text) {
  Say(text);
  return false;
}

std::optional<FileChoice> CtlHost::OpenFileDialog(const FileDialogRequest&) {
  auto answer = std::move(file_);
  file_.reset();
  return answer;
}

std::optional<FileChoice> CtlHost::SaveFileDialog(const FileDialogRequest&) {
  auto answer = std::move(file_);
  file_.reset();
  return answer;
}

bool CtlHost::RunDialog(DialogModel& model) {
  if (auto* chip = DialogAs<ChipSelectModel>(model)) {
    if (chipVendor_ < 0) return false;
    chip->vendor = chipVendor_;
    RadioGrpSelMFClick(*chip);
    chip->selected = chipIndex_;
    return chipIndex_ >= 0 && chipIndex_ < static_cast<int>(chip->names.size());
  }
  if (auto* offset = DialogAs<BinOffsetModel>(model)) {
    // Without --offset the file goes to the region start the dialog offers.
    if (!binOffset_) return false;
    offset->addressText = Format("0x%0.8x", {*binOffset_});
    return true;
  }
  if (auto* range = DialogAs<SetAddressModel>(model)) {
    range->addressText = Format("0x%0.8x", {readAddress_});
    range->lengthText = std::to_string(readLength_);
    return true;
  }
  // Any other dialog would wait for a person: it is not shown.
  return false;
}

void CtlHost::Wait(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace dravon::cli
