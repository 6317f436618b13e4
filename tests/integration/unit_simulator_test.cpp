// The simulated unit is the bench every chain is tested on, so it must refuse what a real unit
// refuses: its chip is flash of the given size, and packets that break the protocol are answered
// with an error code and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/packet_codec.h"
#include "unit.h"

namespace dravon {
namespace {

using Bytes = std::vector<uint8_t>;
using sim::UnitOptions;

// Default chip: 0x8000 bytes of main flash and 0x800 of data flash. The two bases go into every
// configuration block and are the addresses ReadAddress aims at.
constexpr uint32_t kMain = 0x8000;
constexpr uint32_t kEep = 0x800;
constexpr uint32_t kMainBase = 0x10000000;
constexpr uint32_t kEepBase = 0x18000000;

// Chip sizes the simulated unit really has. They can differ from the sizes a Config block claims,
// which is how ChipHasTheSizeItWasGiven gets past-the-end cases.
UnitOptions Chip(uint32_t mainSize = kMain, uint32_t eepSize = kEep) {
  UnitOptions o;
  o.mainSize = mainSize;
  o.eepSize = eepSize;
  return o;
}

// Puts the CRC right again after a test changed a packet.
Bytes Recrc(Bytes p) {
  // The CRC covers every byte except its own last two. Any test that edits a packet byte must call
  // this again, or the packet fails on its CRC instead of on the edited field.
  PutU16(p.data() + p.size() - 2, PacketCrc16N(p.data(), static_cast<uint32_t>(p.size() - 2)));
  return p;
}

// A packet as the PC builds it: header, payload, CRC over every byte before it.
Bytes Packet(uint8_t code, uint16_t parameter, const Bytes& payload) {
  // 8-byte header, payload, 2-byte CRC. An 80-byte Config payload gives a 90-byte packet whose
  // length field at offset 6 holds 80.
  Bytes p(8 + payload.size() + 2, 0);
  p[0] = code;
  PutU16(p.data() + 1, parameter);
  p[3] = 'U';
  p[4] = 0x10;
  PutU16(p.data() + 6, static_cast<uint16_t>(payload.size()));
  std::copy(payload.begin(), payload.end(), p.begin() + 8);
  return Recrc(p);
}

// The option write's CRC leaves out the last byte before it.
Bytes OptionCrc(Bytes p) {
  // Unlike Recrc, this leaves the byte just before the CRC out of the sum: size - 3 instead of
  // size - 2.
  PutU16(p.data() + p.size() - 2, PacketCrc16N(p.data(), static_cast<uint32_t>(p.size() - 3)));
  return p;
}

// The configuration block with the sizes the PC takes the chip to have.
Bytes Config(uint32_t mainUsed = kMain, uint32_t eep = kEep) {
  // 80 bytes: main flash used at offset 16, data flash size at 20, main base at 24, data flash
  // base at 28. The rest stays zero.
  Bytes c(80, 0);
  PutU32(c.data() + 16, mainUsed);
  PutU32(c.data() + 20, eep);
  PutU32(c.data() + 24, kMainBase);
  PutU32(c.data() + 28, kEepBase);
  return c;
}

// Chip-wide command 0x93 with the action in the parameter field. Sub 3 erases both flashes to
// 0xFF, as FlashOnlyClearsBitsUntilErased checks.
Bytes ChipAction(uint16_t sub, const Bytes& config = Config()) {
  return Packet(0x93, sub, config);
}

// Payload is the 80-byte configuration block followed by 4096 fill bytes, 4176 in all. The block
// parameter counts 1 KiB steps: block 4 starts at 0x1000, so blocks 0 and 4 are two consecutive 4
// KiB blocks.
Bytes DataBlock(uint8_t code, uint16_t block, uint8_t fill, const Bytes& config = Config()) {
  Bytes payload = config;
  payload.resize(80 + 4096, fill);
  return Packet(code, block, payload);
}

// An address read carries only the first 64 bytes of the configuration block, with the address at
// 48 and the count at 52. Sending all 80 bytes is refused as malformed.
Bytes ReadAddress(uint32_t address, uint16_t count, const Bytes& config) {
  Bytes c = config;
  c.resize(64);
  PutU32(c.data() + 48, address);
  PutU16(c.data() + 52, count);
  return Packet(0x93, 0x79, c);
}

const Bytes kBlankCheck = ChipAction(5);
const Bytes kErase = ChipAction(3);

// A unit on a wire: packets go in as frames, its answers come back as packets.
struct Wire {
  explicit Wire(UnitOptions options = Chip()) : unit(options) {}

