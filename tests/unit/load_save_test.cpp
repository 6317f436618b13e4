#include "images/load_save.h"
#include "app/project_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/format.h"
#include "images/object_readers.h"
#include "operations/commands.h"
#include "persistence/project_file.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::ReadFile;
using test::ShownBox;
using test::TempDir;
using test::TestStation;

// One Intel HEX record with its checksum.
std::string HexRecord(uint16_t address, uint8_t type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  std::string line = ":";
  for (uint8_t b : bytes) {
    line += Format("%0.2x", {b});
    sum = static_cast<uint8_t>(sum + b);
  }
  return line + Format("%0.2x", {static_cast<uint8_t>(-sum)});
}

class LoadSaveTest : public ::testing::Test {
 protected:
  LoadSaveTest() {
    ChipProfile& c = s->chip;
    c.mainBase = 0x08000000;
    c.mainEnd = 0x08001FFF;
    c.mainSize = 0x2000;
    c.eepBase = 0x08080000;
    c.eepEnd = 0x080801FF;
    c.eepSize = 0x200;
    c.optionBase = c.optionEnd = c.extraBase = c.extraEnd = 0xFFFFFFFF;
    s->app.chipSelected = 1;
  }
  void Choose(const std::string& path, int filter = 0) {
    s.host.fileChoices.push_back(FileChoice{path, filter});
  }
  std::string File(const std::string& name, const std::string& content) {
    test::WriteFile(dir.File(name), content);
    return dir.File(name);
  }

  TestStation s;
  TempDir dir;
};

TEST_F(LoadSaveTest, NeedsAChip) {
  s->app.chipSelected = 0;
  FileOpenBtnClick(*s);
  SpdBtnLoadMoreClick(*s);
  LoadEepDataFile1Click(*s);
  ASSERT_EQ(s.host.boxes.size(), 3u);
  for (const auto& box : s.host.boxes)
    EXPECT_EQ(box.text, "Please select chip type first!");
  EXPECT_TRUE(s.host.fileRequests.empty());
}

TEST_F(LoadSaveTest, LoadClearsAndLoadMoreAdds) {
  std::string bin = File("a.bin", std::string(0x20, '\x11'));
  std::string hex = File("b.hex", ":020000040800F2\n:0100100022CD\n:00000001FF\n");
  Choose(bin);
  s.host.OnDialog<BinOffsetModel>([](BinOffsetModel&) { return true; });
  FileOpenBtnClick(*s);
  EXPECT_EQ(s->mainImage.bytes[0x1F], 0x11);
  EXPECT_EQ(s->mainImage.fileName, "a.bin");
  EXPECT_EQ(s->window.statusPanels[2], bin);
  EXPECT_EQ(s.host.fileRequests[0].filterIndex, 4);

  Choose(hex);
  SpdBtnLoadMoreClick(*s);
  EXPECT_EQ(s->mainImage.bytes[0x10], 0x22);
  EXPECT_EQ(s->mainImage.bytes[0x1F], 0x11);  // kept by load more
  EXPECT_EQ(s->mainImage.fileName, "a.bin");

  Choose(hex);
  FileOpenBtnClick(*s);
  EXPECT_EQ(s->mainImage.bytes[0x10], 0x22);
  EXPECT_EQ(s->mainImage.bytes[0x1F], 0xFF);  // cleared by load
  EXPECT_EQ(s->mainImage.fileName, "b.hex");
}

TEST_F(LoadSaveTest, RejectedExtensionLeavesClearedImagesAndNoLoadedLine) {
  s->mainImage.bytes[0] = 0x12;
  std::string path = File("x.txt", "hello");
  Choose(path);
  EXPECT_FALSE(FileOpenBtnClick(*s));
  EXPECT_EQ(s->mainImage.bytes[0], 0xFF);
  for (const auto& l : s->info.Lines())
    EXPECT_EQ(l.find("has been loaded!"), std::string::npos) << l;
  EXPECT_EQ(s->app.fileLoaded, 0);
}

