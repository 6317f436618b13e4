/*
 * Tests of reading object files into a chip's images. ParseHexRecord and ParseSRecord each take
 * one line, a ReadState carried from line to line (the extended bases, the first and last address,
 * the byte sum) and a placer that decides where the bytes go; each returns a line code.
 * ReadHexText and ReadSRecordText run these parsers over whole texts, ask the host about bad lines
 * and tell whether the text ended with an end record. LoadObjectFile and LoadEepFile add file
 * names, extension checks, the BIN offset dialog and the reports. The last tests swap the station
 * for a plain array to read back what the writers produce.
 */
#include "images/object_readers.h"

#include <gtest/gtest.h>

#include "core/format.h"
#include "images/checksums.h"
#include "images/object_writers.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::ShownBox;
using test::TempDir;
using test::TestStation;

// A chip with 32 KiB of main flash at 0, 2 KiB of data flash at 0x00E00000 and 16 option
// bytes, selected.
void SmallChip(Station& s) {
  // Each region is given as base, end and size. The end is the last byte, so an end of 0x7FFF
  // closes a main flash of 0x8000 bytes.
  s.chip.mainBase = 0;
  s.chip.mainEnd = 0x7FFF;
  s.chip.mainSize = 0x8000;
  s.chip.eepBase = 0x00E00000;
  s.chip.eepEnd = 0x00E007FF;
  s.chip.eepSize = 0x800;
  s.chip.optionBase = 0x1FFFF800;
  s.chip.optionEnd = 0x1FFFF80F;
  s.chip.extraBase = 0xFFFFFFFF;
  s.chip.extraEnd = 0xFFFFFFFF;
  s.app.chipSelected = 1;
}

// One ReadState lives across calls, so a base set by one record applies to later lines, as it
// would in a file. Each call gets a fresh StationPlacer.
struct HexCase {
  TestStation s;
  ReadState state;
  HexCase() { SmallChip(*s); }
  uint8_t Hex(std::string_view line) {
    StationPlacer placer(*s);
    return ParseHexRecord(line, state, placer);
  }
  uint8_t SRec(std::string_view line) {
    StationPlacer placer(*s);
    return ParseSRecord(line, state, placer);
  }
};

TEST(HexPairToByte, NoValidation) {
  EXPECT_EQ(HexPairToByte('1', 'F'), 0x1F);
  EXPECT_EQ(HexPairToByte('a', 'b'), 0xAB);
  EXPECT_EQ(HexPairToByte('G', '0'), 0x00);  // 'G' counts 16: (16*16) & 0xFF
}

// Read by the Intel HEX layout: count 04, address 0000, type 00, then data 01 to 04 and checksum
// F2. The sum adds the data bytes, 1+2+3+4 = 10. start and end are the first and last addresses
// written, 0 and 3.
TEST(ParseHexRecord, DataRecord) {
  HexCase c;
  EXPECT_EQ(c.Hex(":0400000001020304F2"), kLineOk);
  EXPECT_EQ(c.s->mainImage.bytes[0], 1);
  EXPECT_EQ(c.s->mainImage.bytes[3], 4);
  EXPECT_EQ(c.state.start, 0u);
  EXPECT_EQ(c.state.end, 3u);
  EXPECT_EQ(c.state.sum, 10u);
}

// Type 04 sets the upper bits to 0x000A0000, and type 02 sets a segment of 0x10 × 16 = 0x100. Both
// add to the record's address, so data at 0x0010 lands at 0xA0000 + 0x100 + 0x10 = 0xA0110. Main
// flash is widened so that this address falls inside the chip.
TEST(ParseHexRecord, ExtendedAddresses) {
  HexCase c;
  c.s->chip.mainEnd = 0x000FFFFF;  // a bigger main region for the bases to land in
  c.s->chip.mainSize = 0x100000;
  EXPECT_EQ(c.Hex(":02000004000AF0"), kLineOk);
  EXPECT_EQ(c.state.upper, 0x000A0000u);
  EXPECT_EQ(c.Hex(":020000020010EC"), kLineOk);  // segment 0x10 * 16
  EXPECT_EQ(c.state.segment, 0x100u);
  EXPECT_EQ(c.Hex(":01001000AA45"), kLineOk);
  EXPECT_EQ(c.s->mainImage.bytes[0x000A0110], 0xAA);
  // A type 04 record with an address field: code 3, the base stays.
  EXPECT_EQ(c.Hex(":020010040001E9"), kLineBadAddressField);
  EXPECT_EQ(c.state.upper, 0x000A0000u);
}

