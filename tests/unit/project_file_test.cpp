// Project files: a job saved and restored whole, the layout at its offsets, and files that are
// not good leaving the running job exactly as it was.
#include "persistence/project_file.h"

#include "app/project_commands.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "app/panel_binding.h"
#include "chips/catalogue.h"
#include "core/main_window_model.h"
#include "images/checksums.h"
#include "images/object_readers.h"
#include "images/object_writers.h"
#include "link/packet_codec.h"
#include "operations/job_options.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using Bytes = std::vector<uint8_t>;
using test::TempDir;
using test::TestStation;

// Reads a whole file as raw bytes. A file that cannot be opened comes back empty, which the golden
// test catches with its non-empty check.
[[maybe_unused]] Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes in binary mode. The default open mode truncates any file already there, so each
// case in a loop fully replaces the previous one.
void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A job as an operator sets it up: ML630Q464 (32 KiB main flash, 2 KiB data flash), a pattern in
// both images, and every panel option and serial-number setting away from its default.
void SetUpJob(Station& s, uint8_t pattern) {
  s.app.programDir = DRAVON_PROGRAM_DIR;  // the flash driver of the chip
  // Chip, images and a 0x8000-byte used main flash for the job. Later calls set fields on top of
  // it, so this goes first.
  test::SetUpMl630Job(s, 0x8000, pattern);
  // Puts the chip's own name in the name box, as a chip choice would.
  SetMcuNameText(s, s.chip.chipName);
  // The extra dot in the last component is there so the round trip can show the name is not cut at
  // the first dot.
  s.mainImage.fileName = "/lines/A/firmware.v2.hex";
  s.mainImage.fileStart = 0;
  s.mainImage.fileEnd = 0x7FFF;
  // Fixed file checksums, so the restored status panel can be matched as exact text ("File
  // CheckSum: 0x00123456").
  s.sums.fileAcc32 = 0x00123456;
  s.sums.eepFileAcc32 = 0x00000ABC;

  // The operator sets the panel on the window as the chip choice left it painted.
  ShowStationState(s);
  // Control names index the window model directly. The values typed here are what GatherJobOptions
  // later reads back into the job.
  WindowModel& w = s.window;
  w["RadioGpVolt"].index = 1;
  w["ChkBoxBlkEr"].checked = true;
  w["RadioGrpRST"].index = 2;
  w["ChkBoxVDD"].checked = false;
  w["CheckBoxRun"].checked = true;
  w["RadioGrpSpdF"].index = 1;
  w["ChkBoxRunSHT"].checked = true;
  w["SpinEditRTM"].number = 1234;  // comes back as 1230
  w["CheckBoxOpt"].checked = true;
  w["ChkBoxPrgEEP"].checked = true;
  w["ChkBoxErsEEP"].checked = true;
  w["ChkBoxAuto"].checked = true;
  // Like SpinEditIn, the other timing spins (Out, VddTim, PWDTim) do not come back as typed. The
  // round trip expects 990, 250 and 1990 for 1001, 255 and 1999.
  w["SpinEditIn"].number = 725;  // comes back as 720
  w["SpinEditOut"].number = 1001;
  w["SpinEditVddTim"].number = 255;
  w["SpinEditPWDTim"].number = 1999;
  // The 123457 count and the text boxes below are checked field by field after reopening.
  w["SpinEditNum"].number = 123457;
  w["CheckBoxCtrl"].checked = true;
  w["CheckBoxSN"].checked = true;
  w["SNOrderChk"].checked = false;
  w["ChkBoxPCSN"].checked = true;
  w["ChkBoxSNDP"].checked = true;
  w["GainEdit"].text = "3";
  w["SNEdit1"].text = "100";
  w["AddrEdit"].text = "0x00007F00";
  w["EditDevAdr"].text = "0x5A";
}

// Projects of three panels, written once and kept in the repository: the file this program writes
// for the same job stays the same byte for byte, and a kept file opens to the same settings.
struct StoredProject {
  const char* name;
  // Applied to the window after the chip choice has painted it, so it only has to set what differs
  // from that state.
  void (*panel)(WindowModel&);
  uint8_t flags;         // decimal and online serial numbers
  JobSettings expected;  // what the panel holds after opening the file
};

// Leaves the panel exactly as the chip choice painted it; the "defaults" expectation lists what
// that amounts to.
void DefaultPanel(WindowModel&) {}

// The same values SetUpJob types, minus the two serial-number boxes. For kept files those two come
// from the entry's flags, which the test writes into the panel fields directly.
void EveryOptionPanel(WindowModel& w) {
  w["RadioGpVolt"].index = 1;
  w["ChkBoxBlkEr"].checked = true;
  w["RadioGrpRST"].index = 2;
  w["ChkBoxVDD"].checked = false;
  w["CheckBoxRun"].checked = true;
  w["RadioGrpSpdF"].index = 1;
  w["ChkBoxRunSHT"].checked = true;
  w["SpinEditRTM"].number = 1234;
  w["CheckBoxOpt"].checked = true;
  w["ChkBoxPrgEEP"].checked = true;
  w["ChkBoxErsEEP"].checked = true;
  w["ChkBoxAuto"].checked = true;
  w["SpinEditIn"].number = 725;
  w["SpinEditOut"].number = 1001;
  w["SpinEditVddTim"].number = 255;
  w["SpinEditPWDTim"].number = 1999;
  w["SpinEditNum"].number = 123457;
  w["CheckBoxCtrl"].checked = true;
  w["CheckBoxSN"].checked = true;
  w["SNOrderChk"].checked = false;
  w["GainEdit"].text = "3";
  w["SNEdit1"].text = "100";
  w["AddrEdit"].text = "0x00007F00";
  w["EditDevAdr"].text = "0x5A";
}

