// The chip catalogue, the chip selection dialog and what a chip choice does to the window.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chips/chip_family.h"
#include "core/platform.h"
#include "core/station.h"

namespace dravon {

struct VendorChips {
  const char* vendor;  // the radio item text
  std::span<const char* const> names;
};

// The five vendors' lists in their display order, by vendor index.
std::span<const VendorChips> ChipCatalogue();

// TChipSelForm.
struct ChipSelectModel final : DialogModel {
  std::string_view DialogName() const override { return "TChipSelForm"; }
  std::string caption;
  std::string vendorCaption;
  std::vector<std::string> vendorItems;
  bool vendorVisible = false;
  int vendor = 0;
  std::vector<std::string> names;  // ListBoxCP: the vendor's chips the filter lets through
  std::vector<int> positions;      // each listed name's place in the vendor's whole list
  int selected = -1;
  std::string okCaption;
  std::string noCaption;
  std::string filterCaption;
  std::string filter;  // part of a name, any case
  // The selected chip's flash sizes and addresses, a line each.
  std::string facts;
  // The profiles behind the facts are set up here, never in the station the dialog serves;
  // each from the one shown before, as a chip is chosen after another.
  ChipSetup scratch;
  const Texts* texts = nullptr;
};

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