// A line with no ':' gives kLineNoStart. The end record, type 01, and type 03 give kLineOk. Type
// 06 carrying data gives kLineUnknownType.
TEST(ParseHexRecord, CodesAndOddRecords) {
  HexCase c;
  EXPECT_EQ(c.Hex("0400000001020304F2"), kLineNoStart);
  EXPECT_EQ(c.Hex(":00000001FF"), kLineOk);
  EXPECT_EQ(c.Hex(":00000006FA"), kLineOk);  // count 0: ignored whatever its type
  EXPECT_EQ(c.Hex(":0400000001020304F3"), kLineChecksum);
  EXPECT_EQ(c.s->mainImage.bytes[0], 1);             // stored before the checksum is found wrong
  EXPECT_EQ(c.Hex(":0400000001020304f2"), kLineOk);  // lower case
  EXPECT_EQ(c.Hex(":0100000601F8"), kLineUnknownType);
  EXPECT_EQ(c.Hex(":0100000301FB"), kLineOk);
  // Shorter than the count asks: code 4, nothing read past the line, nothing stored.
  c.s->mainImage.bytes[0x20] = 0xFF;
  EXPECT_EQ(c.Hex(":10002000AA"), kLineChecksum);
  EXPECT_EQ(c.s->mainImage.bytes[0x20], 0xFF);
  EXPECT_EQ(c.Hex(":0200000400"), kLineChecksum);
  EXPECT_EQ(c.Hex(":04"), kLineChecksum);
}

// Type 04 sets the base to 0x400F0000, so data at 0 lies outside every region. The box shows the
// full address, and the bytes still enter the sum, 0xA1 + 0xB2. start stays at its initial
// 0xFFFFFFFF, because nothing landed in the chip.
TEST(ParseHexRecord, OutOfChipShowsTheAddressAndCountsTheBytes) {
  HexCase c;
  EXPECT_EQ(c.Hex(":02000004400FAB"), kLineOk);
  EXPECT_EQ(c.Hex(":02000000A1B2AB"), kLineOutOfChip);
  ASSERT_EQ(c.s.host.boxes.size(), 1u);
  EXPECT_EQ(c.s.host.boxes[0].text, "Address \"0x400F0000\" is out of Chip!");
  EXPECT_EQ(c.state.sum, 0xA1u + 0xB2u);
  EXPECT_EQ(c.state.start, 0xFFFFFFFFu);
}

// Bytes that HEX stores in the option region leave start and end at their initial values. An S3
// record to the same address sets them to 0x1FFFF800 and 0x1FFFF801.
TEST(ParseHexRecord, OptionRegionLeavesTheRangeWhileSRecordsSetIt) {
  HexCase c;
  EXPECT_EQ(c.Hex(":020000041FFFDC"), kLineOk);
  EXPECT_EQ(c.Hex(":02F80000A55A07"), kLineOk);
  EXPECT_EQ(c.s->optionImage[0], 0xA5);
  EXPECT_EQ(c.state.start, 0xFFFFFFFFu);
  EXPECT_EQ(c.state.end, 0u);
  HexCase d;
  EXPECT_EQ(d.SRec("S3071FFFF800A55AE3"), kLineOk);
  EXPECT_EQ(d.s->optionImage[0], 0xA5);
  EXPECT_EQ(d.state.start, 0x1FFFF800u);
  EXPECT_EQ(d.state.end, 0x1FFFF801u);
}

// The S5 and S6 count records and the S9 end record are accepted, and S4 is a bad type. The last
// two lines are too short for what their count asks, and give the checksum code.
TEST(ParseSRecord, Types) {
  HexCase c;
  EXPECT_EQ(c.SRec("S5030001FB"), kLineOk);
  EXPECT_EQ(c.SRec("S9030000FC"), kLineOk);
  EXPECT_EQ(c.SRec("S4030000FC"), kLineBadType);
  EXPECT_EQ(c.SRec("S604010000FA"), kLineOk);  // the count record of files past 65,535 records
  EXPECT_EQ(c.SRec("X1030000FC"), kLineNoStart);
  EXPECT_EQ(c.SRec("S107001001020304DE"), kLineOk);
  EXPECT_EQ(c.s->mainImage.bytes[0x10], 1);
  EXPECT_EQ(c.SRec("S1070010010203040F"), kLineChecksum);
  EXPECT_EQ(c.SRec("S10200FD"), kLineChecksum);  // count smaller than address + 1
  EXPECT_EQ(c.SRec("S1070010"), kLineChecksum);  // shorter than its count
}

