// The chip selection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "texts/texts.h"

namespace dravon {

struct ChipSetup;

// TChipSelForm.
struct ChipSelectModel final : DialogModel {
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
  // each from the one shown before, as a chip is chosen after another. Made by the chip floor,
  // which alone knows what a setup holds.
  std::shared_ptr<ChipSetup> scratch;
  const Texts* texts = nullptr;
};

}  // namespace dravon