// Pushes values to the other ends: hex serial text, the largest gain, a serial address four bytes
// below the end of 32 KiB, and byte order set to big-endian.
void HexSerialsPanel(WindowModel& w) {
  w["RadioGpVolt"].index = 2;
  w["RadioGrpRST"].index = 1;
  w["ChkBoxVDD"].checked = true;
  w["SpinEditRTM"].number = 2000;
  w["SpinEditIn"].number = 1500;
  w["SpinEditOut"].number = 300;
  w["SpinEditVddTim"].number = 10;
  w["SpinEditPWDTim"].number = 2000;
  w["SpinEditNum"].number = 999999999;
  w["CheckBoxSN"].checked = true;
  w["SNOrderChk"].checked = true;
  w["GainEdit"].text = "65535";
  w["SNEdit1"].text = "0xFFFFFFF0";
  w["AddrEdit"].text = "0x00007FFC";
  w["EditDevAdr"].text = "0xFF";
}

// Starts from a default-constructed JobSettings and applies only the listed changes. Every field
// an entry does not name must therefore stay at its default after the file is opened.
JobSettings Expected(std::function<void(JobSettings&)> change) {
  JobSettings g;
  change(g);
  return g;
}

// Each entry names its kept file under DRAVON_GOLDEN_DIR/projects/<name>.pmw and pairs a panel
// setup with the settings the opened file must give.
const StoredProject kStoredProjects[] = {
    {"defaults", DefaultPanel, 0, Expected([](JobSettings& g) {
       // The timing values a default panel yields, as GatherJobOptions reads them.
       g.chipInMs = 510;
       g.chipOutMs = 510;
       g.powerOnMs = 100;
       g.powerDownMs = 100;
       g.runTimeMs = 500;
       g.serialGain = 1;
       // What choosing ML630Q464 sets on the panel.
       g.powerTarget = true;
       g.programDataFlash = true;
       // Set with no SNOrderChk change from the panel, so it comes from the chip choice alone;
       // every_option unchecks that box and gets false.
       g.serialBigEndian = true;
       g.serialAddress = 0xFFF0;
     })},
    {"every_option", EveryOptionPanel, kProjectSnDecimal | kProjectOnlineSn,
     Expected([](JobSettings& g) {
       g.voltage = 1;
       g.blankCheck = true;
       g.resetMode = 2;
       g.runAfter = true;
       g.fastSpeed = true;
       g.runShortTime = true;
       // Typed as 1234. Together with 725→720, 1001→990, 255→250 and 1999→1990 below, these are
       // the values the panel holds after the round trip, not the ones typed.
       g.runTimeMs = 1230;
       g.programOption = true;
       g.programDataFlash = true;
       g.eraseDataFlash = true;
       g.autoStart = true;
       // In the default entry this field is 510; here the typed 725 gives 720.
       g.chipInMs = 720;
       g.chipOutMs = 990;
       g.powerOnMs = 250;
       g.powerDownMs = 1990;
       g.maxCount = 123457;
       g.limitCount = true;
       g.serialNumbers = true;
       g.serialGain = 3;
       g.serialInitial = 100;
       g.serialAddress = 0x7F00;
       g.deviceAddress = 0x5A;
     })},
    {"hex_serials", HexSerialsPanel, 0, Expected([](JobSettings& g) {
       g.voltage = 2;
       g.resetMode = 1;
       g.powerTarget = true;
       g.programDataFlash = true;
       g.runTimeMs = 2000;
       g.chipInMs = 1500;
       g.chipOutMs = 300;
       g.powerOnMs = 10;
       g.powerDownMs = 2000;
       g.maxCount = 999999999;
       g.serialNumbers = true;
       g.serialBigEndian = true;
       g.serialGain = 65535;
       // Hex text "0xFFFFFFF0" in SNEdit1 is read as this number even with decimal serials off.
       g.serialInitial = 0xFFFFFFF0;
       g.serialAddress = 0x7FFC;
       g.deviceAddress = 0xFF;
     })},
};

// Turns the settings into one "field=value" line per field. A mismatch in EXPECT_EQ then names the
// differing field rather than failing on a whole struct. std::to_string needs every visited value
// to be arithmetic.
std::string SettingsLines(const JobSettings& g) {
  std::string text;
  VisitSettings(g, [&text](const char* field, const auto& value) {
    text += std::string(field) + '=' + std::to_string(value) + '\n';
  });
  return text;
}

// DRAVON_GOLDEN_DIR is used as a prefix, so it must end in a path separator.
std::string StoredProjectPath(const char* name) {
  return std::string(DRAVON_GOLDEN_DIR) + "projects/" + name + ".pmw";
}

