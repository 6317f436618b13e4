/*
 * Drives chip selection, driver and firmware loading and the option dialogs through the functions
 * and dialog models the window calls, on a TestStation whose host answers dialogs with handlers
 * set by OnDialog and keeps every box it raises. Each test then reads what the station was left
 * with: the chip profile, the window model, the information lines, flashDriver, optionImage and
 * the host's boxes. ChipSelection runs in a temporary working directory, where choosing a chip
 * writes TstD.x. DriverFiles packs driver files with DRAVONPACK and then tampers with them to
 * reach each load error.
 */
#include "chips/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/panel_binding.h"
#include "chips/families.h"
#include "chips/flash_driver.h"
#include "chips/option_dialogs.h"
#include "core/format.h"
#include "core/main_window_model.h"
#include "link/commands.h"
#include "link/firmware_file.h"
#include "link/packet_codec.h"
#include "operations/job_options.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::ReadFile;
using test::TempDir;
using test::TestStation;

// Chooses the named chip of a vendor's list in the dialog (the LAPIS list unless told), or
// leaves with No.
void Choose(TestStation& s, std::optional<std::string> name, int vendor = kVendorLapis) {
  // The handler runs when DevButtonClick opens the chip dialog: returning false answers No,
  // returning true answers OK with model.selected as the choice.
  s.host.OnDialog<ChipSelectModel>([name, vendor](ChipSelectModel& model) {
    if (!name) return false;
    // The vendor is switched through RadioGrpSelMFClick, as a click on the vendor group would, so
    // names is refilled for that vendor before the name is searched.
    if (model.vendor != vendor) {
      model.vendor = vendor;
      RadioGrpSelMFClick(model);
    }
    auto it = std::find(model.names.begin(), model.names.end(), *name);
    EXPECT_NE(it, model.names.end()) << *name;
    model.selected = static_cast<int>(it - model.names.begin());
    return true;
  });
  DevButtonClick(*s);
  // Brings the window model up to date after the dialog, so tests read visibility and captions as
  // the window would show them.
  ShowStationState(*s);  // the window is painted after the dialog
}

class ChipSelection : public ::testing::Test {
 protected:
  // programDir is the build's program folder so the shipped driver files load; the working
  // directory moves to work and the destructor moves it back, so files written relative to it land
  // in the temporary folder.
  ChipSelection() {
    s->app.programDir = DRAVON_PROGRAM_DIR;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
  }
  ~ChipSelection() override { std::filesystem::current_path(previous); }
  // True when any information line ends with end, so the match ignores whatever each line starts
  // with.
  bool HasLine(const std::string& end) {
    for (const auto& l : s->info.Lines()) {
      // The size check comes first because compare would otherwise be given a start before the
      // beginning of a line shorter than end.
      if (l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0) {
        return true;
      }
    }
    return false;
  }

  TestStation s;
  TempDir work;
  std::filesystem::path previous;
};

// The dialog opens on vendor 2's list of 28 names with row 0, ML630Q464, selected; chip.vendor is
// set to kVendorMeiren beforehand, so the vendor shown does not follow it.
TEST_F(ChipSelection, DialogShowsTheLapisListWithTheFirstSelected) {
  s.host.OnDialog<ChipSelectModel>([](ChipSelectModel& model) {
    EXPECT_EQ(model.names.size(), 28u);
    EXPECT_EQ(model.selected, 0);
    EXPECT_EQ(model.names[0], "ML630Q464");
    EXPECT_TRUE(model.vendorVisible);  // every vendor is reachable from the window
    EXPECT_EQ(model.vendor, 2);
    return false;
  });
  // Answering No must leave both chip.vendor and chipSelected as they were.
  s->chip.vendor = kVendorMeiren;
  DevButtonClick(*s);
  EXPECT_EQ(s->chip.vendor, kVendorMeiren);  // No chose nothing
  EXPECT_EQ(s->app.chipSelected, 0);
}