// A record ends at its checksum. Text after it (as when a file whose lines end with CR alone is
// read as one line) is an error, and nothing of the record is stored.
TEST(ParseRecords, TextAfterTheChecksumIsAnError) {
  // In every case a good record has text after its checksum. Each must return kLineChecksum and
  // leave both image and state untouched, even when that text is another valid record after a CR.
  struct Case {
    const char* line;
    bool hex;
  };
  for (Case t :
       {Case{":0400000001020304F2\r:0400040005060708DE", true}, Case{":0400000001020304F2 x", true},
        Case{":0400000001020304F200", true}, Case{":020000040001F9\r:0400000001020304F2", true},
        Case{":00000001FF\r:0400000001020304F2", true},
        Case{"S107000001020304EE\rS107000401020304EA", false}, Case{"S107000001020304EE0", false},
        Case{"S5030001FB\rS107000001020304EE", false},
        Case{"S0030000FC\rS107000001020304EE", false}, Case{":0400000001020304F2\t;", true},
        Case{":0400000001020304F2 \x01", true}, Case{"S107000001020304EE .", false}}) {
    SCOPED_TRACE(t.line);
    HexCase c;
    EXPECT_EQ(t.hex ? c.Hex(t.line) : c.SRec(t.line), kLineChecksum);
    EXPECT_EQ(c.s->mainImage.bytes[0], 0xFF);
    EXPECT_EQ(c.state.upper, 0u);
    EXPECT_EQ(c.state.sum, 0u);
    EXPECT_EQ(c.state.end, 0u);
  }
}

// Spaces, tabs and CRs after the checksum (an editor's trailing blank, a CR LF line end) are no
// part of the record: it loads as if they were not there.
TEST(ParseRecords, BlanksAfterTheChecksumAreAccepted) {
  for (std::string tail : {" ", "\t", "\r", " \t\r", "\r\r", "    "}) {
    // The trace gives the tail's size and first byte code, because the blanks themselves would not
    // show.
    SCOPED_TRACE("tail of " + std::to_string(tail.size()) + " blanks, first " +
                 std::to_string(static_cast<int>(tail[0])));
    HexCase c;
    EXPECT_EQ(c.Hex(":0400000001020304F2" + tail), kLineOk);
    EXPECT_EQ(c.s->mainImage.bytes[3], 4);
    EXPECT_EQ(c.Hex(":02000004000AF0" + tail), kLineOk);
    EXPECT_EQ(c.state.upper, 0x000A0000u);
    EXPECT_EQ(c.Hex(":00000001FF" + tail), kLineOk);
    HexCase d;
    EXPECT_EQ(d.SRec("S107001001020304DE" + tail), kLineOk);
    EXPECT_EQ(d.s->mainImage.bytes[0x13], 4);
    EXPECT_EQ(d.SRec("S9030000FC" + tail), kLineOk);
  }
}

// A text file ends with its end record. One cut at a line boundary has none after its last
// data, and reads without a single line error: the reader tells it apart.
TEST(ReadTextFiles, TheEndRecordAfterTheLastDataTellsAWholeFile) {
  // ended is true only when an end record is the last record that is not blank: HEX type 01, S7,
  // S8, S9, or an S5 count record. An address record, or data after the end record, makes it
  // false. No case shows a box or skips a record, so ended alone tells a cut file apart.
  struct Case {
    const char* name;
    const char* text;
    bool hex;
    bool whole;
  };
  for (Case c : {
           Case{"HEX with its end", ":0400000001020304F2\n:00000001FF\n", true, true},
           Case{"HEX, no last line end", ":0400000001020304F2\n:00000001FF", true, true},
           Case{"HEX, blank lines after the end", ":0400000001020304F2\n:00000001FF\n\n \r\n", true,
                true},
           Case{"HEX, blanks after the end record", ":0400000001020304F2 \r\n:00000001FF\t\r\n",
                true, true},
           Case{"HEX, the other end record", ":0400000001020304F2\n:00FFFF0101\n", true, true},
           Case{"HEX cut after data", ":0400000001020304F2\n:020030000909BC\n", true, false},
           Case{"HEX cut after an address record", ":0400000001020304F2\n:02000004000AF0\n", true,
                false},
           Case{"HEX, data after the end record", ":00000001FF\n:0400000001020304F2\n", true,
                false},
           Case{"S19 with S9", "S00600004844521B\nS107000001020304EE\nS9030000FC\n", false, true},
           Case{"S28 with S8", "S2060000200506CE\nS804000000FB\n", false, true},
           Case{"S37 with S7", "S3090000001001020304DC\nS70500000000FA\n", false, true},
           Case{"S19 cut after data", "S00600004844521B\nS107000001020304EE\n", false, false},
           Case{"S19 ending with its count record, as srec_cat writes it",
                "S107000001020304EE\nS5030001FB\n", false, true},
           Case{"S19 cut after data past the count record",
                "S107000001020304EE\nS5030001FB\nS107000401020304EA\n", false, false},
       }) {
    SCOPED_TRACE(c.name);
    TestStation s;
    SmallChip(*s);
    StationPlacer placer(*s);
    TextFileResult r = c.hex ? ReadHexText(s.host, s->texts, c.text, placer)
                             : ReadSRecordText(s.host, s->texts, c.text, placer);
    EXPECT_TRUE(s.host.boxes.empty());
    EXPECT_EQ(r.ended, c.whole);
    EXPECT_EQ(r.skippedRecords, 0);
  }
}