TEST(ProjectFile, KeptProjectsAreWrittenAndOpenedAsBefore) {
  // With the variable set, the freshly built bytes overwrite each kept file before it is read. The
  // byte comparison then passes trivially, and only the opening half still tests anything.
  const bool update = std::getenv("DRAVON_GOLDEN_UPDATE") != nullptr;
  for (const StoredProject& c : kStoredProjects) {
    SCOPED_TRACE(c.name);
    TestStation a;
    BindPanel(*a);
    a->app.programDir = DRAVON_PROGRAM_DIR;
    // A small 0x400-byte job keeps the kept files small; the pattern 3 fills the images.
    test::SetUpMl630Job(*a, 0x400, 3);
    SetMcuNameText(*a, a->chip.chipName);
    a->mainImage.fileName = std::string("/lines/") + c.name + ".hex";
    ShowStationState(*a);
    c.panel(a->window);
    a->panel.serialDecimal = (c.flags & kProjectSnDecimal) != 0;
    a->panel.onlineSerials = (c.flags & kProjectOnlineSn) != 0;
    // Gathering turns the panel into the settings the file is built from. It can fail, which would
    // leave nothing to write.
    const std::optional<JobSettings> gathered = GatherJobOptions(*a);
    ASSERT_TRUE(gathered);
    // Fixes the random source that draws the file's keys, so the same job always yields the same
    // bytes as the kept file.
    a.random.next = 11;
    const uint8_t flags =
        static_cast<uint8_t>(c.flags | (a->chip.usesDriver ? kProjectUsesDriver : 0));
    const Bytes written = BuildProjectFile(*a, *gathered, a->chip.familyCode, flags);
    const std::string path = StoredProjectPath(c.name);
    if (update) WriteAll(path, written);
    const Bytes kept = ReadAll(path);
    ASSERT_FALSE(kept.empty()) << path;
    EXPECT_TRUE(written == kept) << "the project written differs from " << path;

    // A fresh station with nothing loaded, so everything compared afterwards must have come from
    // the kept file.
    TestStation b;
    BindPanel(*b);
    b->app.programDir = DRAVON_PROGRAM_DIR;
    ASSERT_EQ(LoadProject(*b, path), kProjectOk);
    const std::optional<JobSettings> opened = GatherJobOptions(*b);
    ASSERT_TRUE(opened);
    EXPECT_EQ(SettingsLines(*opened), SettingsLines(c.expected));
    EXPECT_EQ(b->panel.serialDecimal, (c.flags & kProjectSnDecimal) != 0);
    EXPECT_EQ(b->panel.onlineSerials, (c.flags & kProjectOnlineSn) != 0);
    EXPECT_EQ(b->chip.usesDriver, a->chip.usesDriver);
  }
}

// A click leaves its run job on the channels it started; a project saved afterwards holds the
// panel and image as they are now, not as that click froze them.
TEST(ProjectFile, SavedAfterARunHoldsThePanelOfNow) {
  TempDir dir;
  const std::string path = dir.File("job.pmw");
  TestStation a;
  BindPanel(*a);
  SetUpJob(*a, 5);
  const std::optional<JobSettings> then = GatherJobOptions(*a);
  ASSERT_TRUE(then);
  // The frozen job is stored on channel 0 and must not be what SaveProject writes; the panel and
  // image are changed only after it.
  a->channels[0].runJob = FreezeRunJob(*a, *then, false);
  a->panel.settings.chipInMs = 1500;
  a->panel.settings.eraseDataFlash = false;
  a->mainImage.bytes[0] ^= 0xFF;
  // Recomputes the checksums after the image byte flipped, so the saved file matches the image as
  // it now is.
  ShowImageChecksums(*a);
  // Re-gathers so the job reflects the edited settings before saving.
  const std::optional<JobSettings> now = GatherJobOptions(*a);
  ASSERT_TRUE(now);
  ASSERT_TRUE(SaveProject(*a, path));

  TestStation b;
  BindPanel(*b);
  b->app.programDir = DRAVON_PROGRAM_DIR;
  ASSERT_EQ(LoadProject(*b, path), kProjectOk);
  const std::optional<JobSettings> opened = GatherJobOptions(*b);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->chipInMs, 1500);
  EXPECT_FALSE(opened->eraseDataFlash);
  // Byte 0 was inverted after the freeze; matching a's current byte shows the image saved is the
  // edited one.
  EXPECT_EQ(b->mainImage.bytes[0], a->mainImage.bytes[0]);
}

