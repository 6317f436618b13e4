// A reply is taken only as the answer to the command it belongs to, and a read-back only when it
// carries the data asked for.
#include <gtest/gtest.h>

#include <vector>

#include "link/packet_codec.h"
#include "link/receive.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

// The frame of a reply with this command code and payload.
std::vector<uint8_t> ReplyFrame(uint8_t code, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> packet(8, 0);
  packet[0] = code;
  packet[3] = 'U';
  PutU16(packet.data() + 6, static_cast<uint16_t>(payload.size()));
  packet.insert(packet.end(), payload.begin(), payload.end());
  const uint16_t crc = PacketCrc16N(packet.data(), static_cast<uint32_t>(packet.size()));
  packet.push_back(static_cast<uint8_t>(crc));
  packet.push_back(static_cast<uint8_t>(crc >> 8));
  std::vector<uint8_t> frame(2 * packet.size() + 7);
  frame.resize(StuffFrame(packet.data(), packet.size(), frame.data(), frame.size()));
  return frame;
}

TEST(ReplyMatching, ReadBackMustBeTheAwaitedData) {
  struct Case {
    const char* what;
    uint8_t code;
    std::vector<uint8_t> payload;
    bool stillBusy;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"done where data belongs",
       0x9B,
       {6},
       false,
       "C1 : The programmer answered without the data asked for!"},
      {"status 0 where data belongs",
       0x9B,
       {0},
       false,
       "C1 : The programmer answered without the data asked for!"},
      {"a short block", 0x9B, std::vector<uint8_t>(100, 0xFF), false,
       "C1 : The programmer answered without the data asked for!"},
      {"an error code", 0x9B, {0x31}, false, "C1 : Chip Data Verify error!"},
      {"the answer to an earlier command", 0x93, {6}, true, nullptr},
      {"a block for an earlier command", 0x95, std::vector<uint8_t>(4096, 0xFF), true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestStation s;
    Channel& c = s->channels[0];
    c.found = 1;
    c.busy = 1;
    c.state = ChannelState::VerifyMain;
    c.awaitedCode = 0x9B;
    c.totalBlocks = 8;
    const size_t lines = s->info.Lines().size();
    const std::vector<uint8_t> frame = ReplyFrame(k.code, k.payload);
    ReceiveData(*s, 0, frame.data(), frame.size());
    EXPECT_EQ(c.busy != 0, k.stillBusy);
    if (k.line) {
      ASSERT_GT(s->info.Lines().size(), lines);
      const std::string& last = s->info.Lines().back();
      EXPECT_EQ(last.substr(last.size() - std::string(k.line).size()), k.line);
      EXPECT_EQ(c.gauge.colour, GaugeColour::Red);
    } else {
      EXPECT_EQ(s->info.Lines().size(), lines);
    }
  }
}

// After a time-out only an identity reply makes the channel usable again; whatever else comes
// first is left over from before.
TEST(ReplyMatching, TimedOutChannelWaitsForItsIdentity) {
  TestStation s;
  Channel& c = s->channels[0];
  c.found = 1;
  c.busy = 1;
  c.state = ChannelState::BlankCheck;
  c.awaitedCode = 0x93;
  c.timeoutTicks = 1;
  Timer1Tick(*s);
  EXPECT_EQ(c.state, ChannelState::Resync);
  EXPECT_TRUE(c.needsResync);
  c.awaitedCode = 0xA3;  // the probe has no port to go out on here
  const std::vector<uint8_t> stale = ReplyFrame(0x93, {6});
  ReceiveData(*s, 0, stale.data(), stale.size());
  EXPECT_TRUE(c.needsResync);
  // An identity reply: A3 A5 35, then the programmer's name.
  std::vector<uint8_t> packet(8, 0);
  packet[0] = 0xA3;
  packet[1] = 0xA5;
  packet[2] = 0x35;
  PutU16(packet.data() + 6, 20);
  packet.resize(8 + 21, 'D');
  const uint16_t crc = PacketCrc16N(packet.data(), static_cast<uint32_t>(packet.size()));
  packet.push_back(static_cast<uint8_t>(crc));
  packet.push_back(static_cast<uint8_t>(crc >> 8));
  std::vector<uint8_t> frame(2 * packet.size() + 7);
  frame.resize(StuffFrame(packet.data(), packet.size(), frame.data(), frame.size()));
  ReceiveData(*s, 0, frame.data(), frame.size());
  EXPECT_FALSE(c.needsResync);
  EXPECT_EQ(c.state, ChannelState::Idle);
}

}  // namespace
}  // namespace dravon