// An S5 and an S6 count record in the same file both load, with no box and no abort.
TEST(ReadSRecordText, CountRecordsOfEitherSizeAreAccepted) {
  TestStation s;
  SmallChip(*s);
  StationPlacer placer(*s);
  const char* text =
      "S00600004844521B\n"
      "S107000001020304EE\n"
      "S5030001FB\n"
      "S604010000FA\n"
      "S9030000FC\n";
  TextFileResult r = ReadSRecordText(s.host, s->texts, text, placer);
  EXPECT_TRUE(s.host.boxes.empty());
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(s->mainImage.bytes[3], 4);
}

// end is only ever raised. The second record writes 0 and 1, below the earlier end of 0x101, while
// start drops to 0.
TEST(ParseSRecord, EndNeverDecreases) {
  HexCase c;
  EXPECT_EQ(c.SRec("S1050100AABB94"), kLineOk);
  EXPECT_EQ(c.SRec("S1050000CCDD51"), kLineOk);
  EXPECT_EQ(c.state.start, 0u);
  EXPECT_EQ(c.state.end, 0x101u);
}

TEST(ReadHexText, LinesAfterTheEndRecordStillLoadAndAbortKeepsEarlierData) {
  TestStation s;
  SmallChip(*s);
  StationPlacer placer(*s);
  const char* text =
      ":0400000001020304F2\r\n"
      "\r\n"
      ":00000001FF\r\n"
      ":0100100011DE\n"
      ":02000004400FAB\n"
      ":02000000A1B2AB\n"
      ":0100200022BD\n";
  s.host.answers = {false};  // Abort at the out-of-chip line
  TextFileResult r = ReadHexText(s.host, s->texts, text, placer);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(s->mainImage.bytes[0x10], 0x11);
  EXPECT_EQ(s->mainImage.bytes[0x20], 0xFF);  // after the Abort
  ASSERT_EQ(s.host.boxes.size(), 2u);
  EXPECT_EQ(s.host.boxes[1].type, ShownBox::Type::LineError);
  EXPECT_EQ(s.host.boxes[1].text, "Line 6 Data Error : 7.");
  EXPECT_EQ(r.start, 0u);
  EXPECT_EQ(r.end, 0x10u);
  EXPECT_EQ(r.sum, 10u + 0x11u + 0xA1u + 0xB2u);
}

