// The link as a serial device allows it: programmers that repeat no command code in their
// replies, traffic that is not the awaited reply, and the identity replies of a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "chips/families.h"
#include "chips/flash_driver.h"
#include "core/bytes.h"
#include "core/format.h"
#include "images/checksums.h"
#include "link/commands.h"
#include "link/packet_codec.h"
#include "link/result_codes.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "operations/firmware_upgrade.h"
#include "operations/receive.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using sim::Fault;
using sim::UnitOptions;
using test::SimBench;

UnitOptions NoEcho() {
  UnitOptions o;
  o.noEcho = true;
  return o;
}

// A bench of found units with a chip chosen and a 20 KiB pattern loaded.
struct Line {
  Line(std::vector<UnitOptions> units, const std::string& chip = "ML630Q464")
      : b(std::move(units)) {
    b.LoadFirmware();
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
    ShowImageChecksums(s);  // as a load does: the programmers check them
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
  int Count(const std::string& end) {
    int n = 0;
    for (const auto& l : b->info.Lines())
      n += l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    return n;
  }
  int Sent(int unit, uint8_t code) {
    const auto& c = b.unit(unit).Commands();
    return static_cast<int>(std::count(c.begin(), c.end(), code));
  }
  bool ChipHoldsImage(int unit) {
    const auto& chip = b.unit(unit).ChipMain();
    return std::equal(chip.begin(), chip.begin() + 20 * 1024, b->mainImage.bytes.begin());
  }

  SimBench b;
};

// A frame as a unit sends it: the packet (its CRC added when asked), stuffed, with its tail.
std::vector<uint8_t> FrameOf(std::vector<uint8_t> packet, bool addCrc = true) {
  if (addCrc) {
    const uint16_t crc = PacketCrc16N(packet.data(), static_cast<uint32_t>(packet.size()));
    packet.push_back(static_cast<uint8_t>(crc));
    packet.push_back(static_cast<uint8_t>(crc >> 8));
  }
  std::vector<uint8_t> frame(2 * packet.size() + 7);
  frame.resize(StuffFrame(packet.data(), packet.size(), frame.data(), frame.size()));
  return frame;
}

std::vector<uint8_t> StatusReport(uint8_t phase, bool balanced) {
  std::vector<uint8_t> r = {kStatusReportMark, phase, kResultSuccess, 8, 0, 16, 0, 0};
  uint8_t sum = 0;
  for (uint8_t b : r)
    sum = static_cast<uint8_t>(sum + b);
  r[7] = static_cast<uint8_t>(0 - sum + (balanced ? 0 : 1));
  return FrameOf(r, false);
}

// A status reply with no command code in its header: what any command of a no-echo unit gets.
std::vector<uint8_t> StatusReply(uint8_t code) {
  return FrameOf({0, 0, 0, 0, 0, 0, 1, 0, code});
}

void Inject(SimBench& b, int k, const std::vector<uint8_t>& bytes) {
  ReceiveData(b.station(), k, bytes.data(), bytes.size());
}

// Every operation of the tool bar on four units that repeat no command code: programmed and
// verified on the PC (ML630) and in the programmer (ML62Q, with its flash driver), then the job
// downloaded and started off line.
TEST(NoEcho, AutoAndDownloadOnFourUnits) {
  for (const char* chip : {"ML630Q464", "ML62Q15x4"}) {
    SCOPED_TRACE(chip);
    Line j(std::vector<UnitOptions>(4, NoEcho()), chip);
    ASSERT_EQ(j.b->app.devicesFound, 4);
    AutoSpdBtnClick(j.b.station());
    ASSERT_TRUE(j.Run());
    EXPECT_EQ(j.Count("Chip programming Successed!"), 4);
    EXPECT_EQ(j.Count("Command Executed Time Out!"), 0);
    for (int u = 0; u < 4; ++u)
      EXPECT_TRUE(j.ChipHoldsImage(u)) << u;

    SpdBtnDownLoadClick(j.b.station());
    ASSERT_TRUE(j.Run());
    EXPECT_EQ(j.Count("Data Donwload Success!"), 4);
    for (int u = 0; u < 4; ++u) {
      EXPECT_TRUE(j.b.unit(u).Job().blockGood) << u;
      EXPECT_TRUE(j.b.unit(u).OfflineStarted()) << u;
      const auto& got = j.b.unit(u).DownloadedMain();
      ASSERT_GE(got.size(), 20u * 1024);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + 20 * 1024, j.b->mainImage.bytes.begin()));
    }
  }
}

