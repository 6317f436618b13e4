// dravonctl's command line as a table: what each form of arguments yields, and what it refuses
// before any port is touched.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "cli/ctl_options.h"
#include "cli/ctl_report.h"

namespace dravon::cli {
namespace {

// One row of the table: the parser is fed arguments, must return outcome, must write text
// containing says, and, if check is set, check then inspects the parsed options. Only rows
// expecting Run set a check in this table.
struct Case {
  const char* name;
  QStringList arguments;
  ParseOutcome outcome;
  // Matched as a substring of whatever the parser writes, help or refusal, so a row can pin one
  // fragment without restating the whole message.
  const char* says = "";  // a part of the help text or the refusal
  // Run after every parse when set, whatever the outcome, so a check lambda may assume only the
  // fields its own row asserts.
  std::function<void(const CtlOptions&)> check = {};
};

// Puts "dravonctl" in front as the program's own argument, so each row lists only what a user
// types after it. Each word is converted from UTF-8.
QStringList Args(std::initializer_list<const char*> words) {
  QStringList list{QStringLiteral("dravonctl")};
  for (const char* w : words)
    list << QString::fromUtf8(w);
  return list;
}

// Each row becomes its own test instance, named by its name field. Googletest requires those names
// to be unique and made only of letters, digits and underscores.
const Case kCases[] = {
    {"Help", Args({"--help"}), ParseOutcome::Help, "4  interrupted"},
    {"HelpBeforeABadSubcommand", Args({"frob", "--help"}), ParseOutcome::Help, "Exit status"},
    {"Version", Args({"--version"}), ParseOutcome::Version},
    {"NoSubcommand", Args({}), ParseOutcome::Error, "No subcommand given.\nUsage:"},
    {"UnknownSubcommand", Args({"frob"}), ParseOutcome::Error, "Unknown subcommand: frob"},
    {"UnknownOption", Args({"auto", "--frob"}), ParseOutcome::Error, "frob"},
    {"AutoWithoutChip", Args({"auto", "app.hex"}), ParseOutcome::Error, "--chip or --project"},
    {"AutoWithoutImage", Args({"auto", "--chip", "ML630Q464"}), ParseOutcome::Error,
     "object file or --project"},
    {"ChipAndProject", Args({"auto", "--chip", "ML630Q464", "--project", "job.pmw"}),
     ParseOutcome::Error, "exclude each other"},
    {"TwoObjectFiles", Args({"auto", "--chip", "ML630Q464", "a.hex", "b.hex"}), ParseOutcome::Error,
     "Too many arguments: b.hex"},
    {"Auto", Args({"auto", "--chip", "ML630Q464", "app.hex"}), ParseOutcome::Run, "",
     [](const CtlOptions& o) {
       EXPECT_EQ(o.command, Command::Auto);
       EXPECT_EQ(o.chip, "ML630Q464");
       EXPECT_EQ(o.objectFile, "app.hex");
       // With no --expect given, expect stays at -1.
       EXPECT_EQ(o.expect, -1);
       // No --ports leaves the list empty, the same state that "--ports all" produces in the
       // PortsAll row.
       EXPECT_TRUE(o.ports.empty());
       EXPECT_FALSE(o.json);
       // Unset panel flags leave the panel's defaults alone.
       EXPECT_FALSE(o.panel.voltage || o.panel.speed || o.panel.serial);
       EXPECT_FALSE(o.panel.dataFlash || o.panel.optionBytes);
     }},
    {"ProjectGivesChipAndImage", Args({"download", "--project", "job.pmw", "--start"}),
     ParseOutcome::Run, "",
     [](const CtlOptions& o) {
       // Only --project names the job here; the row passes without --chip or an object file, so
       // --project is what satisfies both requirements.
       EXPECT_EQ(o.command, Command::Download);
       EXPECT_EQ(o.project, "job.pmw");
       EXPECT_TRUE(o.start);
     }},
    {"BinWithOffset", Args({"program", "--chip", "ML630Q464", "--offset", "0x10001000", "a.bin"}),
     ParseOutcome::Run, "", [](const CtlOptions& o) { EXPECT_EQ(o.offset, 0x10001000u); }},
    {"OffsetNotANumber", Args({"program", "--chip", "X", "--offset", "ten", "a.bin"}),
     ParseOutcome::Error, "--offset: not a number: ten"},
    {"OffsetTooLarge", Args({"program", "--chip", "X", "--offset", "0x100000000", "a.bin"}),
     ParseOutcome::Error, "not a number"},
    {"PortsList", Args({"ports", "--ports", "/dev/ttyUSB0, /dev/ttyUSB3", "--expect", "2"}),
     ParseOutcome::Run, "",
     [](const CtlOptions& o) {
       // The comma-separated value is split and the space after the comma is dropped: "
       // /dev/ttyUSB3" is stored as "/dev/ttyUSB3".
       EXPECT_EQ(o.ports, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB3"}));
       // 2 is accepted here, while 11 is refused in ExpectAboveTen.
       EXPECT_EQ(o.expect, 2);
     }},
    {"PortsAll", Args({"ports", "--ports", "all"}), ParseOutcome::Run, "",
     [](const CtlOptions& o) { EXPECT_TRUE(o.ports.empty()); }},
    {"ExpectAboveTen", Args({"ports", "--expect", "11"}), ParseOutcome::Error,
     "--expect: not one of the choices: 11"},
    {"ExpectNotANumber", Args({"ports", "--expect", "four"}), ParseOutcome::Error,
     "not a number: four"},
    {"PanelFlags",
     Args({"auto", "--chip", "ML630Q464", "app.hex", "--voltage", "3.3", "--speed", "slow",
           "--data-flash", "--option-bytes", "--serial", "0x00A00001", "--serial-step", "2",
           "--serial-address", "0x10001000", "--serial-big-endian", "--json"}),
     ParseOutcome::Run, "",
     [](const CtlOptions& o) {
       // The bare "3.3" given on the command line is stored with its unit, as "3.3V".
       EXPECT_EQ(o.panel.voltage, "3.3V");
       // The word "slow" is stored as the number 1.
       EXPECT_EQ(o.panel.speed, 1);
       EXPECT_TRUE(o.panel.dataFlash);
       // --data-flash turns on dataFlash alone; it does not switch on erasing the data flash.
       EXPECT_FALSE(o.panel.eraseDataFlash);
       EXPECT_TRUE(o.panel.optionBytes);
       // The serial fields keep the text as typed, hex prefix and leading zeros included; only
       // --count and the addresses become numbers.
       EXPECT_EQ(o.panel.serial, "0x00A00001");
       EXPECT_EQ(o.panel.serialStep, "2");
       EXPECT_EQ(o.panel.serialAddress, "0x10001000");
       // --serial-big-endian fills the optional byte order with true, the same result as
       // "--serial-byte-order BIG".
       EXPECT_EQ(o.panel.serialBigEndian, true);
       EXPECT_TRUE(o.json);
     }},
    {"Count", Args({"download", "--chip", "X", "a.hex", "--serial", "1", "--count", "0x10"}),
     ParseOutcome::Run, "", [](const CtlOptions& o) { EXPECT_EQ(o.panel.count, 16u); }},
    {"CountZero", Args({"download", "--chip", "X", "a.hex", "--count", "0"}), ParseOutcome::Error,
     "--count: not one of the choices: 0"},
    {"CountNotANumber", Args({"download", "--chip", "X", "a.hex", "--count", "many"}),
     ParseOutcome::Error, "not a number: many"},
    {"SerialByteOrderUnset", Args({"auto", "--chip", "X", "a.hex", "--serial", "1"}),
     ParseOutcome::Run, "",
     [](const CtlOptions& o) { EXPECT_FALSE(o.panel.serialBigEndian.has_value()); }},
    {"SerialByteOrderLittle",
     Args({"auto", "--chip", "X", "a.hex", "--serial", "1", "--serial-byte-order", "little"}),
     ParseOutcome::Run, "", [](const CtlOptions& o) { EXPECT_EQ(o.panel.serialBigEndian, false); }},
    {"SerialByteOrderBig",
     Args({"auto", "--chip", "X", "a.hex", "--serial", "1", "--serial-byte-order", "BIG"}),
     ParseOutcome::Run, "", [](const CtlOptions& o) { EXPECT_EQ(o.panel.serialBigEndian, true); }},
    {"SerialByteOrderNotOffered",
     Args({"auto", "--chip", "X", "a.hex", "--serial-byte-order", "middle"}), ParseOutcome::Error,
     "--serial-byte-order: not one of the choices: middle"},
    {"SerialByteOrdersThatDisagree",
     Args({"auto", "--chip", "X", "a.hex", "--serial-byte-order", "little", "--serial-big-endian"}),
     ParseOutcome::Error, "--serial-byte-order: not one of the choices"},
    {"VoltageNotOffered", Args({"auto", "--chip", "X", "a.hex", "--voltage", "12"}),
     ParseOutcome::Error, "--voltage: not one of the choices: 12"},
    {"SpeedNotOffered", Args({"auto", "--chip", "X", "a.hex", "--speed", "medium"}),
     ParseOutcome::Error, "--speed"},
    {"SerialNotANumber", Args({"auto", "--chip", "X", "a.hex", "--serial", "A1"}),
     ParseOutcome::Error, "--serial: not a number: A1"},
    {"ReadWithoutWhat", Args({"read", "--chip", "X"}), ParseOutcome::Error, "read needs what"},
    {"ReadUnknownWhat", Args({"read", "flash", "--chip", "X"}), ParseOutcome::Error,
     "read needs what"},
    {"ReadMainNeedsFile", Args({"read", "main", "--chip", "X"}), ParseOutcome::Error,
     "read main needs an output file"},
    {"ReadMainAsText", Args({"read", "main", "--chip", "X", "out.txt"}), ParseOutcome::Error,
     "extension"},
    {"ReadMainNoExtension", Args({"read", "main", "--chip", "X", "out"}), ParseOutcome::Error,
     "extension"},
    {"ReadMainSRecord", Args({"read", "main", "--chip", "X", "dir.v2/OUT.S37"}), ParseOutcome::Run,
     "",
     [](const CtlOptions& o) {
       // run is compared by equality with what FindCtlRead returns for "main", so both must name
       // the same read entry.
       EXPECT_EQ(o.run, FindCtlRead("main"));
       // The path is kept verbatim. The dot in "dir.v2" is not taken as the extension, and the
       // upper-case ".S37" still counts as an S-record file.
       EXPECT_EQ(o.outputFile, "dir.v2/OUT.S37");
     }},
    {"ReadChecksumToHex", Args({"read", "checksum", "--chip", "X", "sum.hex"}), ParseOutcome::Error,
     "use .txt"},
    {"ReadChecksumToStdout", Args({"read", "checksum", "--chip", "X"}), ParseOutcome::Run, "",
     [](const CtlOptions& o) { EXPECT_TRUE(o.outputFile.empty()); }},
    {"RangeWithoutAddress", Args({"read", "range", "--chip", "X", "r.bin"}), ParseOutcome::Error,
     "needs --address"},
    {"RangeLengthTooShort",
     Args({"read", "range", "--chip", "X", "--address", "0x10", "--length", "8"}),
     ParseOutcome::Error, "--length"},
    {"Range",
     Args({"read", "range", "--chip", "X", "--address", "0x10000100", "--length", "32", "r.hex"}),
     ParseOutcome::Run, "",
     [](const CtlOptions& o) {
       // The hex address 0x10000100 is read as a number. The length 32 is accepted, while 8 is
       // refused in RangeLengthTooShort.
       EXPECT_EQ(o.address, 0x10000100u);
       EXPECT_EQ(o.length, 32);
       EXPECT_EQ(o.outputFile, "r.hex");
     }},
    {"PortsNeedsNoChip", Args({"ports"}), ParseOutcome::Run, "",
     [](const CtlOptions& o) { EXPECT_EQ(o.command, Command::Ports); }},
    {"Export",
     Args({"export", "--db", "r.db", "--from", "2026-12-01", "--to", "2026-12-12", "--channel", "3",
           "--result", "FAIL", "--serial", "0x10", "--offline", "out.csv"}),
     ParseOutcome::Run, "",
     [](const CtlOptions& o) {
       // Export takes none of --chip, --project or a read target, yet parses to Run.
       EXPECT_EQ(o.command, Command::Export);
       EXPECT_EQ(o.db, "r.db");
       // ASSERT returns from the lambda if either optional is unset, so the dereferences below
       // never touch an empty optional.
       ASSERT_TRUE(o.fromUs && o.toUs);
       // A date alone reaches to its day's end.
       EXPECT_GT(*o.toUs - *o.fromUs, int64_t{11} * 86400 * 1000000);
       EXPECT_EQ(o.channel, 3);
       // "--result FAIL" becomes passed == false.
       EXPECT_EQ(o.passed, false);
       // On export, --serial lands in the same panel.serial field that the flashing commands use.
       EXPECT_EQ(o.panel.serial, "0x10");
       EXPECT_TRUE(o.offline);
       EXPECT_EQ(o.outputFile, "out.csv");
     }},
    {"ExportBadDate", Args({"export", "--from", "12/01/2026"}), ParseOutcome::Error,
     "--from: not an ISO 8601 date or date-time: 12/01/2026"},
    {"ExportBadChannel", Args({"export", "--channel", "11"}), ParseOutcome::Error, "--channel"},
    {"ExportBadResult", Args({"export", "--result", "maybe"}), ParseOutcome::Error, "--result"},
    {"UpgradeNeedsNoChip", Args({"upgrade", "--dir", "/opt/x"}), ParseOutcome::Run, "",
     [](const CtlOptions& o) { EXPECT_EQ(o.dir, "/opt/x"); }},
};

class CommandLine : public ::testing::TestWithParam<Case> {};

// The same parse and checks run for every row of kCases.
TEST_P(CommandLine, Parses) {
  const Case& c = GetParam();
  CtlOptions options;
  std::string text;
  // The parser's text is streamed on mismatch, so a failing row shows the actual help or refusal.
  EXPECT_EQ(ParseCommandLine(c.arguments, kEnglishTexts, options, text), c.outcome) << text;
  EXPECT_NE(text.find(c.says), std::string::npos) << text;
  if (c.check) c.check(options);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineChinese, HelpAndRefusalsInTheChineseEdition) {
  CtlOptions options;
  std::string text;
  // --zh is recognised even when it comes after the subcommand.
  EXPECT_TRUE(WantsChinese(Args({"ports", "--zh"})));
  // The Chinese table is passed in explicitly. --zh stays among the arguments, and the parser must
  // accept it as an option rather than refuse it.
  EXPECT_EQ(ParseCommandLine(Args({"--zh", "--help"}), kChineseTexts, options, text),
            ParseOutcome::Help);
  EXPECT_NE(text.find("退出状态"), std::string::npos);
  EXPECT_EQ(ParseCommandLine(Args({"--zh", "frob"}), kChineseTexts, options, text),
            ParseOutcome::Error);
  EXPECT_NE(text.find("未知子命令：frob"), std::string::npos) << text;
}

struct FormatCase {
  const char* path;
  FileFormat format;
};

// The format comes from the extension after the last dot of the final path component, in any
// letter case. "dir.hex/noext" shows that a dot in a directory name does not count, and the empty
// path is Unknown.
TEST(FileFormats, ByExtensionInAnyCase) {
  const FormatCase cases[] = {
      {"a.bin", FileFormat::Binary},
      {"A.BIN", FileFormat::Binary},
      {"a.hex", FileFormat::Hex},
      {"a.Hex", FileFormat::Hex},
      {"a.s19", FileFormat::SRecord},
      {"a.s28", FileFormat::SRecord},
      {"a.S37", FileFormat::SRecord},
      {"a.mot", FileFormat::SRecord},
      {"a.srec", FileFormat::SRecord},
      {"a.txt", FileFormat::Text},
      {"a.elf", FileFormat::Unknown},
      {"noext", FileFormat::Unknown},
      {"dir.hex/noext", FileFormat::Unknown},
      {"", FileFormat::Unknown},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(FormatOfPath(c.path), c.format) << c.path;
}

// Messages carry quotes, backslashes and Chinese text; a summary line must stay one JSON value.
TEST(JsonOutput, StringsAreEscapedAndUtf8PassesThrough) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "\"plain\""},
      {"Loading \"a.hex\" was aborted", "\"Loading \\\"a.hex\\\" was aborted\""},
      {"C:\\jobs", "\"C:\\\\jobs\""},
      {"one\ntwo", "\"one\\ntwo\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"芯片校验错误", "\"芯片校验错误\""},
  };
  for (const auto& [text, json] : cases)
    EXPECT_EQ(JsonString(text), json) << text;
}

TEST(JsonOutput, SummaryHoldsEveryField) {
  ChannelReport r;
  // The channel is stored from zero and reported from one: channel 2 appears as "channel":3 below.
  r.channel = 2;
  r.port = "/dev/ttyUSB2";
  r.failed = true;
  r.code = 49;
  r.message = "Chip Data Verify error!";
  // The duration is printed with three decimals, so 1.5 becomes 1.500. An unset serial and serial
  // source appear as null, and unset bytes appear as 0.
  r.seconds = 1.5;
  EXPECT_EQ(SummaryJson(r),
            "{\"event\":\"summary\",\"channel\":3,\"port\":\"/dev/ttyUSB2\",\"result\":\"FAIL\","
            "\"code\":49,\"message\":\"Chip Data Verify error!\",\"serial\":null,"
            "\"serial_source\":null,\"duration\":1.500,\"bytes\":0}");
  r.failed = false;
  r.code = 0;
  // 0xA00001 is printed in decimal, as 10485761.
  r.serial = 0xA00001;
  // Clearing failed flips the result to PASS, and the code follows it directly.
  EXPECT_NE(SummaryJson(r).find("\"result\":\"PASS\",\"code\":0"), std::string::npos);
  // Setting serialSource replaces the null with a quoted string next to the serial.
  r.serialSource = "line";
  EXPECT_NE(SummaryJson(r).find("\"serial\":10485761,\"serial_source\":\"line\""),
            std::string::npos);
}

}  // namespace
}  // namespace dravon::cli

// Runs every test above through googletest's runner.
int main(int argc, char** argv) {
  // The parser names the program from the application's arguments.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Returns non-zero when any test fails.
  return RUN_ALL_TESTS();
}
