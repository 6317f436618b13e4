/*
 * Checks how a station starts up and resets: where the program's data folder is found, the
 * defaults MakeStation and FormShow set for the chip, job, images and channels, and the startup
 * log and firmware box in the chosen texts' language. It also checks that FormShow undoes a run's
 * changes while each channel stays bound to its own platform port.
 */
#include "core/station.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/startup.h"
#include "core/file_io.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

// True for an empty vector too, since std::all_of holds over no elements.
bool AllBytes(const std::vector<uint8_t>& v, uint8_t value) {
  return std::all_of(v.begin(), v.end(), [value](uint8_t b) { return b == value; });
}

// An installed program names its operators' folder in a file beside it; a program without one
// (or with a file that names nothing usable) keeps those files beside itself.
TEST(Station, DataFolderOfAProgram) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
    std::string expected;
  };
  test::TempDir dir;
  const std::string prog = dir.path().string();
  // The file's text is trimmed and only its first line counts; a blank first line falls back to
  // the program's folder even though a later line names one.
  const Case cases[] = {
      {"no file", nullptr, prog + test::kSeparator},
      {"a folder", "/var/lib/dravonprog", "/var/lib/dravonprog" + test::kSeparator},
      {"spaces and a second line", "  /srv/line 1/ \r\nother\r\n", "/srv/line 1/"},
      {"empty", "", prog + test::kSeparator},
      {"blank line", " \t\r\n/x\n", prog + test::kSeparator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the file, so a case never sees the one written before it.
    std::filesystem::remove(dir.path() / kDataFolderFileName);
    if (c.file) test::WriteFile((dir.path() / kDataFolderFileName).string(), c.file);
    EXPECT_EQ(DataFolderOf(prog), c.expected);
    // A program folder given with or without its trailing separator yields the same data folder.
    EXPECT_EQ(DataFolderOf(prog + test::kSeparator), c.expected);
  }
}

TEST(Station, StartUpDefaults) {
  TestStation s;
  EXPECT_EQ(s->app.programDir, "/nonexistent/dravonprog" + test::kSeparator);
  EXPECT_EQ(s->chip.mainSize, 0u);
  EXPECT_EQ(s->chip.eepSize, 0u);
  EXPECT_EQ(s->chip.sectorSize, 0u);
  EXPECT_EQ(s->chip.mainUsedSize, 0x20000u);
  EXPECT_EQ(s->chip.familyCode, 'U');
  EXPECT_EQ(s->chip.modelName, "DravonQ40XX");
  EXPECT_EQ(s->chip.optionBase, 0x1FFFF800u);
  EXPECT_EQ(s->chip.vendor, 0);
  EXPECT_EQ(s->app.chipSelected, 0);
  EXPECT_EQ(s->app.fileLoaded, 0);
  EXPECT_EQ(s->job.snAddress, 0xFFFFFFu);
  EXPECT_EQ(s->job.powerOnTime, 10);
  EXPECT_EQ(s->job.chipInTime, 17);
  EXPECT_EQ(s->readRequest.length, 64);

  // The 4198400-byte main image and the 65536-byte data flash image start blank at 0xFF, while the
  // option and extra images start at zero.
  EXPECT_EQ(s->mainImage.bytes.size(), 4198400u);
  EXPECT_EQ(s->eepImage.size(), 65536u);
  EXPECT_EQ(s->extraImage.size(), 8192u);
  EXPECT_EQ(s->optionImage.size(), 8192u);
  EXPECT_TRUE(AllBytes(s->mainImage.bytes, 0xFF));
  EXPECT_TRUE(AllBytes(s->eepImage, 0xFF));
  EXPECT_TRUE(AllBytes(s->optionImage, 0x00));
  EXPECT_TRUE(AllBytes(s->extraImage, 0x00));

  for (const Channel& c : s->channels) {
    EXPECT_EQ(c.state, ChannelState::Idle);
    EXPECT_EQ(c.timeoutTicks, 200);
    EXPECT_EQ(c.busy, 0);
    EXPECT_EQ(c.found, 0);
    EXPECT_EQ(c.rxCount, 0);
    EXPECT_EQ(c.okCount, 0);
    EXPECT_GE(c.rxFrame.size(), 2 * c.packet.size() + 7);
    EXPECT_GE(c.txFrame.size(), 2 * c.packet.size() + 7);
  }
  // Both lines carry the same stamp, 14:03:22, and the missing firmware file is named under the
  // program folder.
  EXPECT_EQ(s->info.Lines(), (std::vector<std::string>{
                                 "> 14:03:22 Hello DravonQuev-MAR User! ------ ",
                                 "> 14:03:22 File \"/nonexistent/dravonprog" + test::kSeparator +
                                     "DravonLAPS.FWR\" "
                                     "not found, Please confirm!"}));
  EXPECT_EQ(s->app.firmwareValid, 0);
  EXPECT_EQ(s->app.connectPending, 1);
  EXPECT_EQ(s->app.channelCount, 0);  // no port of a programmer's adapter on this machine
}

