/*
 * Holds the fixed chip lists of each vendor and drives the chip selection dialog through a
 * ChipSelectModel. ChipSelFormShow fills the captions and vendor items, then FillList rebuilds the
 * filtered names, their positions in the vendor's full list and the selected chip's facts. The
 * facts come from running the vendor's family setup on a scratch ChipSetup, so browsing the list
 * never touches the station. Only ChipSelOkClick writes the station, through the family setup.
 * After that, MCUNameEditChange, reached through SetMcuNameText when the name changes, refreshes
 * the hex views, the information list, the job settings and the flash driver.
 */
#include "chips/catalogue.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <string_view>

#include "chips/families.h"
#include "chips/flash_driver.h"
#include "core/format.h"
#include "core/hex_views.h"
#include "core/info_list.h"

namespace dravon {
namespace {

constexpr const char* kAutoChip[] = {
    "AC78010xAxx", "AC78010xBxx", "AC78010xCxx", "AC78012xAxx", "AC78012xBxx", "AC78012xCxx",
    "AC78012xDxx", "AC78013xAxx", "AC78013xBxx", "AC78013xCxx", "AC78013xDxx", "AC78016xAxx",
    "AC78016xBxx", "AC78016xCxx", "AC78016xDxx", "AC7811JBxx",  "AC7811MBxx",  "AC7811OBxx",
    "AC7811QBxx",  "AC7811JJxx",  "AC7811MJxx",  "AC7811OJxx",  "AC7811QJxx",  "AC7813JBxx",
    "AC7813MBxx",  "AC7813OBxx",  "AC7813QBxx",  "AC7815JBxx",  "AC7815MBxx",  "AC7815OBxx",
    "AC7815QBxx",
};
constexpr const char* kIndie[] = {"IND83204xx", "IND83205xx", "IND83209xx", "IND83212xx"};
constexpr const char* kLapis[] = {
    "ML630Q464", "ML630Q466", "ML630Q448", "ML62Q13x3", "ML62Q13x4", "ML62Q13x5", "ML62Q13x6",
    "ML62Q13x7", "ML62Q15x0", "ML62Q15x1", "ML62Q15x2", "ML62Q15x3", "ML62Q15x4", "ML62Q15x5",
    "ML62Q15x6", "ML62Q15x7", "ML62Q17x0", "ML62Q17x1", "ML62Q17x2", "ML62Q17x3", "ML62Q17x4",
    "ML62Q17x5", "ML62Q17x6", "ML62Q17x7", "ML62Q17x8", "ML62Q17x9", "ML62Q18x8", "ML62Q18x9",
};
constexpr const char* kAucuic[] = {"AU301LDF51xx", "AU302NDF51xx", "AU302PDF51xx"};
constexpr const char* kMeiren[] = {
    "MR88F005BI", "MR88F005CI", "MR88F005DI", "MR88F105BI", "MR88F105CI", "MR88F105DI",
    "MR88F205BI", "MR88F205CI", "MR88F205DI", "MR88F305BI", "MR88F305CI", "MR88F305DI",
    "MR88F505BI", "MR88F505CI", "MR88F505DI", "MR88F605BI", "MR88F605CI", "MR88F605DI",
    "MR88F705BI", "MR88F705CI", "MR88F705DI", "MR88F805BI", "MR88F805CI", "MR88F805DI",
    "MR88FD05BI", "MR88FD05CI", "MR88FD05DI", "MR88FF05BI", "MR88FF05CI", "MR88FF05DI",
};

// The index in this array is the vendor index used by FamilyOf and the kVendor constants; the
// "Indie " item keeps its trailing space.
const VendorChips kCatalogue[] = {
    {"AutoChip", kAutoChip}, {"Indie ", kIndie},    {"LAPIS", kLapis},
    {"AUCUiC", kAucuic},     {"上海美仁", kMeiren},
};

// A case-insensitive substring test; an empty part matches every name, since std::search finds an
// empty sequence at the start.
bool Holds(std::string_view name, std::string_view part) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  return std::search(name.begin(), name.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != name.end();
}

// Returns empty text when no texts are set, no row is selected or the vendor has no family. The
// scratch setup keeps what earlier setups left, so a name the family does not know shows the
// earlier chip's sizes.
std::string ChipFacts(ChipSelectModel& m) {
  if (!m.texts || m.selected < 0 || m.selected >= static_cast<int>(m.names.size())) return {};
  const ChipFamily* family = FamilyOf(static_cast<uint8_t>(m.vendor));
  if (family == nullptr) return {};
  if (!m.scratch) m.scratch = std::make_shared<ChipSetup>();
  family->SetupProfile(*m.scratch, m.names[m.selected], m.positions[m.selected]);
  const ChipProfile& c = m.scratch->chip;
  const Texts& t = *m.texts;
  // For example, mainSize 0x10000 gives 64 as the kilobyte argument.
  std::string facts = Format(t.mainFlashSize, {c.mainSize, c.mainSize / 1024}) + '\n' +
                      Format(t.mainFlashStart, {c.mainBase}) + '\n' +
                      Format(t.mainFlashEnd, {c.mainEnd});
  if (c.eepSize != 0) {
    facts += '\n' + Format(t.memoryWithEep, {c.mainSize, c.eepSize}) + '\n' +
             Format(t.eepDataStart, {c.eepBase}) + '\n' + Format(t.eepDataEnd, {c.eepEnd});
  }
  return facts;
}

// positions[i] is the index of names[i] in the vendor's full list, so a filtered row still reaches
// the right family position; afterwards the first row is selected, or -1 when nothing matched.
void FillList(ChipSelectModel& m) {
  m.names.clear();
  m.positions.clear();
  int vendor = m.vendor;
  // A vendor index outside the catalogue leaves the list empty.
  if (vendor >= 0 && vendor < static_cast<int>(std::size(kCatalogue))) {
    int position = 0;
    for (const char* name : kCatalogue[vendor].names) {
      if (Holds(name, m.filter)) {
        m.names.emplace_back(name);
        m.positions.push_back(position);
      }
      ++position;
    }
  }
  m.selected = m.names.empty() ? -1 : 0;
  m.facts = ChipFacts(m);
}

}  // namespace

std::span<const VendorChips> ChipCatalogue() {
  return kCatalogue;
}

void ChipSelFormShow(Station& s, ChipSelectModel& m) {
  m.caption = s.texts.chipSelectCaption;
  m.vendorCaption = s.texts.vendorGroupCaption;
  m.okCaption = s.texts.chipOkButton;
  m.noCaption = s.texts.chipNoButton;
  m.vendorItems.clear();
  for (const VendorChips& v : kCatalogue)
    m.vendorItems.emplace_back(v.vendor);
  // The chip profile changes only on OK: leaving with No keeps the chip as it was.
  // Every vendor can be chosen from the window.
  m.vendorVisible = true;
  // LAPIS is preselected each time the dialog opens.
  m.vendor = kVendorLapis;
  m.filterCaption = s.texts.chipFilterCaption;
  m.filter.clear();
  // A fresh scratch setup, so the facts do not start from an earlier dialog's chip.
  m.scratch = std::make_shared<ChipSetup>();
  m.texts = &s.texts;
  FillList(m);
}

void RadioGrpSelMFClick(ChipSelectModel& m) {
  FillList(m);
}

void EditFilterChange(ChipSelectModel& m) {
  FillList(m);
}

void ListBoxCPClick(ChipSelectModel& m, int row) {
  // A row out of range selects nothing, and the facts become empty.
  m.selected = row >= 0 && row < static_cast<int>(m.names.size()) ? row : -1;
  m.facts = ChipFacts(m);
}

void ChipSelOkClick(Station& s, const ChipSelectModel& m) {
  // With no row selected nothing changes, so OK on an empty list keeps the current chip.
  if (m.selected < 0 || m.selected >= static_cast<int>(m.names.size())) return;
  // Cleared before the setup; a family can set it again, as the ML62Q setup sets it to 1.
  s.chip.verifyInProgrammer = 0;
  s.app.fileLoaded = 0;
  s.app.chipSelected = 1;
  s.chip.vendor = static_cast<uint8_t>(m.vendor);
  const std::string& name = m.names[m.selected];
  s.chip.chipName = name;
  if (const ChipFamily* family = FamilyOf(static_cast<uint8_t>(m.vendor))) {
    // The family's list position, whatever the filter left in the dialog's list.
    const size_t row = static_cast<size_t>(m.selected);
    // The station form of SetupProfile clears chipSelected when the family did not know the name.
    family->SetupProfile(s, name, row < m.positions.size() ? m.positions[row] : m.selected);
  }
  // The used main size and the saved data flash size restart at the new profile's full sizes.
  s.chip.mainUsedSize = s.chip.mainSize;
  s.chip.eepSizeSaved = s.chip.eepSize;
}

void DevButtonClick(Station& s) {
  ChipSelectModel model;
  ChipSelFormShow(s, model);
  // The name edit is set whether or not OK was pressed; only a changed name triggers
  // MCUNameEditChange.
  if (s.host.RunDialog(model)) ChipSelOkClick(s, model);
  SetMcuNameText(s, s.chip.chipName);
}

void SetMcuNameText(Station& s, const std::string& text) {
  // An unchanged name does nothing, so choosing the same chip again neither refreshes the views
  // nor reloads the driver.
  if (s.chipView.name == text) return;
  s.chipView.name = text;
  MCUNameEditChange(s);
}

void MCUNameEditChange(Station& s) {
  // Nothing happens without a selected chip, as after a name the family did not know.
  if (!s.app.chipSelected) return;
  const ChipProfile& c = s.chip;
  const Texts& t = s.texts;
  ClearHexViews(s);
  AddInfoLine(s, Format(t.chipSelected, {s.chipView.name}));
  // The voltage, and whether chips get their option bytes, start as the family says.
  JobSettings& g = s.panel.settings;
  g.voltage = 0;
  ChipView& view = s.chipView;
  const ChipFamily* family = FamilyOf(c.vendor);
  view.hasFamily = family != nullptr;
  if (family) {
    view.capabilities = family->Capabilities();
    // The voltage is taken from bit 0 of flags33 (0x81 gives 1); otherwise, and without a family,
    // it stays 0.
    if (view.capabilities.voltageFromBase) g.voltage = s.job.flags33 & 0x01;
    g.programOption = view.capabilities.forcesOptions;
  }
  const bool eep = c.eepSize != 0;
  view.dataFlash = eep;
  // Special address reads stay on only while bit 2 of flags32 is clear; the ML62Q base value 0x04
  // turns them off.
  view.specialAddressRead = (s.job.flags32 & 0x04) == 0;
  // The line with the data flash size goes into the information list even when eepSize is 0; only
  // the view's line switches to the text without it.
  std::string memory = Format(t.memoryWithEep, {c.mainSize, c.eepSize});
  AddInfoLine(s, memory);
  view.memoryLine = eep ? memory : Format(t.memoryNoEep, {c.mainSize});
  ++view.revision;
  // The driver is loaded before the memory map lines are added, so its message boxes come first.
  if (c.usesDriver) LoadFlashDriver(s);
  AddPlainLine(s, "");
  AddInfoLine(s, Format(t.mainFlashSize, {c.mainSize, c.mainSize / 1024}));
  AddInfoLine(s, Format(t.mainFlashStart, {c.mainBase}));
  AddInfoLine(s, Format(t.mainFlashEnd, {c.mainEnd}));
  if (eep) {
    AddPlainLine(s, "");
    AddInfoLine(s, Format(t.eepDataStart, {c.eepBase}));
    AddInfoLine(s, Format(t.eepDataEnd, {c.eepEnd}));
  }
}

}  // namespace dravon
