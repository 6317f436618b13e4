// Programming chains on simulated units: every channel on its own, driven by replies and ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "app/panel_binding.h"
#include "chips/families.h"
#include "chips/flash_driver.h"
#include "core/format.h"
#include "core/main_window_model.h"
#include "images/checksums.h"
#include "operations/chains.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using sim::Fault;
using sim::UnitOptions;
using test::SimBench;

int CountLines(Station& s, const std::string& end) {
  int n = 0;
  for (const auto& l : s.info.Lines()) {
    n += l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
  }
  return n;
}

// A bench with n found units, a chip chosen and an image loaded (a pattern over 20 KiB).
struct Job {
  explicit Job(int units, const std::string& chip = "ML630Q464", UnitOptions options = {})
      : b(std::vector<UnitOptions>(units, options)) {
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.chipSelected = 1;
    s.chip.chipName = chip;
    SetupLapis(s, chip, chip == "ML630Q464" ? 0 : 12);
    s.chip.vendor = kVendorLapis;
    if (s.chip.usesDriver) LoadFlashDriver(s);
    for (size_t i = 0; i < 20 * 1024; ++i)
      s.mainImage.bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    s.chip.mainUsedSize = 20 * 1024 + 256;
    ShowImageChecksums(s);
    s.app.fileLoaded = 1;
    b.host.boxes.clear();
  }
  bool AllIdle() {
    return std::none_of(b->channels.begin(), b->channels.end(),
                        [](const Channel& c) { return c.busy; });
  }
  bool Run(double maxMs = 60000) {
    return b.RunUntil([this] { return AllIdle(); }, maxMs);
  }
  int Count(const std::string& end) { return CountLines(b.station(), end); }
  std::vector<uint8_t> Commands(int unit) { return b.unit(unit).Commands(); }

  SimBench b;
};

TEST(Operations, AutoSequenceOnTenChannels) {
  Job j(10);
  AutoSpdBtnClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("Chip programming Successed!"), 10);
  for (int u = 0; u < 10; ++u) {
    const auto& chip = j.b.unit(u).ChipMain();
    EXPECT_TRUE(
        std::equal(chip.begin(), chip.begin() + 20 * 1024 + 256, j.b->mainImage.bytes.begin()))
        << u;
    EXPECT_EQ(j.b->channels[u].gauge.colour, GaugeColour::Blue);
  }
  const auto c = j.Commands(0);
  for (uint8_t code : {0x5A, 0x99, 0x9D, 0x94}) {
    EXPECT_EQ(std::count(c.begin(), c.end(), code), 0) << int(code);  // no data flash steps
  }
  // 21 KiB: six program blocks, six read-back blocks.
  EXPECT_EQ(std::count(c.begin(), c.end(), 0x95), 6);
  EXPECT_EQ(std::count(c.begin(), c.end(), 0x9B), 6);
}

TEST(Operations, NotBlankOrProtectedChipsAreErasedFirst) {
  Job j(3);
  j.b.unit(0).SetFault(Fault::NotBlank, true);
  j.b.unit(1).SetFault(Fault::ProtectedChip, true);
  AutoSpdBtnClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("C1 : Chip is not blank, do erasing......"), 1);
  EXPECT_EQ(j.Count("C2 : Chip has been protected, do erasing......"), 1);
  EXPECT_EQ(j.Count("Chip programming Successed!"), 3);
}

TEST(Operations, EraseWaitsLonger) {
  Job j(1);
  StartErase(j.b.station(), 0, "Do Chip Erase......");
  EXPECT_EQ(j.b->channels[0].state, ChannelState::Erase);
  EXPECT_EQ(j.b->channels[0].timeoutTicks, 2000);
  EXPECT_EQ(j.b->channels[0].tickProgress, 1);
}

TEST(Operations, BlankCheckAloneOnADirtyChipFails) {
  Job j(1);
  j.b.unit(0).SetFault(Fault::NotBlank, true);
  SpdBtnBlankChkClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("C1 : Chip is not blank!"), 1);
  EXPECT_EQ(j.b->channels[0].gauge.colour, GaugeColour::Red);
}