TEST(ProjectFile, RoundTripRestoresTheWholeJob) {
  TempDir dir;
  const std::string path = dir.File("job.pmw");
  TestStation a;
  BindPanel(*a);
  SetUpJob(*a, 5);
  // Cleared so that exactly one message box, the save confirmation, is counted.
  a.host.boxes.clear();
  ASSERT_TRUE(GatherJobOptions(*a));
  ASSERT_TRUE(SaveProject(*a, path));
  ASSERT_EQ(a.host.boxes.size(), 1u);
  EXPECT_EQ(a.host.boxes[0].text, "Created Project File : " + path);

  TestStation b;
  BindPanel(*b);
  b->app.programDir = DRAVON_PROGRAM_DIR;  // where the flash driver of the chip is
  b.host.boxes.clear();
  ASSERT_EQ(LoadProject(*b, path), kProjectOk);
  ASSERT_EQ(b.host.boxes.size(), 1u);
  EXPECT_EQ(b.host.boxes[0].text, "Project File Open Success!");

  const ChipProfile& ca = a->chip;
  const ChipProfile& cb = b->chip;
  EXPECT_EQ(cb.chipName, "ML630Q464");
  EXPECT_EQ(cb.familyCode, ca.familyCode);
  EXPECT_EQ(cb.vendor, ca.vendor);
  EXPECT_EQ(cb.mainSize, ca.mainSize);
  EXPECT_EQ(cb.eepSize, ca.eepSize);
  EXPECT_EQ(cb.mainBase, ca.mainBase);
  EXPECT_EQ(cb.mainEnd, ca.mainEnd);
  EXPECT_EQ(cb.eepBase, ca.eepBase);
  EXPECT_EQ(cb.eepEnd, ca.eepEnd);
  EXPECT_EQ(cb.mainUsedSize, ca.mainUsedSize);
  EXPECT_EQ(cb.chipCode1, ca.chipCode1);
  EXPECT_EQ(cb.sectorSize, ca.sectorSize);
  EXPECT_EQ(cb.usesDriver, ca.usesDriver);
  EXPECT_EQ(b->mainImage.fileName, "/lines/A/firmware.v2.hex");  // dots survive
  // The status panel shows only the last path component, dots included.
  EXPECT_EQ(b->window.statusPanels[2], "firmware.v2.hex");
  // Only the job's extents are compared: 0x8000 main, 0x800 data flash, 128 option bytes.
  EXPECT_TRUE(std::equal(b->mainImage.bytes.begin(), b->mainImage.bytes.begin() + 0x8000,
                         a->mainImage.bytes.begin()));
  EXPECT_TRUE(std::equal(b->eepImage.begin(), b->eepImage.begin() + 0x800, a->eepImage.begin()));
  EXPECT_TRUE(
      std::equal(b->optionImage.begin(), b->optionImage.begin() + 128, a->optionImage.begin()));

  const Checksums& sa = a->sums;
  const Checksums& sb = b->sums;
  EXPECT_EQ(sb.fileAcc32, sa.fileAcc32);
  EXPECT_EQ(sb.eepFileAcc32, sa.eepFileAcc32);
  EXPECT_EQ(sb.total, sa.total);
  EXPECT_EQ(sb.mainSum, sa.mainSum);
  EXPECT_EQ(sb.mainCrc, sa.mainCrc);
  EXPECT_EQ(sb.eepSum, sa.eepSum);
  EXPECT_EQ(sb.eepCrc, sa.eepCrc);
  EXPECT_EQ(sb.optionSum, sa.optionSum);
  EXPECT_EQ(sb.optionCrc, sa.optionCrc);
  EXPECT_EQ(b->window.statusPanels[0], "File CheckSum: 0x00123456");

  const JobOptions& ja = a->job;
  const JobOptions& jb = b->job;
  // The packed flag bytes of both jobs must match, not only the panel fields checked below.
  EXPECT_EQ(jb.flags32, ja.flags32);
  EXPECT_EQ(jb.flags33, ja.flags33);
  EXPECT_EQ(jb.flags34, ja.flags34);
  EXPECT_EQ(jb.flags35, ja.flags35);
  EXPECT_EQ(jb.flags36, ja.flags36);
  EXPECT_EQ(jb.runTime, ja.runTime);
  EXPECT_EQ(jb.chipInTime, ja.chipInTime);
  EXPECT_EQ(jb.chipOutTime, ja.chipOutTime);
  EXPECT_EQ(jb.powerOnTime, ja.powerOnTime);
  EXPECT_EQ(jb.powerDownTime, ja.powerDownTime);
  EXPECT_EQ(jb.autoDetect, ja.autoDetect);
  EXPECT_EQ(jb.deviceAddress, 0x5A);
  EXPECT_EQ(jb.snFlags, ja.snFlags);
  EXPECT_EQ(jb.maxCount, 123457u);
  EXPECT_EQ(jb.snGain, 3);
  EXPECT_EQ(jb.snInitial, 100u);
  EXPECT_EQ(jb.snAddress, 0x7F00u);
  EXPECT_EQ(jb.programEep, 1);  // from the job's own bit, so a command-line download sends it
  EXPECT_EQ(jb.programOption, 1);

  const WindowModel& w = b->window;
  auto control = [&w](const char* name) { return *w.Find(name); };
  EXPECT_EQ(control("RadioGpVolt").index, 1);
  EXPECT_TRUE(control("ChkBoxBlkEr").checked);
  EXPECT_EQ(control("RadioGrpRST").index, 2);
  EXPECT_FALSE(control("ChkBoxVDD").checked);
  EXPECT_TRUE(control("CheckBoxRun").checked);
  EXPECT_EQ(control("RadioGrpSpdF").index, 1);
  EXPECT_TRUE(control("ChkBoxRunSHT").checked);
  // SetUpJob typed 1234; the restored spin shows the same 1230 the round trip yields.
  EXPECT_EQ(control("SpinEditRTM").number, 1230);
  EXPECT_TRUE(control("CheckBoxOpt").checked);
  EXPECT_TRUE(control("ChkBoxPrgEEP").checked);
  EXPECT_TRUE(control("ChkBoxErsEEP").checked);
  EXPECT_TRUE(control("ChkBoxAuto").checked);
  EXPECT_EQ(control("SpinEditIn").number, 720);
  EXPECT_EQ(control("SpinEditOut").number, 990);
  EXPECT_EQ(control("SpinEditVddTim").number, 250);
  EXPECT_EQ(control("SpinEditPWDTim").number, 1990);
  EXPECT_EQ(control("SpinEditNum").number, 123457);
  EXPECT_TRUE(control("CheckBoxCtrl").checked);
  EXPECT_TRUE(control("CheckBoxSN").checked);
  EXPECT_FALSE(control("SNOrderChk").checked);
  EXPECT_TRUE(control("ChkBoxPCSN").checked);
  EXPECT_TRUE(control("ChkBoxSNDP").checked);
  // Decimal serial text ChkBoxPCSN chose comes back in decimal, not reformatted as hex.
  EXPECT_EQ(control("SNEdit1").text, "100");  // decimal, as it was shown
  EXPECT_EQ(control("GainEdit").text, "3");
  EXPECT_EQ(control("AddrEdit").text, "0x00007F00");
  EXPECT_EQ(control("EditDevAdr").text, "0x5A");
  EXPECT_TRUE(control("SpinEditNum").enabled);  // the restored boxes enable their fields
  EXPECT_TRUE(control("SNEdit1").enabled);
  EXPECT_TRUE(control("SpinEditIn").enabled);
  // Loading marks chip and file as chosen, which the save guards in MissingFileAndSaveGuards check
  // for.
  EXPECT_EQ(b->app.chipSelected, 1);
  EXPECT_EQ(b->app.fileLoaded, 1);
}

// With a counting random source every key is known, so each field can be read at its offset.
// The file name field holds 48 bytes: a longer UTF-8 name is cut where a character ends, so
// the name read back (and every record row naming it) is valid UTF-8.
TEST(ProjectFile, ALongNameIsCutWhereACharacterEnds) {
  TempDir dir;
  const std::string path = dir.File("job.pmw");
  // The name is 1 + 20×3 = 61 bytes. Fifteen whole characters end at byte 46; a 16th would need
  // bytes 46 to 48, one past the 48-byte field. So the expected name is the first 46 bytes.
  std::string name = "/";  // one byte, then three-byte characters: 48 falls inside the 16th
  for (int i = 0; i < 20; ++i)
    name += "\xE4\xBA\xA7";
  TestStation a;
  BindPanel(*a);
  SetUpJob(*a, 5);
  a->mainImage.fileName = name;
  ASSERT_TRUE(GatherJobOptions(*a));
  ASSERT_TRUE(SaveProject(*a, path));
  TestStation b;
  BindPanel(*b);
  b->app.programDir = DRAVON_PROGRAM_DIR;
  ASSERT_EQ(LoadProject(*b, path), kProjectOk);
  EXPECT_EQ(b->mainImage.fileName, name.substr(0, 1 + 15 * 3));
}

