// ELF object files through the load command: segments placed at their load addresses in all four
// layouts, damaged files refused with the images as they were.
#include "images/elf_reader.h"
#include "app/project_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "chips/families.h"
#include "core/format.h"
#include "images/load_save.h"
#include "persistence/project_file.h"
#include "support/elf_files.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::ElfFields;
using test::ElfLayout;
using test::ElfSegment;
using test::kElfLayouts;
using test::MakeElf;
using test::PutField;
using test::TempDir;
using test::TestStation;

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(i * 31 + seed);
  return b;
}

// ML630Q464 as the chip dialog leaves it: 32 KiB of main flash at 0x10000000, 2 KiB of data
// flash at 0x18000000.
void ChooseMl630(Station& s) {
  SetupLapis(s, "ML630Q464", 0);
  s.chip.chipName = "ML630Q464";
  s.chip.vendor = kVendorLapis;
  s.chip.eepSizeSaved = s.chip.eepSize;
  s.app.chipSelected = 1;
}

class ElfLoad : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    test::WriteFile(dir.File(name), test::AsText(bytes));
    return dir.File(name);
  }
  static bool HasLine(Station& s, const std::string& text) {
    for (const auto& l : s.info.Lines()) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  TempDir dir;
};

// Code crossing a 256-byte boundary, a note that is not loaded, initialised data with .bss behind
// it, a segment of .bss alone, and data flash.
TEST_F(ElfLoad, FourLayoutsPlaceTheSameBytes) {
  const Bytes code = Pattern(300, 1);
  const Bytes data = {0xDE, 0xAD, 0xBE, 0xEF};
  const Bytes eep = Pattern(16, 9);
  const std::vector<ElfSegment> segments = {
      {0x10000010, code},       {0x10000800, Bytes(8, 0x11), 0, test::kPtNote},
      {0x10001000, data, 0x40}, {0x10002000, {}, 0x100},
      {0x18000000, eep},
  };
  uint32_t sum = 0;
  for (const Bytes* b : {&code, &data, &eep}) {
    for (uint8_t v : *b)
      sum += v;
  }
  for (const ElfLayout& layout : kElfLayouts) {
    SCOPED_TRACE(layout.name);
    TestStation s;
    ChooseMl630(*s);
    const std::string path = Write("app.elf", MakeElf(layout, segments));
    ASSERT_TRUE(test::Shown(*s, LoadObjectFile(*s, path, LoadKind::Replace)));
    EXPECT_TRUE(s.host.boxes.empty());
    const Bytes& main = s->mainImage.bytes;
    EXPECT_TRUE(std::equal(code.begin(), code.end(), main.begin() + 0x10));
    EXPECT_EQ(main[0x0F], 0xFF);
    EXPECT_EQ(main[0x10 + code.size()], 0xFF);
    EXPECT_EQ(main[0x800], 0xFF);  // the note
    EXPECT_TRUE(std::equal(data.begin(), data.end(), main.begin() + 0x1000));
    // Memory beyond a segment's file bytes is not loaded.
    EXPECT_EQ(std::count(main.begin() + 0x1004, main.begin() + 0x1040, 0xFF), 0x3C);
    EXPECT_EQ(std::count(main.begin() + 0x2000, main.begin() + 0x2100, 0xFF), 0x100);
    EXPECT_TRUE(std::equal(eep.begin(), eep.end(), s->eepImage.begin()));
    EXPECT_EQ(s->eepImage[eep.size()], 0xFF);
    EXPECT_EQ(s->app.fileLoaded, 1);
    EXPECT_EQ(s->mainImage.fileName, "app.elf");
    EXPECT_EQ(s->mainImage.fileStart, 0x10000010u);
    EXPECT_EQ(s->mainImage.fileEnd, 0x1800000Fu);
    EXPECT_EQ(s->sums.fileAcc32, sum);
    EXPECT_EQ(s->chip.mainUsedSize, 0x1100u);
    EXPECT_TRUE(HasLine(*s, "Object File Start Address  = 0x10000010."));
    EXPECT_TRUE(HasLine(*s, "Object File End Address    = 0x1800000F."));
  }
}