// A load says the file has been loaded only once it has: a file that is refused, aborted or
// holds nothing for the chip never gets that line, and the command tells its caller so.
TEST_F(LoadSaveTest, OnlyALoadThatSucceededSaysLoaded) {
  const std::string here = HexRecord(0, 4, {0x08, 0x00});
  const std::string good =
      File("good.hex", here + "\n" + HexRecord(0, 0, {1, 2, 3, 4}) + "\n:00000001FF\n");
  const std::string foreign = File("foreign.hex", HexRecord(0, 4, {0x20, 0x00}) + "\n" +
                                                      HexRecord(0, 0, {1, 2}) + "\n:00000001FF\n");
  const std::string aborted =
      File("aborted.hex", here + "\ngarbage\n" + HexRecord(0, 0, {1}) + "\n:00000001FF\n");
  const std::string eepGood = File("eep.hex", HexRecord(0, 4, {0x08, 0x08}) + "\n" +
                                                  HexRecord(0, 0, {1, 2}) + "\n:00000001FF\n");
  const std::string text = File("notes.txt", "hello");
  struct Case {
    const char* name;
    bool (*command)(Station&);
    std::string path;
    std::vector<bool> answers;
    bool loads;
    const char* line;
  };
  const char* main = "has been loaded!";
  const char* eep = "hasn been loaded.";
  const Case cases[] = {
      {"load, good", FileOpenBtnClick, good, {}, true, main},
      {"load, out of chip", FileOpenBtnClick, foreign, {true}, false, main},
      {"load, aborted", FileOpenBtnClick, aborted, {false}, false, main},
      {"load, no such kind", FileOpenBtnClick, text, {}, false, main},
      {"load more, good", SpdBtnLoadMoreClick, good, {}, true, main},
      {"load more, out of chip", SpdBtnLoadMoreClick, foreign, {true}, false, main},
      {"load more, aborted", SpdBtnLoadMoreClick, aborted, {false}, false, main},
      {"data flash, good", LoadEepDataFile1Click, eepGood, {}, true, eep},
      {"data flash, out of chip", LoadEepDataFile1Click, foreign, {true}, false, eep},
      {"data flash, no such kind", LoadEepDataFile1Click, text, {}, false, eep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->info.Clear();
    Choose(c.path);
    s.host.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(c.command(*s), c.loads);
    int said = 0;
    for (const auto& l : s->info.Lines())
      said += l.find(c.line) != std::string::npos;
    EXPECT_EQ(said, c.loads ? 1 : 0);
  }
}

// A load that the operator aborted, or that put no byte into the chip, leaves nothing loaded:
// the images as they were before it, the commands that need a file refused, and only a few
// boxes however many lines are bad.
TEST_F(LoadSaveTest, AFileThatDidNotLoadCannotBeProgrammed) {
  std::string otherChip = HexRecord(0, 4, {0x10, 0x00}) + "\r\n";  // 0x10000000: not this chip
  for (uint16_t i = 0; i < 640; ++i)
    otherChip +=
        HexRecord(static_cast<uint16_t>(i * 16), 0, std::vector<uint8_t>(16, 0xA5)) + "\r\n";
  otherChip += ":00000001FF\r\n";  // 642 lines
  const std::string here = HexRecord(0, 4, {0x08, 0x00});
  const std::string data = HexRecord(0x10, 0, {0xC3, 0xC3});

  struct Case {
    const char* name;
    std::string content;
    bool loadMore;
    std::deque<bool> answers;
    std::vector<std::pair<ShownBox::Type, std::string>> boxes;  // %s: the file's path
  };
  const auto line = ShownBox::Type::LineError;
  const auto message = ShownBox::Type::Message;
  const std::string noData =
      "File \"%s\" holds no data for the chip: nothing is loaded, the buffer is as it was before!";
  const std::string aborted =
      "Loading \"%s\" was aborted: nothing of the file is loaded, the buffer is as it was before!";
  const Case cases[] = {
      {"text named .hex",
       "Release notes\r\nversion 2\r\nfixed the clock\r\n",
       false,
       {true},
       {{line, "Line 1 Data Error : 1."}, {message, noData}}},
      {"HEX of another chip",
       otherChip,
       false,
       {true},
       {{message, "Address \"0x10000000\" is out of Chip!"},
        {line, "Line 2 Data Error : 7."},
        {message, noData}}},
      {"HEX of another chip, load more",
       otherChip,
       true,
       {true},
       {{message, "Address \"0x10000000\" is out of Chip!"},
        {line, "Line 2 Data Error : 7."},
        {message, noData}}},
      {"aborted after data landed",
       here + "\n" + data + "\nnot a record\n" + data + "\n",
       false,
       {false},
       {{line, "Line 3 Data Error : 1."}, {message, aborted}}},
      {"CR-only file read as one line",
       here + "\r" + data + "\r:00000001FF\r",
       false,
       {true},
       {{line, "Line 1 Data Error : 4."}, {message, noData}}},
  };
  const std::string good =
      File("good.hex", here + "\n" + HexRecord(0, 0, {1, 2, 3, 4}) + "\n" +
                           HexRecord(0x1FFC, 0, {5, 6, 7, 8}) + "\n:00000001FF\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(good);
    FileOpenBtnClick(*s);
    ASSERT_EQ(s->app.fileLoaded, 1);
    const std::vector<uint8_t> main = s->mainImage.bytes;
    const std::vector<uint8_t> eep = s->eepImage;
    s.host.boxes.clear();

    const std::string bad = File("bad.hex", c.content);
    Choose(bad);
    s.host.answers = c.answers;
    c.loadMore ? SpdBtnLoadMoreClick(*s) : FileOpenBtnClick(*s);

    ASSERT_EQ(s.host.boxes.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(s.host.boxes[i].type, c.boxes[i].first) << i;
      EXPECT_EQ(s.host.boxes[i].text, Format(c.boxes[i].second, {bad})) << i;
    }
    EXPECT_EQ(s->app.fileLoaded, 0);
    EXPECT_TRUE(s->mainImage.bytes == main);
    EXPECT_TRUE(s->eepImage == eep);
    EXPECT_EQ(s->mainImage.fileName, "good.hex");
    EXPECT_EQ(s->window.statusPanels[2], good);
    EXPECT_EQ(s->info.Lines().back(), "> 14:03:22 " + Format(c.boxes.back().second, {bad}));

    s.host.boxes.clear();
    AutoSpdBtnClick(*s);
    SavetoProjectFile1Click(*s);
    ASSERT_EQ(s.host.boxes.size(), 2u);
    EXPECT_EQ(s.host.boxes[0].text, "Please load the object file first!");
    EXPECT_EQ(s.host.boxes[1].text, "Please load the object file first!");
  }
}

// Errors past the first of each kind are counted, and the count is told once at the end.
TEST_F(LoadSaveTest, ErrorsPastTheFirstAreCountedInOneLine) {
  std::string text = HexRecord(0, 4, {0x08, 0x00}) + "\n" + HexRecord(0, 0, {1}) + "\n";
  text += HexRecord(0, 4, {0x20, 0x00}) + "\n";  // what follows is out of chip
  for (uint16_t i = 0; i < 5; ++i)
    text += HexRecord(i, 0, {2}) + "\n";
  text += "garbage\ngarbage\n:00000001FF\n";
  Choose(File("mixed.hex", text));
  s.host.answers = {true};
  FileOpenBtnClick(*s);
  EXPECT_EQ(s->app.fileLoaded, 1);
  EXPECT_EQ(s->mainImage.bytes[0], 1);
  ASSERT_EQ(s.host.boxes.size(), 2u);
  EXPECT_EQ(s.host.boxes[0].text, "Address \"0x20000000\" is out of Chip!");
  EXPECT_EQ(s.host.boxes[1].text, "Line 4 Data Error : 7.");
  const auto& lines = s->info.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "> 14:03:22 Not shown one by one: 6 more line errors, 4 more addresses out "
                      "of Chip."),
            lines.end());
}

