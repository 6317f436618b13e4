#include "operations/receive.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/channel_states.h"
#include "link/packet_codec.h"
#include "operations/chains.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(Bytes packet) {
  uint16_t crc = PacketCrc16N(packet.data(), static_cast<uint32_t>(packet.size()));
  packet.push_back(static_cast<uint8_t>(crc));
  packet.push_back(static_cast<uint8_t>(crc >> 8));
  Bytes out(2 * packet.size() + 7);
  out.resize(StuffFrame(packet.data(), packet.size(), out.data(), out.size()));
  return out;
}

Bytes Reply(uint8_t command, size_t payloadLength, uint8_t fill) {
  Bytes p = {command, 0, 0, 'U', 0, 0, 0, 0};
  PutU16(p.data() + 6, static_cast<uint16_t>(payloadLength));
  p.insert(p.end(), payloadLength, fill);
  return Frame(p);
}

// A programmer's answer to the identity probe.
Bytes Identity() {
  Bytes p = {0xA3, 0xA5, 0x35, 0, 0, 0, 0, 0};
  PutU16(p.data() + 6, 20);
  p.resize(8 + 21, 'D');
  return Frame(p);
}

// Feeds the stream in pieces and returns the unstuffed packets in arrival order.
std::vector<Bytes> Feed(Channel& c, const Bytes& stream, size_t piece) {
  std::vector<Bytes> packets;
  for (size_t at = 0; at < stream.size(); at += piece) {
    size_t n = std::min(piece, stream.size() - at);
    CollectFrames(c, stream.data() + at, n, [&](size_t frameLength) {
      size_t packetLength = 0;
      EXPECT_EQ(UnstuffFrame(c, frameLength, packetLength), 0);
      packets.emplace_back(c.packet.begin(), c.packet.begin() + static_cast<long>(packetLength));
    });
  }
  return packets;
}

TEST(Receive, FramesSplitAnywhereArriveWhole) {
  Bytes a = Reply(0x9B, 4096, 0xC0);
  Bytes b = Reply(0x93, 1, 6);
  Bytes stream = a;
  stream.insert(stream.end(), b.begin(), b.end());
  for (size_t piece : {1u, 2u, 3u, 7u, 64u, 1000u, 2048u}) {
    auto c = std::make_unique<Channel>();
    std::vector<Bytes> packets = Feed(*c, stream, piece);
    ASSERT_EQ(packets.size(), 2u) << "piece " << piece;
    EXPECT_EQ(packets[0].size(), 4106u);
    EXPECT_EQ(CheckReply(packets[0].data(), packets[0].size()), 0);
    EXPECT_EQ(CheckReply(packets[1].data(), packets[1].size()), 6);
    EXPECT_EQ(c->rxCount, 5u) << "only the last tail stays";
  }
}

TEST(Receive, PartialFrameStaysWithTheBytesBeforeIt) {
  auto c = std::make_unique<Channel>();
  Bytes frame = Reply(0x93, 1, 6);
  Bytes head = {0x11, 0x22};
  head.insert(head.end(), frame.begin(), frame.begin() + 6);
  EXPECT_TRUE(Feed(*c, head, head.size()).empty());
  EXPECT_EQ(c->rxCount, head.size());
  EXPECT_EQ(Bytes(c->rxBuffer.begin(), c->rxBuffer.begin() + c->rxCount), head);
  Bytes rest(frame.begin() + 6, frame.end());
  EXPECT_EQ(Feed(*c, rest, rest.size()).size(), 1u);
}

TEST(Receive, GarbageWithoutAFrameNeverOverrunsTheBuffer) {
  auto c = std::make_unique<Channel>();
  Bytes garbage(9 * 1024, 0x5A);
  for (int round = 0; round < 4; ++round) {
    EXPECT_TRUE(Feed(*c, garbage, 2048).empty());
    EXPECT_LE(c->rxCount, kRxBufferSize);
  }
  // A good frame after the garbage still gets through.
  EXPECT_EQ(Feed(*c, Reply(0x93, 1, 6), 2048).size(), 1u);
}