// The used size is the highest non-blank address plus one, rounded up to a 0x100 boundary, with at
// least 1024 bytes. So 0x1234 gives 0x1300, 0x2FF gives 1024, and an all-blank image gives 1024. A
// main flash of only 0x200 bytes caps it at 0x200. With blankIsZero set, 0 is blank and 0xFF is
// data, so 0xFF at 0x4000 gives 0x4100.
TEST(ComputeMainUsedSize, RoundsUpToThePage) {
  struct Case {
    int highest;  // -1: all blank
    uint32_t used;
  };
  for (Case c : {Case{0x2FF, 1024}, Case{0x1234, 0x1300}, Case{0x7FFF, 0x8000}, Case{-1, 1024}}) {
    TestStation s;
    SmallChip(*s);
    if (c.highest >= 0) s->mainImage.bytes[c.highest] = 0;
    ComputeMainUsedSize(*s);
    EXPECT_EQ(s->chip.mainUsedSize, c.used) << c.highest;
  }
  TestStation s;
  SmallChip(*s);
  s->chip.mainSize = 0x200;
  ComputeMainUsedSize(*s);
  EXPECT_EQ(s->chip.mainUsedSize, 0x200u);
  s->chip.mainSize = 0x8000;
  s->chip.blankIsZero = 1;
  std::fill(s->mainImage.bytes.begin(), s->mainImage.bytes.end(), 0);
  s->mainImage.bytes[0x4000] = 0xFF;
  ComputeMainUsedSize(*s);
  EXPECT_EQ(s->chip.mainUsedSize, 0x4100u);
}

class LoadTest : public ::testing::Test {
 protected:
  LoadTest() { SmallChip(*s); }
  std::string File(const std::string& name, const std::string& content) {
    std::string path = dir.File(name);
    test::WriteFile(path, content);
    return path;
  }
  // Matches the end of each line, since lines in the list carry a prefix before their text.
  bool HasLine(const std::string& text) {
    for (const auto& l : s->info.Lines()) {
      if (l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0) {
        return true;
      }
    }
    return false;
  }

  TestStation s;
  TempDir dir;
};

// Sixteen bytes, 0 to 15, give a file sum of 120. The used size rounds up to 1024, and the main
// sum covers all of it: 120 plus 1008 blank bytes of 0xFF. The 64 view rows hold 1024 bytes at 16
// per row.
TEST_F(LoadTest, HexLoadReportsAndSums) {
  std::string line = ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n";
  LoadObjectFile(*s, File("APP.hex", line));
  EXPECT_EQ(s->app.fileLoaded, 1);
  EXPECT_EQ(s->chip.mainUsedSize, 1024u);
  uint32_t sum16 = 0;
  for (int i = 0; i < 16; ++i)
    sum16 += i;
  EXPECT_EQ(s->sums.fileAcc32, sum16);
  EXPECT_EQ(s->sums.main32, sum16 + 1008u * 0xFF);
  EXPECT_TRUE(HasLine("Object File Start Address  = 0x00000000."));
  EXPECT_TRUE(HasLine("Object File End Address    = 0x0000000F."));
  EXPECT_TRUE(HasLine("Chip Actual Programmed Data Size is: 1024Bytes/0x000003FF."));
  EXPECT_EQ(s->window.statusPanels[1], "Chip CheckSum: " + Format("0x%0.8x", {s->sums.total}));
  EXPECT_EQ(s->mainView.rows, 64);
}

// A file cut at a line boundary loads without a line error: it is refused by its name, in the
// list and in a box, and nothing of it is armed; the images stay as they were.
TEST_F(LoadTest, ACutOffTextFileIsRefusedByName) {
  // Each file lacks its end record. A main-flash load must leave fileLoaded at 0, while a
  // data-flash load leaves the earlier 1. Both images keep their 0x5A at byte 0. Both editions are
  // checked, each with its own refusal text holding the path.
  struct Case {
    const char* name;
    const char* text;
    bool eep;
  };
  for (Case c : {Case{"cut.hex", ":0400000001020304F2\n:020030000909BC\n", false},
                 Case{"cut.s19", "S00600004844521B\nS107000001020304EE\n", false},
                 Case{"cut.HEX", ":0200000400E01A\n:04000000A5A5A5A568\n", true},
                 Case{"cut.mot", "S5030000FC\nS107000001020304EE\n", true}}) {
    SCOPED_TRACE(c.name);
    for (const Texts* texts : {&kEnglishTexts, &kChineseTexts}) {
      TestStation t(*texts);
      SmallChip(*t);
      t->app.fileLoaded = 1;  // a job loaded before
      t->mainImage.bytes[0] = 0x5A;
      t->eepImage[0] = 0x5A;
      const std::string path = File(c.name, c.text);
      EXPECT_FALSE(c.eep ? LoadEepFile(*t, path) : LoadObjectFile(*t, path, LoadKind::Replace));
      const std::string refusal = Format(texts->fileCutOff, {path});
      ASSERT_EQ(t.host.boxes.size(), 1u);
      EXPECT_EQ(t.host.boxes[0].text, refusal);
      EXPECT_NE(refusal.find(path), std::string::npos);
      EXPECT_EQ(t->info.Lines().back().find(refusal) != std::string::npos, true);
      EXPECT_EQ(t->app.fileLoaded, c.eep ? 1 : 0);
      EXPECT_EQ(t->mainImage.bytes[0], 0x5A);
      EXPECT_EQ(t->eepImage[0], 0x5A);
    }
  }
}