TEST(Operations, AccessProtectedChipEndsTheChain) {
  UnitOptions o;
  o.protectCode = 227;  // not one of the codes that lead to an erase
  Job j(1, "ML630Q464", o);
  j.b.unit(0).SetFault(Fault::ProtectedChip, true);
  AutoSpdBtnClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("C1 : ISP Mode Chip Erase/Access Protect is set!"), 1);
  EXPECT_EQ(j.Count("do erasing......"), 0);
}

TEST(Operations, VerifyMismatchInTheLastBlock) {
  UnitOptions o;
  o.differenceAt = 20 * 1024 + 5;  // in the last block
  Job j(2, "ML630Q464", o);
  j.b.unit(0).SetFault(Fault::VerifyDifference, true);
  j.b.host.answers = {false};  // Abort at the first mismatch box
  AutoSpdBtnClick(j.b.station());
  ASSERT_TRUE(j.Run());
  ASSERT_FALSE(j.b.host.boxes.empty());
  EXPECT_EQ(j.b.host.boxes[0].text, "Chip 1: Address=0x10005005,Buffer=0xFF,Chip=0xA5");
  EXPECT_EQ(j.Count("C1 : Chip Data Verify error!"), 1);
  EXPECT_EQ(j.Count("C2 : Chip programming Successed!"), 1);  // the other channel went on
}

// A verify that finds differences names each by its chip address, main flash and data flash
// each from their own base, in the box and in a line of the channel; a line after the boxes
// counts every differing byte of the block, also those the operator stopped the boxes before, and
// the read-back diff keeps the first of them. The units' chips hold the image with bytes changed.
struct ChangedRange {
  uint32_t from;  // index into the flash's image
  uint32_t count;
  uint8_t mask;  // the chip holds the image's byte XOR mask
};

struct DiffCase {
  const char* name;
  std::function<void(Station&)> chip;
  bool dataFlash;
  std::vector<ChangedRange> changes;
  std::deque<bool> answers;     // Yes goes on to the next difference, Abort stops the boxes
  std::vector<uint32_t> boxed;  // the chip addresses the boxes name, in order
  std::string countLine;
  uint32_t differing;
};

void ChooseLapis(Station& s) {
  SetupLapis(s, "ML630Q464", 0);
  s.chip.vendor = kVendorLapis;
}
void ChooseIndie(Station& s) {
  SetupIndie(s, "IND83209", 0);
  s.chip.vendor = kVendorIndie;
}
void ChooseAucu(Station& s) {
  SetupAucu(s);
  s.chip.vendor = kVendorAucuic;
}

