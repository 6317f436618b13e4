/*
 * Keeps the settings panel's controls and the station's JobSettings in step through the single
 * kPanel table, where each row gives a control, its kind and a pointer to the member it holds.
 * PanelState::settings is what the engine uses, and PanelState::shown is what the controls were
 * last set to. Comparing the controls with shown reveals an operator change, and comparing
 * settings with shown reveals an engine change. BindPanel runs first; after that, ShowStationState
 * pushes engine changes, FollowPanel pulls operator changes, and ReadPanel takes every control
 * before a command.
 */
#include "app/panel_binding.h"

#include "core/format.h"
#include "core/main_window_model.h"

namespace dravon {
namespace {

using K = PanelKind;
using J = JobSettings;

// Numbers come last, so when ReadPanel stops on one that does not parse, every box, group and spin
// box has already been read. Each Number row has a fixed format, except the first serial number's,
// which is null.
const PanelField kPanel[] = {
    {"RadioGpVolt", "voltage", K::Radio, &J::voltage},
    {"ChkBoxBlkEr", "blankCheck", K::Check, &J::blankCheck},
    {"RadioGrpRST", "resetMode", K::Radio, &J::resetMode},
    {"ChkBoxVDD", "powerTarget", K::Check, &J::powerTarget},
    {"CheckBoxRun", "runAfter", K::Check, &J::runAfter},
    {"CheckBoxOpt", "programOption", K::Check, &J::programOption},
    {"ChkBoxPrgEEP", "programDataFlash", K::Check, &J::programDataFlash},
    {"ChkBoxErsEEP", "eraseDataFlash", K::Check, &J::eraseDataFlash},
    {"ChkBoxAuto", "autoStart", K::Check, &J::autoStart},
    {"SpinEditIn", "chipInMs", K::Spin, &J::chipInMs},
    {"SpinEditOut", "chipOutMs", K::Spin, &J::chipOutMs},
    {"SpinEditVddTim", "powerOnMs", K::Spin, &J::powerOnMs},
    {"SpinEditPWDTim", "powerDownMs", K::Spin, &J::powerDownMs},
    {"RadioGrpSpdF", "fastSpeed", K::Radio, &J::fastSpeed},
    {"ChkBoxRunSHT", "runShortTime", K::Check, &J::runShortTime},
    {"SpinEditRTM", "runTimeMs", K::Spin, &J::runTimeMs},
    {"CheckBoxCtrl", "limitCount", K::Check, &J::limitCount},
    {"CheckBoxSN", "serialNumbers", K::Check, &J::serialNumbers},
    {"SNOrderChk", "serialBigEndian", K::Check, &J::serialBigEndian},
    {"SpinEditNum", "maxCount", K::Spin, &J::maxCount},
    {"GainEdit", "serialGain", K::Number, &J::serialGain, IntegerWidth::Bits32, "%d"},
    // Written in decimal or in hexadecimal as the panel's "decimal" box says.
    {"SNEdit1", "serialInitial", K::Number, &J::serialInitial, IntegerWidth::Bits64, nullptr},
    {"AddrEdit", "serialAddress", K::Number, &J::serialAddress, IntegerWidth::Bits64, "0x%0.8x"},
    {"EditDevAdr", "deviceAddress", K::Number, &J::deviceAddress, IntegerWidth::Bits32, "0x%0.2x"},
};

// How serial numbers are written and given: choices of the panel outside the job's settings.
constexpr char kSerialDecimal[] = "ChkBoxSNDP";
constexpr char kOnlineSerials[] = "ChkBoxPCSN";
// The port list, programmer line, diff item and chip name are only written, by ShowStationState
// and ShowChip, and never read back.
constexpr char kPortList[] = "ComboBoxCOM";
constexpr char kProgrammerLine[] = "InfoPanel";
constexpr char kVerifyDiff[] = "VerifyDiff1";
constexpr char kChipName[] = "MCUNameEdit";

// The control's value as the field's type.
template <typename T>
T ValueOf(const Control& c, PanelKind kind) {
  switch (kind) {
    case PanelKind::Check:
      return static_cast<T>(c.checked);
    case PanelKind::Radio:
      if constexpr (std::is_same_v<T, bool>) return c.index != 0;
      return static_cast<T>(c.index);
    // Number rows never reach this switch, because ReadPanel parses them itself and FollowPanel
    // skips them, so this fallthrough serves spin boxes only.
    case PanelKind::Spin:
    case PanelKind::Number:
      break;
  }
  return static_cast<T>(SpinEditValue(c));
}

// Shows one field on its control.
void ShowField(Station& s, const PanelField& f, const JobSettings& g, bool serialDecimal) {
  Control& c = s.window[f.control];
  std::visit(
      [&](auto member) {
        const auto value = g.*member;
        switch (f.kind) {
          case PanelKind::Check:
            c.checked = value != 0;
            return;
          case PanelKind::Radio:
            c.index = static_cast<int>(value);
            return;
          case PanelKind::Spin:
            c.number = static_cast<int64_t>(value);
            return;
          case PanelKind::Number: {
            // A row's own format wins; only the row without one follows serialDecimal, as unsigned
            // decimal or as eight zero-padded hexadecimal digits.
            const char* format = f.format ? f.format : serialDecimal ? "%u" : "0x%0.8x";
            c.text = Format(format, {static_cast<uint64_t>(value)});
            return;
          }
        }
      },
      f.member);
}

bool SameField(const PanelField& f, const JobSettings& a, const JobSettings& b) {
  return std::visit([&](auto member) { return a.*member == b.*member; }, f.member);
}

void CopyField(const PanelField& f, const JobSettings& from, JobSettings& to) {
  std::visit([&](auto member) { to.*member = from.*member; }, f.member);
}

// The panel's enabling follows boxes the engine ticked, as if they had been clicked.
void FollowEnabling(Station& s, const JobSettings& before, const JobSettings& after) {
  // Only these three boxes have their click handlers replayed, and only when the value really
  // changed, so the controls they enable or disable end up as if the operator had clicked.
  if (before.limitCount != after.limitCount) CheckBoxCtrlClick(s);
  if (before.autoStart != after.autoStart) ChkBoxAutoClick(s);
  if (before.serialNumbers != after.serialNumbers) CheckBoxSNClick(s);
}

// The window after a chip change: the family's controls, the data flash's, the memory map.
bool ShowChip(Station& s) {
  WindowModel& w = s.window;
  ChipView& v = s.chipView;
  bool changed = false;
  Control& name = w[kChipName];
  if (name.text != v.name) {
    name.text = v.name;
    changed = true;
  }
  // revision moves on with each chip change: the name is compared on every call, but the rest of
  // the layout is redone once per new revision.
  if (v.revision == v.shownRevision) return changed;
  v.shownRevision = v.revision;
  // These are made visible and enabled here, then narrowed below by the family's capabilities, so
  // a new chip first undoes the previous family's hiding of them.
  w["BtnOptionCfg"].visible = true;
  w["CheckBoxOpt"].enabled = true;
  w["RadioGpVolt"].enabled = true;
  w["ReadSpcAddress"].visible = v.specialAddressRead;
  for (const char* control : {"ChkBoxPrgEEP", "ChkBoxErsEEP", "TabSheetEEP", "ReadEEPMemory1",
                              "LoadEepDataFile1", "WriteEepDataMemory1", "SaveEepDatatoFile1"}) {
    w[control].visible = v.dataFlash;
  }
  if (v.hasFamily) {
    const ChipCapabilities& c = v.capabilities;
    if (c.voltageFromBase) {
      w["LabelDEVA"].visible = false;
      w["EditDevAdr"].visible = false;
    }
    for (const char* control : {"BtnOptionCfg", "CheckBoxOpt", "SpdBtnWrtOPB", "ReadOptionByte1",
                                "WriteOptionByte1", "ShowChipOptionData1"}) {
      w[control].visible = c.optionBytes;
    }
    // Offered again after a family without it: hidden for good it would be lost until restart.
    w["ReadMG32xxChipID1"].visible = c.chipInfoRead;
  }
  w["DpCpInfX"].caption = v.memoryLine;
  return true;
}

}  // namespace

std::span<const PanelField> PanelBinding() {
  return kPanel;
}

void BindPanel(Station& s) {
  PanelState& p = s.panel;
  p.read = ReadPanel;
  // shown and the port revision start equal to what the station holds, so the first
  // ShowStationState repaints only what the engine changes afterwards.
  p.shown = p.settings;
  p.shownDecimal = p.serialDecimal;
  p.shownOnline = p.onlineSerials;
  s.ports.shownRevision = s.ports.revision;
}

bool ReadPanel(Station& s, JobSettings& g) {
  WindowModel& w = s.window;
  // What the engine set since the window was last painted is on the controls before they are read,
  // as if it had written them itself.
  ShowStationState(s);
  // Rows are taken into g in table order; on the first number that fails to parse, the read
  // returns false with the earlier rows already in g but the station's settings untouched.
  for (const PanelField& f : kPanel) {
    if (f.kind == PanelKind::Number) {
      const auto value = ParseTypedNumber(s, w[f.control].text, f.width);
      if (!value) return false;
      g.*std::get<uint64_t J::*>(f.member) = static_cast<uint64_t>(*value);
      continue;
    }
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(g.*member)>;
          g.*member = ValueOf<T>(w[f.control], f.kind);
        },
        f.member);
  }
  PanelState& p = s.panel;
  // Settings and shown both become what was read, so the next ShowStationState finds nothing to
  // repaint; the two serial boxes are taken the same way.
  p.settings = g;
  p.shown = g;
  p.serialDecimal = p.shownDecimal = w[kSerialDecimal].checked;
  p.onlineSerials = p.shownOnline = w[kOnlineSerials].checked;
  return true;
}

