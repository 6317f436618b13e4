// Scripted stand-ins for everything the engine needs from outside, and a station built on them.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/dialogs/dialog_models.h"
#include "core/platform.h"
#include "core/station.h"

namespace dravon::test {

struct ShownBox {
  enum class Type { Message, LineError, VerifyMismatch, Confirm };
  Type type;
  BoxKind kind;  // for messages
  std::string text;
};

// Records every box and answers questions and dialogs from queues; a question with no answer
// queued fails the test.
class ScriptedHost final : public Host {
 public:
  void ShowMessage(BoxKind kind, const std::string& text) override;
  bool AskLineError(const std::string& text) override;
  bool AskVerifyMismatch(const std::string& text) override;
  bool AskConfirm(const std::string& text) override;
  std::optional<FileChoice> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<FileChoice> SaveFileDialog(const FileDialogRequest& request) override;
  bool RunDialog(DialogModel& model) override;
  void Wait(int milliseconds) override { waitedMs += milliseconds; }
  void CloseMainWindow() override { ++closeRequests; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }

  std::vector<ShownBox> boxes;
  std::deque<bool> answers;  // OK/Yes = true, Abort/No = false
  std::deque<std::optional<FileChoice>> fileChoices;
  std::vector<FileDialogRequest> fileRequests;
  std::deque<std::function<bool(DialogModel&)>> dialogScripts;
  std::vector<std::type_index> dialogsRun;  // the models' types, in the order they ran

  // Queues the answer to the next dialog, which must be the Model's: another one fails the test
  // and is cancelled.
  template <class Model>
  void OnDialog(std::function<bool(Model&)> script) {
    dialogScripts.push_back([script = std::move(script)](DialogModel& model) {
      Model* m = DialogAs<Model>(model);
      if (!m) return WrongDialog(typeid(Model), model);
      return script(*m);
    });
  }
  // Runs while a verify mismatch box is open, as the window's event loop does under a real box.
  std::function<void()> whileAsking;
  long waitedMs = 0;
  int closeRequests = 0;
  std::string clipboard = "untouched";

 private:
  bool NextAnswer(const char* what);
  static bool WrongDialog(const std::type_info& wanted, const DialogModel& shown);
};

class FixedClock final : public Clock {
 public:
  std::string LongTime() override { return time; }
  std::string ShortDate() override { return date; }
  std::string time = "14:03:22";
  std::string date = "2026-12-11";
};

// The platform's path separator, which the program joins fixed names with.
inline const std::string kSeparator(1,
                                    static_cast<char>(std::filesystem::path::preferred_separator));

// Windows keeps the system log folder at the drive root of the program's folder, where a test
// cannot move it aside (elsewhere HOME places it): tests of that folder run on the other systems.
#ifdef _WIN32
#define SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE() \
  GTEST_SKIP() << "the system log folder is at the drive root on Windows"
#else
#define SKIP_WHERE_THE_SYSTEM_LOG_CANNOT_MOVE() static_cast<void>(0)
#endif

// Sets an environment variable of this process (setenv has no Windows spelling).
void SetEnvironment(const char* name, const std::string& value);

// Counts up from a start value, wrapping inside the requested bound.
class CountingRandom final : public Random {
 public:
  uint32_t Below(uint32_t bound) override { return bound <= 1 ? 0 : next++ % bound; }
  uint32_t next = 0;
};

class FakePortEnumerator final : public PortEnumerator {
 public:
  std::vector<PortInfo> SystemPorts() override { return ports; }
  bool TryOpen(const std::string& name) override;
  std::vector<PortInfo> ports;
  std::vector<std::string> unopenable;
};

// A job as after choosing ML630Q464 (32 KiB main flash, 2 KiB data flash) and loading an object
// file: main flash bytes 0..mainBytes-1 are i * 13 + pattern, the data flash i * 7 + pattern,
// the checksums shown. The flash driver is not loaded.
void SetUpMl630Job(Station& station, size_t mainBytes, uint8_t pattern);

// A station of one edition on scripted parts, brought through the start-up resets.
// A port that is open until told otherwise and keeps every write.
class RecordingPort final : public SerialPort {
 public:
  void SetName(const std::string& name) override { name_ = name; }
  const std::string& Name() const override { return name_; }
  bool Open(std::string&) override { return open = true; }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  bool Write(const uint8_t* bytes, size_t length) override {
    writes.emplace_back(bytes, bytes + length);
    return true;
  }
  const std::vector<uint8_t>& Last() const { return writes.back(); }

  bool open = true;
  std::vector<std::vector<uint8_t>> writes;

 private:
  std::string name_;
};

// A production record whose commits the test hands out: every row waits until Commit says it
// is done, as a slow disk would make it wait beside the loop. Drain commits what is queued
// unless commitOnDrain is cleared (a disk that does not answer).
class HeldBackSink final : public ProductionSink {
 public:
  int64_t NowUs() override { return 0; }
  uint64_t QueueAttempt(const ChipAttempt& attempt) override {
    attempts.push_back(attempt);
    return ++queued;
  }
  uint64_t QueueOfflineReport(const OfflineReport& report) override {
    reports.push_back(report);
    return ++queued;
  }
  void TakeOutcomes(std::vector<RecordOutcome>& out) override {
    out.insert(out.end(), outcomes.begin(), outcomes.end());
    outcomes.clear();
  }
  bool Drain(int) override {
    if (commitOnDrain && committed < queued) Commit(queued);
    return committed == queued;
  }
  // The rows up to ticket upTo are done: kept, or lost with error.
  void Commit(uint64_t upTo, bool ok = true, const std::string& error = {}) {
    committed = upTo;
    outcomes.push_back({upTo, ok, error});
  }

  std::vector<ChipAttempt> attempts;
  std::vector<OfflineReport> reports;
  uint64_t queued = 0;
  uint64_t committed = 0;
  bool commitOnDrain = true;

 private:
  std::vector<RecordOutcome> outcomes;
};

// Keeps every line the information list hands to its sink (the journal's view of the list).
class RecordingInfoSink final : public InfoSink {
 public:
  explicit RecordingInfoSink(std::vector<std::string>& lines) : lines_(lines) {}
  void LineAdded(const std::string& line) override { lines_.push_back(line); }
  void Cleared() override { lines_.clear(); }

 private:
  std::vector<std::string>& lines_;
};

struct TestStation {
  explicit TestStation(const Texts& texts = kEnglishTexts);
  Station& operator*() { return *station; }
  Station* operator->() { return station.get(); }

  ScriptedHost host;
  FixedClock clock;
  CountingRandom random;
  FakePortEnumerator ports;
  std::unique_ptr<Station> station;
};

}  // namespace dravon::test