// The filtered list's rows are not the family's positions: the chip set up is the one named.
TEST_F(ChipSelection, AFilteredChoiceSetsUpTheChipAtItsOwnPlace) {
  // filter narrows the dialog's list; chosen must be among the rows left, and is the chip expected
  // to be set up.
  struct Case {
    uint8_t vendor;
    const char* filter;
    const char* chosen;
  };
  const Case cases[] = {
      {kVendorIndie, "205", "IND83205xx"},
      {kVendorIndie, "12X", "IND83212xx"},
      {kVendorLapis, "q466", "ML630Q466"},
      {kVendorLapis, "Q4", "ML630Q466"},
  };
  // The row clicked is chosen's place in the filtered list, but chipCode2 must be its place in the
  // vendor's whole catalogue list, so a mix-up of the two shows whenever the filter removes rows
  // before it.
  for (const Case& c : cases) {
    ChipSelectModel model;
    ChipSelFormShow(*s, model);
    model.vendor = c.vendor;
    RadioGrpSelMFClick(model);
    model.filter = c.filter;
    // EditFilterChange refills names from filter; the case "q466" finding ML630Q466 shows the
    // match ignores letter case.
    EditFilterChange(model);
    const auto row = std::find(model.names.begin(), model.names.end(), c.chosen);
    ASSERT_NE(row, model.names.end()) << c.filter;
    ListBoxCPClick(model, int(row - model.names.begin()));
    ChipSelOkClick(*s, model);
    // The vendor's whole list as the catalogue holds it, to find chosen's own place for comparing
    // with chipCode2.
    const auto whole = ChipCatalogue()[c.vendor].names;
    const auto place = std::find_if(whole.begin(), whole.end(), [&c](const char* n) {
      return std::string_view(n) == c.chosen;
    });
    EXPECT_EQ(s->chip.chipName, c.chosen);
    EXPECT_EQ(s->chip.chipCode2, place - whole.begin()) << c.filter << " " << c.chosen;
    // The facts the dialog showed are those of the chip now set up.
    EXPECT_NE(model.facts.find(Format(s->texts.mainFlashEnd, {s->chip.mainEnd})), std::string::npos)
        << model.facts;
  }
  // A row outside the list selects nothing and shows no facts.
  ChipSelectModel model;
  ChipSelFormShow(*s, model);
  // Row 1000 lies past any list: selected becomes -1 and facts stay empty instead of showing
  // another chip's facts.
  ListBoxCPClick(model, 1000);
  EXPECT_EQ(model.selected, -1);
  EXPECT_TRUE(model.facts.empty());
}

// With allVendors set the dialog offers five vendor items, and vendor 4's list holds 30 names
// starting with MR88F005BI.
TEST_F(ChipSelection, AllVendorsOption) {
  s->app.allVendors = 1;
  ChipSelectModel model;
  ChipSelFormShow(*s, model);
  EXPECT_TRUE(model.vendorVisible);
  EXPECT_EQ(model.vendorItems.size(), 5u);
  model.vendor = 4;
  RadioGrpSelMFClick(model);
  EXPECT_EQ(model.names.size(), 30u);
  EXPECT_EQ(model.names[0], "MR88F005BI");
}

// Choosing ML62Q13x5 hides the read-address item and every option control, shows the data-flash
// controls, and reports sizes both in DpCpInfX and in the information lines; no box comes up, as
// no driver is loaded.
TEST_F(ChipSelection, Ml62qHidesTheReadAddressAndOptionsAndShowsTheDataFlash) {
  Choose(s, "ML62Q13x5");
  const WindowModel& w = s->window;
  EXPECT_EQ(w.Find("MCUNameEdit")->text, "ML62Q13x5");
  EXPECT_FALSE(w.Find("ReadSpcAddress")->visible);
  for (const char* name : {"BtnOptionCfg", "CheckBoxOpt", "SpdBtnWrtOPB", "ReadOptionByte1",
                           "WriteOptionByte1", "ShowChipOptionData1", "ReadMG32xxChipID1"}) {
    EXPECT_FALSE(w.Find(name)->visible) << name;
  }
  for (const char* name : {"ChkBoxPrgEEP", "ChkBoxErsEEP", "TabSheetEEP", "ReadEEPMemory1",
                           "LoadEepDataFile1", "WriteEepDataMemory1", "SaveEepDatatoFile1"}) {
    EXPECT_TRUE(w.Find(name)->visible) << name;
  }
  EXPECT_EQ(s->panel.settings.voltage, 0);
  // Worked through: 32768 main bytes give the end 0x7FFF (32768 - 1), and 2048 data-flash bytes
  // give 0x001F07FF, which is 0x1F0000 + 0x7FF.
  EXPECT_EQ(w.Find("DpCpInfX")->caption, "Main Flash=32768Byte, EEP=2048Bytes");
  EXPECT_TRUE(HasLine("Chip \"ML62Q13x5\" has been selected!"));
  EXPECT_TRUE(HasLine("Chip Main Flash Memory Size = 32768Bytes/32KB."));
  EXPECT_TRUE(HasLine("Chip Main Flash End Address  = 0x00007FFF."));
  EXPECT_TRUE(HasLine("Chip EEP Data End Address   = 0x001F07FF."));
  EXPECT_EQ(s->mainView.rows, 0);
  EXPECT_TRUE(s.host.boxes.empty());  // no driver for this family
}

