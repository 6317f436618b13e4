#include "operations/job_options.h"

#include "core/format.h"
#include "core/main_window_model.h"
#include "images/checksums.h"

namespace dravon {
namespace {

using K = PanelKind;
using J = JobSettings;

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

// The control's value as the field's type.
template <typename T>
T ValueOf(const Control& c, PanelKind kind) {
  switch (kind) {
    case PanelKind::Check:
      return static_cast<T>(c.checked);
    case PanelKind::Radio:
      if constexpr (std::is_same_v<T, bool>) return c.index != 0;
      return static_cast<T>(c.index);
    case PanelKind::Spin:
    case PanelKind::Number:
      break;
  }
  return static_cast<T>(SpinEditValue(c));
}

template <typename T>
void Show(Control& c, PanelKind kind, T value) {
  switch (kind) {
    case PanelKind::Check:
      c.checked = value != 0;
      return;
    case PanelKind::Radio:
      c.index = static_cast<int>(value);
      return;
    case PanelKind::Spin:
      c.number = static_cast<int64_t>(value);
      return;
    case PanelKind::Number:
      return;
  }
}

}  // namespace

std::span<const PanelField> PanelBinding() {
  return kPanel;
}

std::optional<JobSettings> GatherJobOptions(Station& s) {
  WindowModel& w = s.window;
  // A number that does not parse stops the gather there: the fields before it are taken, it and
  // the ones after it keep what the job had.
  JobSettings g = SettingsOf(s.job);
  for (const PanelField& f : kPanel) {
    if (f.kind == PanelKind::Number) {
      const auto value = ParseTypedNumber(s, w[f.control].text, f.width);
      if (!value) {
        s.job = JobOptionsOf(g, s.chip, s.job);
        return std::nullopt;
      }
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
  s.job = JobOptionsOf(g, s.chip, s.job);
  uint32_t last = s.chip.chipCode1 == 0xC0 ? 255 : 127;
  s.sums.optionSum = static_cast<uint16_t>(Acc32(s.optionImage, 0, last));
  s.sums.optionCrc = Crc16Range(s.optionImage, 0, last);
  return g;
}

void ShowJobSettings(Station& s, const JobSettings& g, bool serialDecimal) {
  WindowModel& w = s.window;
  for (const PanelField& f : kPanel) {
    Control& c = w[f.control];
    if (f.kind == PanelKind::Number) {
      const uint64_t value = g.*std::get<uint64_t J::*>(f.member);
      const char* format = f.format ? f.format : serialDecimal ? "%u" : "0x%0.8x";
      c.text = Format(format, {value});
      continue;
    }
    std::visit([&](auto member) { Show(c, f.kind, g.*member); }, f.member);
  }
}

}  // namespace dravon
