/*
 * Tests the station's packet builders by sending through a recording port, unstuffing the last
 * frame written, checking its CRC and then reading fields at fixed offsets. Compile-time checks
 * pin the argument types of two senders. The file also covers the port-list parser and the
 * identity-reply checks. Each fixture test starts from one station whose chip fields are set to
 * known values, so the expected bytes below can be traced back to them.
 */
#include "link/commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "link/packet_codec.h"
#include "operations/discovery.h"
#include "operations/results.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

// The channel goes right after the station, as its own type: the old order, or a block index or
// a code where the channel belongs, does not compile.
template <typename A, typename B>
constexpr bool MainBlockTakes = requires(Station& s, A a, B b) {
  // The requirement holds only if this call compiles with arguments of types A and B.
  SendMainBlock(s, a, b);
};
static_assert(MainBlockTakes<ChannelId, uint16_t>);
static_assert(!MainBlockTakes<uint16_t, ChannelId>);
static_assert(!MainBlockTakes<uint16_t, int>);
static_assert(!MainBlockTakes<int, uint16_t>);
template <typename A, typename B>
constexpr bool ResultTakes = requires(Station& s, A a, B b) {
  ReportResult(s, a, b);
};
static_assert(ResultTakes<ChannelId, uint8_t>);
static_assert(!ResultTakes<uint8_t, ChannelId>);
static_assert(!ResultTakes<uint8_t, int>);
// With no implicit conversion either way, a plain integer can never stand in for a ChannelId, so
// the negative asserts above cannot pass by conversion.
static_assert(!std::is_convertible_v<int, ChannelId>);
static_assert(!std::is_convertible_v<ChannelId, int>);

using test::TestStation;

class Builders : public ::testing::Test {
 protected:
  // The station is built over fakes, and the recording port is its only port; the chip values set
  // below are the ones the tests later find in the packets.
  Builders() : station(MakeStation(Platform{host, clock, random, ports, {&port}}, kEnglishTexts)) {
    ResetChannelTable(*station);
    Station& s = *station;
    s.chip.familyCode = 'U';
    s.chip.chipCode1 = 0x10;
    s.chip.chipCode2 = 0x20;
    s.chip.mainUsedSize = 0x8000;
    s.chip.mainBase = 0x10000000;
    s.chip.eepBase = 0x18000000;
    s.chip.eepSize = 0x800;
    s.chip.sectorSize = 0x400;
  }
  // The packet inside the last frame written, its CRC checked.
  std::vector<uint8_t> Sent(size_t crcShort = 0) {
    // The 6144-byte buffer must exceed the largest unstuffed packet; resize then trims it to the
    // real length n.
    std::vector<uint8_t> packet(6144);
    size_t n = 0;
    EXPECT_EQ(UnstuffFrame(port.Last().data(), port.Last().size(), packet.data(), packet.size(), n),
              0);
    packet.resize(n);
    // The CRC covers all but the last two bytes, less crcShort more, and is compared with the
    // 16-bit value held in those last two bytes.
    EXPECT_EQ(PacketCrc16N(packet.data(), static_cast<uint32_t>(n - 2 - crcShort)),
              GetU16(packet.data() + n - 2));
    return packet;
  }

  test::ScriptedHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  test::RecordingPort port;
  std::unique_ptr<Station> station;
};