// Choosing ML630Q464 loads its driver and writes TstD.x into the working directory; the file must
// hold exactly sizePlusOne bytes equal to flashDriver.buffer, start with VLFLSDRV and contain the
// blank-check fragment's text.
TEST_F(ChipSelection, Ml630qLoadsItsDriverAndWritesTheDescrambledCopy) {
  Choose(s, "ML630Q464");
  EXPECT_TRUE(s.host.boxes.empty()) << s.host.boxes.front().text;
  EXPECT_TRUE(s->window.Find("ReadSpcAddress")->visible);
  std::string copy = ReadFile((work.path() / "TstD.x").string());
  ASSERT_EQ(copy.size(), s->flashDriver.sizePlusOne);
  // Compared as uint8_t, because the string's char may be signed and would then differ from buffer
  // bytes of 0x80 and above.
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), s->flashDriver.buffer.begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  EXPECT_EQ(copy.substr(0, 8), "VLFLSDRV");
  EXPECT_NE(copy.find("FRAG-ML6xQ-BLANKCHECK"), std::string::npos);
}

// No after a choice keeps the chip, fileLoaded and the information lines; a new chip afterwards
// clears fileLoaded, so the object file has to be loaded again, and sets the new sizes.
TEST_F(ChipSelection, NoKeepsTheChoiceAndANewChipAsksForTheFileAgain) {
  Choose(s, "ML62Q15x4");
  // fileLoaded is set by hand so the test can see which of the two later choices clears it.
  s->app.fileLoaded = 1;
  size_t lines = s->info.Lines().size();
  Choose(s, std::nullopt);
  EXPECT_EQ(s->chip.chipName, "ML62Q15x4");
  EXPECT_EQ(s->app.fileLoaded, 1);
  EXPECT_EQ(s->info.Lines().size(), lines);
  Choose(s, "ML62Q17x0");
  EXPECT_EQ(s->app.fileLoaded, 0);
  // 0x8000 is 32768 main bytes and 0x2000 is 8192 data-flash bytes for ML62Q17x0.
  EXPECT_EQ(s->chip.mainSize, 0x8000u);
  EXPECT_EQ(s->chip.eepSize, 0x2000u);
}

// The profile is copied before No so each field can be compared with it afterwards.
TEST_F(ChipSelection, NoAfterAnotherVendorsChipLeavesProfileAndWindowAlone) {
  Choose(s, "AC7811QBxx", kVendorAutoChip);
  const ChipProfile before = s->chip;
  s->panel.settings.programOption = true;
  Choose(s, std::nullopt);
  EXPECT_EQ(s->chip.vendor, kVendorAutoChip);
  EXPECT_EQ(s->chip.chipName, before.chipName);
  EXPECT_EQ(s->chip.mainSize, before.mainSize);
  EXPECT_EQ(s->chip.chipCode1, before.chipCode1);
  EXPECT_EQ(s->chip.chipCode2, before.chipCode2);
  EXPECT_EQ(s->chip.usesDriver, before.usesDriver);
  // A later adaptation of the window (a project load runs one) still sees an AutoChip chip.
  MCUNameEditChange(*s);
  ShowStationState(*s);
  EXPECT_TRUE(s->window["CheckBoxOpt"].visible);
  EXPECT_TRUE(s->window["BtnOptionCfg"].visible);
}