  std::vector<Bytes> Send(const Bytes& packet) {
    // Room for each packet byte taking two bytes plus seven more. The buffer is then cut to the
    // length StuffFrame reports.
    Bytes frame(2 * packet.size() + 7);
    frame.resize(StuffFrame(packet.data(), packet.size(), frame.data(), frame.size()));
    // Receive and Replies run in this order, so the returned replies are everything the unit
    // produced for this one packet.
    unit.Receive(frame.data(), frame.size());
    return Replies();
  }
  std::vector<Bytes> Replies() {
    const Bytes bytes = unit.TakeOutput(1 << 20);
    std::vector<Bytes> replies;
    // One byte more than all output, so any single frame the output holds fits.
    Bytes frame(bytes.size() + 1);
    size_t position = 0;
    size_t length = 0;
    // ExtractFrame moves position forward, so the loop ends once every complete frame in the
    // output has been taken.
    while (ExtractFrame(bytes.data(), bytes.size(), position, frame.data(), frame.size(), length)) {
      Bytes packet(8192);
      size_t n = 0;
      // A frame that does not unstuff is dropped, so Answer counts it as no reply.
      if (UnstuffFrame(frame.data(), length, packet.data(), packet.size(), n) == 0) {
        packet.resize(n);
        replies.push_back(packet);
      }
    }
    return replies;
  }
  // The answer to one command: its status code, 0 for data, -1 for no answer or several.
  int Answer(const Bytes& packet) {
    const std::vector<Bytes> replies = Send(packet);
    // Zero replies and several replies both give -1, so a case cannot pass on an extra or a
    // missing answer.
    if (replies.size() != 1) return -1;
    return CheckReply(replies[0].data(), replies[0].size());
  }

