// dravonctl's host: nobody is at a screen. Every box's text goes to standard error; a question
// is answered No / Abort, so a verify mismatch fails its channel. File dialogs are answered with
// the files the command line named, and the chip and address dialogs with its values.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/platform.h"
#include "core/station.h"

namespace dravon::cli {

class CtlHost final : public Host {
 public:
  void Bind(Station* station) { station_ = station; }
  // Where the box texts go (standard error in the program, a string in tests).
  void SetSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

  // The answers of the next file dialogs and dialogs.
  void AnswerFile(std::string path, int filterIndex) {
    file_ = FileChoice{std::move(path), filterIndex};
  }
  void AnswerChip(int vendor, int index) {
    chipVendor_ = vendor;
    chipIndex_ = index;
  }
  void AnswerBinOffset(std::optional<uint32_t> offset) { binOffset_ = offset; }
  void AnswerReadAddress(uint32_t address, uint16_t length) {
    readAddress_ = address;
    readLength_ = length;
  }

  // How many boxes came up, and the question asked on each channel since it was last cleared.
  int boxes() const { return boxes_; }
  const std::string& question(int channel) const { return questions_[channel]; }
  bool mismatch(int channel) const { return mismatch_[channel]; }
  void ClearChannel(int channel) {
    questions_[channel].clear();
    mismatch_[channel] = false;
  }

  void ShowMessage(BoxKind kind, const std::string& text) override;
  bool AskLineError(const std::string& text) override;
  bool AskVerifyMismatch(const std::string& text) override;
  bool AskConfirm(const std::string& text) override;
  std::optional<FileChoice> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<FileChoice> SaveFileDialog(const FileDialogRequest& request) override;
  bool RunDialog(DialogModel& model) override;
  void Wait(int milliseconds) override;
  void CloseMainWindow() override {}
  void SetClipboardText(const std::string&) override {}

 private:
  void Say(const std::string& text);
  // The channel whose step is asking, when one is.
  int AskingChannel() const;

  Station* station_ = nullptr;
  std::function<void(const std::string&)> sink_;
  int boxes_ = 0;
  std::optional<FileChoice> file_;
  int chipVendor_ = -1;
  int chipIndex_ = -1;
  std::optional<uint32_t> binOffset_;
  uint32_t readAddress_ = 0;
  uint16_t readLength_ = 64;
  std::array<std::string, kChannelCount> questions_{};
  std::array<bool, kChannelCount> mismatch_{};
};

}  // namespace dravon::cli