// One error past the first of each kind is one, not "1 more line errors".
TEST_F(LoadSaveTest, OneErrorPastTheFirstIsSaidInTheSingular) {
  std::string text = HexRecord(0, 4, {0x08, 0x00}) + "\n" + HexRecord(0, 0, {1}) + "\n";
  text += HexRecord(0, 4, {0x20, 0x00}) + "\n";  // what follows is out of chip
  for (uint16_t i = 0; i < 2; ++i)
    text += HexRecord(i, 0, {2}) + "\n";
  Choose(File("two.hex", text + ":00000001FF\n"));
  s.host.answers = {true, true};
  FileOpenBtnClick(*s);
  const auto& lines = s->info.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "> 14:03:22 Not shown one by one: 1 more line error, 1 more address out of "
                      "Chip."),
            lines.end())
      << ::testing::PrintToString(lines);
}

// Every name an S-record file goes by loads as one into main flash; the data-flash load keeps
// to .S19 and .MOT.
TEST_F(LoadSaveTest, EveryMotorolaNameLoads) {
  for (const char* name : {"a.s19", "a.S37", "a.mot", "a.srec"}) {
    SCOPED_TRACE(name);
    Choose(File(name, "S3060800001022BF\nS70500000000FA\n"));
    EXPECT_TRUE(FileOpenBtnClick(*s));
    EXPECT_EQ(s->mainImage.bytes[0x10], 0x22);
  }
  for (const char* name : {"e.s19", "e.mot"}) {
    SCOPED_TRACE(name);
    Choose(File(name, "S3060808001033A6\nS70500000000FA\n"));
    EXPECT_TRUE(LoadEepDataFile1Click(*s));
    EXPECT_EQ(s->eepImage[0x10], 0x33);
  }
}