// Records the operator let pass with OK are counted: the list says how many, and the status
// bar keeps saying it until the next load.
TEST_F(LoadTest, SkippedRecordsAreCountedUntilTheNextLoad) {
  // Three records are skipped: the wrong checksum let pass with OK, the short line, and the
  // out-of-chip record. A note with the count 3 goes to the list, and the count also goes to
  // status panel 0.
  const std::string damaged = File("damaged.hex",
                                   ":0400000001020304F2\n"
                                   ":0400040005060708DF\n"  // checksum wrong: asked, OK
                                   ":04000800090A0B0C\n"    // short: counted
                                   ":04000C000D0E0F10B6\n"
                                   ":02000004400FAB\n"
                                   ":02000000A1B2AB\n"  // out of chip: counted
                                   ":00000001FF\n");
  s.host.answers = {true};
  ASSERT_TRUE(LoadObjectFile(*s, damaged, LoadKind::Replace));
  const std::string note = Format(s->texts.recordsSkipped, {damaged, 3});
  EXPECT_TRUE(HasLine(note));
  const std::string status = Format(s->texts.recordsSkippedStatus, {3});
  EXPECT_NE(s->window.statusPanels[0].find(status), std::string::npos) << s->window.statusPanels[0];
  EXPECT_EQ(s->mainImage.bytes[0x0C], 0x0D);

  // A load that fails keeps the last load's facts, the note among them.
  EXPECT_FALSE(LoadObjectFile(*s, File("cut.hex", ":0400000001020304F2\n"), LoadKind::Add));
  EXPECT_NE(s->window.statusPanels[0].find(status), std::string::npos) << s->window.statusPanels[0];
  // The next load that succeeds says nothing of the one before.
  ASSERT_TRUE(
      LoadObjectFile(*s, File("good.hex", ":0400000001020304F2\n:00000001FF\n"), LoadKind::Add));
  // After a good load, status panel 0 shows only the file checksum again. A data-flash load after
  // a damaged main load clears the count too.
  EXPECT_EQ(s->window.statusPanels[0], Format(s->texts.fileChecksumValue, {s->sums.fileAcc32}));
  s.host.answers = {true};
  ASSERT_TRUE(LoadObjectFile(*s, damaged, LoadKind::Replace));
  ASSERT_TRUE(
      LoadEepFile(*s, File("e.hex", ":0200000400E01A\n:04000000A5A5A5A568\n:00000001FF\n")));
  EXPECT_EQ(s->window.statusPanels[0], Format(s->texts.fileChecksumValue, {s->sums.fileAcc32}));
}

TEST_F(LoadTest, WrongExtensionIsRefused) {
  // An S1 record in a file named .s28 is refused, and the image is left untouched.
  LoadObjectFile(*s, File("APP.s28", "S1070010010203047E\n"));
  EXPECT_EQ(s->app.fileLoaded, 0);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text, "Object file format error(not matche the extend name)!");
  EXPECT_EQ(s->mainImage.bytes[0x10], 0xFF);
}

TEST_F(LoadTest, BinFitsExactlyOrIsTruncated) {
  // 0x8000 bytes fill the 32 KiB main flash exactly, and the dialog offers the main base. One byte
  // more is cut at 0x7FFF and reported, with nothing written at 0x8000.
  std::string exact(0x8000, '\x11');
  s.host.OnDialog<BinOffsetModel>([](BinOffsetModel& m) {
    EXPECT_EQ(m.addressText, "0x00000000");
    return true;
  });
  LoadObjectFile(*s, File("a.bin", exact));
  EXPECT_EQ(s->mainImage.bytes[0x7FFF], 0x11);
  EXPECT_EQ(s->mainImage.bytes[0x8000], 0xFF);
  EXPECT_TRUE(s.host.boxes.empty());
  EXPECT_EQ(s->mainImage.fileStart, 0u);
  EXPECT_EQ(s->mainImage.fileEnd, 0x7FFFu);

  std::string more(0x8001, '\x22');
  s.host.OnDialog<BinOffsetModel>([](BinOffsetModel&) { return true; });
  LoadObjectFile(*s, File("b.bin", more));
  EXPECT_EQ(s->mainImage.bytes[0x8000], 0xFF);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text,
            "The Object File is out of the chip flash address space, please confirm!");
}

