/*
 * Enforces production mode at the window through a lazily built list of locked commands, a check
 * before each run command that an operator is named, and dialogs that name the operator or leave
 * the mode with the engineer's password. The locked list joins kLockedCommands, every control of
 * the panel binding and the programmer commands ruled Locked. Opening a released job verifies it,
 * then hands it to TakeReleasedJob. Each path that changes the mode, the operator or the release
 * ends in ShowProductionState, so the menu item and banners follow.
 */
#include "app/production_mode.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/panel_binding.h"
#include "app/project_commands.h"
#include "core/format.h"
#include "core/info_list.h"
#include "operations/command_registry.h"

namespace dravon {
namespace {

// Besides every control of the settings panel's binding and the menu's locked programmer commands.
constexpr std::string_view kLockedCommands[] = {
    // Loading images, data flash and plain projects; saving them.
    "SpdBtnOpen", "Execute1", "SpdBtnLoadMore", "LoadEepDataFile1", "LoadFileOTP", "SpdBtnLdPrj",
    "LoadFromProjectFile1", "SaveFile1", "SaveEepDatatoFile1", "SavetoProjectFile1",
    // The chip dialog, the option-byte dialogs and the log settings.
    "DevButton", "BtnOptionCfg", "ShowChipOptionData1", "ConfigLogFile1",
    // How serial numbers are written and given, and their dialog.
    "ChkBoxPCSN", "ChkBoxSNDP", "ButtonCfgSN"};

const std::vector<std::string_view>& Locked() {
  // The list is built once, on first use, from a function-local static; every later call shares
  // the same vector.
  static const std::vector<std::string_view> locked = [] {
    std::vector<std::string_view> all(std::begin(kLockedCommands), std::end(kLockedCommands));
    for (const PanelField& f : PanelBinding())
      all.push_back(f.control);
    for (const ProgrammerCommand& c : ProgrammerCommands()) {
      if (c.production == ProductionRule::Locked) all.push_back(c.control);
    }
    return all;
  }();
  return locked;
}

// Besides the menu's programmer commands that run chips.
constexpr std::string_view kRunCommands[] = {
    "AutoSpdBtn",   "SpdBtnDownLoad", "SpdBtnBlankChk",      "SpdBtnErase", "SpdBtnProg",
    "SpdBtnVerify", "SpdBtnWrtOPB",   "StartOfflineProgrm1", "FormKeyPress"};

bool Printable(unsigned char c) {
  // Bytes of UTF-8 sequences are kept whole; ASCII control codes are not a name.
  return c >= 0x20 && c != 0x7F;
}

// Overwrites a secret before its memory is given back.
void Wipe(std::string& secret) {
  // The string is zeroed in place first, because clear alone would leave the characters in the
  // buffer.
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

}  // namespace

std::span<const std::string_view> LockedInProduction() {
  return Locked();
}

bool IsLockedInProduction(std::string_view command) {
  const std::vector<std::string_view>& locked = Locked();
  return std::find(locked.begin(), locked.end(), command) != locked.end();
}

bool IsRunCommand(std::string_view command) {
  // A registered programmer command is decided by its own rule alone; the fixed list is consulted
  // only for names the registry does not know, such as FormKeyPress.
  if (const ProgrammerCommand* row = FindProgrammerCommand(command))
    return row->production == ProductionRule::Run;
  return std::find(std::begin(kRunCommands), std::end(kRunCommands), command) !=
         std::end(kRunCommands);
}

bool RefuseInProduction(Station& s, std::string_view command) {
  // Outside production mode nothing is refused, whatever the command.
  if (!s.app.productionMode || !IsLockedInProduction(command)) return false;
  const Control* control = s.window.Find(command);
  std::string caption =
      control && !control->caption.empty() ? control->caption : std::string(command);
  // The caption falls back to the command's name, and every '&' is dropped, so "&Save" is named as
  // "Save".
  std::erase(caption, '&');
  s.host.ShowMessage(BoxKind::Warning, Format(s.texts.productionLocked, {caption}));
  return true;
}

std::string CleanOperatorName(std::string_view typed) {
  std::string name;
  for (char c : typed) {
    if (Printable(static_cast<unsigned char>(c))) name += c;
  }
  // Only spaces are trimmed here, since tabs and control bytes were already filtered out; for
  // example, "  op7\t " becomes "  op7 " and then "op7".
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > kOperatorNameMax) {
    // Cut at a character's start, never inside one.
    size_t cut = kOperatorNameMax;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name.resize(cut);
  }
  return name;
}

bool AskOperator(Station& s) {
  OperatorModel m;
  m.caption = s.texts.operatorCaption;
  m.prompt = s.texts.operatorPrompt;
  m.okCaption = s.texts.dialogOk;
  m.cancelCaption = s.texts.dialogCancel;
  m.name = s.app.operatorName;
  // A cancel, or a name that cleans to nothing, keeps the previous operator and skips the banner
  // refresh.
  if (!s.host.RunDialog(m)) return false;
  std::string name = CleanOperatorName(m.name);
  if (name.empty()) return false;
  if (name != s.app.operatorName) {
    s.app.operatorName = std::move(name);
    AddInfoLine(s, Format(s.texts.operatorChanged, {s.app.operatorName}));
  }
  ShowProductionState(s);
  return true;
}

bool OperatorReady(Station& s, std::string_view command) {
  // This passes at once outside production mode, for commands that do not run chips, or when an
  // operator is already named; only otherwise is the dialog shown.
  if (!s.app.productionMode || !IsRunCommand(command) || !s.app.operatorName.empty()) return true;
  if (AskOperator(s)) return true;
  s.host.ShowMessage(BoxKind::Warning, s.texts.operatorRequired);
  return false;
}

bool LeaveProductionMode(Station& s, const ProductionStation& production) {
  if (!s.app.productionMode) return false;
  LeaveProductionModel m;
  m.caption = s.texts.leaveProductionCaption;
  m.prompt = s.texts.leaveProductionPrompt;
  m.okCaption = s.texts.dialogOk;
  m.cancelCaption = s.texts.dialogCancel;
  // The password is wiped on both paths: on cancel here, and right after the check below.
  if (!s.host.RunDialog(m)) {
    Wipe(m.password);
    return false;
  }
  // An empty password is refused without calling CheckEngineerPassword.
  const Verdict verdict = m.password.empty()
                              ? Verdict{false, s.texts.passwordWrong}
                              : CheckEngineerPassword(production, m.password, s.texts);
  Wipe(m.password);
  if (!verdict) {
    s.host.ShowMessage(BoxKind::Warning, verdict.message);
    return false;
  }
  s.app.productionMode = 0;
  AddInfoLine(s, s.texts.leaveProductionDone);
  ShowProductionState(s);
  return true;
}

void StartProductionMode(Station& s, const ProductionStation& production) {
  // Any presence of the station file turns the mode on, even when problem is set; the problem is
  // both listed and shown in a box.
  s.app.productionMode = production.present ? 1 : 0;
  if (!production.problem.empty()) {
    AddInfoLine(s, production.problem);
    s.host.ShowMessage(BoxKind::Warning, production.problem);
  }
  ShowProductionState(s);
}

bool OpenRelease(Station& s, const ProductionStation& production, const std::string& path) {
  // Outside production mode a release is checked against the key it names, as dravonctl does.
  Checked<OpenedRelease> opened;
  // With a station file present, OpenReleasedJob does the whole check; otherwise VerifyReleasedJob
  // gets nullptr as its second argument, and its job is wrapped with the path into an
  // OpenedRelease.
  if (production.present) {
    opened = OpenReleasedJob(production, path, s.texts);
  } else if (Checked<ReleasedJob> job = VerifyReleasedJob(path, nullptr, s.texts)) {
    opened.value = OpenedRelease{path, std::move(*job.value)};
  } else {
    opened.message = job.message;
  }
  if (!opened) {
    s.host.ShowMessage(BoxKind::Warning, opened.message);
    return false;
  }
  const Verdict taken = TakeReleasedJob(s, *opened);
  // The banners are refreshed before the verdict is looked at, so they reflect whatever
  // TakeReleasedJob left, even when it refused.
  ShowProductionState(s);
  if (!taken) {
    s.host.ShowMessage(BoxKind::Warning, taken.message);
    return false;
  }
  return true;
}

bool OpenReleaseClick(Station& s, const ProductionStation& production) {
  FileDialogRequest request;
  request.title = s.texts.releaseOpenTitle;
  request.filter = s.texts.releaseFileFilter;
  request.defaultExtension = kReleasedJobExtension;
  const std::optional<FileChoice> choice = s.host.OpenFileDialog(request);
  if (!choice) return false;
  return OpenRelease(s, production, choice->path);
}

std::string ProductionBanner(const Station& s) {
  if (!s.app.productionMode) return {};
  if (s.app.releaseName.empty()) return s.texts.productionNoRelease;
  return Format(s.texts.productionReleaseShown, {s.app.releaseName});
}

std::string OperatorBanner(const Station& s) {
  if (!s.app.operatorName.empty()) return Format(s.texts.operatorShown, {s.app.operatorName});
  // With a name set, the operator banner shows outside production mode too; it is empty only
  // outside production mode with no name.
  return s.app.productionMode ? std::string(s.texts.operatorNone) : std::string();
}

void ShowProductionState(Station& s) {
  WindowModel& w = s.window;
  w["LeaveProduction1"].visible = s.app.productionMode != 0;
  Control& banner = w["ProductionPanel"];
  banner.caption = ProductionBanner(s);
  banner.visible = s.app.productionMode != 0;
  Control& who = w["OperatorPanel"];
  who.caption = OperatorBanner(s);
  who.visible = !who.caption.empty();
}

}  // namespace dravon