  sim::Unit unit;
};

TEST(UnitSimulator, FlashOnlyClearsBitsUntilErased) {
  Wire w;
  w.unit.ChipMain()[0x1800] = 0x0F;  // left from an earlier job, behind the range checked
  // This blank check covers only the first 0x1000 bytes, so the dirty byte at 0x1800 is not seen.
  // The unit answers blank, which is what lets the programming below start.
  ASSERT_EQ(w.Answer(ChipAction(5, Config(0x1000))), 6);
  // With the default configuration, blocks 0 and 4 cover 0x0000 to 0x1FFF, which includes the
  // dirty byte.
  ASSERT_EQ(w.Answer(DataBlock(0x95, 0, 0xF0)), 6);
  ASSERT_EQ(w.Answer(DataBlock(0x95, 4, 0xF0)), 6);
  EXPECT_EQ(w.unit.ChipMain()[0x17FF], 0xF0);
  EXPECT_EQ(w.unit.ChipMain()[0x1800], 0x00);  // new = old AND data
  EXPECT_EQ(w.Answer(DataBlock(0x92, 0, 0xF0)), 6);
  // Block 4 reads back 0x00 at 0x1800 instead of 0xF0 (0x0F AND 0xF0), so its verify fails with
  // 0x31.
  EXPECT_EQ(w.Answer(DataBlock(0x92, 4, 0xF0)), 0x31);

  ASSERT_EQ(w.Answer(kErase), 6);
  EXPECT_EQ(w.unit.ChipMain(), Bytes(kMain, 0xFF));
  EXPECT_EQ(w.unit.ChipEep(), Bytes(kEep, 0xFF));
  // After the erase every byte is 0xFF, so 0xA5 lands exactly and both verifies pass.
  ASSERT_EQ(w.Answer(DataBlock(0x95, 0, 0xA5)), 6);
  ASSERT_EQ(w.Answer(DataBlock(0x95, 4, 0xA5)), 6);
  EXPECT_EQ(w.Answer(DataBlock(0x92, 0, 0xA5)), 6);
  EXPECT_EQ(w.Answer(DataBlock(0x92, 4, 0xA5)), 6);
  EXPECT_TRUE(w.unit.Violations().empty());
}

TEST(UnitSimulator, ChipHasTheSizeItWasGiven) {
  // Chips of 4 or 8 KiB of main flash and 1 KiB of data flash: the second block is past the end
  // of the first, the last block of the second.
  const Bytes config = Config(0x1000, 0x400);
  const Bytes erase = ChipAction(3, config);
  struct Case {
    const char* what;
    uint32_t mainSize;
    std::vector<Bytes> before;
    Bytes packet;
    int answer;  // 0x2C: past the chip, recorded as a violation
  };
  const Case cases[] = {
      {"last main flash block read", 0x2000, {Packet(0x9B, 0, config)}, Packet(0x9B, 4, config), 0},
      {"main flash read past the end",
       0x1000,
       {Packet(0x9B, 0, config)},
       Packet(0x9B, 4, config),
       0x2C},
      {"data flash read past the end",
       0x1000,
       {Packet(0x9D, 0, config)},
       Packet(0x9D, 4, config),
       0x2C},
      {"verify past the end",
       0x1000,
       {DataBlock(0x92, 0, 0xFF, config)},
       DataBlock(0x92, 4, 0xFF, config),
       0x2C},
      {"last block programmed",
       0x2000,
       {erase, DataBlock(0x95, 0, 0, config)},
       DataBlock(0x95, 4, 0, config),
       6},
      {"programming past the end",
       0x1000,
       {erase, DataBlock(0x95, 0, 0, config)},
       DataBlock(0x95, 4, 0, config),
       0x2C},
      {"configuration larger than the chip",
       0x1000,
       {},
       ChipAction(0x30, Config(0x2000, 0x400)),
       0x2C},
      {"data flash larger than the chip's", 0x1000, {}, ChipAction(5, Config(0x1000, 0x800)), 0x2C},
      {"address read inside main flash", 0x1000, {}, ReadAddress(kMainBase + 0xFC0, 64, config), 0},
      {"address read running past main flash",
       0x1000,
       {},
       ReadAddress(kMainBase + 0xFF0, 64, config),
       0x2C},
      {"address read running past data flash",
       0x1000,
       {},
       ReadAddress(kEepBase + 0x3F0, 32, config),
       0x2C},
      {"address read outside the flashes", 0x1000, {}, ReadAddress(0x20000000, 64, config), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh unit for each case, with 1 KiB of data flash as the shared config claims. Only the
    // main flash size varies.
    Wire w(Chip(c.mainSize, 0x400));
    for (const Bytes& p : c.before)
      ASSERT_LE(w.Answer(p), 6);
    EXPECT_EQ(w.Answer(c.packet), c.answer);
    // Exactly one violation is recorded when the unit refuses past the chip, and none otherwise.
    EXPECT_EQ(w.unit.Violations().size(), c.answer == 0x2C ? 1u : 0u);
  }
}

TEST(UnitSimulator, MalformedPacketsAreAnsweredAndRecorded) {
  // Changes one byte and recomputes the CRC, so the packet is wrong only in the field under test.
  auto with = [](Bytes p, size_t at, uint8_t value) {
    p[at] = value;
    return Recrc(p);
  };
  Bytes goodOffline = {0x8A, 'R', 'E', 'S', 'T', 0xA8, 0x02, 0x00, 0x00, 0x00, 0, 0};
  // The trailing zeros were CRC placeholders. Only after this is the packet well formed.
  goodOffline = Recrc(goodOffline);
  Bytes goodEnd = {0xBD, 0x00, 'R', 'S', 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0, 0};
  goodEnd = Recrc(goodEnd);
  struct Case {
    const char* what;
    Bytes packet;
  };
  const Case cases[] = {
      {"length field one more than the payload", with(kBlankCheck, 6, 81)},
      {"length field one less than the payload", with(kBlankCheck, 6, 79)},
      {"off-line start with a wrong fixed byte", with(goodOffline, 4, 'X')},
      {"off-line start with a wrong chip byte", with(goodOffline, 5, 0x10)},
      {"off-line start with a payload byte set", with(goodOffline, 8, 1)},
      {"firmware end with a wrong fixed byte", with(goodEnd, 2, 'S')},
      {"firmware end with a payload byte set", with(goodEnd, 9, 1)},
      {"job block of 1000 bytes", Packet(0x53, 7, Bytes(1000, 0))},
      {"verify block one byte short", Packet(0x92, 0, Bytes(4175, 0xFF))},
      {"program block without its configuration block", Packet(0x95, 0, Bytes(4096, 0xFF))},
      {"option write of the short form less one byte", OptionCrc(Packet(0x93, 0x35, Bytes(1103)))},
      {"address read with the whole configuration block", Packet(0x93, 0x79, Config())},
      {"firmware block of 4000 bytes", Packet(0xB7, 0, Bytes(4000, 0))},
      {"packet shorter than header and CRC", Bytes{0x9B, 0, 0, 'U', 0x10, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wire w;
    const std::vector<Bytes> replies = w.Send(c.packet);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][0], c.packet[0]);  // the answer names the command it answers
    // 0x20 is the answer for every malformed packet here, whichever field broke the protocol.
    EXPECT_EQ(CheckReply(replies[0].data(), replies[0].size()), 0x20);
    ASSERT_EQ(w.unit.Violations().size(), 1u);
    EXPECT_EQ(w.unit.Violations()[0].code, c.packet[0]);
  }
  {
    SCOPED_TRACE("frame with a bad escape");
    Wire w;
    // A frame whose escape is bad still yields its command byte: the answer and the violation both
    // carry 0x9B.
    const uint8_t frame[] = {0xC0, 0x9B, 0x00, 0xDB, 0x41, 0xC0};
    w.unit.Receive(frame, sizeof frame);
    const std::vector<Bytes> replies = w.Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][0], 0x9B);
    EXPECT_EQ(CheckReply(replies[0].data(), replies[0].size()), 0x20);
    ASSERT_EQ(w.unit.Violations().size(), 1u);
    EXPECT_EQ(w.unit.Violations()[0].code, 0x9B);
  }
  // Their right forms are taken without an answer.
  for (const Bytes& good : {goodOffline, goodEnd}) {
    Wire w;
    EXPECT_TRUE(w.Send(good).empty());
    EXPECT_TRUE(w.unit.Violations().empty());
  }
}

TEST(UnitSimulator, CommandsOutOfOrderAreRefusedAndRecorded) {
  struct Case {
    const char* what;
    bool dirty;
    std::vector<Bytes> before;
    Bytes packet;
    int answer;  // 0x45: out of order, recorded as a violation
  };
  const Case cases[] = {
      {"programming a used chip with nothing before it", true, {}, DataBlock(0x95, 0, 0), 0x45},
      {"programming a chip fresh from the factory", false, {}, DataBlock(0x95, 0, 0), 6},
      {"programming after a blank check answered blank",
       false,
       {kBlankCheck},
       DataBlock(0x95, 0, 0),
       6},
      {"programming after a blank check answered not blank",
       true,
       {kBlankCheck},
       DataBlock(0x95, 0, 0),
       0x45},
      {"programming after an erase", true, {kErase}, DataBlock(0x95, 0, 0), 6},
      {"erase, then a read, then programming",
       true,
       {kErase, ChipAction(0x30)},
       DataBlock(0x95, 0, 0),
       6},
      {"a second programming on the same erase",
       false,
       {kErase, DataBlock(0x95, 0, 0)},
       DataBlock(0x95, 0, 0),
       0x45},
      {"a block skipped", false, {kErase, DataBlock(0x95, 0, 0)}, DataBlock(0x95, 8, 0), 0x45},
      {"a read-back block skipped",
       false,
       {Packet(0x9B, 0, Config())},
       Packet(0x9B, 8, Config()),
       0x45},
      {"a read-back block after a programming block",
       false,
       {kErase, DataBlock(0x95, 0, 0)},
       Packet(0x9B, 4, Config()),
       0x45},
      {"main flash download without a job block", false, {}, Packet(0x55, 0, Bytes(4096)), 0x45},
      {"driver download without a job block", false, {}, Packet(0x5F, 2000, Bytes(2048)), 0x45},
      {"data flash download straight after the job block",
       false,
       {},
       Packet(0x5A, 0, Bytes(4096)),
       0x45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wire w;
    // Clearing one byte makes the chip not blank. An untouched unit starts blank, as the "fresh
    // from the factory" case shows.
    if (c.dirty) w.unit.ChipMain()[5] = 0;
    // Answers are not checked here, because a blank check on a dirty chip legitimately answers not
    // blank.
    for (const Bytes& p : c.before)
      w.Send(p);
    EXPECT_EQ(w.Answer(c.packet), c.answer);
    // Every refusal for order is recorded once, and every accepted command leaves no record.
    EXPECT_EQ(w.unit.Violations().size(), c.answer == 0x45 ? 1u : 0u);
  }
}

TEST(UnitSimulator, ProbeIsAnsweredInTheMiddleOfARunAndRepliesKeepTheirOrder) {
  Wire w;
  ASSERT_EQ(w.Answer(kErase), 6);
  ASSERT_EQ(w.Answer(DataBlock(0x95, 0, 0x11)), 6);
  // The probe frame is followed by trailing 0xFF bytes. It must get exactly one reply, naming
  // 0xA3.
  const uint8_t probe[] = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  w.unit.Receive(probe, sizeof probe);
  std::vector<Bytes> replies = w.Replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0][0], 0xA3);
  // Block 4 still follows block 0, so the probe in between did not reset the unit's expected next
  // block.
  EXPECT_EQ(w.Answer(DataBlock(0x95, 4, 0x11)), 6);  // the probe broke no block run

  // Three commands in one write get three answers in the same order.
  Bytes burst;
  // All three frames go to the unit in a single Receive call, so the order of the replies is the
  // unit's own.
  for (const Bytes& p : {Packet(0x9B, 0, Config()), ChipAction(0x30), Packet(0x9D, 0, Config())}) {
    Bytes frame(2 * p.size() + 7);
    frame.resize(StuffFrame(p.data(), p.size(), frame.data(), frame.size()));
    burst.insert(burst.end(), frame.begin(), frame.end());
  }
  w.unit.Receive(burst.data(), burst.size());
  replies = w.Replies();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0][0], 0x9B);
  EXPECT_EQ(replies[1][0], 0x93);
  EXPECT_EQ(replies[2][0], 0x9D);
  // Reads and a chip action in one burst are lawful and record nothing.
  EXPECT_TRUE(w.unit.Violations().empty());
}

}  // namespace
}  // namespace dravon