void FollowPanel(Station& s) {
  // Only what the operator changed is taken: a value the engine set and the window has not shown
  // yet stays.
  PanelState& p = s.panel;
  for (const PanelField& f : kPanel) {
    // Typed numbers are left to ReadPanel, which can refuse text that does not parse.
    if (f.kind == PanelKind::Number) continue;
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(p.settings.*member)>;
          const T value = ValueOf<T>(s.window[f.control], f.kind);
          // This compares with shown, not settings: a control still showing its last shown value
          // was not touched, so an engine value waiting in settings survives. For example,
          // shown.maxCount is 5, the engine sets 10, and the spin box still reads 5; since 5
          // equals shown, settings keeps 10.
          if (value != p.shown.*member) p.settings.*member = p.shown.*member = value;
        },
        f.member);
  }
  const bool decimal = s.window[kSerialDecimal].checked;
  if (decimal != p.shownDecimal) p.serialDecimal = p.shownDecimal = decimal;
  const bool online = s.window[kOnlineSerials].checked;
  if (online != p.shownOnline) p.onlineSerials = p.shownOnline = online;
}

// Settings and shown are set together, so a following ShowStationState finds no pending field;
// FollowEnabling is not replayed here.
void ShowJobSettings(Station& s, const JobSettings& g, bool serialDecimal) {
  PanelState& p = s.panel;
  p.settings = g;
  p.shown = g;
  for (const PanelField& f : kPanel)
    ShowField(s, f, g, serialDecimal);
}