TEST_F(LoadTest, BinAtAnOffsetReportsWhereItWent) {
  // An offset of 0x100 with 32 bytes gives fileStart 0x100 and fileEnd 0x100 + 32 - 1 = 0x11F.
  s.host.OnDialog<BinOffsetModel>([](BinOffsetModel& m) {
    m.addressText = "0x100";
    return true;
  });
  LoadObjectFile(*s, File("c.bin", std::string(32, '\x33')));
  EXPECT_EQ(s->mainImage.bytes[0x100], 0x33);
  EXPECT_EQ(s->mainImage.fileStart, 0x100u);
  EXPECT_EQ(s->mainImage.fileEnd, 0x11Fu);
}

// The region ends where it ends whatever the offset: a file that runs past it is cut there
// and reported.
TEST_F(LoadTest, BinRunningPastTheRegionEndIsReported) {
  struct Case {
    bool eep;
    const char* offset;
    size_t size;
    bool past;
  };
  // 0x100 + 0x7F00 ends exactly at 0x8000 and fits, while one byte more runs past. At 0x7FFF, two
  // bytes would need 0x8001. In data flash, 0x700 bytes from 0x00E00100 fit within its 0x800, and
  // 0x800 bytes do not. In each case the region's last byte is written and nothing beyond it, and
  // fileEnd stops at 0x7FFF.
  for (Case c : {Case{false, "0x100", 0x7F00, false}, Case{false, "0x100", 0x7F01, true},
                 Case{false, "0x7FFF", 2, true}, Case{true, "0x00E00100", 0x700, false},
                 Case{true, "0x00E00100", 0x800, true}}) {
    SCOPED_TRACE(std::string(c.eep ? "data flash " : "main ") + c.offset + " " +
                 std::to_string(c.size));
    TestStation t;
    SmallChip(*t);
    t.host.OnDialog<BinOffsetModel>([&c](BinOffsetModel& m) {
      m.addressText = c.offset;
      return true;
    });
    const std::string path = File(c.eep ? "e.bin" : "m.bin", std::string(c.size, '\x66'));
    c.eep ? LoadEepFile(*t, path) : LoadObjectFile(*t, path);
    const std::vector<uint8_t>& image = c.eep ? t->eepImage : t->mainImage.bytes;
    const size_t regionSize = c.eep ? 0x800 : 0x8000;
    EXPECT_EQ(image[regionSize - 1], 0x66);
    EXPECT_EQ(std::count(image.begin() + regionSize, image.end(), 0x66), 0);
    if (c.past) {
      ASSERT_EQ(t.host.boxes.size(), 1u);
      EXPECT_EQ(t.host.boxes[0].text,
                c.eep ? "The Object File is out of the chip EEP address space, please confirm!"
                      : "The Object File is out of the chip flash address space, please confirm!");
    } else {
      EXPECT_TRUE(t.host.boxes.empty());
    }
    if (!c.eep) {
      EXPECT_EQ(t->mainImage.fileEnd, 0x7FFFu);
    }
  }
}

TEST_F(LoadTest, BinOffsetOutsideTheImageLoadsNothing) {
  // With main flash at 0x08000000 to 0x08007FFF, an offset one below the base, or far above the
  // end, loads nothing and says so in one box.
  s->chip.mainBase = 0x08000000;
  s->chip.mainEnd = 0x08007FFF;
  for (const char* offset : {"0x07FFFFFF", "0x09000000"}) {
    s.host.boxes.clear();
    s.host.OnDialog<BinOffsetModel>([offset](BinOffsetModel& m) {
      m.addressText = offset;
      return true;
    });
    LoadObjectFile(*s, File("d.bin", std::string(32, '\x44')));
    EXPECT_EQ(s->app.fileLoaded, 0) << offset;
    ASSERT_EQ(s.host.boxes.size(), 1u);
    EXPECT_NE(s.host.boxes[0].text.find("nothing is loaded"), std::string::npos);
  }
  EXPECT_EQ(std::count(s->mainImage.bytes.begin(), s->mainImage.bytes.end(), 0x44), 0);
}