TEST(ProjectFile, LayoutAtItsOffsets) {
  TestStation t;
  Station& s = *t;
  // Pattern 1 fills the main image, which is later compared chunk by chunk against the decoded MFM
  // data.
  SetUpJob(s, 1);
  // 2048 bytes is exactly two 1024-byte chunks, so the MFM section below holds two chunks and
  // three key bytes.
  s.chip.mainUsedSize = 2048;
  // With nothing saved for data flash, the EEP section is only its tag and a zero length.
  s.chip.eepSizeSaved = 0;
  s.chip.chipName = "ML630Q464-ABCDEFGHIJKLMNOP";  // 26 characters: 20 are kept
  s.sums.total = 0x11223344;
  JobSettings settings = SettingsOf(s.job);
  settings.serialGain = 0x0203;
  settings.serialInitial = 0x01020304;
  // The key source then counts upward from 7, so every key byte can be predicted below.
  t.random.next = 7;
  // 35 selects the model name written at offset 8; 0x05 lands unchanged in the flag byte at 256.
  const Bytes f = BuildProjectFile(s, settings, 35, 0x05);

  EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "Velmor");
  EXPECT_EQ(f[6], 2);
  EXPECT_EQ(f[7], s.chip.familyCode);
  // Reads a zero-terminated text field of at most width bytes. It stops at a raw zero byte before
  // decoding, and each stored byte is XORed with 0x2E.
  auto text = [&f](size_t at, size_t width) {
    std::string out;
    for (size_t i = at; i < at + width && f[i] != 0; ++i)
      out += static_cast<char>(f[i] ^ 0x2E);
    return out;
  };
  EXPECT_EQ(text(8, 16), "DravonQ40LAP");
  // Bytes 24 to 43 hold the first 20 of the 26 characters, with no room for a terminator.
  EXPECT_EQ(text(24, 20), "ML630Q464-ABCDEFGHIJ");
  EXPECT_EQ(GetU32(&f[124]), 0x11223344u);
  EXPECT_EQ(GetU16(&f[168]), 0x0203);
  EXPECT_EQ(f[256], 0x05);
  EXPECT_EQ(GetU32(&f[266]), 2048u);
  // Key table: counting from 7 below 255.
  for (size_t i = 0; i < 2049; ++i)
    ASSERT_EQ(f[354 + i], (7 + i) % 255) << i;
  // The table draws 2,050 values and stores 2,049; the CFG key comes next.
  EXPECT_EQ(f[2403] ^ 0xC6, 'C');
  EXPECT_EQ(f[2404] ^ 0xC6, 'F');
  EXPECT_EQ(f[2405] ^ 0xC6, 'G');
  const uint8_t cfgKey = f[2406];
  EXPECT_EQ(cfgKey, (7 + 2050) % 255);
  // Key byte i of the table, shared by CFG and MFM data. Each section XORs its own key byte on
  // top.
  auto key = [&f](size_t i) { return f[354 + i]; };
  Bytes block(1024);
  for (size_t i = 0; i < 1024; ++i)
    block[i] = f[2407 + i] ^ key(i) ^ cfgKey;
  // The decoded 1024-byte CFG block starts with a four-character tag. The serial start sits at 96,
  // and the second half is all zero.
  EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "ZWLP");
  EXPECT_EQ(GetU32(&block[96]), 0x01020304u);
  EXPECT_TRUE(std::all_of(block.begin() + 512, block.end(), [](uint8_t b) { return b == 0; }));
  // MFM of 2,048 bytes: key, 1,024 bytes, key, 1,024 bytes, key.
  EXPECT_EQ(f[3431] ^ 0x1D, 'M');
  size_t at = 3434;
  // Each chunk is a key byte k and 1024 data bytes decoded with key(i) ^ k. Two chunks move at
  // from 3434 to 3434 + 2 × 1025 = 5484.
  for (size_t chunk = 0; chunk < 2; ++chunk) {
    const uint8_t k = f[at++];
    for (size_t i = 0; i < 1024; ++i, ++at)
      ASSERT_EQ(f[at] ^ key(i) ^ k, s.mainImage.bytes[chunk * 1024 + i]) << chunk << " " << i;
  }
  ++at;  // the key after the last complete chunk
  // EEP tag at 5485, with its four-byte length at 5488.
  EXPECT_EQ(f[at] ^ 0xF5, 'E');
  EXPECT_EQ(GetU32(&f[at + 3]), 0u);  // no data flash: the tag and four zero bytes
  // The tag and length take 7 bytes, so the sum sits at 5492.
  const size_t sumAt = at + 7;
  uint32_t sum = 0;
  // The stored sum is a plain 32-bit byte sum of everything before it.
  for (size_t i = 0; i < sumAt; ++i)
    sum += f[i];
  EXPECT_EQ(GetU32(&f[sumAt]), sum);
  // 256 bytes follow the sum and are outside it; BadFiles shows changing or dropping them still
  // opens.
  EXPECT_EQ(f.size(), sumAt + 4 + 256);

  ProjectContents back;
  // Parsing the built file checks that the cut chip name and the model name read back as written.
  ASSERT_EQ(ParseProjectFile(f.data(), f.size(), back), kProjectOk);
  EXPECT_EQ(back.chipName, "ML630Q464-ABCDEFGHIJ");
  EXPECT_EQ(back.modelName, "DravonQ40LAP");
}

