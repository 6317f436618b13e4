/*
 * Builds the main window's model from constant tables of design-time defaults, then lays captions,
 * gauges and the glance over them. BuildMainWindowModel runs once and calls ApplyEditionTexts,
 * which can be run again to refill captions only. The spin boxes take their ranges from
 * kSettingRanges, so the panel clamps to the same limits as every other source of settings. The
 * click handlers keep the enabled state of dependent fields in step with their check boxes.
 */
#include "core/main_window_model.h"

#include <string>

#include "core/channel_glance.h"
#include "core/format.h"

namespace dravon {
namespace {

// The visible and enabled state a control has before anything else touches it.
struct ControlDefault {
  const char* name;
  bool visible;
  bool enabled;
};

// Controls that only carry a caption and the default enabled/visible state.
constexpr ControlDefault kPlainControls[] = {
    {"SpdBtnExit", true, true},
    {"SpdBtnOpen", true, true},
    {"SpdBtnLoadMore", true, true},
    {"SpdBtnLdPrj", true, true},
    {"SpdBtnDownLoad", true, true},
    {"AutoSpdBtn", true, true},
    {"SpdBtnBlankChk", true, true},
    {"SpdBtnErase", true, true},
    {"SpdBtnProg", true, true},
    {"SpdBtnVerify", true, true},
    {"SpdBtnWrtOPB", false, true},
    {"ChipSett", true, true},
    {"TabSheetFlash", true, true},
    {"TabSheetEEP", false, true},
    {"GroupBoxChip", true, true},
    {"GroupBoxCfg", true, true},
    {"GroupBoxCom", true, true},
    {"TabSheetCP", true, true},
    {"TabSheetSN", true, true},
    {"TabSheetSG", true, true},
    {"LabelSelDev", true, true},
    {"BitBtnFindDev", true, true},
    {"InfoPanel", true, true},
    {"InfoMemo", true, true},
    {"LabelMcu", true, true},
    {"DevButton", true, true},
    {"LabelCpInf", true, true},
    {"DpCpInfX", true, true},
    {"BtnOptionCfg", false, true},
    {"LabelMaxNum", true, true},
    {"LabelTimIn", true, true},
    {"LabelTimOut", true, true},
    {"LabelSNC", true, true},
    {"LabelSnGain", true, true},
    {"LabelSNAddr", true, true},
    {"ButtonCfgSN", true, true},
    {"LabelDEVA", false, true},
    {"LabelPowUp", true, true},
    {"LabelPowDW", true, true},
    {"File1", true, true},
    {"Execute1", true, true},
    {"LoadEepDataFile1", false, true},
    {"SaveFile1", true, true},
    {"SaveEepDatatoFile1", false, true},
    {"SavetoProjectFile1", true, true},
    {"LoadFromProjectFile1", true, true},
    {"ShowChipOptionData1", true, true},
    {"ConfigLogFile1", true, true},
    {"Exit1", true, true},
    {"Execute2", true, true},
    {"Download1", true, true},
    {"AutoProgram1", true, true},
    {"BlankCheck1", true, true},
    {"EraseChip1", true, true},
    {"Programming1", true, true},
    {"VeriufyDownload1", true, true},
    {"WriteOptionByte1", false, true},
    {"WriteEepDataMemory1", false, true},
    {"DoFirmwareUpgrade1", true, true},
    {"ReadCommand", true, true},
    {"ReadChipMemory1", true, true},
    {"ReadEEPMemory1", false, true},
    {"ReadOptionByte1", false, true},
    {"ReadChipCheckSum1", true, true},
    {"ReadMG32xxChipID1", true, true},
    {"ReadSpcAddress", true, true},
    {"StartOfflineProgrm1", true, true},
    {"Help1", true, true},
    {"About1", true, true},
    {"ClearInformation1", true, true},
    {"CopytoCli1", true, true},
    {"LoadFileOTP", true, true},
    // The line server's state in the status bar; shown only when a server is configured.
    {"LineServerPanel", false, true},
};

struct CheckDefault {
  const char* name;
  bool checked;
  bool visible;
  bool enabled;
};

// SNOrderChk and ChkBoxPCSN start disabled, as CheckBoxSNClick leaves them while CheckBoxSN is
// unticked.
constexpr CheckDefault kCheckBoxes[] = {
    {"ChkBoxErsEEP", false, false, true}, {"ChkBoxPrgEEP", false, false, true},
    {"CheckBoxOpt", false, false, true},  {"CheckBoxCtrl", false, true, true},
    {"ChkBoxBlkEr", false, true, true},   {"ChkBoxRunSHT", false, true, true},
    {"ChkBoxAuto", false, true, true},    {"SNOrderChk", true, true, false},
    {"CheckBoxSN", false, true, true},    {"ChkBoxPCSN", false, true, false},
    {"ChkBoxSNDP", false, true, true},    {"ChkBoxVDD", true, true, true},
    {"CheckBoxRun", false, true, true},
};

struct SpinDefault {
  const char* name;
  int64_t value;
  int64_t minimum;
  int64_t maximum;
  int64_t step;
  bool enabled;
};

// RangeOf is evaluated here at compile time, because kSpinEdits is constexpr. A field missing from
// kSettingRanges reaches its throw, and the build fails.
constexpr SpinDefault Spin(const char* name, int64_t value, int64_t JobSettings::*field,
                           int64_t step, bool enabled) {
  return {name, value, RangeOf(field).minimum, RangeOf(field).maximum, step, enabled};
}

// The start values match kDefaultPanelSettings (maxCount 0, runTimeMs 500, chipInMs and chipOutMs
// 510, powerOnMs and powerDownMs 100). SpinEditNum starts disabled because CheckBoxCtrl starts
// unticked.
constexpr SpinDefault kSpinEdits[] = {
    Spin("SpinEditNum", 0, &JobSettings::maxCount, 100, false),
    Spin("SpinEditRTM", 500, &JobSettings::runTimeMs, 10, true),
    Spin("SpinEditIn", 510, &JobSettings::chipInMs, 30, true),
    Spin("SpinEditOut", 510, &JobSettings::chipOutMs, 30, true),
    Spin("SpinEditVddTim", 100, &JobSettings::powerOnMs, 10, true),
    Spin("SpinEditPWDTim", 100, &JobSettings::powerDownMs, 10, true),
};

struct EditDefault {
  const char* name;
  const char* text;
  int maxLength;
  bool visible;
  bool enabled;
};

// The serial fields start disabled, matching an unticked CheckBoxSN. Their texts match the default
// gain of 1 and serial address of 0xFFF0.
constexpr EditDefault kEdits[] = {
    {"SNEdit1", "0x00000000", 10, true, false},
    {"GainEdit", "0x01", 6, true, false},  // up to 0xFFFF or 65535
    {"AddrEdit", "0x0000FFF0", 10, true, false},
    {"EditDevAdr", "0x00", 4, false, true},
};

// A null caption, item list or hint in the table leaves the control's current value in place.
void ApplyControlTexts(WindowModel& w, const ControlText* table, int count) {
  for (int i = 0; i < count; ++i) {
    Control& c = w[table[i].name];
    if (table[i].caption) c.caption = table[i].caption;
    if (table[i].items) c.items = SplitItems(table[i].items);
    if (table[i].hint) c.hint = table[i].hint;
  }
}

}  // namespace

void BuildMainWindowModel(Station& s) {
  WindowModel& w = s.window;
  w.caption = s.texts.mainCaption;
  for (const ControlDefault& d : kPlainControls) {
    Control& c = w[d.name];
    c.visible = d.visible;
    c.enabled = d.enabled;
  }
  for (const CheckDefault& d : kCheckBoxes) {
    Control& c = w[d.name];
    c.checked = d.checked;
    c.visible = d.visible;
    c.enabled = d.enabled;
  }
  for (const SpinDefault& d : kSpinEdits) {
    Control& c = w[d.name];
    c.number = d.value;
    c.minimum = d.minimum;
    c.maximum = d.maximum;
    c.step = d.step;
    c.enabled = d.enabled;
  }
  for (const EditDefault& d : kEdits) {
    Control& c = w[d.name];
    c.text = d.text;
    c.maxLength = d.maxLength;
    c.visible = d.visible;
    c.enabled = d.enabled;
  }
  // RadioGpVolt starts on item 1, matching the default voltage of 1.
  w["ViewPageCtrl"].index = 0;
  w["PageControlSet"].index = 0;
  w["RadioGpVolt"].index = 1;
  w["RadioGrpSpdF"].index = 0;
  w["RadioGrpRST"].index = 0;
  Control& mcu = w["MCUNameEdit"];
  mcu.maxLength = 16;
  Control& com = w["ComboBoxCOM"];
  // An index of -1 means no port is selected yet.
  com.index = -1;
  // Common texts go first, so the edition's texts, applied next, override them.
  ApplyControlTexts(w, kCommonControlTexts, kCommonControlTextCount);
  ApplyEditionTexts(s);
  // Indexing alone makes sure each gauge, and the controls named below, exist in the model before
  // ArrangeGauges and RefreshGlance use them.
  for (int k = 1; k <= kChannelCount; ++k)
    w["Gauge" + std::to_string(k)];
  w["LabelTotals"];
  w["ProductionRecord1"];
  // The read-back diff has something to show once a verify has failed.
  w["VerifyDiff1"].enabled = false;
  // Production mode: who runs the chips, the released job, and the way out for the engineer.
  w["OpenRelease1"];
  w["Operator1"];
  w["LeaveProduction1"].visible = false;
  w["ProductionPanel"].visible = false;
  w["OperatorPanel"].visible = false;
  w.Close();
  // The gauges are placed only after every control exists, and the glance is refreshed last, over
  // the finished layout.
  ArrangeGauges(s);
  RefreshGlance(s);
}

void ApplyEditionTexts(Station& s) {
  WindowModel& w = s.window;
  const Texts& t = s.texts;
  ApplyControlTexts(w, t.controlTexts, t.controlTextCount);
  for (const CommandText& command : t.commandTexts)
    w[command.name].caption = command.caption;
  // The reset choice falls back to its first item whenever the texts are applied again.
  w["RadioGrpRST"].index = 0;
  // The prompt stands in the port box only while no ports are listed, and the same holds for the
  // chip-name prompt while no chip is chosen.
  if (w["ComboBoxCOM"].items.empty()) w["ComboBoxCOM"].text = t.comboBoxComText;
  if (s.chip.chipName.empty()) w["MCUNameEdit"].text = s.chipView.name = t.mcuNamePrompt;
  w["ProductionRecord1"].caption = t.recordViewMenu;
  w["VerifyDiff1"].caption = t.verifyDiffMenu;
  w["OpenRelease1"].caption = t.releaseOpenMenu;
  w["Operator1"].caption = t.operatorMenu;
  w["LeaveProduction1"].caption = t.leaveProductionMenu;
  w.statusPanels[0] = t.fileChecksumCaption;
  w.statusPanels[1] = t.chipChecksumCaption;
}

// The channel count picks a layout: at most 1 gives one bar, 2 to 4 give four, 5 to 8 give eight,
// and anything more gives ten. For example, 6 channels show eight bars.
void ArrangeGauges(Station& s) {
  struct Layout {
    int visible;
    int memoHeight;
    int tops[kChannelCount];
  };
  // The bars are stacked upward from 466, and the info list shrinks as more bars appear.
  static constexpr Layout kOne = {1, 436, {466}};
  static constexpr Layout kFour = {4, 376, {408, 427, 446, 466}};
  static constexpr Layout kEight = {8, 300, {331, 350, 369, 389, 408, 427, 446, 466}};
  static constexpr Layout kTen = {10, 262, {292, 312, 331, 350, 369, 389, 408, 427, 446, 466}};
  int n = s.app.channelCount;
  const Layout& l = n <= 1 ? kOne : n <= 4 ? kFour : n <= 8 ? kEight : kTen;
  for (int k = 0; k < kChannelCount; ++k) {
    Control& g = s.window["Gauge" + std::to_string(k + 1)];
    g.visible = k < l.visible;
    g.height = 18;
    // Bars outside the layout are hidden and get a top of -1.
    g.top = k < l.visible ? l.tops[k] : -1;
  }
  // The totals of all channels sit on a line of their own between the list and the first bar;
  // the list gives up that line.
  constexpr int kTotalsHeight = 18;
  constexpr int kTotalsGap = 3;
  Control& totals = s.window["LabelTotals"];
  totals.height = kTotalsHeight;
  // The totals line sits just above the first bar. With four bars, its top is 408 - 3 - 18 = 387
  // and the list height is 376 - 21 = 355.
  totals.top = l.tops[0] - kTotalsGap - kTotalsHeight;
  s.window["InfoMemo"].height = l.memoHeight - kTotalsGap - kTotalsHeight;
}

// On a parse failure the operator sees the error box and the caller gets no value.
std::optional<int64_t> ParseTypedNumber(Station& s, std::string_view text, IntegerWidth width) {
  auto value = ParseInteger(text, width);
  if (!value) s.host.ShowMessage(BoxKind::Error, Format(s.texts.notValidInteger, {text}));
  return value;
}

// Clamps to the control's own range: a number of 50 in the 100..2000 run-time box gives 100.
int64_t SpinEditValue(const Control& c) {
  return c.number < c.minimum ? c.minimum : c.number > c.maximum ? c.maximum : c.number;
}

// The chip count is editable only while the count limit is ticked.
void CheckBoxCtrlClick(Station& s) {
  s.window["SpinEditNum"].enabled = s.window["CheckBoxCtrl"].checked;
}

// The chip-in and chip-out times follow the auto-start tick.
void ChkBoxAutoClick(Station& s) {
  bool on = s.window["ChkBoxAuto"].checked;
  s.window["SpinEditIn"].enabled = on;
  s.window["SpinEditOut"].enabled = on;
}

void CheckBoxSNClick(Station& s) {
  bool on = s.window["CheckBoxSN"].checked;
  for (const char* name : {"AddrEdit", "SNEdit1", "GainEdit", "SNOrderChk", "ChkBoxPCSN"}) {
    s.window[name].enabled = on;
  }
}

}  // namespace dravon