TEST(VerifyDifferences, NamedByChipAddressAndCounted) {
  const DiffCase cases[] = {
      {"main flash from 0",
       ChooseIndie,
       false,
       {{0x1005, 1, 0x5A}},
       {true},
       {0x00001005},
       "C1 : Verify of the block at 0x00001000 (4096 bytes): 1 byte(s) differ from the buffer.",
       1},
      {"main flash from 0x10000000",
       ChooseLapis,
       false,
       {{0x2003, 1, 0x01}, {0x2100, 1, 0x80}, {0x2FFF, 1, 0xFF}},
       {true, true, true},
       {0x10002003, 0x10002100, 0x10002FFF},
       "C1 : Verify of the block at 0x10002000 (4096 bytes): 3 byte(s) differ from the buffer.",
       3},
      {"a whole block, stopped at the first box",
       ChooseAucu,
       false,
       {{0x1000, 4096, 0x0F}},
       {false},
       {0x03001000},
       "C1 : Verify of the block at 0x03001000 (4096 bytes): 4096 byte(s) differ from the "
       "buffer.",
       4096},
      {"data flash from its own base",
       ChooseAucu,
       true,
       {{0x1010, 2, 0x33}},
       {false},
       {0x03027010},
       "C1 : Verify of the block at 0x03027000 (4096 bytes): 2 byte(s) differ from the buffer.",
       2},
      {"the short last block of data flash",
       ChooseLapis,
       true,
       {{0x7FF, 1, 0x01}},
       {true},
       {0x180007FF},
       "C1 : Verify of the block at 0x18000000 (2048 bytes): 1 byte(s) differ from the buffer.",
       1},
  };
  for (const DiffCase& t : cases) {
    SCOPED_TRACE(t.name);
    Job j(1);
    Station& s = j.b.station();
    t.chip(s);
    if (s.chip.usesDriver) LoadFlashDriver(s);
    for (size_t i = 0; i < s.chip.eepSize; ++i)
      s.eepImage[i] = static_cast<uint8_t>(i * 7 + 3);
    s.panel.settings.programDataFlash = t.dataFlash;
    std::vector<uint8_t>& image = t.dataFlash ? s.eepImage : s.mainImage.bytes;
    std::vector<uint8_t>& chip = t.dataFlash ? j.b.unit(0).ChipEep() : j.b.unit(0).ChipMain();
    std::copy(s.mainImage.bytes.begin(), s.mainImage.bytes.begin() + s.chip.mainSize,
              j.b.unit(0).ChipMain().begin());
    std::copy(s.eepImage.begin(), s.eepImage.begin() + s.chip.eepSize,
              j.b.unit(0).ChipEep().begin());
    for (const ChangedRange& r : t.changes) {
      for (uint32_t i = r.from; i < r.from + r.count; ++i)
        chip[i] = image[i] ^ r.mask;
    }
    j.b.host.answers = t.answers;
    // The box keeps events flowing: whatever reaches the channel's packet area meanwhile changes
    // neither the later boxes nor the count.
    j.b.host.whileAsking = [&s] {
      std::fill(s.channels[0].packet.begin(), s.channels[0].packet.end(), 0xEE);
    };
    SpdBtnVerifyClick(s);
    ASSERT_TRUE(j.Run());

    const uint32_t base = t.dataFlash ? s.chip.eepBase : s.chip.mainBase;
    std::vector<std::string> expected;
    for (uint32_t address : t.boxed) {
      const uint8_t meant = image[address - base];
      expected.push_back(Format("Chip 1: Address=0x%0.8x,Buffer=0x%0.2x,Chip=0x%0.2x",
                                {address, meant, chip[address - base]}));
    }
    std::vector<std::string> boxes;
    for (const auto& box : j.b.host.boxes)
      boxes.push_back(box.text);
    EXPECT_EQ(boxes, expected);
    for (const std::string& text : expected)
      EXPECT_EQ(j.Count("C1 : " + text), 1) << text;
    EXPECT_EQ(j.Count(t.countLine), 1);
    EXPECT_EQ(j.Count("C1 : Chip Data Verify error!"), 1);
    EXPECT_EQ(s.channels[0].gauge.colour, GaugeColour::Red);

    const VerifyDiff& d = s.channels[0].verifyDiff;
    EXPECT_TRUE(d.present);
    EXPECT_EQ(d.dataFlash, t.dataFlash);
    EXPECT_EQ(d.differing, t.differing);
    EXPECT_EQ(d.kept, std::min<uint32_t>(t.differing, kKeptVerifyDifferences));
    if (d.kept == 0) continue;
    EXPECT_EQ(d.first[0].address, t.boxed[0]);
    const VerifyDifference& last = d.first[d.kept - 1];
    EXPECT_EQ(last.found, chip[last.address - base]);
    EXPECT_EQ(last.expected, image[last.address - base]);
    EXPECT_TRUE(s.verifyDiffReady);
  }
}

