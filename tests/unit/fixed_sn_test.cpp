/*
 * Tests the fixed serial number write and the online serial number given to each chip. NextHexByte
 * splits hex text into bytes. WriteFixedSnData places text or hex bytes at an address in main or
 * data flash and refuses the whole write if any byte would fall outside the chosen area. The
 * online path prepares a number once, gives one to each channel and overlays it onto that
 * channel's outgoing blocks without touching the shared image. The dialog test drives
 * ButtonCfgSNClick through queued dialog scripts and checks the boxes, how often the dialog comes
 * back and the closing report.
 */
#include <gtest/gtest.h>

#include "app/panel_binding.h"
#include "app/serial_numbers.h"
#include "core/format.h"
#include "link/commands.h"
#include "operations/chip_serials.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

// Collects bytes until NextHexByte reports no more, with at advancing through the text on each
// call.
std::vector<uint8_t> HexBytes(const std::string& text) {
  std::vector<uint8_t> out;
  size_t at = 0;
  uint8_t b = 0;
  while (NextHexByte(text, at, b))
    out.push_back(b);
  return out;
}

TEST(FixedSn, HexGroups) {
  EXPECT_EQ(HexBytes("12 34 "), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(HexBytes("12 34"), (std::vector<uint8_t>{0x12, 0x34}));  // the last group too
  // A group of four digits gives one byte, its last two digits, and the group "1Z" still yields a
  // byte, 0x10.
  EXPECT_EQ(HexBytes("1234 "), (std::vector<uint8_t>{0x34}));
  EXPECT_EQ(HexBytes("1Z "), (std::vector<uint8_t>{0x10}));
  EXPECT_TRUE(HexBytes("   ").empty());
}

class FixedSnWrite : public ::testing::Test {
 protected:
  // The ML630Q464 layout: 32 KiB of main flash from 0x10000000 and 2 KiB of data flash from
  // 0x18000000; the model is given the same two bases.
  FixedSnWrite() {
    ChipProfile& c = s->chip;
    c.mainBase = 0x10000000;
    c.mainEnd = 0x10007FFF;
    c.mainSize = 0x8000;
    c.eepBase = 0x18000000;
    c.eepEnd = 0x180007FF;
    c.eepSize = 0x800;
    m.mainBase = c.mainBase;
    m.eepBase = c.eepBase;
  }
  TestStation s;
  FixedSnModel m;
};

// The default format writes the characters as they are, so "AB" becomes 0x41 0x42.
TEST_F(FixedSnWrite, TextAndHexIntoEitherArea) {
  m.data = "AB";
  WriteFixedSnData(*s, m, 0x10000000);
  EXPECT_EQ(s->mainImage.bytes[0], 0x41);
  EXPECT_EQ(s->mainImage.bytes[1], 0x42);
  // Hex format into data flash: 0x18000010 minus eepBase puts the bytes at offset 0x10 of the
  // data-flash image.
  m.format = 1;
  m.area = 1;
  m.data = "12 34";
  WriteFixedSnData(*s, m, 0x18000010);
  EXPECT_EQ(s->eepImage[0x10], 0x12);
  EXPECT_EQ(s->eepImage[0x11], 0x34);
  m.area = 0;
  m.data = "5A";
  WriteFixedSnData(*s, m, 0x10007FFF);  // the last address is accepted
  EXPECT_EQ(s->mainImage.bytes[0x7FFF], 0x5A);
  EXPECT_TRUE(s.host.boxes.empty());
}

TEST_F(FixedSnWrite, AnythingOutsideTheAreaIsRefusedWhole) {
  struct Case {
    int area;
    uint32_t address;
    std::string data;
    uint32_t eepSize;
  };
  const Case cases[] = {
      {0, 0x10008000, "11", 0x800},     // past the end
      {0, 0x0FFFFFFF, "11", 0x800},     // below the start
      {0, 0x10007FFF, "11 22", 0x800},  // running past the end
      {1, 0x18000000, "11", 0},         // no data flash
  };
  for (const Case& c : cases) {
    s.host.boxes.clear();
    // An eepSize of 0 leaves no data flash, so even its base address is refused.
    s->chip.eepSize = c.eepSize;
    m.area = c.area;
    m.format = 1;
    m.data = c.data;
    auto before = s->mainImage.bytes;
    WriteFixedSnData(*s, m, c.address);
    ASSERT_EQ(s.host.boxes.size(), 1u) << c.address;
    EXPECT_EQ(s.host.boxes[0].text, "Address is out of Chip Memory!");
    // A refusal writes no byte of the data, not even the part that would fit, as the two-byte case
    // at 0x10007FFF shows.
    EXPECT_TRUE(before == s->mainImage.bytes);
  }
}

// Each chip's number reaches only its own channel's blocks, in the chosen byte order; the panel
// moves on by the gain as each number is given, wrapping at 32 bits.
TEST(OnlineSerialNumber, ByteOrderAndAdvance) {
  TestStation s;
  BindPanel(*s);
  s->chip.mainBase = 0x10000000;
  s->chip.mainEnd = 0x10007FFF;
  s->chip.mainUsedSize = 0x8000;
  // Number 0x12345678, four bytes long, stepping by 1, placed at offset 0x100 of main flash.
  s->job.snInitial = 0x12345678;
  s->job.snLength = 4;
  s->job.snGain = 1;
  s->job.snAddress = 0x10000100;
  s->panel.settings.serialBigEndian = true;
  ASSERT_TRUE(PrepareSerialNumbers(*s));
  // Byte order is read as each number is given: channel 0 gets 0x12345678 big-endian, then channel
  // 1 gets the next number, 0x12345679, little-endian.
  GiveSerialNumber(*s, 0);
  s->panel.settings.serialBigEndian = false;
  GiveSerialNumber(*s, 1);
  EXPECT_EQ(s->mainImage.bytes[0x100], 0xFF);  // the shared image is left alone
  std::vector<uint8_t> block(4096, 0xFF);
  OverlaySerialNumber(*s, 0, block.data(), 0, block.size());
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 0x100, block.begin() + 0x104),
            (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
  OverlaySerialNumber(*s, 1, block.data(), 0, block.size());
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 0x100, block.begin() + 0x104),
            (std::vector<uint8_t>{0x79, 0x56, 0x34, 0x12}));
  // A block that starts inside the number gets only its tail.
  std::vector<uint8_t> tail(16, 0xFF);
  // The fourth argument is the block's offset in main flash; a block starting at 0x102 receives
  // only the number's last two bytes, 0x34 0x12, and the byte after them stays 0xFF.
  OverlaySerialNumber(*s, 1, tail.data(), 0x102, tail.size());
  EXPECT_EQ(tail[0], 0x34);
  EXPECT_EQ(tail[1], 0x12);
  EXPECT_EQ(tail[2], 0xFF);

  // Four bytes from 0x10007FFE would end at 0x10008001, past mainEnd at 0x10007FFF.
  s->job.snAddress = 0x10007FFE;  // would run past main flash
  EXPECT_FALSE(PrepareSerialNumbers(*s));
  s->job.snAddress = 0x10000100;
  s->job.snGain = 0;  // every chip would get the same number
  EXPECT_FALSE(PrepareSerialNumbers(*s));
  // Each refused preparation shows one box.
  EXPECT_EQ(s.host.boxes.size(), 2u);

  // Giving a number from 0xFFFFFFFF with a gain of 1 wraps the next number to 0.
  s->job.snGain = 1;
  s->job.snInitial = 0xFFFFFFFF;
  GiveSerialNumber(*s, 2);
  EXPECT_EQ(s->job.snInitial, 0u);
  ShowStationState(*s);
  EXPECT_EQ(s->window["SNEdit1"].text, "0x00000000");
  // Checking ChkBoxSNDP and letting the panel follow it changes the field from 0x-prefixed hex to
  // the bare number, 1 after the next give.
  s->window["ChkBoxSNDP"].checked = true;
  FollowPanel(*s);
  GiveSerialNumber(*s, 3);
  ShowStationState(*s);
  EXPECT_EQ(s->window["SNEdit1"].text, "1");
}