TEST(AppendReceived, OverflowKeepsThePendingFrameFromItsLastDelimiter) {
  auto c = std::make_unique<Channel>();
  // Fill the buffer to within a chunk of its end: noise, then the start of a frame.
  Bytes noise(kRxBufferSize - 1000, 0x5A);
  AppendReceived(*c, noise.data(), noise.size());
  Bytes start = {0xC0, 1, 2, 3};
  AppendReceived(*c, start.data(), start.size());
  Bytes chunk(2048, 0x41);
  AppendReceived(*c, chunk.data(), chunk.size());
  ASSERT_EQ(c->rxCount, start.size() + chunk.size());
  EXPECT_EQ(Bytes(c->rxBuffer.begin(), c->rxBuffer.begin() + 4), start);
}

TEST(AppendReceived, OverflowWithNoRoomEvenForThePendingFrameEmptiesFirst) {
  auto c = std::make_unique<Channel>();
  Bytes pending(kRxBufferSize - 10, 0x41);
  pending[0] = 0xC0;
  AppendReceived(*c, pending.data(), pending.size());
  Bytes chunk(2048, 0x42);
  AppendReceived(*c, chunk.data(), chunk.size());
  EXPECT_EQ(c->rxCount, chunk.size());
  EXPECT_EQ(c->rxBuffer[0], 0x42);
}

TEST(AppendReceived, ChunkLargerThanTheBufferKeepsItsEnd) {
  auto c = std::make_unique<Channel>();
  Bytes huge(kRxBufferSize + 100, 0x41);
  huge.back() = 0x99;
  AppendReceived(*c, huge.data(), huge.size());
  EXPECT_EQ(c->rxCount, kRxBufferSize);
  EXPECT_EQ(c->rxBuffer[kRxBufferSize - 1], 0x99);
}

// A port may hold back what BytesStillComing names, so it must never name more than the reply
// still has: a stuffed block reply fed in adapter-sized pieces, and the states that wait for none.
TEST(BytesStillComing, NeverMoreThanTheReplyStillHas) {
  struct Case {
    ChannelState state;
    uint32_t eepSize;
    size_t payload;  // of the reply fed
    bool expected;   // whether a block is awaited at all
  };
  const Case cases[] = {
      {ChannelState::VerifyMain, 0, 4096, true},   {ChannelState::ReadMain, 0, 4096, true},
      {ChannelState::VerifyEep, 2048, 2048, true}, {ChannelState::ReadEep, 2048, 2048, true},
      {ChannelState::ProgramMain, 0, 4096, false}, {ChannelState::BlankCheck, 0, 4096, false},
  };
  // 0xC0 in the data is stuffed, so that frame on the wire is twice as long as its packet.
  for (const uint8_t fill : {uint8_t{0x41}, uint8_t{0xC0}}) {
    for (const Case& t : cases) {
      SCOPED_TRACE(testing::Message() << int(t.state) << " fill " << int(fill));
      test::TestStation s;
      s->chip.mainBase = 0;
      s->chip.mainEnd = 0x7FFF;
      s->chip.eepSize = t.eepSize;
      Channel& c = s->channels[0];
      c.busy = 1;
      c.found = 1;
      c.state = t.state;
      // Before the reply, and with bytes left over from the last one (no start of the next),
      // the whole reply is still to come.
      const Bytes reply = Reply(0x9B, t.payload, fill);
      const size_t whole = BytesStillComing(*s, 0);
      for (int leftovers = 0; leftovers < 2; ++leftovers) {
        EXPECT_LE(BytesStillComing(*s, 0), reply.size());
        EXPECT_EQ(BytesStillComing(*s, 0) > 0, t.expected);
        EXPECT_EQ(BytesStillComing(*s, 0), whole);
        const Bytes leftover(5, 0xFF);
        CollectFrames(c, leftover.data(), leftover.size(), [](size_t) {});
      }
      size_t frames = 0;
      for (size_t at = 0; at < reply.size(); at += 512) {
        const size_t n = std::min<size_t>(512, reply.size() - at);
        CollectFrames(c, reply.data() + at, n, [&](size_t) { ++frames; });
        if (frames > 0) break;  // whole: the next block's reply is the one to come
        const size_t coming = BytesStillComing(*s, 0);
        EXPECT_LE(coming, reply.size() - at - n);
        if (!t.expected) {
          EXPECT_EQ(coming, 0u);
        } else if (fill == 0x41) {
          EXPECT_GT(coming, 0u);
        }
      }
      EXPECT_EQ(frames, 1u);
      EXPECT_EQ(BytesStillComing(*s, 0), whole);
    }
  }
}