TEST(NoEcho, ReadsOnChannelZero) {
  Line j({NoEcho()});
  std::fill(j.b->mainImage.bytes.begin(), j.b->mainImage.bytes.end(), 0xFF);
  for (size_t i = 0; i < 0x8000; ++i)
    j.b.unit(0).ChipMain()[i] = static_cast<uint8_t>(i ^ 0x55);
  ReadChipMemory1Click(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("C1 : Main Flash Has been read out!"), 1);
  EXPECT_TRUE(std::equal(j.b->mainImage.bytes.begin(), j.b->mainImage.bytes.begin() + 0x8000,
                         j.b.unit(0).ChipMain().begin()));

  j.b.unit(0).ChipEep()[5] = 0x42;
  ReadEEPMemory1Click(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b->eepImage[5], 0x42);

  ReadChipCheckSum1Click(j.b.station());
  ASSERT_TRUE(j.Run());
  size_t before = j.b->info.Lines().size();
  ReadMG32xxChipID1Click(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b->info.Lines().size() - before, 1u + 34u);  // the announcement, then 34 lines

  j.b.host.OnDialog<SetAddressModel>([](SetAddressModel&) { return true; });
  before = j.b->info.Lines().size();
  ReadSpcAddressClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b->info.Lines().size() - before, 1u + 4u);
  EXPECT_EQ(j.Count("Command Executed Time Out!"), 0);
  EXPECT_EQ(j.Count("The programmer answered without the data asked for!"), 0);
}

// Four units on older firmware are upgraded block by block and found again with the new one.
TEST(NoEcho, FirmwareUpgradeOfFourUnits) {
  UnitOptions old = NoEcho();
  old.version = "V1.05";
  Line j(std::vector<UnitOptions>(4, old));
  ASSERT_TRUE(j.b.RunUntil(
      [&] {
        return std::none_of(j.b->channels.begin(), j.b->channels.end(),
                            [](const Channel& c) { return c.upgrading; });
      },
      30000));
  for (int u = 0; u < 4; ++u) {
    EXPECT_EQ(j.b.unit(u).FirmwareBlocks(), 28) << u;
    EXPECT_TRUE(j.b.unit(u).FirmwareEnded()) << u;
    EXPECT_EQ(j.b.unit(u).Version(), "V1.06") << u;
  }
  EXPECT_EQ(j.Count("Firmware Fpgrade Completed!"), 4);
}

// A reply that comes after its command timed out is never taken for a later command's, though
// nothing in it says which command it answers: the channel waits for a fresh identity first.
TEST(NoEcho, LateReplyAfterATimeOutIsNotTaken) {
  for (int gap : {0, 300, 1000}) {
    SCOPED_TRACE(Format("gap %d ms", {gap}));
    UnitOptions o = NoEcho();
    o.replyDelayMs = 6000;
    o.differenceAt = 0x123;
    Line j({o});
    j.b.unit(0).SetFault(Fault::ReplyDelay, true);
    j.b.unit(0).SetFault(Fault::VerifyDifference, true);
    j.b.host.answers = {false, false, false};
    AutoSpdBtnClick(j.b.station());
    ASSERT_TRUE(j.Run(5500));
    EXPECT_EQ(j.Count("C1 : Command Executed Time Out!"), 1);
    j.b.unit(0).SetFault(Fault::ReplyDelay, false);
    j.b.Step(gap);
    AutoSpdBtnClick(j.b.station());
    ASSERT_TRUE(j.Run(30000));
    EXPECT_EQ(j.Count("Chip programming Successed!"), 0);
    EXPECT_EQ(j.Count("C1 : Chip Data Verify error!"), 1);
  }
}