// A segment running past the end of main flash: what lies inside lands, the rest is out of chip
// as HEX records there would be, and nothing is written into the image beyond the flash.
TEST_F(ElfLoad, SegmentPastTheFlashEndIsCutThere) {
  TestStation s;
  ChooseMl630(*s);
  const Bytes bytes = Pattern(0x100, 5);
  ASSERT_TRUE(test::Shown(
      *s, LoadObjectFile(*s, Write("edge.elf", MakeElf(kElfLayouts[0], {{0x10007F80, bytes}})))));
  const Bytes& main = s->mainImage.bytes;
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 0x80, main.begin() + 0x7F80));
  EXPECT_EQ(std::count(main.begin() + 0x8000, main.end(), 0xFF),
            static_cast<long>(main.size() - 0x8000));
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text, "Address \"0x10008000\" is out of Chip!");
  EXPECT_EQ(s->mainImage.fileEnd, 0x10007FFFu);
}

struct Damage {
  const char* name;
  std::function<void(Bytes&, const ElfFields&, bool big)> change;
  const char* message;  // a piece of the message that tells this fault
};

// Two segments: 32 bytes of main flash and 8 of data flash.
const std::vector<ElfSegment> kTwoSegments = {{0x10000000, Pattern(32, 3)},
                                              {0x18000000, Pattern(8, 4)}};

const Damage kDamages[] = {
    {"no ELF magic", [](Bytes& f, const ElfFields&, bool) { f[3] = 'G'; },
     "Object file format error(not matche the extend name)!"},
    {"header cut short", [](Bytes& f, const ElfFields&, bool) { f.resize(40); },
     "is not a readable ELF file: its header is cut short or damaged."},
    {"unknown class", [](Bytes& f, const ElfFields&, bool) { f[4] = 3; },
     "is not a readable ELF file"},
    {"unknown byte order", [](Bytes& f, const ElfFields&, bool) { f[5] = 0; },
     "is not a readable ELF file"},
    {"program header entries of the wrong size",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.PhEntSize(), 2, k.EntrySize() - 4, big);
     },
     "is not a readable ELF file"},
    {"absurd program header count",
     [](Bytes& f, const ElfFields& k, bool big) { PutField(f, k.PhNum(), 2, 0xFFF0, big); },
     "is damaged: its 65520 program headers run past the end of the file."},
    {"program header table past the end",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.PhOff(), k.Word(), f.size() - k.EntrySize(), big);
     },
     "is damaged: its 2 program headers run past the end of the file."},
    {"segment offset past the end",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.POffset(1), k.Word(), f.size() - 4, big);
     },
     ") runs past the end of the file."},
    {"file cut inside a segment", [](Bytes& f, const ElfFields&, bool) { f.resize(f.size() - 3); },
     "is damaged: segment 1 (at file offset 0x"},
    {"absurd segment size",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.PFilesz(0), k.Word(), 0xFFFFFFF0, big);
       PutField(f, k.PMemsz(0), k.Word(), 0xFFFFFFF0, big);
     },
     ", 4294967280 bytes) runs past the end of the file."},
    {"more bytes in the file than in memory",
     [](Bytes& f, const ElfFields& k, bool big) { PutField(f, k.PMemsz(0), k.Word(), 16, big); },
     "is damaged: segment 0 holds more bytes in the file than in memory."},
    {"segment across 0xFFFFFFFF",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.PPaddr(1), k.Word(), 0xFFFFFFFC, big);
     },
     "segment 1 at address 0xFFFFFFFC runs past address 0xFFFFFFFF."},
    {"segments overlap",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.PPaddr(1), k.Word(), 0x1000001F, big);
     },
     "segments 0 and 1 overlap at address 0x1000001F."},
    {"no loadable segment",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.PType(0), 4, test::kPtNote, big);
       PutField(f, k.PType(1), 4, 6, big);  // the program header table's own entry
     },
     "has no loadable segment with data: nothing is loaded"},
    {"loadable segments without file bytes",
     [](Bytes& f, const ElfFields& k, bool big) {
       PutField(f, k.PFilesz(0), k.Word(), 0, big);
       PutField(f, k.PFilesz(1), k.Word(), 0, big);
     },
     "has no loadable segment with data: nothing is loaded"},
};

