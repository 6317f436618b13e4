// The bytes on the wire, both ways, of an automatic run, an off-line download and a firmware
// upgrade against simulated units, compared byte for byte with captures kept in tests/golden/.
// They guard every change that should leave the wire alone. After a change that is meant to
// alter the wire, DRAVON_GOLDEN_UPDATE=1 writes the captures afresh (read the diff before
// committing it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chips/families.h"
#include "chips/flash_driver.h"
#include "core/format.h"
#include "images/checksums.h"
#include "link/firmware_file.h"
#include "operations/commands.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using sim::UnitOptions;
using test::SimBench;
using test::SimPort;

constexpr size_t kBytesPerLine = 32;

// One line per turn: the port (1-based), '>' for the PC's bytes and '<' for the unit's, the
// turn's length, then its bytes in hex, 32 to a line, continuation lines indented.
std::string Dump(SimBench& b) {
  std::ostringstream out;
  static const char* digits = "0123456789ABCDEF";
  for (int k = 0; k < kChannelCount; ++k) {
    for (const SimPort::Turn& t : b.port(k).transcript) {
      out << k + 1 << (t.fromUnit ? " < " : " > ") << t.bytes.size();
      for (size_t i = 0; i < t.bytes.size(); ++i) {
        if (i % kBytesPerLine == 0) out << (i == 0 ? " " : "\n    ");
        out << digits[t.bytes[i] >> 4] << digits[t.bytes[i] & 15];
      }
      out << '\n';
    }
  }
  return out.str();
}

// The lines of a dump with their line numbers, leaving out the comment lines.
std::vector<std::pair<size_t, std::string>> Lines(const std::string& text) {
  std::vector<std::pair<size_t, std::string>> lines;
  std::istringstream in(text);
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a checkout with CRLF endings
    if (!line.empty() && line[0] != '#') lines.emplace_back(number, line);
  }
  return lines;
}

// Where two dumps first part: the capture's line, the turn it belongs to and the column.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const auto e = Lines(expected);
  const auto a = Lines(actual);
  std::string turn;
  for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string want = i < e.size() ? e[i].second : "(end of capture)";
    const std::string got = i < a.size() ? a[i].second : "(end of run)";
    if (want[0] != ' ') turn = want.substr(0, want.find(' ', 4));
    if (want == got) continue;
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at])
      ++at;
    const size_t line = i < e.size() ? e[i].first : (e.empty() ? 0 : e.back().first) + 1;
    return "first difference at line " + std::to_string(line) + " (turn \"" + turn +
           "\"), column " + std::to_string(at + 1) + ":\n  expected: " + want +
           "\n  actual:   " + got;
  }
  return {};
}

std::string GoldenPath(const std::string& name) {
  return std::string(DRAVON_GOLDEN_DIR) + name + ".txt";
}

// Compares the bench's wire with the named capture, or writes the capture when asked to.
void ExpectWire(SimBench& b, const std::string& name, const std::string& about) {
  const std::string actual = "# " + about + "\n" + Dump(b);
  const char* update = std::getenv("DRAVON_GOLDEN_UPDATE");
  if (update && std::string(update) == "1") {
    std::ofstream(GoldenPath(name), std::ios::binary) << actual;
    return;
  }
  std::ifstream in(GoldenPath(name), std::ios::binary);
  ASSERT_TRUE(in) << "no capture " << GoldenPath(name);
  std::ostringstream expected;
  expected << in.rdbuf();
  const std::string difference = FirstDifference(expected.str(), actual);
  EXPECT_TRUE(difference.empty()) << name << ": " << difference;
}

// A found bench with a Lapis chip chosen and a small pattern in main flash (and its driver
// loaded when the chip uses one).
struct Bench {
  Bench(std::vector<UnitOptions> units, const std::string& chip, int firmwareBlocks = 0)
      : b(std::move(units)) {
    if (firmwareBlocks > 0) {
      // A firmware file of a few blocks keeps the capture small.
      const std::string path = b.dir.File("Small.FWR");
      const std::string command = std::string(DRAVONPACK) + " firmware " + path + " V1.06 " +
                                  std::to_string(firmwareBlocks) + " 20261211";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      LoadFirmwareFile(b.station(), path);
    }
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.chipSelected = 1;
    s.chip.chipName = chip;
    SetupLapis(s, chip, chip == "ML630Q464" ? 0 : 12);
    s.chip.vendor = kVendorLapis;
    if (s.chip.usesDriver) LoadFlashDriver(s);
    for (size_t i = 0; i < 2 * 1024; ++i)
      s.mainImage.bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    s.chip.mainUsedSize = 2 * 1024 + 256;
    ShowImageChecksums(s);
    s.app.fileLoaded = 1;
    b.host.boxes.clear();
  }
  bool Run() {
    return b.RunUntil(
        [this] {
          return std::none_of(b->channels.begin(), b->channels.end(),
                              [](const Channel& c) { return c.busy || c.upgrading; });
        },
        60000);
  }
  int Count(const std::string& end) {
    int n = 0;
    for (const auto& l : b->info.Lines())
      n += l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    return n;
  }
  SimBench b;
};