// The firmware command on a channel whose last command timed out: its late reply would pass for
// the first block's acknowledgement, so the probe goes first and the blocks follow its answer.
TEST(NoEcho, UpgradeAfterATimeOutResynchronisesFirst) {
  UnitOptions o = NoEcho();
  o.replyDelayMs = 6000;
  Line j({o});
  j.b.unit(0).SetFault(Fault::ReplyDelay, true);
  SpdBtnBlankChkClick(j.b.station());
  ASSERT_TRUE(j.Run(5500));
  EXPECT_EQ(j.Count("C1 : Command Executed Time Out!"), 1);
  j.b.unit(0).SetFault(Fault::ReplyDelay, false);
  const size_t before = j.b.port(0).writes.size();
  DoFirmwareUpgrade(j.b.station());
  ASSERT_GT(j.b.port(0).writes.size(), before);
  EXPECT_EQ(j.b.port(0).writes[before][1], kIdentifyFrame[1]);
  EXPECT_EQ(j.Count("C1 : Waiting for the programmer to answer before the next command......"), 1);
  ASSERT_TRUE(j.b.RunUntil([&j] { return j.b.unit(0).FirmwareEnded(); }, 30000));
  EXPECT_EQ(j.b.unit(0).FirmwareBlocks(), 28);
  EXPECT_EQ(j.Count("C1 : Programmer 1s Firmware Fpgrade Completed!"), 1);
}

// Without an echo the kind of a reply is all that tells it: data where a status belongs is no
// "done" (a blank check must not pass on it), and the channel is resynchronised after it.
TEST(NoEcho, DataWhereAStatusBelongsFails) {
  Line j({NoEcho()});
  j.b.unit(0).SetFault(Fault::NoReply, true);
  SpdBtnBlankChkClick(j.b.station());
  std::vector<uint8_t> data(8 + 16, 0);
  data[6] = 16;
  Inject(j.b, 0, FrameOf(data));
  EXPECT_FALSE(j.b->channels[0].busy);
  EXPECT_EQ(j.Count("C1 : Chip is Blank!"), 0);
  EXPECT_EQ(j.Count("C1 : The programmer answered with data where a status was awaited!"), 1);
  EXPECT_TRUE(j.b->channels[0].needsResync);
}

// A damaged frame may have been noise rather than the reply, which may still come: after it the
// channel is resynchronised before its next command, and that command then runs.
TEST(NoEcho, DamagedReplyResynchronisesTheChannel) {
  Line j({NoEcho()});
  j.b.unit(0).SetFault(Fault::WrongCrc, true);
  SpdBtnBlankChkClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.b->channels[0].gauge.colour, GaugeColour::Red);
  EXPECT_TRUE(j.b->channels[0].needsResync);
  j.b.unit(0).SetFault(Fault::WrongCrc, false);
  SpdBtnBlankChkClick(j.b.station());
  ASSERT_TRUE(j.Run());
  EXPECT_EQ(j.Count("C1 : Chip is Blank!"), 1);
}