TEST(ProjectFile, ModelNames) {
  EXPECT_STREQ(ModelName(35), "DravonQ40LAP");
  EXPECT_STREQ(ModelName(45), "DravonQ40LAP");
  // Codes 15/31, 27/44 and 35/45 share names, so the 29 codes below give 26 distinct names.
  EXPECT_STREQ(ModelName(15), ModelName(31));
  EXPECT_STREQ(ModelName(27), ModelName(44));
  EXPECT_STREQ(ModelName(1), "DravonQ40XXX");
  const uint8_t codes[] = {3,  5,  7,  9,  11, 13, 15, 16, 19, 21, 22, 27, 29, 31, 32,
                           35, 37, 39, 44, 45, 46, 48, 51, 53, 54, 57, 61, 83, 85};
  std::set<std::string> names;
  for (uint8_t c : codes) {
    const std::string name = ModelName(c);
    // Twelve characters at most, so every name fits the 16-byte header field with room for a zero.
    EXPECT_LE(name.size(), 12u);
    // rfind with position 0 tests only for the prefix.
    EXPECT_EQ(name.rfind("DravonQ40", 0), 0u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 26u);
}

// A bad file changes nothing: the job loaded before stays, byte for byte and field by field.
TEST(ProjectFile, BadFilesLeaveTheRunningJobAlone) {
  TempDir dir;
  TestStation maker;
  SetUpJob(*maker, 9);
  const std::optional<JobSettings> settings = GatherJobOptions(*maker);
  ASSERT_TRUE(settings);
  const Bytes good = BuildProjectFile(*maker, *settings, maker->chip.familyCode, 0);
  // The key table has the same length here with 0x8000 used bytes as with 2048 in
  // LayoutAtItsOffsets, so the CFG tag is at 2403 in both.
  const size_t cfgTag = 2403;
  const size_t mfmTag = cfgTag + 3 + 1 + 1024;
  // Used size from the header; with SetUpJob it is 0x8000. The EEP tag then sits at 3431 + 4 +
  // 32768 + 32 = 36235.
  const size_t mainUsed = GetU32(&good[266]);
  const size_t eepTag = mfmTag + 3 + 1 + mainUsed + mainUsed / 1024;
  // The sum is the four bytes just before the 256 trailing bytes.
  const size_t sumAt = good.size() - 256 - 4;

  auto changed = [&good](size_t at, uint8_t x) {
    Bytes f = good;
    f[at] ^= x;
    return f;
  };
  auto without = [&good](size_t at, size_t n) {
    Bytes f = good;
    f.erase(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + n));
    return f;
  };
  auto withU32 = [&good](size_t at, uint32_t v) {
    Bytes f = good;
    PutU32(&f[at], v);
    return f;
  };
  // Removes the CFG key and block and alters the tag, so the parser finds neither a CFG tag nor
  // its data.
  auto cfgGone = [&] {
    Bytes f = without(cfgTag + 3, 1 + 1024);
    f[cfgTag] ^= 1;
    return f;
  };
  auto mfmGone = [&] {
    // Removes the MFM key, the data and the key before each full chunk, then alters the tag's
    // second byte.
    Bytes f = without(mfmTag + 3, 1 + mainUsed + mainUsed / 1024);
    f[mfmTag + 1] ^= 1;
    return f;
  };
  // Changes the trailing sum does not see: two bytes swapped, or one raised by k and another
  // lowered by k. Each changes the image the file holds.
  auto swapped = [&good](size_t at) {
    Bytes f = good;
    size_t other = at + 1;
    // Moves to the first later byte that differs, so the swap really changes the contents.
    while (f[other] == f[at])
      ++other;
    std::swap(f[at], f[other]);
    return f;
  };
  auto shifted = [&good](size_t at, uint8_t k) {
    Bytes f = good;
    // Picks a byte that can rise by k without wrapping, and a later one that can fall by k. The
    // sum then stays exact.
    while (f[at] > 255 - k)
      ++at;
    size_t other = at + 1;
    while (f[other] < k)
      ++other;
    f[at] = static_cast<uint8_t>(f[at] + k);
    f[other] = static_cast<uint8_t>(f[other] - k);
    return f;
  };
  // A changed header field with the trailing sum made to fit again.
  auto resummed = [&good, sumAt](size_t at, uint8_t x) {
    Bytes f = good;
    f[at] ^= x;
    uint32_t sum = 0;
    for (size_t i = 0; i < sumAt; ++i)
      sum += f[i];
    PutU32(&f[sumAt], sum);
    return f;
  };
  // Data offsets: the tag plus key for CFG and MFM; the tag, the four-byte length and the key for
  // EEP.
  const size_t cfgData = cfgTag + 3 + 1;
  const size_t mainData = mfmTag + 3 + 1;
  const size_t eepData = eepTag + 3 + 4 + 1;
  struct Case {
    const char* name;
    Bytes file;
    int result;
  };
  const Case cases[] = {
      {"two main flash bytes swapped", swapped(mainData + 10), kProjectCorrupted},
      {"two main flash bytes swapped in a later chunk", swapped(mainData + 1025 + 700),
       kProjectCorrupted},
      {"main flash bytes +5 and -5", shifted(mainData + 300, 5), kProjectCorrupted},
      {"two data flash bytes swapped", swapped(eepData + 10), kProjectCorrupted},
      {"data flash bytes +1 and -1", shifted(eepData + 40, 1), kProjectCorrupted},
      {"two option bytes swapped", swapped(cfgData + 112 + 3), kProjectCorrupted},
      {"option bytes +7 and -7", shifted(cfgData + 120, 7), kProjectCorrupted},
      {"the stored main flash CRC changed, the sum mended", resummed(310, 0x01), kProjectCorrupted},
      {"the stored data flash sum changed, the sum mended", resummed(314, 0x10), kProjectCorrupted},
      {"the stored option CRC changed, the sum mended", resummed(326, 0x04), kProjectCorrupted},
      {"not Velmor", changed(0, 0x20), kProjectNotVelmor},
      {"no CFG section", changed(cfgTag, 1), kProjectNoEep},  // the tags after it are off too
      {"CFG tag wrong, its data gone", cfgGone(), kProjectNoCfg},
      {"MFM tag wrong, its data gone", mfmGone(), kProjectNoMfm},
      {"EEP tag wrong", changed(eepTag + 2, 1), kProjectNoEep},
      {"a data byte changed", changed(mfmTag + 100, 0x01), kProjectCorrupted},
      {"a header byte changed", changed(150, 0x80), kProjectCorrupted},
      {"cut before the sum", Bytes(good.begin(), good.begin() + static_cast<long>(sumAt + 2)),
       kProjectCorrupted},
      {"more main data than the image holds", withU32(266, kMainImageSize + 1), kProjectCorrupted},
      {"more data flash than the image holds", withU32(eepTag + 3, 65537), kProjectCorrupted},
      {"empty", Bytes{}, kProjectNotVelmor},
      {"trailing bytes cut off", Bytes(good.begin(), good.end() - 256), kProjectOk},
      {"a trailing byte changed", changed(good.size() - 1, 0xFF), kProjectOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("case.pmw");
    WriteAll(path, c.file);
    TestStation s;
    // Loads a different job (pattern 77) first, so any partial overwrite by the bad file shows as
    // changed state.
    SetUpJob(*s, 77);
    ASSERT_TRUE(GatherJobOptions(*s));
    // The first 0x10000 main bytes, the data flash, the chip, the job, the project block, every
    // control and the name are snapshotted, and each must be unchanged after a refused load.
    const Bytes main(s->mainImage.bytes.begin(), s->mainImage.bytes.begin() + 0x10000);
    const Bytes eep = s->eepImage;
    const ChipProfile chip = s->chip;
    const JobOptions job = s->job;
    const Bytes block = s->projectBlock;
    const auto panel = s->window.Controls();
    const std::string fileName = s->mainImage.fileName;
    s.host.boxes.clear();

    const int result = LoadProject(*s, path);
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(s.host.boxes.size(), 1u);
    if (c.result == kProjectOk) {
      EXPECT_EQ(s.host.boxes[0].text, "Project File Open Success!");
      // A good load legitimately replaces the job, so the unchanged-state checks apply only to
      // refused files.
      continue;
    }
    EXPECT_EQ(s.host.boxes[0].text, c.result == kProjectNotVelmor
                                        ? "Not Valid Velmor Project File!"
                                        : "Project File Data Has Been Corrupted!");
    EXPECT_TRUE(std::equal(main.begin(), main.end(), s->mainImage.bytes.begin()));
    EXPECT_EQ(s->eepImage, eep);
    EXPECT_EQ(s->projectBlock, block);
    EXPECT_EQ(s->mainImage.fileName, fileName);
    EXPECT_EQ(s->chip.chipName, chip.chipName);
    EXPECT_EQ(s->chip.mainUsedSize, chip.mainUsedSize);
    EXPECT_EQ(s->chip.familyCode, chip.familyCode);
    EXPECT_EQ(s->job.snInitial, job.snInitial);
    EXPECT_EQ(s->job.flags35, job.flags35);
    EXPECT_TRUE(s->window.Controls() == panel);
  }
}

// A project holds main flash only up to its used size and data flash only up to its saved
// length; past them the images must be blank, or whole blocks would program the bytes of a
// file loaded before.
TEST(ProjectFile, NothingOfAnEarlierFileOutlivesTheProject) {
  struct Case {
    const char* name;
    bool blankIsZero;
    uint8_t blank;
  };
  TempDir dir;
  const std::string project = dir.File("small.pmw");
  const std::string earlier = dir.File("earlier.hex");
  const Bytes eightKiB(0x2000, 0x5A);
  // Eight KiB of 0x5A from 0x10000000, the start of the chip's main flash, reaching past the
  // project's 5 KiB.
  ASSERT_EQ(WriteHexFile(earlier, eightKiB, 0x10000000, 0x10000000, 0x10001FFF), "");  // ML630Q464
  for (const Case& c : {Case{"blank 0xFF", false, 0xFF}, Case{"blank 0x00", true, 0x00}}) {
    SCOPED_TRACE(c.name);
    TestStation a;
    BindPanel(*a);
    a->app.programDir = DRAVON_PROGRAM_DIR;
    test::SetUpMl630Job(*a, 5 * 1024, 3);
    // The blank value travels in the project: b must take blankIsZero from the file and fill past
    // the saved data with it.
    a->chip.blankIsZero = c.blankIsZero;
    ASSERT_TRUE(GatherJobOptions(*a));
    ASSERT_EQ(a->chip.mainUsedSize, 5u * 1024);
    ASSERT_TRUE(SaveProject(*a, project));

    TestStation b;
    BindPanel(*b);
    b->app.programDir = DRAVON_PROGRAM_DIR;
    test::SetUpMl630Job(*b, 0, 0);
    LoadObjectFile(*b, earlier);
    ASSERT_EQ(b->mainImage.bytes[0x1FFF], 0x5A);
    // Data flash prefilled with 0x77 so leftovers past the saved 0x800 bytes would be caught.
    std::fill(b->eepImage.begin(), b->eepImage.end(), 0x77);
    ASSERT_EQ(LoadProject(*b, project), kProjectOk);

    EXPECT_EQ(b->chip.blankIsZero, c.blankIsZero);
    EXPECT_TRUE(std::equal(b->mainImage.bytes.begin(), b->mainImage.bytes.begin() + 5 * 1024,
                           a->mainImage.bytes.begin()));
    const auto& main = b->mainImage.bytes;
    // Every byte after the 5 KiB the project holds must equal the blank value.
    EXPECT_EQ(std::count(main.begin() + 5 * 1024, main.end(), c.blank),
              static_cast<long>(main.size() - 5 * 1024));
    EXPECT_TRUE(std::equal(b->eepImage.begin(), b->eepImage.begin() + 0x800, a->eepImage.begin()));
    EXPECT_EQ(std::count(b->eepImage.begin() + 0x800, b->eepImage.end(), c.blank),
              static_cast<long>(b->eepImage.size() - 0x800));
  }
}

TEST(ProjectFile, MissingFileAndSaveGuards) {
  TempDir dir;
  TestStation s;
  // A missing file is reported in a box naming the file, with no other state touched.
  EXPECT_EQ(LoadProject(*s, dir.File("none.pmw")), kProjectUnreadable);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_NE(s.host.boxes[0].text.find("none.pmw"), std::string::npos);

  s.host.boxes.clear();
  // The chip check comes before the file check; neither guard opens a save dialog.
  SavetoProjectFile1Click(*s);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text, "Please select chip type first!");
  s->app.chipSelected = 1;
  s.host.boxes.clear();
  SavetoProjectFile1Click(*s);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text, "Please load the object file first!");
  EXPECT_TRUE(s.host.fileRequests.empty());

  // Saved through the dialog; a command-line project reports without a box.
  SetUpJob(*s, 3);
  const std::string path = dir.File("saved.pmw");
  // Queued dialog answer the save click consumes; the later load proves the file was written to
  // that path.
  s.host.fileChoices.push_back(FileChoice{path, 0});
  SavetoProjectFile1Click(*s);
  ASSERT_EQ(s.host.fileRequests.size(), 1u);
  EXPECT_EQ(s.host.fileRequests[0].title, "Save to DravonQ40xx Project File");
  EXPECT_EQ(s.host.fileRequests[0].defaultExtension, "pmw");
  TestStation cli;
  cli->app.programDir = DRAVON_PROGRAM_DIR;
  // A command-line project load reports into the info lines instead of message boxes.
  cli->app.autoProject = 1;
  cli.host.boxes.clear();
  EXPECT_EQ(LoadProject(*cli, path), kProjectOk);
  EXPECT_TRUE(cli.host.boxes.empty());
  const auto& lines = cli->info.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find("Load Velmor Project file of \"" + path + "\".2026-12-11") != std::string::npos;
  }));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Project File Open Success!") != std::string::npos;
  }));
}