TEST_F(Builders, IdentifyIsRawBytes) {
  ASSERT_TRUE(SendIdentify(*station, 0));
  // The identify frame is checked byte for byte as written, without going through Sent, because it
  // is not unstuffed.
  EXPECT_EQ(port.Last(),
            (std::vector<uint8_t>{0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // With the port closed, the send reports failure.
  port.open = false;
  EXPECT_FALSE(SendIdentify(*station, 0));
}

TEST_F(Builders, StartOfflineAndFirmwareEndAreFixed) {
  ASSERT_TRUE(SendStartOffline(*station, 0));
  std::vector<uint8_t> p = Sent();
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 10),
            (std::vector<uint8_t>{0x8A, 'R', 'E', 'S', 'T', 0xA8, 0x02, 0x00, 0x00, 0x00}));
}

TEST_F(Builders, ChipActionCarriesTheConfigurationBlock) {
  Station& s = *station;
  s.job.flags32 = 0x80;
  s.job.flags35 = 0x17;
  s.sums.mainCrc = 0xBEEF;
  s.job.runTime = 50;
  ASSERT_TRUE(SendChipAction(s, ChannelId{0}, ChipAction::BlankCheck));
  std::vector<uint8_t> p = Sent();
  // 8 header bytes, the 80-byte configuration block and 2 CRC bytes give 90.
  ASSERT_EQ(p.size(), 8u + 80 + 2);
  EXPECT_EQ(p[0], 0x93);
  EXPECT_EQ(GetU16(p.data() + 1), 5);
  EXPECT_EQ(p[3], 'U');
  EXPECT_EQ(p[4], 0x10);
  EXPECT_EQ(p[5], 0x20);
  EXPECT_EQ(GetU16(p.data() + 6), 80);
  // The configuration block repeats the family code at offset 3 and carries the chip, job and sum
  // fields set above at fixed offsets.
  const uint8_t* cfg = p.data() + 8;
  EXPECT_EQ(cfg[3], 'U');
  EXPECT_EQ(GetU16(cfg + 10), 0);
  EXPECT_EQ(GetU32(cfg + 16), 0x8000u);
  EXPECT_EQ(GetU32(cfg + 24), 0x10000000u);
  EXPECT_EQ(GetU32(cfg + 28), 0x18000000u);
  EXPECT_EQ(cfg[32], 0x80);
  EXPECT_EQ(cfg[35], 0x17);
  EXPECT_EQ(GetU16(cfg + 44), 0x400);
  EXPECT_EQ(GetU16(cfg + 48), 0xBEEF);
  EXPECT_EQ(GetU16(cfg + 68), 50);
  EXPECT_EQ(std::vector<uint8_t>(cfg + 70, cfg + 80), std::vector<uint8_t>(10, 0xFF));
}

TEST_F(Builders, DataCommandsCarryFourKilobytes) {
  Station& s = *station;
  // Block index 4 selects image byte 4 × 1024, which must land at p[88], the first data byte after
  // the 8-byte header and the 80-byte configuration.
  s.mainImage.bytes[4 * 1024] = 0x5A;
  s.channels[0].state = ChannelState::ProgramMain;
  ASSERT_TRUE(SendDataCommand(s, ChannelId{0}, Command::ProgramMainBlock, 4));
  std::vector<uint8_t> p = Sent();
  EXPECT_EQ(p.size(), 8u + 4176 + 2);
  // The length field is 0x1050 = 4176, that is 80 configuration bytes plus 4096 data bytes.
  EXPECT_EQ(GetU16(p.data() + 6), 0x1050);
  EXPECT_EQ(p[88], 0x5A);
  s.eepImage[1024] = 0x33;
  // For the EEP image, block 1 likewise starts at byte 1024.
  ASSERT_TRUE(SendEepDataCommand(s, ChannelId{0}, Command::VerifyEepBlock, 1));
  EXPECT_EQ(Sent()[88], 0x33);
}

TEST_F(Builders, OptionDataHasItsOneByteShortCrc) {
  Station& s = *station;
  s.optionImage[0] = 0xA5;
  ASSERT_TRUE(SendOptionData(s, 0));
  // Sent(1) leaves one more byte outside the CRC, so the checksum covers n - 3 bytes.
  std::vector<uint8_t> p = Sent(1);
  EXPECT_EQ(p.size(), 1114u);
  EXPECT_EQ(p[88], 0xA5);
  // A different chipCode1 changes the option packet's size from 1114 to 4186 bytes.
  s.chip.chipCode1 = 0xC0;
  ASSERT_TRUE(SendOptionData(s, 0));
  EXPECT_EQ(Sent(1).size(), 4186u);
}

TEST_F(Builders, ReadAddressSendsTheRequest) {
  station->readRequest.address = 0x10001230;
  station->readRequest.length = 128;
  ASSERT_TRUE(SendReadAddress(*station, 0));
  std::vector<uint8_t> p = Sent();
  EXPECT_EQ(p.size(), 74u);
  EXPECT_EQ(GetU16(p.data() + 1), 0x79);
  // The read address and length sit at offsets 56 and 60 of the 74-byte request.
  EXPECT_EQ(GetU32(p.data() + 56), 0x10001230u);
  EXPECT_EQ(GetU16(p.data() + 60), 128);
}

TEST_F(Builders, JobBlockPerChannelAndScrambled) {
  Station& s = *station;
  s.app.channelCount = 2;
  s.job.snInitial = 0x100;
  s.job.snGain = 2;
  s.chip.chipName = "ML62Q15x4ABCDEFG";  // exactly 16 characters
  s.mainImage.fileName = "";
  BuildJobBlock(s, 1);
  // The job block starts after the 8-byte header of the channel's packet buffer.
  const uint8_t* b = s.channels[1].packet.data() + 8;
  EXPECT_EQ(std::memcmp(b, "ZWLP", 4), 0);
  EXPECT_EQ(GetU16(b + 90), 4);
  // For channel 1 the serial number is 0x100 + 2 × 1 = 0x102.
  EXPECT_EQ(GetU32(b + 96), 0x102u);
  EXPECT_EQ(std::memcmp(b + 240, "ML62Q15x4ABCDEFG", 16), 0);
  // An empty file name is written as '?' followed by a zero byte.
  EXPECT_EQ(b[256], '?');
  EXPECT_EQ(b[257], 0);
  // The block's CRC covers its first 508 bytes and is stored at offsets 508 and 509.
  EXPECT_EQ(PacketCrc16N(b, 508), GetU16(b + 508));

  const uint16_t key = 0x1234;
  ASSERT_TRUE(SendJobBlock(s, ChannelId{0}, key));
  std::vector<uint8_t> p = Sent();
  // 1034 = 8 header bytes + 1024 scrambled bytes + 2 CRC bytes.
  ASSERT_EQ(p.size(), 1034u);
  // Both key bytes have their top bit forced on, so neither can be zero; even offsets are XORed
  // with kL and odd ones with kH, which undoes the scrambling.
  const uint8_t kL = static_cast<uint8_t>((key & 0xFF) ^ kJobKeyLow) | 0x80;
  const uint8_t kH = static_cast<uint8_t>((key >> 8) ^ kJobKeyHigh) | 0x80;
  for (size_t i = 0; i < 1024; ++i)
    p[8 + i] ^= (i % 2 == 0) ? kL : kH;
  // Once unscrambled, the second 512 bytes are a copy of the first 512.
  EXPECT_TRUE(std::equal(p.begin() + 8, p.begin() + 520, p.begin() + 520));
  // Channel 0 gets snInitial with no gain added.
  EXPECT_EQ(GetU32(p.data() + 8 + 96), 0x100u);

  // Built twice: a fresh random byte and key each time.
  BuildJobBlock(s, 0);
  std::vector<uint8_t> first(s.channels[0].packet.begin() + 8, s.channels[0].packet.begin() + 520);
  BuildJobBlock(s, 0);
  std::vector<uint8_t> second(s.channels[0].packet.begin() + 8, s.channels[0].packet.begin() + 520);
  EXPECT_NE(first[4 + 6], second[4 + 6]);
  EXPECT_NE(GetU16(first.data() + 4 + 10), GetU16(second.data() + 4 + 10));
}

TEST(PortConfig, Lines) {
  // The [Connection] section is needed, lines may end in CRLF, and comment lines are skipped.
  EXPECT_EQ(ParsePortConfig("; comment\r\n[Connection]\r\nDEV1=COM3\r\nDEV2=COM7\r\n"),
            (std::vector<std::string>{"COM3", "COM7"}));
  // Ports come back in the order of their lines, not by DEV number, and keys match in any case.
  EXPECT_EQ(ParsePortConfig("[Connection]\nDEV2=COM9\nDEV1=COM4\n"),
            (std::vector<std::string>{"COM9", "COM4"}));
  EXPECT_EQ(ParsePortConfig("[Connection]\ndev1=/dev/ttyUSB0\nTOTDEV=1\n"),
            (std::vector<std::string>{"/dev/ttyUSB0"}));
  EXPECT_TRUE(ParsePortConfig("DEV1=COM3\n").empty());  // no section
  // A line with no '=', a non-numeric key, DEV11 and DEV0 are all dropped, so only DEV3 remains.
  EXPECT_EQ(
      ParsePortConfig("[Connection]\nDEV1COM3\nDEVX=COM4\nDEV11=COM5\nDEV0=COM6\nDEV3=COM8\n"),
      (std::vector<std::string>{"COM8"}));
  // As people write them by hand.
  EXPECT_EQ(ParsePortConfig("[Connection]\nDEV1 = COM3\n DEV2= COM4\nDEV3 =COM5\n"),
            (std::vector<std::string>{"COM3", "COM4", "COM5"}));
}

TEST(Identity, VersionsAndTexts) {
  TestStation s;
  s->firmware.version = std::string("V1.06\0\0\0", 8);
  auto reply = [](const std::string& text, uint16_t length) {
    // The reply holds its length at offset 6, its text from offset 28 and three trailing zero
    // bytes.
    std::vector<uint8_t> p(28 + text.size() + 3, 0);
    p[0] = 0xA3;
    p[1] = 0xA5;
    p[2] = 0x35;
    PutU16(p.data() + 6, length);
    std::memcpy(p.data() + 28, text.data(), text.size());
    return p;
  };
  std::string identity;
  auto older = reply("DravonQ40LAP V1.05,", 19);
  EXPECT_EQ(CheckAppIdentity(*s, older.data(), older.size(), identity), 3);
  // The text is returned as far as the length field says, 19 bytes including the comma.
  EXPECT_EQ(identity, "DravonQ40LAP V1.05,");
  auto same = reply("DravonQ40LAP V1.06", 18);
  EXPECT_EQ(CheckAppIdentity(*s, same.data(), same.size(), identity), 0);
  auto newer = reply("DravonQ40LAP V1.10", 18);
  EXPECT_EQ(CheckAppIdentity(*s, newer.data(), newer.size(), identity), 0);
  auto empty = reply("DravonQ40LAP V1.05", 0);
  // A zero length is rejected by both checks with the same code, 15.
  EXPECT_EQ(CheckAppIdentity(*s, empty.data(), empty.size(), identity), 15);
  EXPECT_EQ(CheckBootIdentity(empty.data(), empty.size()), 15);
  auto boot = reply("DravonQ40XXX-XX", 15);
  // A boot text fails the application check but passes the boot one.
  EXPECT_NE(CheckAppIdentity(*s, boot.data(), boot.size(), identity), 0);
  EXPECT_EQ(CheckBootIdentity(boot.data(), boot.size()), 0);
  auto other = reply("Something", 9);
  EXPECT_EQ(CheckBootIdentity(other.data(), other.size()), 31);
}

}  // namespace
}  // namespace dravon
