// Our ELF reader against the installed binutils, tools we did not write: an assembly file placed
// by a linker script at ML630Q464's flash and data flash, assembled and linked at test time,
// loaded by us and compared byte for byte with `objcopy -O binary` of the same file, and with
// `objcopy -O ihex` of it read through our HEX reader: the same images, the same sums. The
// toolchain makes little-endian files of both classes; their big-endian twins are the same files
// with the headers re-encoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chips/families.h"
#include "images/elf_reader.h"
#include "images/object_readers.h"
#include "support/elf_files.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::ReadFile;
using test::TempDir;
using test::TestStation;

bool HaveBinutils() {
  return std::system(
             "as --version > /dev/null 2>&1 && ld --version > /dev/null 2>&1 && "
             "objcopy --version > /dev/null 2>&1") == 0;
}

void Shell(const std::string& command) {
  const std::string log = testing::TempDir() + "binutils.log";
  int status = std::system((command + " > " + log + " 2>&1").c_str());
  ASSERT_EQ(status, 0) << command << "\n" << ReadFile(log);
}

// Code and constants in flash from 0x10000040, initialised data kept in flash behind the code and
// copied to RAM (its .bss is not in the file), and a table in data flash. The blocks cross
// 256-byte boundaries and leave an alignment gap.
const char kAssembly[] = R"(
  .section .text
  .byte 0x01, 0x02, 0x03, 0x04, 0x05
  .word 0x1234, 0xABCD
  .rept 70
  .byte 0x5A, 0xA5, 0x3C
  .endr
  .balign 16, 0x00
  .long 0xCAFEF00D
  .ascii "dravon"
  .section .dflash, "aw"
  .byte 0xAA, 0xBB, 0xCC
  .rept 100
  .word 0x7711
  .endr
  .section .data
  .long 0xDEADBEEF, 0x01020304
  .byte 0x99
  .section .bss
  .space 64
)";

const char kLinkerScript[] = R"(
MEMORY {
  FLASH (rx) : ORIGIN = 0x10000040, LENGTH = 0x7FC0
  DFLASH (rw) : ORIGIN = 0x18000000, LENGTH = 0x800
  RAM (rw) : ORIGIN = 0x20000000, LENGTH = 0x1000
}
SECTIONS {
  .text : { *(.text) } > FLASH
  .data : ALIGN(32) { *(.data) } > RAM AT > FLASH
  .dflash : { *(.dflash) } > DFLASH
  .bss : { *(.bss) } > RAM
}
)";

struct Toolchain {
  const char* name;
  const char* asFlag;
  const char* ldEmulation;
  bool big;
};

const Toolchain kToolchains[] = {
    {"Elf64Little", "--64", "elf_x86_64", false},
    {"Elf32Little", "--32", "elf_i386", false},
    {"Elf64Big", "--64", "elf_x86_64", true},
    {"Elf32Big", "--32", "elf_i386", true},
};

void ChooseMl630(Station& s) {
  SetupLapis(s, "ML630Q464", 0);
  s.chip.chipName = "ML630Q464";
  s.chip.vendor = kVendorLapis;
  s.chip.eepSizeSaved = s.chip.eepSize;
  s.app.chipSelected = 1;
}