// Every fault in every layout: one box that names it, and the images, sums and facts of the
// load before it as they were, even though the load would clear the images first.
TEST_F(ElfLoad, DamagedFilesLeaveTheImagesAsTheyWere) {
  for (const ElfLayout& layout : kElfLayouts) {
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(std::string(layout.name) + ": " + d.name);
      TestStation s;
      ChooseMl630(*s);
      test::SetUpMl630Job(*s, 0x400, 7);
      s->mainImage.fileName = "before.hex";
      s->mainImage.fileStart = 0x10000000;
      s->mainImage.fileEnd = 0x100003FF;
      s->sums.fileAcc32 = 0x1234;
      const Bytes main = s->mainImage.bytes;
      const Bytes eep = s->eepImage;
      const uint32_t used = s->chip.mainUsedSize;
      Bytes file = MakeElf(layout, kTwoSegments);
      d.change(file, ElfFields(layout.is64), layout.big);

      EXPECT_FALSE(test::Shown(*s, LoadObjectFile(*s, Write("bad.elf", file), LoadKind::Replace)));
      ASSERT_EQ(s.host.boxes.size(), 1u);
      EXPECT_EQ(s.host.boxes[0].kind, BoxKind::Warning);
      EXPECT_NE(s.host.boxes[0].text.find(d.message), std::string::npos) << s.host.boxes[0].text;
      EXPECT_TRUE(HasLine(*s, d.message));
      EXPECT_TRUE(s->mainImage.bytes == main);
      EXPECT_TRUE(s->eepImage == eep);
      EXPECT_EQ(s->mainImage.fileName, "before.hex");
      EXPECT_EQ(s->mainImage.fileStart, 0x10000000u);
      EXPECT_EQ(s->mainImage.fileEnd, 0x100003FFu);
      EXPECT_EQ(s->sums.fileAcc32, 0x1234u);
      EXPECT_EQ(s->chip.mainUsedSize, used);
      EXPECT_EQ(s->app.fileLoaded, 0);
    }
  }
}

// Each edition tells the fault in its own words.
TEST_F(ElfLoad, ChineseEditionTellsTheFault) {
  TestStation s(kChineseTexts);
  ChooseMl630(*s);
  Bytes file = MakeElf(kElfLayouts[0], kTwoSegments);
  PutField(file, ElfFields(false).PPaddr(1), 4, 0x1000001F, false);
  const std::string path = Write("bad.elf", file);
  EXPECT_FALSE(test::Shown(*s, LoadObjectFile(*s, path)));
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text,
            "ELF文件 \"" + path +
                "\"：段0与段1在地址0x1000001F处重叠。没有加载任何数据，缓冲区保持加载前的内容！");
}

// The load command offers ELF files in both editions, after the filters it always had, so the
// one selected at first is still the HEX/binary one; the extension's case does not matter.
TEST_F(ElfLoad, LoadCommandOffersAndLoadsElfFiles) {
  struct Case {
    const Texts* texts;
    const char* pair;
  };
  for (const Case& c : {Case{&kEnglishTexts, "|ELF Files (*.elf,*.axf)|*.elf;*.axf"},
                        Case{&kChineseTexts, "|ELF文件 (*.elf,*.axf)|*.elf;*.axf"}}) {
    TestStation s(*c.texts);
    ChooseMl630(*s);
    const std::string path = Write("APP.AXF", MakeElf(kElfLayouts[3], kTwoSegments));
    s.host.fileChoices.push_back(FileChoice{path, 5});
    test::Shown(*s, FileOpenBtnClick(*s));
    ASSERT_EQ(s.host.fileRequests.size(), 1u);
    const std::string& filter = s.host.fileRequests[0].filter;
    EXPECT_EQ(filter.substr(0, 23), "All Files (*.*)|*.*|All");
    EXPECT_EQ(filter.substr(filter.size() - std::string(c.pair).size()), c.pair);
    EXPECT_EQ(s.host.fileRequests[0].filterIndex, 4);
    EXPECT_EQ(s->app.fileLoaded, 1);
    EXPECT_EQ(s->window.statusPanels[2], path);
    EXPECT_EQ(s->mainImage.bytes[31], kTwoSegments[0].bytes[31]);
    EXPECT_EQ(s->eepImage[7], kTwoSegments[1].bytes[7]);
  }
}