// A unit that stopped answering ends its channel by the time-out, whatever else it sends: status
// reports (they only report), status reports with a wrong check byte, and, while the channel
// waits for the identity that resynchronises it, replies that are not that identity.
TEST(Silence, ReportsAndStrayFramesNeverKeepAChannelAlive) {
  struct Traffic {
    double firstMs;
    double everyMs;
    std::vector<uint8_t> frame;
  };
  Line j(std::vector<UnitOptions>(4));
  for (int u = 0; u < 4; ++u)
    j.b.unit(u).SetFault(Fault::NoReply, true);
  auto runWith = [&j](const std::vector<Traffic>& traffic) {
    std::vector<double> next;
    for (const Traffic& t : traffic)
      next.push_back(j.b.now + t.firstMs);
    // Far more than any time-out: today's fault keeps the channels busy for ever.
    const double end = j.b.now + 120000;
    while (!j.AllIdle() && j.b.now < end) {
      j.b.Step(10);
      for (size_t k = 0; k < traffic.size(); ++k) {
        if (j.b.now < next[k]) continue;
        Inject(j.b, static_cast<int>(k), traffic[k].frame);
        next[k] += traffic[k].everyMs;
      }
    }
    return j.AllIdle();
  };

  AutoSpdBtnClick(j.b.station());
  ASSERT_TRUE(runWith({{1000, 2500, StatusReport(kPhaseBlankCheck, true)},
                       {1000, 8000, StatusReport(kPhaseProgramMain, true)},
                       {500, 1000, StatusReport(kPhaseErase, false)},
                       {1500, 2000, StatusReport(kPhaseVerifyMain, true)}}));
  EXPECT_EQ(j.Count("Command Executed Time Out!"), 4);

  AutoSpdBtnClick(j.b.station());
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(j.b->channels[k].state, ChannelState::Resync) << k;
  const std::vector<uint8_t> stray = StatusReply(kResultSuccess);
  ASSERT_TRUE(runWith({{500, 1000, stray},
                       {500, 1000, stray},
                       {1000, 2500, StatusReport(kPhaseBlankCheck, true)},
                       {500, 1000, StatusReport(kPhaseErase, false)}}));
  EXPECT_EQ(j.Count("Command Executed Time Out!"), 8);
  EXPECT_EQ(j.Count("Chip is Blank!"), 0);
}

// The identity replies of a search: one with an empty text names no programmer, and one whose
// CRC is wrong is no answer at all.
TEST(DiscoveryReplies, EmptyIdentityAndWrongCrc) {
  std::vector<uint8_t> empty(28, 0);
  empty[0] = 0xA3;
  empty[1] = 0xA5;
  empty[2] = 0x35;
  std::vector<uint8_t> named(28, 0);
  named[0] = 0xA3;
  named[1] = 0xA5;
  named[2] = 0x35;
  const std::string text = "DravonQ40LAP V1.06";
  named[6] = static_cast<uint8_t>(text.size());
  named.insert(named.end(), text.begin(), text.end());
  named.push_back(0);
  // The text changed after its CRC was taken: "DravonQ40LAP W1.06".
  std::vector<uint8_t> badCrc = FrameOf(named);
  *std::find(badCrc.begin(), badCrc.end(), 'V') = 'W';

  SimBench b(std::vector<UnitOptions>(3));
  for (int u = 0; u < 3; ++u)
    b.unit(u).SetFault(Fault::NoReply, true);
  FindDevices(b.station());
  b.Step(300);  // the probes have gone out
  Inject(b, 0, FrameOf(empty));
  Inject(b, 1, badCrc);
  Inject(b, 2, FrameOf(named));
  b.Step(3000);
  auto lines = [&b](const std::string& end) {
    int n = 0;
    for (const auto& l : b->info.Lines())
      n += l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    return n;
  };
  EXPECT_EQ(lines("C1 : No Dvice Found!"), 1);
  EXPECT_EQ(lines("C2 : No Dvice Found!"), 0);
  EXPECT_EQ(lines("C2 : Find Device: DravonQ40LAP V1.06!"), 0);
  EXPECT_EQ(
      lines("C2 : No programmer answered on port sim1: check the cable, then press Connect Dev."),
      1);
  EXPECT_EQ(lines("C3 : Find Device: DravonQ40LAP V1.06!"), 1);
  EXPECT_FALSE(b->channels[0].found);
  EXPECT_FALSE(b->channels[1].found);
  EXPECT_TRUE(b->channels[2].found);
  EXPECT_EQ(b->app.devicesFound, 1);
}

}  // namespace
}  // namespace dravon
