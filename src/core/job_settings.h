// The panel's settings as numbers and flags: what the operator chose, what a project or a
// released job holds, and what a click freezes into its run job. No control names here: the
// window binds its controls to these fields in app/.
#pragma once

#include <cstdint>

namespace dravon {

// Every panel field a run uses: numbers and flags, no widget text.
struct JobSettings {
  int voltage = 0;  // 0, 1, else 2
  bool blankCheck = false;
  int resetMode = 0;
  bool powerTarget = false;
  bool runAfter = false;
  bool programOption = false;
  bool programDataFlash = false;
  bool eraseDataFlash = false;
  bool autoStart = false;
  int64_t chipInMs = 0;
  int64_t chipOutMs = 0;
  int64_t powerOnMs = 0;
  int64_t powerDownMs = 0;
  bool fastSpeed = false;
  bool runShortTime = false;
  int64_t runTimeMs = 0;
  bool limitCount = false;
  bool serialNumbers = false;
  bool serialBigEndian = false;
  int64_t maxCount = 0;
  uint64_t serialGain = 0;
  uint64_t serialInitial = 0;
  uint64_t serialAddress = 0;
  uint64_t deviceAddress = 0;

  bool operator==(const JobSettings&) const = default;
};

// Every field of the settings, in a fixed order: what a released job holds and what a job's
// identity compares. A field added to JobSettings must be added here too.
template <typename S, typename F>
void VisitSettings(S& s, F&& f) {
  f("voltage", s.voltage);
  f("blankCheck", s.blankCheck);
  f("resetMode", s.resetMode);
  f("powerTarget", s.powerTarget);
  f("runAfter", s.runAfter);
  f("programOption", s.programOption);
  f("programDataFlash", s.programDataFlash);
  f("eraseDataFlash", s.eraseDataFlash);
  f("autoStart", s.autoStart);
  f("chipInMs", s.chipInMs);
  f("chipOutMs", s.chipOutMs);
  f("powerOnMs", s.powerOnMs);
  f("powerDownMs", s.powerDownMs);
  f("fastSpeed", s.fastSpeed);
  f("runShortTime", s.runShortTime);
  f("runTimeMs", s.runTimeMs);
  f("limitCount", s.limitCount);
  f("serialNumbers", s.serialNumbers);
  f("serialBigEndian", s.serialBigEndian);
  f("maxCount", s.maxCount);
  f("serialGain", s.serialGain);
  f("serialInitial", s.serialInitial);
  f("serialAddress", s.serialAddress);
  f("deviceAddress", s.deviceAddress);
}

// The most chips a programmer may be limited to.
inline constexpr int64_t kMaxChipCount = 999999999;

// The range of each number the panel's spin boxes hold. Settings that come another way (a
// project, a released job, dravonctl) are held to the same ranges before a run, so every tool
// sends a programmer the same timing for the same job.
struct SettingRange {
  int64_t JobSettings::*field;
  int64_t minimum;
  int64_t maximum;
};
inline constexpr SettingRange kSettingRanges[] = {
    {&JobSettings::maxCount, 0, kMaxChipCount}, {&JobSettings::runTimeMs, 100, 2000},
    {&JobSettings::chipInMs, 300, 1500},        {&JobSettings::chipOutMs, 300, 2000},
    {&JobSettings::powerOnMs, 10, 2000},        {&JobSettings::powerDownMs, 10, 2000},
};

constexpr const SettingRange& RangeOf(int64_t JobSettings::*field) {
  for (const SettingRange& r : kSettingRanges)
    if (r.field == field) return r;
  throw "a number of the settings without a range";  // fails the build where it is constant
}

constexpr JobSettings WithinRanges(JobSettings g) {
  for (const SettingRange& r : kSettingRanges) {
    int64_t& v = g.*r.field;
    v = v < r.minimum ? r.minimum : v > r.maximum ? r.maximum : v;
  }
  return g;
}

// The settings of a panel nobody has touched yet: what the window starts with, and what
// dravonctl starts from.
inline constexpr JobSettings kDefaultPanelSettings = [] {
  JobSettings g;
  g.voltage = 1;
  g.powerTarget = true;
  g.chipInMs = 510;
  g.chipOutMs = 510;
  g.powerOnMs = 100;
  g.powerDownMs = 100;
  g.runTimeMs = 500;
  g.serialBigEndian = true;
  g.serialGain = 1;
  g.serialAddress = 0xFFF0;
  return g;
}();

}  // namespace dravon
