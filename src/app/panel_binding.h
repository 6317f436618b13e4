// The settings panel bound to the typed settings by one table: each control of the panel and
// the field of JobSettings it holds, read and shown here and nowhere else. The engine and
// dravonctl see only the values (Station::panel).
#pragma once

#include <span>
#include <variant>

#include "core/numbers.h"
#include "core/station.h"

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

// Binds the window to the station's settings: a command reads the panel's controls just before
// it uses the settings. The window is taken to show the settings the station has now.
void BindPanel(Station& station);

// Reads every bound control into settings; a number that does not parse shows its box and stops
// the read there (false). On success the station's settings are the panel's.
bool ReadPanel(Station& station, JobSettings& settings);

// The operator changed a box, a group or a spin box: the settings follow at once, so that a
// value the engine sets afterwards is shown whatever the control held.
void FollowPanel(Station& station);

// Sets the settings and shows every one of them; the first serial number in decimal when
// serialDecimal, else in hexadecimal.
void ShowJobSettings(Station& station, const JobSettings& settings, bool serialDecimal);

// Puts what the engine decided since the last call on the window: the settings it changed, the
// serial-number choices, the port list, the programmer's identity, the read-back diff's menu.
// True when a control changed.
bool ShowStationState(Station& station);

}  // namespace dravon