bool ShowStationState(Station& s) {
  bool changed = ShowChip(s);
  PanelState& p = s.panel;
  WindowModel& w = s.window;
  if (p.serialDecimal != p.shownDecimal) {
    w[kSerialDecimal].checked = p.shownDecimal = p.serialDecimal;
    changed = true;
  }
  if (p.onlineSerials != p.shownOnline) {
    w[kOnlineSerials].checked = p.shownOnline = p.onlineSerials;
    changed = true;
  }
  // Only the fields that differ are repainted and copied into shown; before keeps the old shown so
  // FollowEnabling can see which of its boxes changed.
  if (!(p.settings == p.shown)) {
    const JobSettings before = p.shown;
    for (const PanelField& f : kPanel) {
      if (SameField(f, p.settings, p.shown)) continue;
      ShowField(s, f, p.settings, p.serialDecimal);
      CopyField(f, p.settings, p.shown);
    }
    FollowEnabling(s, before, p.shown);
    changed = true;
  }
  PortList& ports = s.ports;
  if (ports.revision != ports.shownRevision) {
    ports.shownRevision = ports.revision;
    Control& combo = w[kPortList];
    combo.items = ports.names;
    combo.index = ports.selected;
    // With no ports, the note goes into the combo's text so the empty list still shows it.
    if (ports.names.empty() && !ports.note.empty()) combo.text = ports.note;
    changed = true;
  }
  Control& line = w[kProgrammerLine];
  if (!s.programmerLine.empty() && line.caption != s.programmerLine) {
    line.caption = s.programmerLine;
    changed = true;
  }
  Control& diff = w[kVerifyDiff];
  if (s.verifyDiffReady && !diff.enabled) {
    diff.enabled = true;
    changed = true;
  }
  return changed;
}

}  // namespace dravon
