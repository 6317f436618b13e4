// The chip catalogue, the chip selection dialog and what a chip choice does to the window.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chips/chip_family.h"
#include "core/dialogs/chip_select.h"
#include "core/platform.h"
#include "core/station.h"

namespace dravon {

struct VendorChips {
  const char* vendor;  // the radio item text
  std::span<const char* const> names;
};

// The five vendors' lists in their display order, by vendor index.
std::span<const VendorChips> ChipCatalogue();

void ChipSelFormShow(Station& station, ChipSelectModel& model);
// Refills the list for the vendor the radio group shows.
void RadioGrpSelMFClick(ChipSelectModel& model);
// Refills the list with the names holding the filter's text; the first is selected.
void EditFilterChange(ChipSelectModel& model);
// Another row selected (-1 for none): its chip's facts.
void ListBoxCPClick(ChipSelectModel& model, int row);
// OK: the chosen chip becomes the chip profile through its family setup.
void ChipSelOkClick(Station& station, const ChipSelectModel& model);

// The chip button: the dialog, then the chip name into MCUNameEdit.
void DevButtonClick(Station& station);
// Names the selected chip; a change runs MCUNameEditChange.
void SetMcuNameText(Station& station, const std::string& text);
// The settings and the window follow the selected chip's family, its memory map is reported and
// its driver loaded.
void MCUNameEditChange(Station& station);

}  // namespace dravon