// The chip-information read is offered for every family but LAPIS, whichever chip came before.
TEST_F(ChipSelection, ChipInfoReadFollowsTheFamilyWhateverCameBefore) {
  // Before any choice the chip-information read is offered; ML630Q464 hides it, and each later
  // family shows it again, whatever the chip before was.
  EXPECT_TRUE(s->window["ReadMG32xxChipID1"].visible);
  Choose(s, "ML630Q464");
  EXPECT_FALSE(s->window["ReadMG32xxChipID1"].visible);
  Choose(s, "AC7811QBxx", kVendorAutoChip);
  EXPECT_TRUE(s->window["ReadMG32xxChipID1"].visible);
  Choose(s, "MR88F005BI", kVendorMeiren);
  EXPECT_TRUE(s->window["ReadMG32xxChipID1"].visible);
}

// Each case starts from an AC7811MBxx chip with programOption ticked, so any control a family
// shows or ticks has to be reset by the next choice rather than carried over.
TEST_F(ChipSelection, OptionControlsFollowTheFamilyWhateverCameBefore) {
  struct Case {
    int vendor;
    const char* name;
    bool shown;
    bool checked;
  };
  const Case cases[] = {
      {kVendorAutoChip, "AC7811QBxx", true, false}, {kVendorIndie, "IND83204xx", false, false},
      {kVendorLapis, "ML630Q464", false, false},    {kVendorAucuic, "AU301LDF51xx", true, true},
      {kVendorMeiren, "MR88F005BI", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(s, "AC7811MBxx", kVendorAutoChip);
    s->panel.settings.programOption = true;  // the operator asked for the option bytes
    Choose(s, c.name, c.vendor);
    for (const char* name : {"BtnOptionCfg", "CheckBoxOpt", "SpdBtnWrtOPB", "ReadOptionByte1",
                             "WriteOptionByte1", "ShowChipOptionData1"}) {
      EXPECT_EQ(s->window[name].visible, c.shown) << name;
    }
    // Only the kVendorAucuic case keeps programOption ticked; GatherJobOptions must pass the same
    // on as job.programOption 1 or 0.
    EXPECT_EQ(s->panel.settings.programOption, c.checked);
    ASSERT_TRUE(GatherJobOptions(*s));
    EXPECT_EQ(s->job.programOption, c.checked ? 1 : 0);
  }
}

// One chip for each shipped driver; boxes are cleared first so any box left names the chip whose
// driver failed.
TEST_F(ChipSelection, EveryShippedDriverLoads) {
  for (const char* chip : {"AC7811QBxx", "IND83204xx", "ML630Q466", "ML630Q448", "MR88F005BI"}) {
    s->chip.chipName = chip;
    s.host.boxes.clear();
    LoadFlashDriver(*s);
    EXPECT_TRUE(s.host.boxes.empty()) << chip << ": " << s.host.boxes.front().text;
  }
}

// Each test gets a temporary folder that is both the program folder, with an empty VelmorDRVs
// inside, and the working directory.
class DriverFiles : public ::testing::Test {
 protected:
  DriverFiles() {
    std::filesystem::create_directories(dir.path() / "VelmorDRVs");
    s->app.programDir = dir.path().string() + test::kSeparator;
    s->chip.chipName = "ML630Q464";
    std::filesystem::current_path(dir.path());
  }
  // The destructor body runs before dir is destroyed, so the working directory has left the folder
  // by the time it is removed.
  ~DriverFiles() override { std::filesystem::current_path(std::filesystem::temp_directory_path()); }
  // Packs the chip's driver file from a description (the shipped one unless given).
  std::string Pack(std::string description = std::string(DRAVON_DRIVER_SOURCES) + "FDrvML6xQ.txt") {
    std::string path = (dir.path() / "VelmorDRVs" / "FDrvML6xQ.WDR").string();
    std::string command = std::string(DRAVONPACK) + " driver " + path + " " + description;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
  }
  // The text of the last box raised, or an empty string when there is none.
  std::string Message() { return s.host.boxes.empty() ? "" : s.host.boxes.back().text; }

  TempDir dir;
  TestStation s;
};

// A freshly packed driver loads with no box; each tampered copy after it must be refused with the
// check error, and a missing file with a message that names the path.
TEST_F(DriverFiles, DamagedOrMissingFilesAreReported) {
  std::string path = Pack();
  LoadFlashDriver(*s);
  EXPECT_EQ(Message(), "");
  std::string good = ReadFile(path);

  std::string changed = good;
  // One bit of byte 100 flipped, enough to fail the data check.
  changed[100] = static_cast<char>(changed[100] ^ 0x01);  // one data byte
  test::WriteFile(path, changed);
  LoadFlashDriver(*s);
  EXPECT_EQ(Message(), "Driver Data Check Error, File may be corrupted!");

  s.host.boxes.clear();
  test::WriteFile(path, good + "X");  // right CRC, wrong length
  LoadFlashDriver(*s);
  EXPECT_EQ(Message(), "Driver Data Check Error, File may be corrupted!");

  s.host.boxes.clear();
  test::WriteFile(path, std::string(16337, 'x'));  // too long to read at all
  LoadFlashDriver(*s);
  EXPECT_EQ(Message(), "Driver Data Check Error, File may be corrupted!");

  s.host.boxes.clear();
  std::filesystem::remove(path);
  LoadFlashDriver(*s);
  // After the failed load the driver buffer starts with 0xFF.
  EXPECT_EQ(Message(), "File \"" + path + "\" is not exists, please check it!");
  EXPECT_EQ(s->flashDriver.buffer[0], 0xFF);

  s.host.boxes.clear();
  // A chip name with no driver gives two boxes, in this order.
  s->chip.chipName = "XYZ";
  LoadFlashDriver(*s);
  ASSERT_EQ(s.host.boxes.size(), 2u);
  EXPECT_EQ(s.host.boxes[0].text, "Error Chip or Driver not exists!");
  EXPECT_EQ(s.host.boxes[1].text, "No Driver Has been Founded, Please Check!");
}

// A fragment travels behind the configuration block (blank check, checksum, erase), behind the
// option data (option write, the AutoChip family's general fragment) or behind a 4 KiB block
// (programming); the CRC still has to fit in the packet area after it.
TEST_F(DriverFiles, FragmentsThatLeaveNoRoomForTheCrcAreRefused) {
  // The limits are kPacketSize less the 2 CRC bytes less the offset the fragment starts at: 4184
  // for Program, 1112 for WriteOption, 88 for Erase; each pair has one row at the limit that loads
  // and one byte over it that is refused.
  struct Case {
    const char* fragment;
    size_t length;
    uint8_t chipCode1;
    bool loads;
  };
  const Case cases[] = {
      {"Program", kPacketSize - 2 - 4184, 0x10, true},
      {"Program", kPacketSize - 2 - 4184 + 1, 0x10, false},
      {"WriteOption", kPacketSize - 2 - 1112, 0x10, true},
      {"WriteOption", kPacketSize - 2 - 1112 + 1, 0x10, false},
      {"Erase", kPacketSize - 2 - 88, 0x10, true},
      {"Erase", kPacketSize - 2 - 88 + 1, 0x10, false},
      // With chip code 1 of 0 the general fragment follows at 1112: a state fragment must end
      // before it.
      {"BlankCheck", 1112 - 88, 0x00, true},
      {"BlankCheck", 1112 - 88 + 1, 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fragment) + " " + std::to_string(c.length));
    const std::string description = dir.File("driver.txt");
    // A minimal description with a key, a code line and one fragment made of c.length 'F'
    // characters.
    test::WriteFile(description,
                    "key 33 5A A5 3C C3 0F F0 69 96 12 34 56 78 9A BC DE\n"
                    "code 64 7\nfragment " +
                        std::string(c.fragment) + " " + std::string(c.length, 'F') + "\n");
    Pack(description);
    s->chip.chipCode1 = c.chipCode1;
    s.host.boxes.clear();
    LoadFlashDriver(*s);
    EXPECT_EQ(Message(), c.loads ? "" : "Driver Data Check Error, File may be corrupted!");
  }
}

