// A new object file loaded through the window while programmers still run: the running chips
// get the file of their click, whole; the next click takes the new one. Four units of dravonsim
// on pseudo-terminals, two of them answering late so that they are still at work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "window_line.h"

namespace dravon::ui {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBytes = 12000;

std::vector<uint8_t> Pattern(unsigned multiplier, unsigned addend) {
  std::vector<uint8_t> bytes(kBytes);
  for (size_t i = 0; i < kBytes; ++i)
    bytes[i] = static_cast<uint8_t>(i * multiplier + addend);
  return bytes;
}

std::vector<uint8_t> ReadBytes(const fs::path& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(n);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

class LineWithLateUnits : public test::WindowOnUnits<> {
 protected:
  void SetUp() override {
    dump = dir.path() / "chips";
    fs::create_directories(dump);
    // Units 3 and 4 answer every command 40 ms late: they are still programming when 1 and 2
    // are done.
    ASSERT_NO_FATAL_FAILURE(
        StartLine({"--units", "4", "--pace", "--delay", "40", "--fault", "3:delay", "--fault",
                   "4:delay", "--dump", QString::fromStdString(dump.string())},
                  kEnglishTexts));
    ASSERT_TRUE(RunFor(5000, [this] { return station->app.devicesFound == 4; }));
  }
  void TearDown() override { StopLine(); }

  // With DRAVON_E2E_SCREENSHOT set: the whole screen (the X display the test runs on), or the
  // window where there is no screen.
  void Screenshot(const char* moment) {
    const QString shot = qEnvironmentVariable("DRAVON_E2E_SCREENSHOT");
    if (shot.isEmpty()) return;
    window->Repaint();
    QApplication::processEvents();
    const QString file = shot + "-" + moment + ".png";
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == "xcb") {
      QProcess::execute("import", {"-window", "root", file});
    } else {
      window->grab().save(file);
    }
  }

  fs::path dump;
};

TEST_F(LineWithLateUnits, LoadWhileTwoOfFourStillRunReachesNoRunningChip) {
  ASSERT_NO_FATAL_FAILURE(ChooseChip());
  const std::vector<uint8_t> first = Pattern(13, 1);
  const std::vector<uint8_t> second = Pattern(29, 77);
  const std::string a = dir.File("first.hex");
  const std::string b = dir.File("second.hex");
  test::WriteFile(a, test::PatternHex(kBytes, 13, 1));
  test::WriteFile(b, test::PatternHex(kBytes, 29, 77));
  OpenFile(a);
  ASSERT_EQ(station->app.fileLoaded, 1);

  Click("AutoSpdBtn");
  ASSERT_TRUE(RunFor(60000, [this] { return Lines("Chip programming Successed!") == 2; }));
  ASSERT_FALSE(station->channels[0].busy);
  ASSERT_FALSE(station->channels[1].busy);
  ASSERT_TRUE(station->channels[2].busy);
  ASSERT_TRUE(station->channels[3].busy);

  // The operator loads the next file (F3's button) while channels 3 and 4 still program.
  OpenFile(b);
  EXPECT_EQ(Lines("second.hex"), 1);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), station->mainImage.bytes.begin()));
  Screenshot("load-while-running");

  ASSERT_TRUE(RunFor(120000, [this] { return Lines("Chip programming Successed!") == 4; }));
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(station->channels[k].gauge.outcome, RunOutcome::Pass) << k;
  Screenshot("after-the-run");

  StopLine();
  for (int u = 0; u < 4; ++u) {
    const std::vector<uint8_t> chip =
        ReadBytes(dump / ("unit" + std::to_string(u + 1) + "-main.bin"), kBytes);
    EXPECT_EQ(chip, first) << "unit " << u;
  }
}

}  // namespace
}  // namespace dravon::ui