// A busy channel waiting for this command's reply, as a step leaves it.
Channel& Waiting(test::TestStation& s, ChannelState state, uint8_t code) {
  Channel& c = s->channels[0];
  c.found = 1;
  c.busy = 1;
  c.state = state;
  c.replyAwaited = 1;
  static_cast<void>(code);
  c.totalBlocks = 8;
  c.timeoutTicks = 500;
  return c;
}

void Receive(test::TestStation& s, int k, const Bytes& bytes) {
  ReceiveData(*s, k, bytes.data(), bytes.size());
}

// Whether a line from index first on ends with end.
bool LineSince(test::TestStation& s, size_t first, const std::string& end) {
  const auto& lines = s->info.Lines();
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

// A reply names no command (its header bytes are the programmer's own): a frame is taken only
// while a command is outstanding, a read-back only when it carries the data asked for, a step
// that is answered by a status never on data, and an upgrade goes on only on the boot loader's
// acknowledgement.
TEST(ReplyMatching, OnlyTheAwaitedAnswerCounts) {
  struct Case {
    const char* what;
    ChannelState state;
    uint8_t awaited;
    bool outstanding;  // the step's command is still unanswered
    Bytes reply;
    bool stillBusy;
    const char* line;  // the channel's last line, when it ended
  };
  const char* noData = "C1 : The programmer answered without the data asked for!";
  const char* dataOutOfTurn = "C1 : The programmer answered with data where a status was awaited!";
  const std::vector<Case> cases = {
      {"done where data belongs", ChannelState::VerifyMain, 0x9B, true, Reply(0x9B, 1, 6), false,
       noData},
      {"status 0 where data belongs", ChannelState::VerifyMain, 0x9B, true, Reply(0x9B, 1, 0),
       false, noData},
      {"a short block", ChannelState::ReadMain, 0x9B, true, Reply(0x9B, 100, 0xFF), false, noData},
      {"an error code", ChannelState::VerifyMain, 0x9B, true, Reply(0x9B, 1, 0x31), false,
       "C1 : Chip Data Verify error!"},
      {"a status with nothing outstanding", ChannelState::VerifyMain, 0x9B, false,
       Reply(0x93, 1, 6), true, nullptr},
      {"a block with nothing outstanding", ChannelState::VerifyMain, 0x9B, false,
       Reply(0x95, 4096, 0xFF), true, nullptr},
      {"an identity answering an earlier probe", ChannelState::BlankCheck, 0x93, true, Identity(),
       true, nullptr},
      {"data where a blank check wants its status", ChannelState::BlankCheck, 0x93, true,
       Reply(0, 16, 0), false, dataOutOfTurn},
      {"data where a block wants its acknowledgement", ChannelState::ProgramMain, 0x95, true,
       Reply(0, 4096, 0), false, dataOutOfTurn},
      {"data where the upgrade wants its acknowledgement", ChannelState::FirmwareUpgrade, 0xB7,
       true, Reply(0xB7, 100, 0), false,
       "C1 : The programmer did not acknowledge the firmware block; the upgrade failed!"},
      {"done where the upgrade wants its acknowledgement", ChannelState::FirmwareUpgrade, 0xB7,
       true, Reply(0xB7, 1, 0), false,
       "C1 : The programmer did not acknowledge the firmware block; the upgrade failed!"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::TestStation s;
    Channel& c = Waiting(s, k.state, k.awaited);
    c.replyAwaited = k.outstanding;
    c.upgrading = k.state == ChannelState::FirmwareUpgrade;
    const size_t lines = s->info.Lines().size();
    Receive(s, 0, k.reply);
    EXPECT_EQ(c.busy != 0, k.stillBusy);
    if (k.line) {
      EXPECT_TRUE(LineSince(s, lines, k.line));
      EXPECT_EQ(c.gauge.colour, GaugeColour::Red);
      EXPECT_FALSE(c.upgrading);
    } else {
      EXPECT_EQ(s->info.Lines().size(), lines);
    }
  }
}

// Every state the state table says is answered by a status alone ends its run on a data reply,
// and no other state takes a data reply for that fault.
TEST(ReplyMatching, DataWhereOnlyAStatusAnswersFollowsTheStateTable) {
  const std::string dataOutOfTurn =
      "C1 : The programmer answered with data where a status was awaited!";
  size_t statusOnly = 0;
  for (const ChannelStateRow& row : kChannelStates) {
    if (row.state == ChannelState::Resync || row.state == ChannelState::Idle) continue;
    SCOPED_TRACE(testing::Message() << "state " << int(row.state));
    test::TestStation s;
    Channel& c = Waiting(s, row.state, 0);
    c.upgrading = row.state == ChannelState::FirmwareUpgrade;
    const size_t lines = s->info.Lines().size();
    Receive(s, 0, Reply(0, 16, 0));
    EXPECT_EQ(LineSince(s, lines, dataOutOfTurn), row.statusOnly);
    if (row.statusOnly) {
      ++statusOnly;
      EXPECT_FALSE(c.busy);
      EXPECT_EQ(c.gauge.colour, GaugeColour::Red);
    }
  }
  EXPECT_GT(statusOnly, 0u);
}

// After a time-out only an identity reply makes the channel usable again; whatever else comes
// first is left over from before. An upgrade that times out is no longer under way.
TEST(ReplyMatching, TimedOutChannelWaitsForItsIdentity) {
  for (ChannelState state : {ChannelState::BlankCheck, ChannelState::FirmwareUpgrade}) {
    test::TestStation s;
    Channel& c = Waiting(s, state, state == ChannelState::BlankCheck ? 0x93 : 0xB7);
    c.upgrading = state == ChannelState::FirmwareUpgrade;
    c.timeoutTicks = 1;
    Timer1Tick(*s);
    EXPECT_FALSE(c.upgrading);
    EXPECT_EQ(c.state, ChannelState::Resync);
    EXPECT_TRUE(c.needsResync);
    c.replyAwaited = 1;  // the probe has no port to go out on here
    Receive(s, 0, Reply(0x93, 1, 6));
    EXPECT_TRUE(c.needsResync);
    Bytes identity = {0xA3, 0xA5, 0x35, 0, 0, 0, 0, 0};
    PutU16(identity.data() + 6, 20);
    identity.resize(8 + 21, 'D');
    Receive(s, 0, Frame(identity));
    EXPECT_FALSE(c.needsResync);
    EXPECT_EQ(c.state, ChannelState::Idle);
  }
}

// Trouble on one port stays on that port: a receive error drops only its own partial frame.
TEST(ReceivePump, ReceiveErrorClearsOnlyItsChannel) {
  test::TestStation s;
  const Bytes reply = Reply(0x9B, 4096, 0x41);
  for (int k = 0; k < 2; ++k) {
    Waiting(s, ChannelState::ReadMain, 0x9B);
    s->channels[k].found = 1;
    ReceiveData(*s, k, reply.data(), 1000);
  }
  ReceiveError(*s, 1);
  EXPECT_EQ(s->channels[1].rxCount, 0);
  EXPECT_EQ(s->channels[0].rxCount, 1000);
}

// Only a whole frame keeps a channel alive: noise does not, and a status report does not cut an
// erase's longer time short.
TEST(ReceivePump, OnlyWholeFramesKeepAChannelAlive) {
  test::TestStation s;
  Channel& c = Waiting(s, ChannelState::BlankCheck, 0x93);
  c.timeoutTicks = 3;
  const Bytes noise(64, 0x5A);
  for (int tick = 0; tick < 5; ++tick) {
    Receive(s, 0, noise);
    Timer1Tick(*s);
  }
  EXPECT_FALSE(c.busy);
  EXPECT_TRUE(LineSince(s, 0, "C1 : Command Executed Time Out!"));

  Channel& e = Waiting(s, ChannelState::Erase, 0x93);
  e.timeoutTicks = 2000;
  Timer1Tick(*s);
  Bytes report = {0xFD, 0x30, 6, 0, 0, 0, 0, 0};
  uint8_t sum = 0;
  for (int i = 0; i < 7; ++i)
    sum = static_cast<uint8_t>(sum + report[i]);
  report[7] = static_cast<uint8_t>(0 - sum);
  Bytes frame(2 * 8 + 7);
  frame.resize(StuffFrame(report.data(), 8, frame.data(), frame.size()));
  Receive(s, 0, frame);
  EXPECT_EQ(e.timeoutTicks, 1999);
}

}  // namespace
}  // namespace dravon
