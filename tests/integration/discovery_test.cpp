// Finding programmers on simulated units: identities, boot loaders, upgrades, silence, garbage.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/format.h"
#include "link/commands.h"
#include "link/firmware_file.h"
#include "link/packet_codec.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "operations/firmware_upgrade.h"
#include "operations/receive.h"
#include "support/sim_bench.h"

#include <algorithm>
#include <filesystem>

namespace dravon {
namespace {

using sim::Fault;
using sim::UnitOptions;
using test::SimBench;

bool HasLine(Station& s, const std::string& end) {
  for (const auto& l : s.info.Lines()) {
    if (l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0)
      return true;
  }
  return false;
}

UnitOptions Version(const char* v) {
  UnitOptions o;
  o.version = v;
  return o;
}

TEST(Discovery, TenUnitsWithUpgradesAndANewSearchAfterThem) {
  std::vector<UnitOptions> units(10, Version("V1.06"));
  units[1].bootLoader = true;
  units[2].version = "V1.05";
  units[4].identity = "SomeOtherBox V2.00";
  SimBench b(units);
  b.unit(3).SetFault(Fault::NoReply, true);
  b.LoadFirmware();
  ASSERT_EQ(b->app.firmwareValid, 1);

  Timer2Timer(b.station());  // the first search
  EXPECT_EQ(b->app.channelCount, 10);
  b.FinishSearch();
  EXPECT_EQ(b->app.devicesFound, 7) << "all but the boot loader, the silent and the foreign one";
  EXPECT_FALSE(b->channels[3].found);
  EXPECT_FALSE(b->channels[4].found);
  EXPECT_TRUE(HasLine(b.station(), "C5 : No Dvice Found!"));
  EXPECT_TRUE(HasLine(b.station(), "C1 : Find Device: DravonQ40LAP V1.06!"));
  EXPECT_TRUE(HasLine(b.station(), "C2 : Start to Upgrade Programmer 2s Firmware......"));

  ASSERT_TRUE(
      b.RunUntil([&] { return !b->channels[1].upgrading && !b->channels[2].upgrading; }, 10000));
  EXPECT_EQ(b.unit(1).FirmwareBlocks(), 28);
  EXPECT_TRUE(b.unit(1).FirmwareEnded());
  // What the boot loader unmasked is the file's image, three bytes of every four.
  const auto& image = b->firmware.buffer;
  const auto& got = b.unit(1).Firmware();
  ASSERT_GE(got.size(), 28u * 2048);
  bool same = true;
  for (size_t i = 0; i < 28u * 2048; ++i) {
    if (i % 4 != 3 && got[i] != image[i]) same = false;
  }
  EXPECT_TRUE(same);
  EXPECT_TRUE(HasLine(b.station(), "C2 : Programmer 2s Firmware Fpgrade Completed!"));

  // A new search once no channel is upgrading, 500 ms later: counted by Timer2, never slept.
  for (int tick = 0; tick < 11; ++tick)
    Timer2Timer(b.station());
  b.FinishSearch();
  EXPECT_EQ(b.host.waitedMs, 0);
  EXPECT_TRUE(b->channels[1].found);
  EXPECT_TRUE(HasLine(b.station(), "C2 : Find Device: DravonQ40LAP V1.06!"));
  EXPECT_EQ(b->app.devicesFound, 8);  // the silent and the foreign unit are still not found
  EXPECT_EQ(b.unit(2).FirmwareBlocks(), 28);
  EXPECT_TRUE(b->app.timer2Enabled);
}

TEST(Discovery, AllFoundStopsTimer2) {
  SimBench b(std::vector<UnitOptions>(3, Version("V1.06")));
  b.LoadFirmware();
  Timer2Timer(b.station());
  b.FinishSearch();
  Timer2Timer(b.station());
  EXPECT_EQ(b->app.devicesFound, 3);
  EXPECT_FALSE(b->app.timer2Enabled);
}

TEST(Discovery, RepliesInAnyPiecesWithNoiseStillIdentify) {
  SimBench b(std::vector<UnitOptions>(3, Version("V1.06")));
  b.unit(0).SetFault(Fault::OneByteChunks, true);
  b.unit(1).SetFault(Fault::Noise, true);
  b.unit(2).SetFault(Fault::Garbage, true);  // 9 KiB after the reply: no harm
  b.Search();
  b.Step(50);
  EXPECT_EQ(b->app.devicesFound, 3);
}

TEST(Discovery, BrokenRepliesAreDroppedQuietly) {
  SimBench b(std::vector<UnitOptions>(2, Version("V1.06")));
  b.unit(0).SetFault(Fault::BadEscape, true);
  b.unit(1).SetFault(Fault::WrongCrc, true);  // a damaged identity is no answer either
  b.Search();
  EXPECT_FALSE(b->channels[0].found);
  EXPECT_FALSE(b->channels[1].found);
  EXPECT_FALSE(HasLine(b.station(), "C1 : No Dvice Found!"));
  EXPECT_FALSE(HasLine(b.station(), "C2 : No Dvice Found!"));
}

// A listed port that will not open is said, with what to do, and the others are still searched.
TEST(Discovery, PortThatWillNotOpenIsSkipped) {
  SimBench b(std::vector<UnitOptions>(3, Version("V1.06")));
  test::WriteFile(b.dir.File("ConfigDqg.ini"),
                  "[Connection]\nDEV1=sim0\nDEV2=nothere\nDEV3=sim2\n");
  b.Search();
  ASSERT_EQ(b.host.boxes.size(), 1u);
  EXPECT_EQ(b.host.boxes[0].text.rfind("Error opening serial port:nothere", 0), 0u);
  EXPECT_TRUE(
      HasLine(b.station(), "C2 : Check the cable of port nothere, then press Connect Dev."));
  EXPECT_TRUE(b->channels[0].found);
  EXPECT_FALSE(b->channels[1].found);
  EXPECT_TRUE(b->channels[2].found);
  EXPECT_EQ(b->app.devicesFound, 2);
}

// A NUL byte in a listed name (a damaged port list) never reaches the system, which would cut
// the name there or choke on it: the port is refused with the usual message, written out.
TEST(Discovery, APortNameWithANulByteIsRefused) {
  SimBench b(std::vector<UnitOptions>(3, Version("V1.06")));
  const char list[] = "[Connection]\nDEV1=sim0\nDEV2=sim1\0x\nDEV3=sim2\n";
  test::WriteFile(b.dir.File("ConfigDqg.ini"), std::string(list, sizeof list - 1));
  b.Search();
  ASSERT_EQ(b.host.boxes.size(), 1u);
  EXPECT_EQ(b.host.boxes[0].text,
            "Error opening serial port:sim1\\x00x (the name holds a control character)");
  EXPECT_TRUE(
      HasLine(b.station(), "C2 : Check the cable of port sim1\\x00x, then press Connect Dev."));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(b->channels[k].port->Name().find('\0'), std::string::npos) << k;
  EXPECT_TRUE(b->channels[0].found);
  EXPECT_FALSE(b->channels[1].found);
  EXPECT_TRUE(b->channels[2].found);
}

TEST(Link, SilentBusyChannelTimesOutOnce) {
  SimBench b(std::vector<UnitOptions>(1, Version("V1.06")));
  b.Search();
  ASSERT_TRUE(b->channels[0].found);
  b.unit(0).SetFault(Fault::NoReply, true);
  Channel& c = b->channels[0];
  c.busy = 1;
  c.state = ChannelState::BlankCheck;
  c.timeoutTicks = 500;
  b.Step(4990);
  EXPECT_TRUE(c.busy);
  b.Step(20);
  EXPECT_FALSE(c.busy);
  // The unit may still answer the command that timed out: until it has answered a fresh
  // identity probe the channel takes no reply.
  EXPECT_EQ(c.state, ChannelState::Resync);
  EXPECT_TRUE(c.needsResync);
  int lines = 0;
  for (const auto& l : b->info.Lines())
    lines += l.find("Command Executed Time Out!") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(c.gauge.colour, GaugeColour::Red);
}

// A lost port leaves the list by its name, whatever was lost before it.
TEST(Link, LostPortLeavesTheList) {
  SimBench b(std::vector<UnitOptions>(3, Version("V1.06")));
  b.Search();
  PortLost(b.station(), 1);
  EXPECT_FALSE(b->channels[1].found);
  EXPECT_FALSE(b.port(1).IsOpen());
  EXPECT_EQ(b->ports.names, (std::vector<std::string>{"sim0", "sim2"}));
  PortLost(b.station(), 2);
  EXPECT_EQ(b->ports.names, (std::vector<std::string>{"sim0"}));
  PortLost(b.station(), 0);
  EXPECT_TRUE(b->ports.names.empty());
  EXPECT_EQ(b->ports.note, "Please Connect device......");
}

TEST(Link, StatusReportWhileIdleIsStillHandled) {
  SimBench b(std::vector<UnitOptions>(1, Version("V1.06")));
  b.Search();
  uint8_t report[8] = {0xFD, 0xF0, 6, 0, 0, 0, 0, 0x0D};
  uint8_t p[32];
  size_t n = StuffFrame(report, 8, p, sizeof p);
  ReceiveData(b.station(), 0, p, n);
  EXPECT_EQ(b->channels[0].okCount, 1);
}

int CountLines(Station& s, const std::string& text) {
  int n = 0;
  for (const auto& l : s.info.Lines())
    n += l.find(text) != std::string::npos;
  return n;
}

// Off-line reports with a wrong check byte are not taken, and each one dropped is said.
TEST(Link, ADroppedStatusReportIsSaid) {
  UnitOptions o;
  o.offlineChips = 2;
  SimBench b(std::vector<UnitOptions>(1, o));
  b.Search();
  test::SetUpMl630Job(b.station(), 20 * 1024, 7);
  b.unit(0).SetFault(Fault::BadStatusReport, true);
  SpdBtnDownLoadClick(b.station());
  ASSERT_TRUE(b.RunUntil([&b] { return b.unit(0).OfflineOk() == 2; }, 20000));
  ASSERT_TRUE(b.RunUntil(
      [&b] { return CountLines(b.station(), "C1 : A status report with a wrong check byte") > 0; },
      5000));
  EXPECT_EQ(b->channels[0].okCount, 0);  // nothing taken from them
  const int dropped = CountLines(b.station(), "was dropped (");
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(CountLines(b.station(), Format("dropped (%d so far)", {dropped})), 1);
}

// Programmers a program left in the middle of an exchange when it was closed or killed: one
// holds the start of a command frame that never ended, one still sends the answer to a command.
// Both are found by the next search, and neither is said to be no programmer.
TEST(Discovery, ProgrammersLeftMidExchangeAreFoundAgain) {
  SimBench b(std::vector<UnitOptions>(3, Version("V1.06")));
  b.allowViolations = true;  // the left-over bytes break the protocol on purpose
  const uint8_t cutOff[] = {0xC0, 0x10, 0x00, 0x01, 0x55, 0x00, 0x10, 0x00, 0x12, 0x34};
  b.unit(0).Receive(cutOff, sizeof cutOff);
  const uint8_t command[] = {0xC0, 0x10, 0x00, 0x01, 0xC0};
  b.unit(1).Receive(command, sizeof command);
  FindDevices(b.station());
  ASSERT_TRUE(b.RunUntil([&] { return b->app.devicesFound == 3; }, 3000));
  EXPECT_EQ(CountLines(b.station(), "No Dvice Found!"), 0);
  EXPECT_EQ(CountLines(b.station(), "No programmer answered"), 0);
}

// The firmware command upgrades the programmers that answered and are not at work; a damaged
// firmware file is called damaged.
TEST(Upgrade, FirmwareCommandTakesFoundIdleChannels) {
  SimBench b(std::vector<UnitOptions>(3, Version("V1.06")));
  std::filesystem::copy(std::string(DRAVON_PROGRAM_DIR) + "DravonLAPS.FWR",
                        b.dir.path() / "DravonLAPS.FWR");
  b.unit(0).SetFault(Fault::NoReply, true);
  b.Search();
  ASSERT_FALSE(b->channels[0].found);
  ASSERT_EQ(b->app.devicesFound, 2);
  b->channels[2].busy = 1;  // at work on something else
  DoFirmwareUpgrade(b.station());
  ASSERT_TRUE(b.RunUntil([&] { return !b->channels[1].upgrading; }, 10000));
  EXPECT_EQ(b.unit(1).FirmwareBlocks(), 28);
  EXPECT_EQ(b.unit(0).FirmwareBlocks(), 0);
  EXPECT_EQ(b.unit(2).FirmwareBlocks(), 0);
  EXPECT_FALSE(b->channels[0].found) << "an empty channel is not made found";
  EXPECT_FALSE(b->channels[0].upgrading);

  test::WriteFile(b.dir.File("DravonLAPS.FWR"), std::string(3000, 'x'));
  b.host.boxes.clear();
  DoFirmwareUpgrade(b.station());
  ASSERT_EQ(b.host.boxes.size(), 1u);
  EXPECT_NE(b.host.boxes[0].text.find("is damaged; no programmer is upgraded!"), std::string::npos);
}

// After a programmer went away, Connect Dev. finds the others again and the next Auto runs on
// them; a command that starts no channel says why.
TEST(Link, AfterAHangUpTheOthersWorkOn) {
  std::vector<UnitOptions> units(3, Version("V1.06"));
  units[1].hangUpAfter = 0;
  SimBench b(units);
  b.Search();
  ASSERT_EQ(b->app.devicesFound, 3);
  b.unit(1).SetFault(Fault::HangUp, true);
  SendChipAction(b.station(), ChannelId{1}, ChipAction::BlankCheck);  // its last command
  ASSERT_TRUE(b.unit(1).HungUp());
  PortLost(b.station(), 1);
  b.host.boxes.clear();
  BitBtnFindDevClick(b.station());
  b.FinishSearch();
  EXPECT_EQ(b.host.boxes.size(), 1u);  // the port that is gone
  EXPECT_TRUE(b->channels[0].found);
  EXPECT_FALSE(b->channels[1].found);
  EXPECT_TRUE(b->channels[2].found);

  Station& s = b.station();
  test::SetUpMl630Job(s, 6000, 3);
  AutoSpdBtnClick(s);
  ASSERT_TRUE(b.RunUntil([&] { return !s.channels[0].busy && !s.channels[2].busy; }, 20000));
  EXPECT_EQ(CountLines(s, "Chip programming Successed!"), 2);

  for (int k = 0; k < 3; ++k)
    s.channels[k].found = 0;
  b.host.boxes.clear();
  AutoSpdBtnClick(s);
  ASSERT_EQ(b.host.boxes.size(), 1u);
  EXPECT_EQ(b.host.boxes[0].text, "Please connect the device!");
}

// A silent port, a port listed twice and a time-out each name the port and what to do.
TEST(Link, TroubleNamesThePort) {
  SimBench b(std::vector<UnitOptions>(2, Version("V1.06")));
  test::WriteFile(b.dir.File("ConfigDqg.ini"), "[Connection]\nDEV1=sim0\nDEV2 = sim1\nDEV3=sim0\n");
  b.unit(1).SetFault(Fault::NoReply, true);
  b.Search();
  EXPECT_EQ(b->app.channelCount, 2);
  EXPECT_EQ(CountLines(b.station(), "Port sim0 is listed twice in ConfigDqg.ini; it is used once!"),
            1);
  b.Step(3100);
  EXPECT_EQ(CountLines(b.station(),
                       "C2 : No programmer answered on port sim1: check the cable, "
                       "then press Connect Dev."),
            1);
  EXPECT_EQ(CountLines(b.station(), "C1 : No programmer answered"), 0);

  Station& s = b.station();
  test::SetUpMl630Job(s, 6000, 3);
  b.unit(0).SetFault(Fault::NoReply, true);
  SpdBtnBlankChkClick(s);
  b.Step(5100);
  EXPECT_EQ(CountLines(s, "C1 : Command Executed Time Out!"), 1);
  EXPECT_EQ(CountLines(s, "C1 : Check the cable of port sim0, then press Connect Dev."), 1);
}

// A mismatch box the operator leaves open past the time-out adds no time-out failure, and
// nothing arriving meanwhile changes what is compared.
TEST(Link, MismatchBoxLeftOpen) {
  UnitOptions o = Version("V1.06");
  o.differenceAt = 0x20;
  SimBench b(std::vector<UnitOptions>(2, o));
  b.Search();
  Station& s = b.station();
  test::SetUpMl630Job(s, 6000, 3);
  b.unit(0).SetFault(Fault::VerifyDifference, true);
  b.host.answers = {true, false};
  int asked = 0;
  b.host.whileAsking = [&] {
    if (asked++ > 0) return;
    b.Step(12000);  // the box stays open 12 s, the other channel works on meanwhile
    uint8_t report[8] = {0xFD, 0x70, 6, 0, 0, 0, 0, 0};
    report[7] = static_cast<uint8_t>(0 - (0xFD + 0x70 + 6));
    uint8_t frame[32];
    const size_t n = StuffFrame(report, 8, frame, sizeof frame);
    ReceiveData(s, 0, frame, n);
  };
  AutoSpdBtnClick(s);
  ASSERT_TRUE(b.RunUntil([&] { return !s.channels[0].busy && !s.channels[1].busy; }, 30000));
  EXPECT_EQ(CountLines(s, "C1 : Command Executed Time Out!"), 0);
  EXPECT_EQ(CountLines(s, "C1 : Chip Data Verify error!"), 1);
  EXPECT_EQ(CountLines(s, "C2 : Chip programming Successed!"), 1);
  ASSERT_GE(b.host.boxes.size(), 1u);
  const uint8_t buffer = s.mainImage.bytes[0x20];
  char expected[96];
  std::snprintf(expected, sizeof expected, "Chip 1: Address=0x10000020,Buffer=0x%02X,Chip=0x%02X",
                buffer, buffer ^ 0x5A);
  EXPECT_EQ(b.host.boxes[0].text, expected);
  // The count and the read-back diff come from the block as it was read, not from the report
  // that arrived into the channel's packet area while the box was open.
  EXPECT_EQ(CountLines(s,
                       "C1 : Verify of the block at 0x10000000 (4096 bytes): 1 byte(s) differ "
                       "from the buffer."),
            1);
  const VerifyDiff& d = s.channels[0].verifyDiff;
  EXPECT_EQ(d.differing, 1u);
  ASSERT_EQ(d.kept, 1);
  EXPECT_EQ(d.first[0].address, 0x10000020u);
  EXPECT_EQ(d.first[0].expected, buffer);
  EXPECT_EQ(d.first[0].found, buffer ^ 0x5A);
}

// Searches, upgrades and the off-line start never sleep on the window's thread.
TEST(Link, NothingSleeps) {
  SimBench b(std::vector<UnitOptions>(4, Version("V1.06")));
  b.Search();
  EXPECT_EQ(b->app.devicesFound, 4);
  StartOfflineProgrm1Click(b.station());
  b.Step(200);
  for (int u = 0; u < 4; ++u)
    EXPECT_TRUE(b.unit(u).OfflineStarted()) << u;
  EXPECT_EQ(b.host.waitedMs, 0);
}

}  // namespace
}  // namespace dravon