#ifndef _WIN32  // a killed save is a child process (fork) stopped by a file size limit
// A save cut off at any byte of its file leaves the old project whole; one that runs to its end
// leaves the new one. The system stops the saving process where its file-size limit says, so
// every cut lands where it is meant to, however fast or loaded the machine.
TEST(ProjectFile, KilledSaveLeavesTheOldOrTheNewProject) {
  TempDir dir;
  const std::string path = dir.File("big.pmw");
  TestStation s;
  SetUpJob(*s, 1);
  // One MiB used main flash makes the file large enough that the cuts land at distinct points.
  s->chip.mainUsedSize = 1024 * 1024;
  for (size_t i = 0; i < s->chip.mainUsedSize; ++i)
    s->mainImage.bytes[i] = static_cast<uint8_t>(i >> 10);
  // 0x7F marks the first good save; each child writes its own generation byte here instead.
  s->mainImage.bytes[0] = 0x7F;
  ASSERT_TRUE(SaveProject(*s, path));
  const rlim_t size = static_cast<rlim_t>(std::filesystem::file_size(path));
  struct Cut {
    const char* name;
    rlim_t at;  // the bytes the save may write; RLIM_INFINITY: all
  };
  const Cut cuts[] = {
      {"before its first byte", 0},
      {"after one byte", 1},
      {"at 4 KiB", 4096},
      {"halfway", size / 2},
      {"one byte short", size - 1},
      {"not cut", RLIM_INFINITY},
      {"halfway, after a good save", size / 2},
  };
  // old is the byte 0 of the last save that completed; a cut save must leave exactly that.
  uint8_t old = 0x7F;
  uint8_t generation = 0x80;
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    ++generation;
    // The child gets its own copy of the station. Its generation byte never reaches the parent's
    // image, which is why the comparison below starts at byte 1.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Restores the default action so passing the size limit kills the child with SIGXFSZ rather
      // than only failing the write.
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{c.at, c.at};
      // Soft and hard limits both at the cut. Exit code 3 marks a limit that could not be set.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      s->mainImage.bytes[0] = generation;
      // _exit skips the parent's atexit handlers and test teardown, which the forked copy must not
      // run.
      _exit(SaveProject(*s, path) ? 0 : 1);
    }
    int status = 0;
    // Retried only when interrupted by a signal; status is read once the child has ended.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool completes = c.at == RLIM_INFINITY;
    if (completes) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      // Stopped by the limit, or the save saw its write refused and gave up.
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) == 1))
          << status;
    }
    const Bytes f = ReadAll(path);
    ProjectContents p;
    // Whatever happened, the file at the path must parse cleanly and be whole.
    ASSERT_EQ(ParseProjectFile(f.data(), f.size(), p), kProjectOk);
    ASSERT_EQ(p.main.size(), s->chip.mainUsedSize);
    EXPECT_TRUE(std::equal(p.main.begin() + 1, p.main.end(), s->mainImage.bytes.begin() + 1));
    // A cut save leaves the previous completed generation; the uncut one leaves its own. The last
    // cut, after the uncut save, must keep that newer one.
    EXPECT_EQ(int{p.main[0]}, int{completes ? generation : old});
    old = p.main[0];
  }
}
#endif

}  // namespace
}  // namespace dravon