// A folder or an empty file is not an object file: the images stay, and a box says why. The
// operator meant to replace the job (or add to it): a load or load more leaves none armed.
TEST_F(LoadSaveTest, WhatCannotBeReadAsAFileChangesNoImage) {
  Choose(File("good.hex",
              HexRecord(0, 4, {0x08, 0x00}) + "\n" + HexRecord(0, 0, {9}) + "\n:00000001FF\n"));
  FileOpenBtnClick(*s);
  ASSERT_EQ(s->app.fileLoaded, 1);
  s->eepImage[0] = 0x42;
  const std::vector<uint8_t> main = s->mainImage.bytes;
  const std::vector<uint8_t> eep = s->eepImage;
  const size_t lines = s->info.Lines().size();
  std::filesystem::create_directory(dir.File("folder.hex"));
  struct Case {
    const char* name;
    bool (*command)(Station&);
    bool disarms;
  };
  for (const char* path : {"folder.hex", "empty.hex", "empty.bin", "empty.s19"}) {
    if (std::string(path).rfind("empty", 0) == 0) File(path, "");
    for (Case c :
         {Case{"load", FileOpenBtnClick, true}, Case{"load more", SpdBtnLoadMoreClick, true},
          Case{"data flash", LoadEepDataFile1Click, false}}) {
      SCOPED_TRACE(std::string(path) + " " + c.name);
      s.host.boxes.clear();
      s->app.fileLoaded = 1;
      Choose(dir.File(path));
      c.command(*s);
      ASSERT_EQ(s.host.boxes.size(), 1u);
      EXPECT_NE(s.host.boxes[0].text.find(dir.File(path)), std::string::npos);
      EXPECT_TRUE(s.host.dialogsRun.empty());
      EXPECT_EQ(s->app.fileLoaded, c.disarms ? 0 : 1);
      EXPECT_TRUE(s->mainImage.bytes == main);
      EXPECT_TRUE(s->eepImage == eep);
      EXPECT_EQ(s->mainImage.fileName, "good.hex");
      EXPECT_EQ(s->info.Lines().size(), lines);
    }
  }
  EXPECT_EQ(s.host.boxes[0].text,
            "File \"" + dir.File("empty.s19") + "\" is empty, nothing is loaded!");
}

TEST_F(LoadSaveTest, CancelledOrUnreadableChangesNothing) {
  s->mainImage.bytes[0] = 0x12;
  s.host.fileChoices.push_back(std::nullopt);
  FileOpenBtnClick(*s);
  Choose(dir.File("missing.hex"));
  FileOpenBtnClick(*s);
  EXPECT_EQ(s->mainImage.bytes[0], 0x12);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_NE(s.host.boxes[0].text.find("missing.hex"), std::string::npos);
}