// A chip with 8 KiB of data flash whose halves differ: each 4 KiB block is programmed and
// compared with its own part of the image, so a chip whose second block holds the first block's
// bytes fails at the second block's first address.
TEST(DataFlash, EachBlockComparedWithItsOwnPart) {
  struct Case {
    const char* name;
    bool secondHoldsFirst;
  };
  for (const Case& t : {Case{"right", false}, Case{"second block holds the first", true}}) {
    SCOPED_TRACE(t.name);
    Job j(1, "ML630Q448");
    Station& s = j.b.station();
    ASSERT_EQ(s.chip.eepSize, 0x2000u);
    for (size_t i = 0; i < s.chip.eepSize; ++i)
      s.eepImage[i] = static_cast<uint8_t>(i * 7 + 3 + i / 4096 * 0x5A);
    ShowImageChecksums(s);
    s.panel.settings.programDataFlash = true;
    AutoSpdBtnClick(s);
    ASSERT_TRUE(j.Run());
    ASSERT_EQ(j.Count("C1 : Chip programming Successed!"), 1);
    std::vector<uint8_t>& chip = j.b.unit(0).ChipEep();
    ASSERT_TRUE(std::equal(s.eepImage.begin(), s.eepImage.begin() + 0x2000, chip.begin()));

    if (t.secondHoldsFirst) std::copy(chip.begin(), chip.begin() + 0x1000, chip.begin() + 0x1000);
    j.b.host.answers = {false};
    SpdBtnVerifyClick(s);
    ASSERT_TRUE(j.Run());
    if (!t.secondHoldsFirst) {
      EXPECT_EQ(j.Count("C1 : Chip Data Verify error!"), 0);
      EXPECT_TRUE(j.b.host.boxes.empty());
      continue;
    }
    EXPECT_EQ(j.Count("C1 : Chip Data Verify error!"), 1);
    ASSERT_FALSE(j.b.host.boxes.empty());
    EXPECT_EQ(j.b.host.boxes[0].text, Format("Chip 1: Address=0x%0.8x,Buffer=0x%0.2x,Chip=0x%0.2x",
                                             {0x18001000u, s.eepImage[0x1000], s.eepImage[0]}));
    EXPECT_EQ(j.Count("C1 : Verify of the block at 0x18001000 (4096 bytes): 4096 byte(s) differ "
                      "from the buffer."),
              1);
  }
}

TEST(Operations, VerifyInTheProgrammerForMl62q) {
  Job j(2, "ML62Q15x4");
  j.b->panel.settings.programOption = true;  // never written by this path
  AutoSpdBtnClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("Chip programming Successed!"), 2);
  const auto c = j.Commands(0);
  EXPECT_GT(std::count(c.begin(), c.end(), 0x92), 0);
  EXPECT_EQ(std::count(c.begin(), c.end(), 0x9B), 0);
  EXPECT_EQ(j.b.unit(0).CrcErrors(), 0);
}

TEST(Operations, DownloadWithDriverAndTheOfflineStart) {
  Job j(2);
  j.b->job.snInitial = 0;
  j.b->panel.settings.serialInitial = 100;
  j.b->panel.settings.serialGain = 2;
  SpdBtnDownLoadClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("Data Donwload Success!"), 2);
  EXPECT_EQ(j.b->app.downloadsDone, 2);
  for (int u = 0; u < 2; ++u) {
    EXPECT_TRUE(j.b.unit(u).Job().blockGood);
    EXPECT_EQ(j.b.unit(u).Job().snInitial, 100u + 2u * u);
    EXPECT_EQ(j.b.unit(u).DownloadedDriver().size(), 2048u);
    EXPECT_TRUE(j.b.unit(u).OfflineStarted());
    const auto& got = j.b.unit(u).DownloadedMain();
    ASSERT_GE(got.size(), 20u * 1024);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 20 * 1024, j.b->mainImage.bytes.begin()));
  }
}

TEST(Operations, UnattendedDownloadSendsNoOfflineStart) {
  Job j(1, "ML62Q15x4");
  j.b->app.unattended = 1;
  SpdBtnDownLoadClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_FALSE(j.b.unit(0).OfflineStarted());
  EXPECT_TRUE(j.b.unit(0).DownloadedDriver().empty());
}