class ElfConformance : public ::testing::TestWithParam<Toolchain> {
 protected:
  void SetUp() override {
    if (!HaveBinutils()) GTEST_SKIP() << "binutils (as, ld, objcopy) are not installed";
    const Toolchain& t = GetParam();
    test::WriteFile(dir.File("app.s"), kAssembly);
    test::WriteFile(dir.File("app.ld"), kLinkerScript);
    const std::string made = dir.File("made.elf");
    ASSERT_NO_FATAL_FAILURE(Shell(std::string("as ") + t.asFlag + " -o " + dir.File("app.o") + " " +
                                  dir.File("app.s")));
    ASSERT_NO_FATAL_FAILURE(Shell(std::string("ld -m ") + t.ldEmulation + " -T " +
                                  dir.File("app.ld") + " -o " + made + " " + dir.File("app.o")));
    // The references come from the toolchain's own file.
    ASSERT_NO_FATAL_FAILURE(Shell("objcopy -O binary --gap-fill 0xFF -j .text -j .data " + made +
                                  " " + dir.File("flash.bin")));
    ASSERT_NO_FATAL_FAILURE(
        Shell("objcopy -O binary -j .dflash " + made + " " + dir.File("dflash.bin")));
    ASSERT_NO_FATAL_FAILURE(Shell("objcopy -O ihex " + made + " " + dir.File("app.hex")));
    elf = dir.File("app.elf");
    const std::string bytes = ReadFile(made);
    if (t.big) {
      test::WriteFile(elf, test::AsText(test::ToBigEndian({bytes.begin(), bytes.end()})));
    } else {
      test::WriteFile(elf, bytes);
    }
    ASSERT_EQ(ReadFile(elf).substr(0, 6), std::string("\x7F"
                                                      "ELF") +
                                              (std::string(t.asFlag) == "--32" ? '\1' : '\2') +
                                              (t.big ? '\2' : '\1'));
  }
  TempDir dir;
  std::string elf;
};

TEST_P(ElfConformance, SameBytesAsObjcopyBinary) {
  TestStation s;
  ChooseMl630(*s);
  ASSERT_TRUE(LoadObjectFile(*s, elf, LoadKind::Replace));
  EXPECT_TRUE(s.host.boxes.empty());
  const std::string flash = ReadFile(dir.File("flash.bin"));
  const std::string dflash = ReadFile(dir.File("dflash.bin"));
  ASSERT_GT(flash.size(), 256u);
  ASSERT_GT(dflash.size(), 200u);
  const std::vector<uint8_t>& main = s->mainImage.bytes;
  EXPECT_EQ(std::string(main.begin() + 0x40, main.begin() + 0x40 + flash.size()), flash);
  EXPECT_EQ(std::count(main.begin(), main.begin() + 0x40, 0xFF), 0x40);
  EXPECT_EQ(std::count(main.begin() + 0x40 + flash.size(), main.end(), 0xFF),
            static_cast<long>(main.size() - 0x40 - flash.size()));
  EXPECT_EQ(std::string(s->eepImage.begin(), s->eepImage.begin() + dflash.size()), dflash);
  EXPECT_EQ(s->mainImage.fileStart, 0x10000040u);
  EXPECT_EQ(s->mainImage.fileEnd, 0x18000000u + dflash.size() - 1);
}

TEST_P(ElfConformance, SameImagesAndSumsAsObjcopyHex) {
  TestStation fromElf;
  TestStation fromHex;
  ChooseMl630(*fromElf);
  ChooseMl630(*fromHex);
  ASSERT_TRUE(LoadObjectFile(*fromElf, elf, LoadKind::Replace));
  ASSERT_TRUE(LoadObjectFile(*fromHex, dir.File("app.hex"), LoadKind::Replace));
  EXPECT_TRUE(fromElf.host.boxes.empty());
  EXPECT_TRUE(fromHex.host.boxes.empty());
  EXPECT_TRUE(fromElf->mainImage.bytes == fromHex->mainImage.bytes);
  EXPECT_TRUE(fromElf->eepImage == fromHex->eepImage);
  EXPECT_EQ(fromElf->mainImage.fileStart, fromHex->mainImage.fileStart);
  EXPECT_EQ(fromElf->mainImage.fileEnd, fromHex->mainImage.fileEnd);
  EXPECT_EQ(fromElf->sums.fileAcc32, fromHex->sums.fileAcc32);
  EXPECT_EQ(fromElf->chip.mainUsedSize, fromHex->chip.mainUsedSize);
  EXPECT_EQ(fromElf->sums.total, fromHex->sums.total);
  EXPECT_EQ(fromElf->sums.mainCrc, fromHex->sums.mainCrc);
  EXPECT_EQ(fromElf->sums.eepCrc, fromHex->sums.eepCrc);
}