// The erase entry of a packed driver is rewritten to start 4 bytes before the file's end with a
// length of 8, so half the fragment lies outside the file.
TEST_F(DriverFiles, FragmentsOutsideTheFileAreRefused) {
  const std::string path = Pack();
  std::string bytes = ReadFile(path);
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  // The 48 padding bytes are never written back; only the first bytes.size() bytes go to the file.
  image.resize(image.size() + 48, 0xFF);
  const auto last = static_cast<uint16_t>(bytes.size() - 1);
  // ScrambleDriver is applied once to reach the plain entries and once more after editing them,
  // using it as its own inverse with the same last index.
  ScrambleDriver(image.data(), image.size(), last);
  PutU16(image.data() + kFragmentErase, static_cast<uint16_t>(bytes.size() - 4));  // 8 bytes
  PutU16(image.data() + kFragmentErase + 2, 8);  // of which 4 lie behind the file
  ScrambleDriver(image.data(), image.size(), last);
  test::WriteFile(path, std::string(image.begin(), image.begin() + bytes.size()));
  LoadFlashDriver(*s);
  EXPECT_EQ(Message(), "Driver Data Check Error, File may be corrupted!");
}

// A refused driver stays in the buffer, whatever its entries say; every command that carries its
// fragments must still be sent whole, with its CRC inside the packet area.
TEST_F(DriverFiles, BuildersKeepTheCrcInsideThePacketWhateverTheEntriesSay) {
  // Every entry from kFragmentBlankCheck to kFragmentWriteOption, 4 bytes apart, gets offset 64
  // and length 0xFFFF, far more than any packet can hold.
  for (size_t entry = kFragmentBlankCheck; entry <= kFragmentWriteOption; entry += 4) {
    PutU16(s->flashDriver.buffer.data() + entry, 64);
    PutU16(s->flashDriver.buffer.data() + entry + 2, 0xFFFF);
  }
  s->chip.usesDriver = 1;
  test::RecordingPort port;
  // Channel 3 sends to a RecordingPort, so each frame can be unstuffed and checked; port is reset
  // to nullptr at the end because the RecordingPort is local.
  Channel& c = s->channels[3];
  c.port = &port;
  struct Case {
    const char* what;
    ChannelState state;
    uint8_t chipCode1;
    std::function<bool(Station&)> send;
    size_t crcShortBy;  // the option write leaves the last byte before its CRC out
  };
  const Case cases[] = {
      {"blank check", ChannelState::BlankCheck, 0x10,
       [](Station& t) { return SendChipAction(t, ChannelId{3}, ChipAction::BlankCheck); }, 0},
      {"erase with the general fragment", ChannelState::Erase, 0x00,
       [](Station& t) { return SendChipAction(t, ChannelId{3}, ChipAction::Erase); }, 0},
      {"checksum", ChannelState::ReadChecksum, 0x10,
       [](Station& t) { return SendChipAction(t, ChannelId{3}, ChipAction::ReadChecksum); }, 0},
      {"read-back block", ChannelState::VerifyMain, 0x00,
       [](Station& t) { return SendChipAction(t, ChannelId{3}, Command::ReadMainBlock, 8); }, 0},
      {"main flash block", ChannelState::ProgramMain, 0x10,
       [](Station& t) { return SendDataCommand(t, ChannelId{3}, Command::ProgramMainBlock, 4); },
       0},
      {"data flash block", ChannelState::ProgramEep, 0x10,
       [](Station& t) { return SendEepDataCommand(t, ChannelId{3}, Command::ProgramEepBlock, 0); },
       0},
      {"option data", ChannelState::WriteOption, 0x10,
       [](Station& t) { return SendOptionData(t, 3); }, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.state = k.state;
    s->chip.chipCode1 = k.chipCode1;
    port.writes.clear();
    ASSERT_TRUE(k.send(*s));
    ASSERT_EQ(port.writes.size(), 1u);
    const std::vector<uint8_t>& frame = port.writes[0];
    // Twice kPacketSize, so an oversized packet still unstuffs and is caught by ASSERT_LE rather
    // than by the unstuffing.
    std::vector<uint8_t> packet(2 * kPacketSize);
    size_t length = 0;
    ASSERT_EQ(UnstuffFrame(frame.data(), frame.size(), packet.data(), packet.size(), length), 0);
    ASSERT_LE(length, kPacketSize);
    // The 16-bit field at offset 6 must equal the packet length less 10, e.g. 90 for a 100-byte
    // packet, and the last two bytes the CRC of the bytes before them, less crcShortBy.
    EXPECT_EQ(GetU16(packet.data() + 6), length - 10);
    EXPECT_EQ(PacketCrc16N(packet.data(), static_cast<uint32_t>(length - 2 - k.crcShortBy)),
              GetU16(packet.data() + length - 2));
  }
  c.port = nullptr;
}

// With the shipped driver loaded, DriverFragment copies the fragment chosen by the channel's state
// into the channel's packet at the given offset and returns how many bytes it copied.
TEST_F(DriverFiles, FragmentsFollowTheChannelState) {
  Pack();
  LoadFlashDriver(*s);
  Channel& c = s->channels[2];
  auto fragment = [&](ChannelState state) {
    c.state = state;
    // The packet is zeroed before each call so the string read back holds only what that call
    // copied.
    std::fill(c.packet.begin(), c.packet.end(), 0);
    size_t n = DriverFragment(*s, 2, 100);
    return std::string(reinterpret_cast<const char*>(c.packet.data()) + 100, n);
  };
  EXPECT_EQ(fragment(ChannelState::BlankCheck), "FRAG-ML6xQ-BLANKCHECK-0123456789abcdef");
  EXPECT_EQ(fragment(ChannelState::ReadChecksum), "FRAG-ML6xQ-READCHECKSUM-fedcba9876543210");
  EXPECT_EQ(fragment(ChannelState::Erase), "FRAG-ML6xQ-ERASE-ERASE-ERASE-ERASE");
  // Main and data-flash programming share one fragment; VerifyMain has none of its own, though the
  // general fragment still gives 30 bytes.
  EXPECT_EQ(fragment(ChannelState::ProgramMain), fragment(ChannelState::ProgramEep));
  EXPECT_EQ(fragment(ChannelState::WriteOption), "FRAG-ML6xQ-WRITEOPTION-GENERAL");
  EXPECT_EQ(fragment(ChannelState::VerifyMain), "");
  c.state = ChannelState::VerifyMain;
  EXPECT_EQ(DriverFragmentGeneral(*s, 2, 0), 30u);

  // Entries that point past the buffer or run past the packet area are cut there; in the packet
  // area two bytes stay free for the CRC that follows every fragment.
  PutU16(s->flashDriver.buffer.data() + kFragmentErase, 16380);
  PutU16(s->flashDriver.buffer.data() + kFragmentErase + 2, 100);
  c.state = ChannelState::Erase;
  // Offset 16380 with length 100: only 4 bytes lie before the buffer's end, so 4 are copied.
  EXPECT_EQ(DriverFragment(*s, 2, 0), 4u);
  PutU16(s->flashDriver.buffer.data() + kFragmentErase, 64);
  // At kPacketSize - 10 there are 10 bytes of packet left, 2 of them kept for the CRC, so 8 of the
  // 100 are copied; at kPacketSize - 2 or beyond nothing is.
  EXPECT_EQ(DriverFragment(*s, 2, kPacketSize - 10), 8u);
  EXPECT_EQ(DriverFragment(*s, 2, kPacketSize - 2), 0u);
  EXPECT_EQ(DriverFragment(*s, 2, kPacketSize), 0u);
  PutU16(s->flashDriver.buffer.data() + kFragmentErase, 0xFFFF);
  // An offset of 0xFFFF lies past the buffer, so nothing is copied.
  EXPECT_EQ(DriverFragment(*s, 2, 0), 0u);
}

// The packed firmware file sets firmwareValid and its fields; the version is 8 bytes, padded with
// NULs, and the image is 28 * 2048 = 57344 bytes long.
TEST(FirmwareFile, PackedFileLoads) {
  TestStation s;
  std::string path = std::string(DRAVON_PROGRAM_DIR) + "DravonLAPS.FWR";
  LoadFirmwareFile(*s, path);
  EXPECT_EQ(s->app.firmwareValid, 1);
  EXPECT_EQ(s->firmware.version, std::string("V1.06\0\0\0", 8));
  EXPECT_EQ(s->firmware.endAddress, 0x7FFF);
  EXPECT_EQ(s->firmware.imageLength, 28 * 2048);
  EXPECT_EQ(s->firmware.startAddress, 4096);

  TempDir dir;
  std::string bytes = ReadFile(path);
  bytes[bytes.size() - 4] = static_cast<char>(bytes[bytes.size() - 4] + 1);  // checksum off by one
  test::WriteFile(dir.File("bad.FWR"), bytes);
  // The same station is reused, so firmwareValid has to drop from 1 back to 0.
  LoadFirmwareFile(*s, dir.File("bad.FWR"));
  EXPECT_EQ(s->app.firmwareValid, 0);
}

class OptionDialogs : public ::testing::Test {
 protected:
  // edit runs on the dialog's model before it is answered; ok decides between OK and Cancel.
  void Ac78(std::function<void(Ac78OptionModel&)> edit, bool ok = true) {
    s.host.OnDialog<Ac78OptionModel>([edit, ok](Ac78OptionModel& m) {
      edit(m);
      return ok;
    });
    BtnOptionCfgClick(*s);
  }
  // n bytes of optionImage starting at from, copied so they can be compared with an expected
  // vector.
  std::vector<uint8_t> Image(size_t from, size_t n) {
    return std::vector<uint8_t>(s->optionImage.begin() + from, s->optionImage.begin() + from + n);
  }
  TestStation s;
};

// OK with nothing changed still fills the image but leaves optionEdited at 0 and programOption
// unticked; the first edit sets both.
TEST_F(OptionDialogs, Ac78Wizard) {
  s->chip.vendor = kVendorAutoChip;
  SetupAc78(*s, "AC7811QBxx");
  Ac78([](Ac78OptionModel& m) {
    EXPECT_EQ(m.rop, 0);
    EXPECT_EQ(m.edits[0], "0xffff");
  });
  EXPECT_EQ(Image(0, 4), (std::vector<uint8_t>{0xAC, 0xFF, 0x53, 0xFF}));
  EXPECT_EQ(Image(4, 124), std::vector<uint8_t>(124, 0xFF));
  EXPECT_EQ(s->app.optionEdited, 0);
  EXPECT_FALSE(s->panel.settings.programOption);

  Ac78([](Ac78OptionModel& m) {
    m.edits[0] = "0x00F0";
    m.rop = 1;
  });
  // Each 16-bit field is stored low byte first and followed by the complement of each byte: 0x00F0
  // gives F0 00, then 0F (~F0) and FF (~00).
  EXPECT_EQ(Image(8, 4), (std::vector<uint8_t>{0xF0, 0x00, 0x0F, 0xFF}));
  EXPECT_EQ(Image(0, 4), (std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(s->app.optionEdited, 1);
  EXPECT_TRUE(s->panel.settings.programOption);

  Ac78(
      [](Ac78OptionModel& m) {
        EXPECT_EQ(m.rop, 1);
        // The field comes back in lower-case hex, as the dialog shows it.
        EXPECT_EQ(m.edits[0], "0x00f0");
        m.wdt = 1;
      },
      false);  // Cancel: nothing changes, the data is still shown
  EXPECT_EQ(Image(4, 1), std::vector<uint8_t>{0xFF});
  EXPECT_NE(s->info.Lines().back().find("Current Option: FF00 FFFF 00F0"), std::string::npos);

  Ac78([](Ac78OptionModel& m) {
    m.wdt = 1;
    m.edits[1] = "0x1234";
    m.edits[2] = "zz";
  });
  // wdt 1 writes 33 FF CC FF at offset 4, and 0x1234 writes 34 12 CB ED, the complements of 34 and
  // 12 being CB and ED.
  EXPECT_EQ(Image(4, 4), (std::vector<uint8_t>{0x33, 0xFF, 0xCC, 0xFF}));
  EXPECT_EQ(Image(12, 4), (std::vector<uint8_t>{0x34, 0x12, 0xCB, 0xED}));
  // The unparsable "zz" stops the write: the box names it, and its field at 16 and every field
  // after keep 0xFF, while the fields before it are written.
  EXPECT_EQ(Image(16, 4), std::vector<uint8_t>(4, 0xFF));  // the failing field and after it
  EXPECT_EQ(s.host.boxes.back().text, "'zz' is not a valid integer value");
}

TEST_F(OptionDialogs, AucuDialog) {
  s->chip.vendor = kVendorAucuic;
  SetupAucu(*s);
  s.host.OnDialog<AucuConfigModel>([](AucuConfigModel& d) {
    EXPECT_FALSE(d.uart1);
    d.uart1 = true;
    d.jtag = true;  // shown only: never written
    return true;
  });
  BtnOptionCfgClick(*s);
  // uart1 clears bit 1 of byte 16, 0xFF becoming 0xFD; byte 20 stays 0xFF since jtag is not
  // written, and reopening the dialog shows uart1 on and uart0 off.
  EXPECT_EQ(s->optionImage[16], 0xFD);
  EXPECT_EQ(s->optionImage[20], 0xFF);
  EXPECT_EQ(s->optionImage[0], 0xFF);
  EXPECT_EQ(s->app.optionEdited, 1);
  AucuConfigModel shown;
  AucuFormShow(*s, shown);
  EXPECT_TRUE(shown.uart1);
  EXPECT_FALSE(shown.uart0);
}

}  // namespace
}  // namespace dravon