TEST_F(LoadTest, MissingFileChangesNothing) {
  // The box names the missing file, fileLoaded stays 0, and the image keeps its byte.
  s->mainImage.bytes[0] = 0x5A;
  LoadObjectFile(*s, dir.File("nothere.hex"));
  EXPECT_EQ(s->app.fileLoaded, 0);
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_NE(s.host.boxes[0].text.find("nothere.hex"), std::string::npos);
  EXPECT_EQ(s->mainImage.bytes[0], 0x5A);
}

TEST_F(LoadTest, EepBinAndHex) {
  // The dialog offers the data-flash base. A file of 0x801 bytes is one over the 2 KiB data flash,
  // so it is cut at 0x00E007FF and reported. The load ticks both the erase and the program
  // data-flash settings. An S3 record in a file named .s37 is refused for data flash.
  s.host.OnDialog<BinOffsetModel>([](BinOffsetModel& m) {
    EXPECT_EQ(m.addressText, "0x00E00000");
    return true;
  });
  LoadEepFile(*s, File("e.bin", std::string(0x801, '\x5A')));
  EXPECT_EQ(s->eepImage[0x7FF], 0x5A);
  EXPECT_TRUE(s->panel.settings.eraseDataFlash);
  EXPECT_TRUE(s->panel.settings.programDataFlash);
  EXPECT_TRUE(HasLine("Load EEP File End Address    = 0x00E007FF."));
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text,
            "The Object File is out of the chip EEP address space, please confirm!");
  s.host.boxes.clear();
  LoadEepFile(*s, File("e.s37", "S30900E00000A5A5A5A5D1\n"));
  EXPECT_EQ(s.host.boxes[0].text, "Object file format error(not matche the extend name)!");
}

}  // namespace
}  // namespace dravon

namespace dravon {
namespace {

// Keeps the bytes of 0..size-1.
class ArrayPlacer final : public RecordPlacer {
 public:
  // Starts all 0xFF, like a blank chip.
  explicit ArrayPlacer(size_t size) : bytes(size, 0xFF) {}
  Region Place(uint32_t address, const uint8_t* data, size_t count) override {
    // A record that would run past the end is refused whole, and none of its bytes is taken.
    if (address + count > bytes.size()) return Region::OutOfChip;
    std::copy(data, data + count, bytes.begin() + address);
    return Region::Main;
  }
  std::vector<uint8_t> bytes;
};

TEST(ReadFiles, LinesCutByTheReadPiecesArriveWhole) {
  TempDir dir;
  // Byte i of the 700 KiB image is i*13+7, truncated to a byte. The image is written in both
  // formats and read back; every byte must match and no box may appear, so a line split between
  // read pieces must still arrive whole. The empty string asserted means each writer reported no
  // error.
  std::vector<uint8_t> image(700 * 1024);
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<uint8_t>(i * 13 + 7);
  std::string hex = dir.File("big.hex");
  std::string srec = dir.File("big.s28");
  ASSERT_EQ(WriteHexFile(hex, image, 0, 0, static_cast<uint32_t>(image.size() - 1)), "");
  ASSERT_EQ(WriteSRecordFile(srec, image, 0, 0, static_cast<uint32_t>(image.size() - 1)), "");
  test::ScriptedHost host;
  ArrayPlacer fromHex(image.size());
  TextFileResult r = ReadHexFile(host, kEnglishTexts, hex, fromHex);
  EXPECT_TRUE(fromHex.bytes == image);
  EXPECT_EQ(r.end, image.size() - 1);
  ArrayPlacer fromSrec(image.size());
  ReadSRecordFile(host, kEnglishTexts, srec, fromSrec);
  EXPECT_TRUE(fromSrec.bytes == image);
  EXPECT_TRUE(host.boxes.empty());
}

TEST(ReadFiles, AVeryLongLineIsOneLine) {
  TempDir dir;
  std::string path = dir.File("long.hex");
  // The first line is a single record of 300 KiB. It gives one error, code 4 for a line that does
  // not match its count, and that error is answered OK. The next line has no final LF and still
  // loads.
  test::WriteFile(path,
                  ":10000000" + std::string(300 * 1024, 'A') + "\n:0100100011DE");  // no final LF
  test::ScriptedHost host;
  host.answers = {true};
  ArrayPlacer placer(0x100);
  TextFileResult r = ReadHexFile(host, kEnglishTexts, path, placer);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "Line 1 Data Error : 4.");
  EXPECT_EQ(placer.bytes[0x10], 0x11);
  EXPECT_FALSE(r.aborted);
}

}  // namespace
}  // namespace dravon
