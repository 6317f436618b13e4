// Chips chosen in the chip dialog one after another, then programmed on a simulated unit that
// has the chosen chip: what the first choice offered must not reach the second chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "chips/catalogue.h"
#include "chips/families.h"
#include "images/checksums.h"
#include "images/object_readers.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using sim::UnitOptions;
using test::SimBench;

void Choose(SimBench& b, int vendor, const std::string& name) {
  b.host.dialogScripts.push_back([vendor, name](DialogModel& m) {
    auto& model = static_cast<ChipSelectModel&>(m);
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
  s.window["CheckBoxOpt"].checked = true;  // the operator asks for the AutoChip option bytes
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

}  // namespace
}  // namespace dravon