// Two chips programmed, data flash too, each with its own on-line serial number, verified on
// the PC.
TEST(GoldenWire, AutomaticRunWithDataFlashAndSerialNumbers) {
  Bench j(std::vector<UnitOptions>(2), "ML630Q464");
  Station& s = j.b.station();
  ASSERT_EQ(s.chip.eepSize, 0x800u);
  for (size_t i = 0; i < 0x200; ++i)
    s.eepImage[i] = static_cast<uint8_t>(i * 7 + 3);
  ShowImageChecksums(s);
  s.panel.settings.programDataFlash = true;
  s.panel.settings.serialNumbers = true;
  s.panel.onlineSerials = true;
  s.panel.settings.serialBigEndian = true;
  s.panel.settings.serialInitial = 0x12345678;
  s.panel.settings.serialGain = 3;
  s.panel.settings.serialAddress = s.chip.mainBase + 0x100;
  AutoSpdBtnClick(s);
  ASSERT_TRUE(j.Run());
  ASSERT_EQ(j.Count("Chip programming Successed!"), 2);
  ExpectWire(j.b, "auto_run",
             "search, then an automatic run on two ML630Q464 with data flash and on-line serial "
             "numbers");
}

// The job, the image and the flash driver downloaded to two units, each with its own first
// off-line serial number, and started off line.
TEST(GoldenWire, OfflineDownloadWithDriver) {
  Bench j(std::vector<UnitOptions>(2), "ML62Q15x4");
  Station& s = j.b.station();
  s.job.snInitial = 0;
  s.panel.settings.serialInitial = 100;
  s.panel.settings.serialGain = 2;
  SpdBtnDownLoadClick(s);
  ASSERT_TRUE(j.Run());
  ASSERT_EQ(j.Count("Data Donwload Success!"), 2);
  ASSERT_TRUE(j.b.unit(1).OfflineStarted());
  ExpectWire(j.b, "offline_download",
             "search, then an off-line download to two ML62Q15x4 with the flash driver");
}

// A unit on older firmware found by the search is upgraded block by block and found again.
TEST(GoldenWire, FirmwareUpgrade) {
  UnitOptions old;
  old.version = "V1.05";
  Bench j({old}, "ML630Q464", 3);
  ASSERT_TRUE(j.Run());
  ASSERT_TRUE(j.b.unit(0).FirmwareEnded());
  ASSERT_EQ(j.b.unit(0).FirmwareBlocks(), 3);
  ASSERT_EQ(j.b.unit(0).Version(), "V1.06");
  ExpectWire(j.b, "firmware_upgrade", "search, then the firmware upgrade of one unit on V1.05");
}

// The comparison names where the wire first parts from the capture.
TEST(GoldenWire, FirstDifferenceNamesTheTurnAndColumn) {
  const std::string capture =
      "# about\n1 > 3 C0A3A5\n1 < 40 " + std::string(64, 'F') + "\n    0102030405060708\n";
  EXPECT_EQ(FirstDifference(capture, capture), "");
  EXPECT_EQ(FirstDifference(capture, "# other words\n1 > 3 C0A3A5\n1 < 40 " + std::string(64, 'F') +
                                         "\n    0102030405060708\n"),
            "");
  EXPECT_EQ(FirstDifference(capture, "1 > 3 C0A3A5\n1 < 40 " + std::string(64, 'F') +
                                         "\n    0102030405FF0708\n"),
            "first difference at line 4 (turn \"1 < 40\"), column 15:\n"
            "  expected:     0102030405060708\n"
            "  actual:       0102030405FF0708");
  EXPECT_EQ(FirstDifference(capture, "1 > 3 C0A3A5\n"),
            "first difference at line 3 (turn \"1 < 40\"), column 1:\n"
            "  expected: 1 < 40 " +
                std::string(64, 'F') + "\n  actual:   (end of run)");
}

}  // namespace
}  // namespace dravon
