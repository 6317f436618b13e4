#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/startup.h"
#include "chips/catalogue.h"
#include "chips/families.h"
#include "images/checksums.h"
#include "images/object_readers.h"

namespace dravon::test {

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

void ScriptedHost::ShowMessage(BoxKind kind, const std::string& text) {
  boxes.push_back({ShownBox::Type::Message, kind, text});
}

// Answers are used in the order they were queued. An empty queue answers false, the same as Abort
// or No.
bool ScriptedHost::NextAnswer(const char* what) {
  if (answers.empty()) {
    ADD_FAILURE() << "no answer queued for " << what;
    return false;
  }
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

bool ScriptedHost::AskLineError(const std::string& text) {
  boxes.push_back({ShownBox::Type::LineError, BoxKind::Error, text});
  return NextAnswer("line error box");
}

bool ScriptedHost::AskVerifyMismatch(const std::string& text) {
  boxes.push_back({ShownBox::Type::VerifyMismatch, BoxKind::Error, text});
  // Runs after the box is recorded and before the answer is taken, so the callback can see the box
  // and still queue the answer.
  if (whileAsking) whileAsking();
  return NextAnswer("verify mismatch box");
}

bool ScriptedHost::AskConfirm(const std::string& text) {
  boxes.push_back({ShownBox::Type::Confirm, BoxKind::Warning, text});
  return NextAnswer("confirmation box");
}

std::optional<FileChoice> ScriptedHost::OpenFileDialog(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  if (fileChoices.empty()) {
    ADD_FAILURE() << "no file choice queued for " << request.title;
    return std::nullopt;
  }
  auto choice = fileChoices.front();
  fileChoices.pop_front();
  return choice;
}

std::optional<FileChoice> ScriptedHost::SaveFileDialog(const FileDialogRequest& request) {
  // Shares Open's queue and request log, so a test queues the choices for both kinds of dialog in
  // the order they will be shown.
  return OpenFileDialog(request);
}

bool ScriptedHost::WrongDialog(const std::type_info& wanted, const DialogModel& shown) {
  ADD_FAILURE() << "expected the dialog of " << wanted.name() << ", the engine ran "
                << typeid(shown).name();
  return false;
}

bool ScriptedHost::RunDialog(DialogModel& model) {
  // The model's type is recorded even when no script is queued, so a test can see which dialog
  // failed.
  dialogsRun.emplace_back(typeid(model));
  if (dialogScripts.empty()) {
    ADD_FAILURE() << "no script queued for dialog " << typeid(model).name();
    return false;
  }
  // The script is taken off the queue before it runs, so a dialog opened from inside the script
  // gets the next queued script.
  auto script = std::move(dialogScripts.front());
  dialogScripts.pop_front();
  return script(model);
}

bool FakePortEnumerator::TryOpen(const std::string& name) {
  return std::find(unopenable.begin(), unopenable.end(), name) == unopenable.end();
}

void SetUpMl630Job(Station& s, size_t mainBytes, uint8_t pattern) {
  s.app.chipSelected = 1;
  s.chip.chipName = "ML630Q464";
  SetupLapis(s, "ML630Q464", 0);
  s.chip.vendor = kVendorLapis;
  // Copied after SetupLapis has set eepSize.
  s.chip.eepSizeSaved = s.chip.eepSize;  // as the chip dialog keeps it
  for (size_t i = 0; i < mainBytes; ++i)
    s.mainImage.bytes[i] = static_cast<uint8_t>(i * 13 + pattern);
  for (size_t i = 0; i < 0x800; ++i)
    s.eepImage[i] = static_cast<uint8_t>(i * 7 + pattern);
  // The used size and checksums are computed only after both images are filled, so they match the
  // bytes.
  ComputeMainUsedSize(s);
  ShowImageChecksums(s);
  s.app.fileLoaded = 1;
}

TestStation::TestStation(const Texts& texts)
    : station(MakeStation(Platform{host, clock, random, ports, {}}, texts)) {
  // A control name the window does not have stops the test at once, also in release builds.
  station->window.checkNames = true;
  // A folder no installation uses, so the machine's own installation never leaks in.
  FormShow(*station, "/nonexistent/dravonprog");
  // Start-up's own box (no firmware file in that folder) is tested on its own.
  host.boxes.clear();
}

}  // namespace dravon::test