TEST(Operations, ReadsOnChannelZero) {
  Job j(1);
  std::fill(j.b->mainImage.bytes.begin(), j.b->mainImage.bytes.end(), 0xFF);
  for (size_t i = 0; i < 0x8000; ++i)
    j.b.unit(0).ChipMain()[i] = static_cast<uint8_t>(i ^ 0x55);
  ReadChipMemory1Click(j.b.station());
  ASSERT_TRUE(j.Run());
  const auto c = j.Commands(0);
  EXPECT_EQ(std::count(c.begin(), c.end(), 0x9B), 8);
  EXPECT_TRUE(std::equal(j.b->mainImage.bytes.begin(), j.b->mainImage.bytes.begin() + 0x8000,
                         j.b.unit(0).ChipMain().begin()));
  EXPECT_EQ(j.Count("C1 : Main Flash Has been read out!"), 1);

  ReadEEPMemory1Click(j.b.station());
  ASSERT_TRUE(j.Run());
  const auto c2 = j.Commands(0);
  EXPECT_EQ(std::count(c2.begin(), c2.end(), 0x9D), 1);

  size_t before = j.b->info.Lines().size();
  ReadMG32xxChipID1Click(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b->info.Lines().size() - before, 1u + 34u);  // the announcement, then 34 lines

  // Cancelled (Cancel, Esc or the close box): nothing is sent, nothing is read.
  j.b.host.OnDialog<SetAddressModel>([](SetAddressModel&) { return false; });
  before = j.b->info.Lines().size();
  const size_t sent = j.Commands(0).size();
  ReadSpcAddressClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b->info.Lines().size(), before);
  EXPECT_EQ(j.Commands(0).size(), sent);

  j.b.host.OnDialog<SetAddressModel>([](SetAddressModel&) { return true; });  // OK, as shown
  ReadSpcAddressClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b->info.Lines().size() - before, 1u + 4u);  // heading and 64 / 16 rows
}

TEST(Operations, BusyChannelIsSkippedAndOthersRunOn) {
  Job j(2);
  j.b->channels[1].busy = 1;
  SpdBtnBlankChkClick(j.b.station());
  EXPECT_TRUE(j.b.port(1).writes.size() == 1);  // only the probe of the search
  j.b->channels[1].busy = 0;
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("C1 : Chip is Blank!"), 1);
  EXPECT_EQ(j.Count("C2 : Chip is Blank!"), 0);
}

TEST(Operations, SilentChannelTimesOutWhileTheOthersFinish) {
  Job j(3);
  j.b.unit(2).SetFault(Fault::NoReply, true);
  AutoSpdBtnClick(j.b.station());
  ASSERT_TRUE(j.Run(20000));
  EXPECT_EQ(j.Count("C3 : Command Executed Time Out!"), 1);
  EXPECT_EQ(j.Count("Chip programming Successed!"), 2);
}

// The serial numbers the information list says were given, in order.
std::vector<uint32_t> GivenNumbers(Station& s) {
  std::vector<uint32_t> numbers;
  const std::string mark = "Serial number 0x";
  for (const auto& l : s.info.Lines()) {
    const size_t at = l.find(mark);
    if (at != std::string::npos && l.find("is given") != std::string::npos) {
      numbers.push_back(
          static_cast<uint32_t>(std::stoul(l.substr(at + mark.size(), 8), nullptr, 16)));
    }
  }
  return numbers;
}

uint32_t ChipNumber(sim::Unit& u, uint32_t at) {
  const auto& m = u.ChipMain();
  return uint32_t{m[at]} << 24 | uint32_t{m[at + 1]} << 16 | uint32_t{m[at + 2]} << 8 | m[at + 3];
}

// The programmers' CRC16 worked out here bit by bit, apart from the program's own: shift right
// once, fold the byte in, 0x4A12 when a one fell out.
uint16_t IndependentCrc16(const uint8_t* bytes, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool low = (crc & 1) != 0;
    crc = static_cast<uint16_t>((crc >> 1) ^ bytes[i]);
    if (low) crc = static_cast<uint16_t>(crc ^ 0x4A12);
  }
  return crc;
}

// On-line serial numbers from first by gain, most significant byte first, at main flash offset.
void OnlineSerials(Station& s, uint64_t first, uint64_t gain, uint32_t offset) {
  s.panel.settings.serialNumbers = true;
  s.panel.onlineSerials = true;
  s.panel.settings.serialBigEndian = true;
  s.panel.settings.serialInitial = first;
  s.panel.settings.serialGain = gain;
  s.panel.settings.serialAddress = s.chip.mainBase + offset;
}