// The data-flash load takes the same file: its data flash as objcopy cuts it out, and the same
// images, lines and sum as the data-flash load of objcopy's HEX file of it.
TEST_P(ElfConformance, DataFlashLoadTakesTheFileAsItsHex) {
  TestStation fromElf;
  TestStation fromHex;
  ChooseMl630(*fromElf);
  ChooseMl630(*fromHex);
  ASSERT_TRUE(LoadEepFile(*fromElf, elf));
  ASSERT_TRUE(LoadEepFile(*fromHex, dir.File("app.hex")));
  EXPECT_TRUE(fromElf.host.boxes.empty());
  const std::string dflash = ReadFile(dir.File("dflash.bin"));
  const std::vector<uint8_t>& eep = fromElf->eepImage;
  EXPECT_EQ(std::string(eep.begin(), eep.begin() + dflash.size()), dflash);
  EXPECT_TRUE(fromElf->eepImage == fromHex->eepImage);
  EXPECT_TRUE(fromElf->mainImage.bytes == fromHex->mainImage.bytes);
  EXPECT_EQ(fromElf->sums.eepFileAcc32, fromHex->sums.eepFileAcc32);
  EXPECT_EQ(fromElf->sums.eepCrc, fromHex->sums.eepCrc);
  auto lines = [](Station& s) {
    std::vector<std::string> text;
    for (const std::string& line : s.info.Lines())
      if (line.find(".elf") == std::string::npos && line.find(".hex") == std::string::npos)
        text.push_back(line);
    return text;
  };
  EXPECT_EQ(lines(*fromElf), lines(*fromHex));
  EXPECT_TRUE(fromElf->panel.settings.programDataFlash);
}

INSTANTIATE_TEST_SUITE_P(Binutils, ElfConformance, ::testing::ValuesIn(kToolchains),
                         [](const auto& info) { return std::string(info.param.name); });

// dravonconv takes ELF input in every layout: one block from the lowest to the highest address,
// the gap between segments blank, memory past a segment's file bytes not written.
TEST(ElfDravonconv, FourLayoutsToBinary) {
  TempDir dir;
  const std::vector<uint8_t> code(32, 0x21);
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> expected = code;
  expected.resize(0x40, 0xFF);
  expected.insert(expected.end(), data.begin(), data.end());
  for (const test::ElfLayout& layout : test::kElfLayouts) {
    SCOPED_TRACE(layout.name);
    test::WriteFile(
        dir.File("in.elf"),
        test::AsText(test::MakeElf(layout, {{0x10000040, data, 0x100}, {0x10000000, code, 0x30}})));
    ASSERT_NO_FATAL_FAILURE(
        Shell(std::string(DRAVONCONV) + " " + dir.File("in.elf") + " " + dir.File("out.bin")));
    EXPECT_EQ(ReadFile(dir.File("out.bin")), test::AsText(expected));
  }
}

// A damaged file stops dravonconv with the reader's message and writes nothing.
TEST(ElfDravonconv, DamagedFileIsRefused) {
  TempDir dir;
  std::vector<uint8_t> file =
      test::MakeElf(test::kElfLayouts[0], {{0x10000000, std::vector<uint8_t>(16, 1)}});
  file.resize(file.size() - 1);
  test::WriteFile(dir.File("cut.elf"), test::AsText(file));
  const std::string log = dir.File("log.txt");
  const std::string command = std::string(DRAVONCONV) + " " + dir.File("cut.elf") + " " +
                              dir.File("out.bin") + " > " + log + " 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(ReadFile(log).find("is damaged: segment 0 (at file offset 0x54, 16 bytes) runs past"),
            std::string::npos)
      << ReadFile(log);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.bin")));
}

}  // namespace
}  // namespace dravon