// The dialog's flow: what the operator does, which boxes follow, whether the dialog comes back,
// and the reports that close every run that got past the guard.
TEST_F(FixedSnWrite, DialogFlow) {
  using Script = std::function<bool(FixedSnModel&)>;
  // Each script fills the dialog as an operator would and returns true for OK; FixedSnAreaClick
  // runs first, so a given address is set after the area change has run.
  auto enter = [](std::string address, std::string data, int area = 0) -> Script {
    return [=](FixedSnModel& f) {
      f.area = area;
      FixedSnAreaClick(f);
      if (!address.empty()) f.addressText = address;
      f.format = 1;
      f.data = data;
      return true;
    };
  };
  // A script returning false stands for Cancel.
  const Script cancel = [](FixedSnModel&) { return false; };
  struct Case {
    const char* name;
    bool ready;  // chip selected and file loaded
    std::vector<Script> scripts;
    std::vector<std::string> boxes;
    size_t dialogs;
    std::vector<uint8_t> mainAt0x20;
  };
  const Case cases[] = {
      {"no chip", false, {}, {"请先选择芯片并加载数据文件！"}, 0, {0xFF, 0xFF}},
      {"cancel", true, {cancel}, {}, 1, {0xFF, 0xFF}},
      {"empty, then data",
       true,
       {enter("0x10000020", ""), enter("0x10000020", "12 34")},
       {"Please input valid Serial No. Data!"},
       2,
       {0x12, 0x34}},
      {"address that does not parse, then cancel",
       true,
       {enter("0x1000002G", "12 34"), cancel},
       {"'0x1000002G' is not a valid integer value"},
       2,
       {0xFF, 0xFF}},
      {"beyond the area closes the dialog",
       true,
       {enter("0x10008000", "12 34")},
       {"Address is out of Chip Memory!"},
       1,
       {0xFF, 0xFF}},
      {"lowercase typed is taken as upper case",
       true,
       {enter("0x10000020", "ab cd")},
       {},
       1,
       {0xAB, 0xCD}},
  };
  // Each case starts from a blank image and cleared boxes, dialog records and info lines, so the
  // counts and bytes belong to that case only.
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::fill(s->mainImage.bytes.begin(), s->mainImage.bytes.end(), 0xFF);
    s->app.chipSelected = t.ready;
    s->app.fileLoaded = t.ready;
    s.host.boxes.clear();
    s.host.dialogsRun.clear();
    s->info.Clear();
    for (const Script& script : t.scripts)
      s.host.OnDialog<FixedSnModel>(script);
    ButtonCfgSNClick(*s);
    std::vector<std::string> boxes;
    for (const auto& b : s.host.boxes)
      boxes.push_back(b.text);
    EXPECT_EQ(boxes, t.boxes);
    EXPECT_EQ(s.host.dialogsRun.size(), t.dialogs);
    EXPECT_TRUE(s.host.dialogScripts.empty());
    EXPECT_EQ(
        std::vector<uint8_t>(s->mainImage.bytes.begin() + 0x20, s->mainImage.bytes.begin() + 0x22),
        t.mainAt0x20);
    // Without a chip and a loaded file, the guard stops before any report line is written.
    if (!t.ready) {
      EXPECT_TRUE(s->info.Lines().empty());
      continue;
    }
    // The size line first, the sum over both areas last, whatever the dialog did.
    const auto& lines = s->info.Lines();
    ASSERT_GE(lines.size(), 2u);
    // The end address in the size line is mainUsedSize - 1, the last programmed offset.
    EXPECT_NE(lines.front().find(Format("Chip Actual Programmed Data Size is: %dBytes/0x%0.8x.",
                                        {s->chip.mainUsedSize, s->chip.mainUsedSize - 1})),
              std::string::npos);
    EXPECT_NE(lines.back().find(Format("Chip ACC32 CheckSum is : 0x%0.8x", {s->sums.total})),
              std::string::npos);
    EXPECT_EQ(s->window.statusPanels[1], Format("Chip CheckSum: 0x%0.8x", {s->sums.total}));
  }
}

}  // namespace
}  // namespace dravon
