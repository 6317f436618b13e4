// Chips chosen in the chip dialog one after another, then programmed on a simulated unit that
// has the chosen chip: what the first choice offered must not reach the second chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/panel_binding.h"
#include "app/project_commands.h"
#include "chips/catalogue.h"
#include "chips/families.h"
#include "core/format.h"
#include "images/checksums.h"
#include "images/object_readers.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "persistence/project_file.h"
#include "support/sim_bench.h"
#include "support/temp_dir.h"

namespace dravon {
namespace {

using sim::UnitOptions;
using test::SimBench;

void Choose(SimBench& b, int vendor, const std::string& name) {
  b.host.OnDialog<ChipSelectModel>([vendor, name](ChipSelectModel& model) {
    model.vendor = vendor;
    RadioGrpSelMFClick(model);
    auto it = std::find(model.names.begin(), model.names.end(), name);
    EXPECT_NE(it, model.names.end()) << name;
    model.selected = static_cast<int>(it - model.names.begin());
    return true;
  });
  DevButtonClick(b.station());
}

TEST(ChipChoice, Mr88fAfterAc78WritesNoOptionData) {
  UnitOptions chip;  // MR88F005BI: 64 KiB of main flash, no data flash
  chip.mainSize = 0x10000;
  chip.eepSize = 0;
  SimBench b({chip});
  Station& s = b.station();
  // The driver check leaves its descrambled copy in the working folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(b.dir.path());
  b.Search();                             // the units listed in the bench's folder
  s.app.programDir = DRAVON_PROGRAM_DIR;  // the drivers
  s.app.allVendors = 1;

  Choose(b, kVendorAutoChip, "AC7811QBxx");
  s.panel.settings.programOption = true;  // the operator asks for the AutoChip option bytes
  Choose(b, kVendorMeiren, "MR88F005BI");
  EXPECT_TRUE(b.host.boxes.empty()) << b.host.boxes.front().text;
  for (size_t i = 0; i < 0x2000; ++i)
    s.mainImage.bytes[i] = static_cast<uint8_t>(i * 11 + 3);
  ComputeMainUsedSize(s);
  ShowImageChecksums(s);
  s.app.fileLoaded = 1;

  AutoSpdBtnClick(s);
  ASSERT_TRUE(b.RunUntil([&s] { return !s.channels[0].busy; }, 60000));
  std::filesystem::current_path(previous);
  EXPECT_NE(s.info.Lines().back().find("Chip programming Successed!"), std::string::npos)
      << s.info.Lines().back();
  const auto& codes = b.unit(0).Commands();
  const auto& parameters = b.unit(0).Parameters();
  ASSERT_EQ(codes.size(), parameters.size());
  for (size_t i = 0; i < codes.size(); ++i)
    EXPECT_FALSE(codes[i] == 0x93 && parameters[i] == 0x35) << "an option write at command " << i;
  EXPECT_TRUE(std::equal(s.mainImage.bytes.begin(), s.mainImage.bytes.begin() + 0x2000,
                         b.unit(0).ChipMain().begin()));
}

// What choosing a chip leaves behind: its whole profile (but the programmer model a project
// names), which controls the window shows and enables, and the flash driver it loaded. The
// chip-in and chip-out times are enabled by the auto-start box, a panel setting of its own.
// The chip and the window as painted.
std::string Derived(Station& s) {
  ShowStationState(s);
  const ChipProfile& c = s.chip;
  std::ostringstream o;
  o << c.chipName << '|' << int(c.vendor) << '|' << int(c.familyCode) << '|' << int(c.chipCode1)
    << '|' << int(c.chipCode2) << '|' << c.mainSize << '|' << c.eepSize << '|' << c.mainUsedSize
    << '|' << c.eepSizeSaved << '|' << c.sectorSize << '|' << c.configWord46 << '|'
    << int(c.blankIsZero) << '|' << int(c.usesDriver) << "|verifyInProgrammer "
    << int(c.verifyInProgrammer) << '|' << c.imageOffset << '|' << c.mainBase << '|' << c.mainEnd
    << '|' << c.eepBase << '|' << c.eepEnd << '|' << c.extraBase << "|extraEnd " << c.extraEnd
    << '|' << c.optionBase << "|optionEnd " << c.optionEnd << '|' << int(c.configByte1) << '|'
    << int(c.configByte8) << '|' << int(c.configByte9) << '|' << int(c.configByte64) << '|'
    << int(c.configByte65) << '|' << c.configWord66 << '\n';
  for (const auto& [name, control] : s.window.Controls()) {
    const bool panel = name == "SpinEditIn" || name == "SpinEditOut";
    o << name << (control.visible ? " shown" : " hidden")
      << (control.enabled || panel ? "" : " disabled") << '\n';
  }
  o << "driver " << s.flashDriver.path << ' '
    << std::string(s.flashDriver.buffer.begin(), s.flashDriver.buffer.end()).size() << ' '
    << (s.flashDriver.buffer == std::vector<uint8_t>(kFlashDriverSize, 0xFF) ? "blank" : "loaded")
    << ' ' << s.flashDriver.sizePlusOne;
  return o.str();
}

void ChooseIn(test::TestStation& t, int vendor, const std::string& name) {
  t.host.OnDialog<ChipSelectModel>([vendor, name](ChipSelectModel& model) {
    model.vendor = vendor;
    RadioGrpSelMFClick(model);
    auto it = std::find(model.names.begin(), model.names.end(), name);
    EXPECT_NE(it, model.names.end()) << name;
    model.selected = static_cast<int>(it - model.names.begin());
    return true;
  });
  DevButtonClick(*t);
}

// Over the whole catalogue and after chips of other families: the state "choose chip X" leaves
// equals the state opening a project of X leaves, whatever was chosen before.
TEST(ChipChoice, OpeningAProjectSetsWhatChoosingItsChipSets) {
  test::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // the driver check's copy goes here
  struct Before {
    int vendor;
    const char* name;
  };
  const Before befores[] = {{kVendorLapis, "ML62Q13x5"}, {kVendorAutoChip, "AC7811QBxx"}};
  const std::string project = dir.File("chip.pmw");
  const auto catalogue = ChipCatalogue();
  for (int vendor = 0; vendor < static_cast<int>(catalogue.size()); ++vendor) {
    for (const char* name : catalogue[static_cast<size_t>(vendor)].names) {
      for (const Before& before : befores) {
        SCOPED_TRACE(std::string(name) + " after " + before.name);
        test::TestStation chosen;
        chosen->app.programDir = DRAVON_PROGRAM_DIR;
        ChooseIn(chosen, before.vendor, before.name);
        chosen->panel.settings.programOption = true;
        ChooseIn(chosen, vendor, name);
        const std::string expected = Derived(*chosen);
        // A blank image, with its checksums as a load shows them.
        chosen->app.fileLoaded = 1;
        ShowImageChecksums(*chosen);
        ASSERT_TRUE(SaveProject(*chosen, project));

        test::TestStation opened;
        opened->app.programDir = DRAVON_PROGRAM_DIR;
        ChooseIn(opened, before.vendor, before.name);
        opened->panel.settings.programOption = true;
        ASSERT_EQ(LoadProject(*opened, project), kProjectOk);
        EXPECT_EQ(Derived(*opened), expected);
      }
    }
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace dravon