TEST_F(LoadSaveTest, SaveInEveryFormat) {
  FileSaveBtnClick(*s);  // nothing loaded: does nothing
  EXPECT_TRUE(s.host.fileRequests.empty());
  s->app.fileLoaded = 1;
  s->mainImage.bytes[0] = 0xAB;
  Choose(dir.File("m.bin"), 0);
  FileSaveBtnClick(*s);
  std::string bin = ReadFile(dir.File("m.bin"));
  EXPECT_EQ(bin.size(), 0x2000u);  // the whole main flash, blank bytes included
  EXPECT_EQ(static_cast<uint8_t>(bin[0]), 0xAB);
  Choose(dir.File("m.hex"), 1);
  FileSaveBtnClick(*s);
  EXPECT_EQ(ReadFile(dir.File("m.hex")).substr(0, 17), ":020000040800F2\r\n");
  Choose(dir.File("m.s19"), 2);
  FileSaveBtnClick(*s);
  EXPECT_EQ(ReadFile(dir.File("m.s19")).substr(0, 4), "S325");

  s->eepImage[0] = 0x5A;
  Choose(dir.File("e.hex"), 1);  // the HEX filter still writes raw bytes
  SaveEepDatatoFile1Click(*s);
  std::string eep = ReadFile(dir.File("e.hex"));
  EXPECT_EQ(eep.size(), 0x200u);
  EXPECT_EQ(static_cast<uint8_t>(eep[0]), 0x5A);
}

TEST_F(LoadSaveTest, WriteFailureIsReportedAndTheOldFileStays) {
  s->app.fileLoaded = 1;
  std::string path = dir.File("keep.bin");
  test::WriteFile(path, "previous");
  std::filesystem::create_directory(path + ".dravon-tmp");  // the temporary cannot be created
  Choose(path, 0);
  FileSaveBtnClick(*s);
  EXPECT_EQ(ReadFile(path), "previous");
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_NE(s.host.boxes[0].text.find("keep.bin"), std::string::npos);
}

TEST_F(LoadSaveTest, DataFlashFile) {
  std::string path = File("d.bin", std::string(0x10, '\x77'));
  s->eepImage[0x100] = 0x12;
  Choose(path);
  s.host.OnDialog<BinOffsetModel>([](BinOffsetModel&) { return true; });
  LoadEepDataFile1Click(*s);
  EXPECT_EQ(s->eepImage[0x0F], 0x77);
  EXPECT_EQ(s->eepImage[0x100], 0xFF);  // cleared before the load
  EXPECT_TRUE(s->panel.settings.eraseDataFlash);
  EXPECT_EQ(s->eepView.rows, 0x20);
}

// A data-flash file that fails leaves both images as they were and reports no range.
TEST_F(LoadSaveTest, AFailedDataFlashLoadKeepsTheDataFlash) {
  const std::string eepBase = HexRecord(0, 4, {0x08, 0x08});
  struct Case {
    const char* name;
    std::string content;
    bool answer;
    std::string last;  // %s: the file's path
  };
  const Case cases[] = {
      {"aborted", eepBase + "\n" + HexRecord(0x10, 0, {0xE1}) + "\nnot a record\n", false,
       "Loading \"%s\" was aborted: nothing of the file is loaded, the buffer is as it was "
       "before!"},
      {"for another chip", HexRecord(0, 4, {0x30, 0x00}) + "\n" + HexRecord(0, 0, {0xE1}) + "\n",
       true,
       "File \"%s\" holds no data for the chip: nothing is loaded, the buffer is as it was "
       "before!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(File("d.bin", std::string(0x10, '\x77')));
    s.host.OnDialog<BinOffsetModel>([](BinOffsetModel&) { return true; });
    LoadEepDataFile1Click(*s);
    s->panel.settings.eraseDataFlash = false;
    const std::vector<uint8_t> eep = s->eepImage;
    const std::vector<uint8_t> main = s->mainImage.bytes;
    s.host.boxes.clear();

    const std::string bad = File("bad.hex", c.content);
    Choose(bad);
    s.host.answers = {c.answer};
    LoadEepDataFile1Click(*s);
    EXPECT_TRUE(s->eepImage == eep);
    EXPECT_TRUE(s->mainImage.bytes == main);
    EXPECT_FALSE(s->panel.settings.eraseDataFlash);
    ASSERT_FALSE(s.host.boxes.empty());
    EXPECT_EQ(s.host.boxes.back().text, Format(c.last, {bad}));
    EXPECT_EQ(s->info.Lines().back(), "> 14:03:22 " + Format(c.last, {bad}));
  }
}

}  // namespace
}  // namespace dravon