// Every chip of a click gets its own number, on the chip and verified, with or without option
// bytes, with the verify on the PC and in the programmer; the next click goes on after them.
TEST(SerialNumbers, EachChipItsOwnNumberVerified) {
  struct Case {
    const char* chip;
    bool options;
  };
  for (const Case& k :
       {Case{"ML630Q464", false}, Case{"ML630Q464", true}, Case{"ML62Q15x4", false}}) {
    SCOPED_TRACE(std::string(k.chip) + (k.options ? " with option bytes" : ""));
    Job j(4, k.chip);
    Station& s = j.b.station();
    s.panel.settings.programOption = k.options;
    OnlineSerials(s, 0x12345678, 3, 0x100);
    AutoSpdBtnClick(s);
    EXPECT_EQ(s.mainImage.bytes[0x100], static_cast<uint8_t>(0x100 * 31 + 7));  // image untouched
    EXPECT_EQ(s.panel.settings.serialInitial, 0x12345684u);  // the next unused number, at once
    ASSERT_TRUE(j.Run());
    EXPECT_EQ(j.Count(k.options ? "Write Option Byte Successed!" : "Chip programming Successed!"),
              4);
    for (int u = 0; u < 4; ++u) {
      const uint32_t expected = 0x12345678u + 3u * u;
      EXPECT_EQ(ChipNumber(j.b.unit(u), 0x100), expected) << u;
      EXPECT_EQ(j.Count(Format("C%d : Chip with serial number 0x%0.8x passed.", {u + 1, expected})),
                1);
      // Every other byte is the image's.
      auto chip = j.b.unit(u).ChipMain();
      std::copy(s.mainImage.bytes.begin() + 0x100, s.mainImage.bytes.begin() + 0x104,
                chip.begin() + 0x100);
      EXPECT_TRUE(
          std::equal(chip.begin(), chip.begin() + s.chip.mainUsedSize, s.mainImage.bytes.begin()));
      // The configuration its commands carried holds the CRC and the sum of the bytes this chip
      // holds, its own number in place, and the unit found them right.
      const std::vector<uint8_t>& held = j.b.unit(u).ChipMain();
      const std::vector<uint8_t>& cfg = j.b.unit(u).LastConfig();
      ASSERT_EQ(cfg.size(), 80u);
      uint16_t sum = 0;
      for (size_t i = 0; i < s.chip.mainUsedSize; ++i)
        sum = static_cast<uint16_t>(sum + held[i]);
      EXPECT_EQ(cfg[48] | cfg[49] << 8, IndependentCrc16(held.data(), s.chip.mainUsedSize)) << u;
      EXPECT_EQ(cfg[50] | cfg[51] << 8, sum) << u;
      EXPECT_EQ(j.b.unit(u).SumMismatches(), 0) << u;
    }
    for (int u = 0; u < 4; ++u)
      j.b.unit(u).SetFault(Fault::NotBlank, true);
    AutoSpdBtnClick(s);
    ASSERT_TRUE(j.Run());
    EXPECT_EQ(ChipNumber(j.b.unit(0), 0x100), 0x12345684u);
    EXPECT_EQ(ChipNumber(j.b.unit(3), 0x100), 0x1234568Du);
    EXPECT_EQ(s.panel.settings.serialInitial, 0x12345690u);
  }
}

// A click while one channel still runs gives new numbers to the idle ones only; no number is
// given twice, and the running chip keeps its own.
TEST(SerialNumbers, SecondClickWhileOneChannelRuns) {
  UnitOptions o;
  o.replyDelayMs = 300;
  Job j(4, "ML630Q464", o);
  Station& s = j.b.station();
  OnlineSerials(s, 1000, 1, 0x200);
  j.b.unit(3).SetFault(Fault::ReplyDelay, true);
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.b.RunUntil(
      [&] { return !s.channels[0].busy && !s.channels[1].busy && !s.channels[2].busy; }, 20000));
  ASSERT_TRUE(s.channels[3].busy);
  for (int u = 0; u < 3; ++u)
    j.b.unit(u).SetFault(Fault::NotBlank, true);
  AutoSpdBtnClick(s);
  j.b.unit(3).SetFault(Fault::ReplyDelay, false);
  ASSERT_TRUE(j.Run());
  std::vector<uint32_t> given = GivenNumbers(s);
  EXPECT_EQ(given, (std::vector<uint32_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006}));
  EXPECT_EQ(ChipNumber(j.b.unit(3), 0x200), 1003u);
  EXPECT_EQ(ChipNumber(j.b.unit(0), 0x200), 1004u);
  EXPECT_EQ(ChipNumber(j.b.unit(2), 0x200), 1006u);
  EXPECT_EQ(j.Count("Chip programming Successed!"), 7);
}

