#include "operations/job_options.h"

#include "core/main_window_model.h"
#include "core/numbers.h"
#include "images/checksums.h"

namespace dravon {
namespace {

uint8_t SetBit(uint8_t byte, int bit, bool on) {
  return static_cast<uint8_t>(on ? (byte | (1u << bit)) : (byte & ~(1u << bit)));
}

}  // namespace

bool GatherJobOptions(Station& s) {
  WindowModel& w = s.window;
  JobOptions& j = s.job;
  auto checked = [&w](const char* name) { return w[name].checked; };
  auto spin = [&w](const char* name) { return SpinEditValue(w[name]); };

  int volt = w["RadioGpVolt"].index;
  j.flags33 = static_cast<uint8_t>((j.flags33 & ~0x03) | (volt == 0 ? 0 : volt == 1 ? 1 : 2));
  j.flags33 = SetBit(j.flags33, 4, s.chip.blankIsZero != 0);
  j.flags33 = SetBit(j.flags33, 3, checked("ChkBoxBlkEr"));

  int reset = w["RadioGrpRST"].index;
  j.flags34 = static_cast<uint8_t>((j.flags34 & ~0x03) | (reset < 0 ? 0 : reset & 0x03));
  j.flags34 = SetBit(j.flags34, 7, !checked("ChkBoxVDD"));
  j.flags34 = SetBit(j.flags34, 2, checked("CheckBoxRun"));

  j.flags35 = 0x17;
  j.flags35 = SetBit(j.flags35, 6, checked("CheckBoxOpt"));
  if (checked("ChkBoxPrgEEP")) j.flags35 |= 0x28;

  j.programEep = checked("ChkBoxPrgEEP") ? 1 : 0;
  j.flags36 = SetBit(j.flags36, 1, checked("ChkBoxErsEEP"));
  j.programOption = checked("CheckBoxOpt") ? 1 : 0;
  j.autoDetect = checked("ChkBoxAuto") ? 15 : 0;

  j.chipInTime = static_cast<uint8_t>(spin("SpinEditIn") / 30);
  j.chipOutTime = static_cast<uint8_t>(spin("SpinEditOut") / 30);
  j.powerOnTime = static_cast<uint8_t>(spin("SpinEditVddTim") / 10);
  j.powerDownTime = static_cast<uint8_t>(spin("SpinEditPWDTim") / 10);

  j.flags32 = SetBit(j.flags32, 4, w["RadioGrpSpdF"].index != 0);
  j.flags32 = SetBit(j.flags32, 5, checked("ChkBoxRunSHT"));
  j.runTime = static_cast<uint16_t>(spin("SpinEditRTM") / 10);

  j.snFlags = checked("CheckBoxCtrl") ? 0x40 : 0x00;
  j.snFlags = SetBit(j.snFlags, 0, checked("CheckBoxSN"));
  j.snFlags = SetBit(j.snFlags, 2, checked("SNOrderChk"));
  j.maxCount = static_cast<uint32_t>(spin("SpinEditNum"));
  j.snLength = 4;

  auto gain = ParseTypedNumber(s, w["GainEdit"].text, IntegerWidth::Bits32);
  if (!gain) return false;
  j.snGain = static_cast<uint16_t>(*gain);
  auto initial = ParseTypedNumber(s, w["SNEdit1"].text, IntegerWidth::Bits64);
  if (!initial) return false;
  j.snInitial = static_cast<uint32_t>(*initial);
  auto address = ParseTypedNumber(s, w["AddrEdit"].text, IntegerWidth::Bits64);
  if (!address) return false;
  j.snAddress = static_cast<uint32_t>(*address);
  auto device = ParseTypedNumber(s, w["EditDevAdr"].text, IntegerWidth::Bits32);
  if (!device) return false;
  j.deviceAddress = static_cast<uint8_t>(*device);

  uint32_t last = s.chip.chipCode1 == 0xC0 ? 255 : 127;
  s.sums.optionSum = static_cast<uint16_t>(Acc32(s.optionImage, 0, last));
  s.sums.optionCrc = Crc16Range(s.optionImage, 0, last);
  return true;
}

}  // namespace dravon
