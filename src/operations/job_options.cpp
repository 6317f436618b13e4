#include "operations/job_options.h"

#include "core/main_window_model.h"
#include "core/numbers.h"
#include "images/checksums.h"

namespace dravon {

std::optional<JobSettings> GatherJobOptions(Station& s) {
  WindowModel& w = s.window;
  auto checked = [&w](const char* name) { return w[name].checked; };
  auto spin = [&w](const char* name) { return SpinEditValue(w[name]); };

  JobSettings g;
  g.voltage = w["RadioGpVolt"].index;
  g.blankCheck = checked("ChkBoxBlkEr");
  g.resetMode = w["RadioGrpRST"].index;
  g.powerTarget = checked("ChkBoxVDD");
  g.runAfter = checked("CheckBoxRun");
  g.programOption = checked("CheckBoxOpt");
  g.programDataFlash = checked("ChkBoxPrgEEP");
  g.eraseDataFlash = checked("ChkBoxErsEEP");
  g.autoStart = checked("ChkBoxAuto");
  g.chipInMs = spin("SpinEditIn");
  g.chipOutMs = spin("SpinEditOut");
  g.powerOnMs = spin("SpinEditVddTim");
  g.powerDownMs = spin("SpinEditPWDTim");
  g.fastSpeed = w["RadioGrpSpdF"].index != 0;
  g.runShortTime = checked("ChkBoxRunSHT");
  g.runTimeMs = spin("SpinEditRTM");
  g.limitCount = checked("CheckBoxCtrl");
  g.serialNumbers = checked("CheckBoxSN");
  g.serialBigEndian = checked("SNOrderChk");
  g.maxCount = spin("SpinEditNum");
  // A number that does not parse stops the gather there: the fields before it are taken, it and
  // the ones after it keep what the job had.
  g.serialGain = s.job.snGain;
  g.serialInitial = s.job.snInitial;
  g.serialAddress = s.job.snAddress;
  g.deviceAddress = s.job.deviceAddress;
  auto stop = [&s, &g] {
    s.job = JobOptionsOf(g, s.chip, s.job);
    return std::nullopt;
  };

  auto gain = ParseTypedNumber(s, w["GainEdit"].text, IntegerWidth::Bits32);
  if (!gain) return stop();
  g.serialGain = static_cast<uint64_t>(*gain);
  auto initial = ParseTypedNumber(s, w["SNEdit1"].text, IntegerWidth::Bits64);
  if (!initial) return stop();
  g.serialInitial = static_cast<uint64_t>(*initial);
  auto address = ParseTypedNumber(s, w["AddrEdit"].text, IntegerWidth::Bits64);
  if (!address) return stop();
  g.serialAddress = static_cast<uint64_t>(*address);
  auto device = ParseTypedNumber(s, w["EditDevAdr"].text, IntegerWidth::Bits32);
  if (!device) return stop();
  g.deviceAddress = static_cast<uint64_t>(*device);

  s.job = JobOptionsOf(g, s.chip, s.job);
  uint32_t last = s.chip.chipCode1 == 0xC0 ? 255 : 127;
  s.sums.optionSum = static_cast<uint16_t>(Acc32(s.optionImage, 0, last));
  s.sums.optionCrc = Crc16Range(s.optionImage, 0, last);
  return g;
}

}  // namespace dravon