// A number past the loaded data widens what is programmed and verified; a failed chip's number
// is reported and not given again.
TEST(SerialNumbers, PastTheDataAndOnAFailedChip) {
  UnitOptions o;
  o.differenceAt = 0x10;
  Job j(2, "ML630Q464", o);
  Station& s = j.b.station();
  j.b.unit(1).SetFault(Fault::VerifyDifference, true);
  j.b.host.answers = {false};
  OnlineSerials(s, 7, 1, 0x7000);  // the data ends at 20.25 KiB
  AutoSpdBtnClick(s);
  EXPECT_EQ(s.chip.mainUsedSize, 0x7004u);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(ChipNumber(j.b.unit(0), 0x7000), 7u);
  EXPECT_EQ(j.Count("C1 : Chip with serial number 0x00000007 passed."), 1);
  EXPECT_EQ(
      j.Count("C2 : Chip with serial number 0x00000008 failed; the number is not given again."), 1);
  AutoSpdBtnClick(s);
  EXPECT_EQ(GivenNumbers(s), (std::vector<uint32_t>{7, 8, 9, 10}));
}

// A number that cannot be placed, a gain of 0 or a number that does not parse stops the command
// with one box, before any channel starts.
TEST(SerialNumbers, RefusedBeforeAnyChannelStarts) {
  struct Case {
    uint64_t first;
    uint64_t gain;
    uint32_t offset;
    const char* typed;  // typed into the window's first number instead
  };
  for (const Case& k : {Case{1, 1, 0x7FFE, nullptr}, Case{1, 1, 0x8000, nullptr},
                        Case{1, 0, 0x100, nullptr}, Case{1, 1, 0x100, "zz"}}) {
    SCOPED_TRACE(std::to_string(k.first) + " " + std::to_string(k.gain) + " " +
                 std::to_string(k.offset) + " " + (k.typed ? k.typed : ""));
    Job j(2);
    Station& s = j.b.station();
    OnlineSerials(s, k.first, k.gain, k.offset);
    if (k.typed) {
      BindPanel(s);
      s.window["SNEdit1"].text = k.typed;
    }
    const size_t before = j.b.port(0).writes.size();
    AutoSpdBtnClick(s);
    EXPECT_EQ(j.b.host.boxes.size(), 1u);
    EXPECT_EQ(j.b.port(0).writes.size(), before);
    EXPECT_FALSE(s.channels[0].busy);
    EXPECT_TRUE(GivenNumbers(s).empty());
  }
}

// Off-line, the programmers step by gain × programmers in 16 bits; a step that does not fit would
// give two chips one number, so the download is refused.
TEST(SerialNumbers, OfflineStepMustFit) {
  Job j(2);
  Station& s = j.b.station();
  s.panel.settings.serialNumbers = true;
  s.panel.settings.serialInitial = 1;
  s.panel.settings.serialGain = 0x8000;  // 2 × 0x8000 = 0x10000
  SpdBtnDownLoadClick(s);
  ASSERT_EQ(j.b.host.boxes.size(), 1u);
  EXPECT_FALSE(s.channels[0].busy);
  s.panel.settings.serialGain = 0x7FFF;
  SpdBtnDownLoadClick(s);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b.unit(1).Job().snStep, 0xFFFE);
}