TEST(Station, StartUpShowsTheMissingFirmwareFile) {
  test::ScriptedHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator enumerator;
  // Built from its own platform with the Chinese texts, so the firmware box is checked in that
  // language.
  auto s = MakeStation(Platform{host, clock, random, enumerator, {}}, kChineseTexts);
  FormShow(*s, "/nowhere");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text,
            "文件\"/nowhere" + test::kSeparator + "DravonLAPS.FWR\"没有找到，请确认！");
}

// Minimal ports to see the binding of each channel to its own port.
class NamedPort final : public SerialPort {
 public:
  void SetName(const std::string& name) override { name_ = name; }
  const std::string& Name() const override { return name_; }
  bool Open(std::string&) override { return true; }
  void Close() override {}
  // Never reports itself open; the test only compares which port each channel holds.
  bool IsOpen() const override { return false; }
  bool Write(const uint8_t*, size_t) override { return true; }

 private:
  std::string name_;
};

TEST(Station, ResetsRestoreWhatARunChanged) {
  test::ScriptedHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator enumerator;
  std::array<NamedPort, kChannelCount> ports;
  Platform platform{host, clock, random, enumerator, {}};
  for (int k = 0; k < kChannelCount; ++k)
    platform.ports[k] = &ports[k];
  auto s = MakeStation(platform, kEnglishTexts);

  // Index 4198399 is the main image's last byte, so the reset must reach its very end.
  s->mainImage.bytes[4198399] = 0x12;
  s->optionImage[5] = 0x34;
  s->chip.familyCode = 'Q';
  s->channels[9].state = ChannelState::ReadMain;
  s->channels[9].busy = 1;
  s->channels[9].okCount = 7;
  s->app.devicesFound = 3;
  FormShow(*s, "/x");

  EXPECT_EQ(s->mainImage.bytes[4198399], 0xFF);
  EXPECT_EQ(s->optionImage[5], 0x00);
  EXPECT_EQ(s->chip.familyCode, 'U');
  EXPECT_EQ(s->channels[9].state, ChannelState::Idle);
  EXPECT_EQ(s->channels[9].busy, 0);
  EXPECT_EQ(s->channels[9].okCount, 0);
  EXPECT_EQ(s->app.devicesFound, 0);
  // After the reset each channel still holds the port at its own index in platform.ports.
  for (int k = 0; k < kChannelCount; ++k)
    EXPECT_EQ(s->channels[k].port, &ports[k]);
}

// ResetChipDefaults on its own leaves family 'S' with a 0x20000-byte main size and 1 KiB sectors,
// while startup leaves family 'U' and a main size of zero.
TEST(Station, ChipDefaultsAloneLeaveFamilySAndTheChipSize) {
  TestStation s;
  ResetChipDefaults(*s);
  EXPECT_EQ(s->chip.familyCode, 'S');
  EXPECT_EQ(s->chip.mainSize, 0x20000u);
  EXPECT_EQ(s->chip.sectorSize, 1024u);
}

}  // namespace
}  // namespace dravon
