// Files that must never reach a chip, on four simulated units: a text file cut at a line
// boundary, a project whose image does not match its stored checksums, and an empty file
// chosen after a project. Nothing of them is armed, and the next Auto programs no chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/project_commands.h"
#include "chips/families.h"
#include "chips/flash_driver.h"
#include "core/format.h"
#include "images/load_save.h"
#include "images/object_readers.h"
#include "operations/commands.h"
#include "operations/job_options.h"
#include "persistence/project_file.h"
#include "support/sim_bench.h"

namespace dravon {
namespace {

using sim::UnitOptions;
using test::SimBench;

// Four found units, ML630Q464 chosen and nothing loaded yet.
struct Line {
  Line() : b(std::vector<UnitOptions>(4)) {
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.chipSelected = 1;
    s.chip.chipName = "ML630Q464";
    SetupLapis(s, "ML630Q464", 0);
    s.chip.vendor = kVendorLapis;
    s.chip.eepSizeSaved = s.chip.eepSize;
    if (s.chip.usesDriver) LoadFlashDriver(s);
    b.host.boxes.clear();
  }
  // F3 with the file chosen in its dialog.
  void Open(const std::string& path) {
    b.host.fileChoices.push_back(FileChoice{path, 0});
    test::Shown(b.station(), FileOpenBtnClick(b.station()));
  }
  std::vector<size_t> CommandCounts() {
    std::vector<size_t> n;
    for (int u = 0; u < 4; ++u)
      n.push_back(b.unit(u).Commands().size());
    return n;
  }
  // Auto refuses with "load the object file first" and no unit hears a command.
  void AutoArmsNothing() {
    const auto before = CommandCounts();
    b.host.boxes.clear();
    AutoSpdBtnClick(b.station());
    b.Step(200);
    ASSERT_EQ(b.host.boxes.size(), 1u);
    EXPECT_EQ(b.host.boxes[0].text, b->texts.loadFileFirst);
    EXPECT_EQ(CommandCounts(), before);
    for (int k = 0; k < 4; ++k)
      EXPECT_FALSE(b->channels[k].busy) << k;
  }

  SimBench b;
};

// The bytes of a project saved on a line of its own: ML630Q464 and a pattern in main flash.
std::string ProjectOf(size_t bytes, int step) {
  Line maker;
  Station& m = maker.b.station();
  for (size_t i = 0; i < bytes; ++i)
    m.mainImage.bytes[i] = static_cast<uint8_t>(i * step + 3);
  ComputeMainUsedSize(m);
  m.app.fileLoaded = 1;
  EXPECT_TRUE(GatherJobOptions(m));
  const std::string path = maker.b.dir.File("made.pmw");
  EXPECT_TRUE(SaveProject(m, path));
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DamagedFiles, ACutHexOrSRecordFileIsRefusedAndProgramsNothing) {
  struct Case {
    const char* name;
    std::string text;
  };
  // 640 bytes at the start of main flash (0x10000000), cut after its data: no line error, only
  // the end record missing.
  std::string hex = ":020000041000EA\r\n";
  std::string srec;
  for (int line = 0; line < 40; ++line) {
    const uint16_t address = static_cast<uint16_t>(line * 16);
    uint8_t sumHex = static_cast<uint8_t>(16 + (address >> 8) + (address & 0xFF));
    uint8_t sumSrec = static_cast<uint8_t>(21 + 0x10 + (address >> 8) + (address & 0xFF));
    std::string data;
    for (int i = 0; i < 16; ++i) {
      const uint8_t byte = static_cast<uint8_t>(line * 16 + i + 1);
      data += Format("%0.2x", {byte});
      sumHex = static_cast<uint8_t>(sumHex + byte);
      sumSrec = static_cast<uint8_t>(sumSrec + byte);
    }
    hex += Format(":10%0.4x00", {address}) + data +
           Format("%0.2x\r\n", {static_cast<uint8_t>(0x100 - sumHex)});
    srec += Format("S3151000%0.4x", {address}) + data +
            Format("%0.2x\r\n", {static_cast<uint8_t>(0xFF - sumSrec)});
  }
  for (const Case& c : {Case{"cut.hex", hex}, Case{"cut.s19", srec}}) {
    SCOPED_TRACE(c.name);
    Line line;
    const std::string path = line.b.dir.File(c.name);
    test::WriteFile(path, c.text);
    line.Open(path);
    ASSERT_EQ(line.b.host.boxes.size(), 1u);
    EXPECT_EQ(line.b.host.boxes[0].text, Format(line.b->texts.fileCutOff, {path}));
    EXPECT_EQ(line.b->app.fileLoaded, 0);
    line.AutoArmsNothing();

    // The same lines with their end record load whole.
    test::WriteFile(path, c.text + (c.name[4] == 'h' ? ":00000001FF\r\n" : "S70500000000FA\r\n"));
    line.b.host.boxes.clear();
    line.Open(path);
    EXPECT_TRUE(line.b.host.boxes.empty()) << line.b.host.boxes.front().text;
    EXPECT_EQ(line.b->app.fileLoaded, 1);
    EXPECT_EQ(line.b->mainImage.bytes[639], 640 % 256);
  }
}

// The project is saved from a good job; in the copy two main flash bytes are swapped, which
// leaves the file's trailing sum as it was.
TEST(DamagedFiles, AProjectWithASwappedImageByteIsRefused) {
  const std::string bytes = ProjectOf(0x3000, 29);
  const size_t mainData = 2403 + 3 + 1 + 1024 + 3 + 1;
  size_t other = mainData + 101;
  while (bytes[other] == bytes[mainData + 100])
    ++other;
  std::string damaged = bytes;
  std::swap(damaged[mainData + 100], damaged[other]);

  Line line;
  const std::string swapped = line.b.dir.File("swapped.pmw");
  test::WriteFile(swapped, damaged);
  const std::string good = line.b.dir.File("good.pmw");
  test::WriteFile(good, bytes);
  line.b.host.boxes.clear();
  EXPECT_EQ(LoadProject(line.b.station(), swapped), kProjectCorrupted);
  ASSERT_EQ(line.b.host.boxes.size(), 1u);
  EXPECT_EQ(line.b.host.boxes[0].text, line.b->texts.projectCorrupted);
  line.AutoArmsNothing();
  line.b.host.boxes.clear();
  EXPECT_EQ(LoadProject(line.b.station(), good), kProjectOk);
}

// After a project, F3 with an empty file: the operator meant to replace the job, so the
// project's image is no longer armed.
TEST(DamagedFiles, AnEmptyFileAfterAProjectArmsNothing) {
  const std::string bytes = ProjectOf(0x2000, 7);
  Line line;
  const std::string project = line.b.dir.File("job.pmw");
  test::WriteFile(project, bytes);
  ASSERT_EQ(LoadProject(line.b.station(), project), kProjectOk);
  const std::string empty = line.b.dir.File("empty.hex");
  test::WriteFile(empty, "");
  line.b.host.boxes.clear();
  line.Open(empty);
  ASSERT_EQ(line.b.host.boxes.size(), 1u);
  EXPECT_EQ(line.b.host.boxes[0].text, Format(line.b->texts.fileEmpty, {empty}));
  line.AutoArmsNothing();
}

}  // namespace
}  // namespace dravon