// A reply held back past the time-out reaches the PC after the operator started again: it must
// never be taken for the new command's answer, so a chip that differs never ends as a success.
TEST(StaleReplies, HeldBackReplyNeverPassesAWrongChip) {
  for (bool differs : {true, false}) {
    for (int gap = 0; gap <= 1000; gap += 100) {
      SCOPED_TRACE(Format("gap %d ms, chip differs %d", {gap, differs ? 1 : 0}));
      UnitOptions o;
      o.replyDelayMs = 6000;
      o.differenceAt = 0x123;
      Job j(1, "ML630Q464", o);
      Station& s = j.b.station();
      j.b.unit(0).SetFault(Fault::ReplyDelay, true);
      j.b.unit(0).SetFault(Fault::VerifyDifference, differs);
      j.b.host.answers = {false, false, false};
      AutoSpdBtnClick(s);
      ASSERT_TRUE(j.Run(5500));
      EXPECT_EQ(j.Count("C1 : Command Executed Time Out!"), 1);
      j.b.unit(0).SetFault(Fault::ReplyDelay, false);
      j.b.Step(gap);
      AutoSpdBtnClick(s);  // the operator presses Enter again
      ASSERT_TRUE(j.Run(30000));
      EXPECT_EQ(j.Count("Chip programming Successed!"), differs ? 0 : 1);
      EXPECT_EQ(j.Count("Chip is Blank!"), 1);
      if (differs) {
        EXPECT_EQ(j.Count("C1 : Chip Data Verify error!"), 1);
        EXPECT_EQ(s.channels[0].gauge.colour, GaugeColour::Red);
      } else {
        EXPECT_TRUE(std::equal(s.mainImage.bytes.begin(), s.mainImage.bytes.begin() + 20 * 1024,
                               j.b.unit(0).ChipMain().begin()));
      }
    }
  }
}

// A read on channel 0 while it runs the automatic sequence is refused and changes nothing: the
// sequence ends with the whole image on the chip.
TEST(BusyChannel, ReadDuringAutoIsRefused) {
  UnitOptions paced;
  paced.pace = true;
  Job j(2, "ML630Q464", paced);
  Station& s = j.b.station();
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.b.RunUntil(
      [&] {
        return s.channels[0].state == ChannelState::ProgramMain && s.channels[0].blockIndex >= 8;
      },
      20000));
  for (auto read : {ReadChipMemory1Click, ReadEEPMemory1Click, ReadOptionByte1Click,
                    ReadChipCheckSum1Click, ReadMG32xxChipID1Click, ReadSpcAddressClick,
                    StartOfflineProgrm1Click, BitBtnFindDevClick}) {
    read(s);
  }
  EXPECT_EQ(j.b.host.boxes.size(), 8u);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("Chip programming Successed!"), 2);
  for (int u = 0; u < 2; ++u) {
    EXPECT_TRUE(std::equal(s.mainImage.bytes.begin(), s.mainImage.bytes.begin() + 20 * 1024 + 256,
                           j.b.unit(u).ChipMain().begin()));
  }
  const auto c = j.Commands(0);
  EXPECT_EQ(std::count(c.begin(), c.end(), 0x9B), 6);  // only the verify's read-back
}

// A read that does not complete leaves the images as they were.
TEST(BusyChannel, FailedReadKeepsTheImage) {
  UnitOptions paced;
  paced.pace = true;
  Job j(1, "ML630Q464", paced);
  Station& s = j.b.station();
  for (size_t i = 0; i < 0x8000; ++i)
    j.b.unit(0).ChipMain()[i] = static_cast<uint8_t>(i ^ 0x55);
  const std::vector<uint8_t> before(s.mainImage.bytes.begin(), s.mainImage.bytes.begin() + 0x8000);
  ReadChipMemory1Click(s);
  ASSERT_TRUE(j.b.RunUntil([&] { return s.channels[0].blockIndex >= 12; }, 20000));
  j.b.unit(0).SetFault(Fault::NoReply, true);
  ASSERT_TRUE(j.Run(20000));
  EXPECT_EQ(j.Count("C1 : Command Executed Time Out!"), 1);
  EXPECT_EQ(j.Count("C1 : The read did not complete; the buffers are unchanged."), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), s.mainImage.bytes.begin()));
  EXPECT_TRUE(s.app.fileLoaded);
}

// A command that cannot be written ends its channel at once, with the port named.
TEST(BusyChannel, UnsentCommandEndsTheChannelAtOnce) {
  Job j(2);
  Station& s = j.b.station();
  j.b.port(1).Close();
  AutoSpdBtnClick(s);
  EXPECT_FALSE(s.channels[1].busy);
  EXPECT_EQ(s.channels[1].gauge.colour, GaugeColour::Red);
  EXPECT_EQ(j.Count("C2 : The command could not be sent: port sim1 is closed or the write failed!"),
            1);
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("C1 : Chip programming Successed!"), 1);
}

}  // namespace
}  // namespace dravon
