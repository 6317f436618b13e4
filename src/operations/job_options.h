// The settings panel read into the job before a command goes out, and shown from settings: one
// table binds each control of the panel to its field of JobSettings.
#pragma once

#include <optional>
#include <span>
#include <variant>

#include "core/numbers.h"
#include "core/station.h"
#include "job/run_job.h"

namespace dravon {

enum class PanelKind : uint8_t {
  Check,   // a check box: its tick
  Radio,   // a radio group: its item index (for a flag, not the first item)
  Spin,    // a spin box: its number, kept inside its range
  Number,  // an edit: an integer typed in decimal or hexadecimal
};

// One control of the panel and the field it holds.
struct PanelField {
  const char* control;
  const char* field;  // the field's name, as VisitSettings names it
  PanelKind kind;
  std::variant<bool JobSettings::*, int JobSettings::*, int64_t JobSettings::*,
               uint64_t JobSettings::*>
      member;
  IntegerWidth width = IntegerWidth::Bits32;  // Number: how wide a value it takes
  const char* format = nullptr;               // Number: how the panel writes it
};

// Every bound control, numbers last in the order they are read.
std::span<const PanelField> PanelBinding();

// Reads the settings panel into typed settings, and from them the job options and the option
// checksums. Empty when a number does not parse: the error box has been shown and the calling
// command must stop.
std::optional<JobSettings> GatherJobOptions(Station& station);
// Shows the settings on the panel; the first serial number in decimal when serialDecimal, else
// in hexadecimal.
void ShowJobSettings(Station& station, const JobSettings& settings, bool serialDecimal);

}  // namespace dravon