// The data-flash load offers ELF files after its own filters in both editions and takes one, and
// refuses every damaged file with the main load's message, the images as they were.
TEST_F(ElfLoad, DataFlashLoadTakesElfFiles) {
  for (const auto& [texts, pair] :
       {std::pair{&kEnglishTexts, "|ELF Files (*.elf,*.axf)|*.elf;*.axf"},
        std::pair{&kChineseTexts, "|ELF文件 (*.elf,*.axf)|*.elf;*.axf"}}) {
    TestStation s(*texts);
    ChooseMl630(*s);
    const Bytes eep = Pattern(40, 3);
    const std::string path = Write("DATA.AXF", MakeElf(kElfLayouts[1], {{0x18000100, eep}}));
    s.host.fileChoices.push_back(FileChoice{path, 3});
    test::Shown(*s, LoadEepDataFile1Click(*s));
    ASSERT_EQ(s.host.fileRequests.size(), 1u);
    const std::string& filter = s.host.fileRequests[0].filter;
    EXPECT_EQ(filter.substr(0, 30), "All Binary Files (*.Bin)|*.bin");
    EXPECT_EQ(filter.substr(filter.size() - std::string(pair).size()), pair);
    EXPECT_TRUE(s.host.boxes.empty());
    EXPECT_TRUE(std::equal(eep.begin(), eep.end(), s->eepImage.begin() + 0x100));
    EXPECT_EQ(s->eepImage[0xFF], 0xFF);
    EXPECT_TRUE(HasLine(*s, "0x18000100."));
    EXPECT_TRUE(HasLine(*s, "0x18000127."));
  }
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    TestStation s;
    ChooseMl630(*s);
    test::SetUpMl630Job(*s, 0x400, 7);
    const Bytes main = s->mainImage.bytes;
    const Bytes eep = s->eepImage;
    Bytes file = MakeElf(kElfLayouts[0], kTwoSegments);
    d.change(file, ElfFields(false), false);
    EXPECT_FALSE(test::Shown(*s, LoadEepFile(*s, Write("bad.elf", file))));
    ASSERT_EQ(s.host.boxes.size(), 1u);
    EXPECT_NE(s.host.boxes[0].text.find(d.message), std::string::npos) << s.host.boxes[0].text;
    EXPECT_TRUE(HasLine(*s, d.message));
    EXPECT_TRUE(s->mainImage.bytes == main);
    EXPECT_TRUE(s->eepImage == eep);
  }
}

// A project keeps what an ELF file loaded and the file's name, as for any object file.
TEST_F(ElfLoad, ProjectKeepsWhatAnElfFileLoaded) {
  TestStation a;
  a->app.programDir = DRAVON_PROGRAM_DIR;
  ChooseMl630(*a);
  ASSERT_TRUE(test::Shown(
      *a, LoadObjectFile(*a, Write("firmware.elf", MakeElf(kElfLayouts[2], kTwoSegments)),
                         LoadKind::Replace)));
  ASSERT_TRUE(SaveProject(*a, dir.File("job.pmw")));
  TestStation b;
  b->app.programDir = DRAVON_PROGRAM_DIR;
  ASSERT_EQ(LoadProject(*b, dir.File("job.pmw")), kProjectOk);
  EXPECT_EQ(b->mainImage.fileName, "firmware.elf");
  EXPECT_EQ(b->window.statusPanels[2], "firmware.elf");
  EXPECT_EQ(b->sums.fileAcc32, a->sums.fileAcc32);
  EXPECT_TRUE(std::equal(b->mainImage.bytes.begin(), b->mainImage.bytes.begin() + 32,
                         kTwoSegments[0].bytes.begin()));
  EXPECT_TRUE(
      std::equal(b->eepImage.begin(), b->eepImage.begin() + 8, kTwoSegments[1].bytes.begin()));
}

}  // namespace
}  // namespace dravon
