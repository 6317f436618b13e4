/*
 * Turns dravonctl's arguments into CtlOptions using QCommandLineParser. The command word is looked
 * up in the fixed table and then through FindCtlVerb. Each option is converted and range-checked,
 * the subcommand's positional arguments are taken, and the rules linking options are checked last.
 * A refusal returns ParseOutcome::Error with the message and the usage line in text, while help
 * and version return their own text. Numbers go through ParseNumber, and FormatOfPath chooses the
 * format a read writes from the output file's extension.
 */
#include "cli/ctl_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <array>
#include <cctype>
#include <tuple>
#include <utility>

#include "core/format.h"
#include "core/numbers.h"
#include "persistence/production_record.h"
#include "qt/qt_text.h"

namespace dravon::cli {
namespace {

using qt::FromQt;
using qt::ToQt;

// Matching is exact and case-sensitive, so "Program" is only accepted if FindCtlVerb knows it.
constexpr std::array<std::pair<const char*, Command>, 15> kCommands{{
    {"ports", Command::Ports},
    {"auto", Command::Auto},
    {"blank", Command::Blank},
    {"erase", Command::Erase},
    {"program", Command::Program},
    {"verify", Command::Verify},
    {"options", Command::Options},
    {"read", Command::Read},
    {"download", Command::Download},
    {"upgrade", Command::Upgrade},
    {"export", Command::Export},
    {"keygen", Command::Keygen},
    {"release", Command::Release},
    {"verify-job", Command::VerifyJob},
    {"station-password", Command::StationPassword},
}};

// A 32-bit address or count, decimal or 0x hexadecimal.
std::optional<uint32_t> ParseNumber(const std::string& text) {
  // Parsed at 64 bits so that negative values and values above 32 bits are refused instead of
  // wrapping: "0x100000000" gives nullopt.
  const auto value = ParseInteger(text, IntegerWidth::Bits64);
  if (!value || *value < 0 || *value > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative
  // values.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The commands that program or check chips need a chip, and those that send an image need one.
bool NeedsChip(Command c) {
  // Ports, upgrade, export and the engineer commands run without a chip. Every other command needs
  // --chip or --project.
  return c != Command::Ports && c != Command::Upgrade && c != Command::Export &&
         !IsEngineerCommand(c);
}
bool NeedsImage(Command c) {
  // Only these four take an object file as their second positional argument. For the other
  // commands, a second positional is an extra argument.
  return c == Command::Auto || c == Command::Program || c == Command::Verify ||
         c == Command::Download;
}

}  // namespace

bool IsEngineerCommand(Command c) {
  return c == Command::Keygen || c == Command::Release || c == Command::VerifyJob ||
         c == Command::StationPassword;
}

bool WantsChinese(const QStringList& arguments) {
  // Looks for the exact argument "--zh" in the raw list, without parsing it.
  return arguments.contains(QStringLiteral("--zh"));
}

FileFormat FormatOfPath(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  // With no dot, or a last dot that comes before the last separator (as in "dir.v2/out"), the path
  // has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return FileFormat::Unknown;
  }
  // Lower-cased, so ".HEX" and ".S19" match too.
  const std::string ext = Lower(path.substr(dot));
  if (ext == ".bin") return FileFormat::Binary;
  if (ext == ".hex") return FileFormat::Hex;
  if (ext == ".s19" || ext == ".s28" || ext == ".s37" || ext == ".mot" || ext == ".srec") {
    return FileFormat::SRecord;
  }
  if (ext == ".txt") return FileFormat::Text;
  return FileFormat::Unknown;
}

ParseOutcome ParseCommandLine(const QStringList& arguments, const Texts& t, CtlOptions& o,
                              std::string& text) {
  QCommandLineParser p;
  p.setApplicationDescription(ToQt(std::string(t.ctlDescription) + "\n\n" + t.ctlCommandList));
  // "-chip NAME" is read as the long option --chip, not as the letters c, h, i, p.
  p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = p.addHelpOption();
  const QCommandLineOption version = p.addVersionOption();
  const QCommandLineOption chip("chip", ToQt(t.ctlHelpChip), "NAME");
  const QCommandLineOption project("project", ToQt(t.ctlHelpProject), "FILE.pmw");
  const QCommandLineOption offset("offset", ToQt(t.ctlHelpOffset), "ADDRESS");
  const QCommandLineOption ports("ports", ToQt(t.ctlHelpPorts), "PORT,...");
  const QCommandLineOption expect("expect", ToQt(t.ctlHelpExpect), "N");
  const QCommandLineOption json("json", ToQt(t.ctlHelpJson));
  const QCommandLineOption dir("dir", ToQt(t.ctlHelpDir), "FOLDER");
  const QCommandLineOption voltage("voltage", ToQt(t.ctlHelpVoltage), "VOLTS");
  const QCommandLineOption speed("speed", ToQt(t.ctlHelpSpeed), "fast|slow");
  const QCommandLineOption dataFlash("data-flash", ToQt(t.ctlHelpDataFlash));
  const QCommandLineOption eraseDataFlash("erase-data-flash", ToQt(t.ctlHelpEraseDataFlash));
  const QCommandLineOption optionBytes("option-bytes", ToQt(t.ctlHelpOptionBytes));
  const QCommandLineOption serial("serial", ToQt(t.ctlHelpSerial), "N");
  const QCommandLineOption serialStep("serial-step", ToQt(t.ctlHelpSerialStep), "N");
  const QCommandLineOption serialAddress("serial-address", ToQt(t.ctlHelpSerialAddress), "ADDRESS");
  const QCommandLineOption serialBigEndian("serial-big-endian", ToQt(t.ctlHelpSerialBigEndian));
  const QCommandLineOption serialByteOrder("serial-byte-order", ToQt(t.ctlHelpSerialByteOrder),
                                           "little|big");
  const QCommandLineOption address("address", ToQt(t.ctlHelpAddress), "ADDRESS");
  const QCommandLineOption length("length", ToQt(t.ctlHelpLength), "N");
  const QCommandLineOption start("start", ToQt(t.ctlHelpStart));
  const QCommandLineOption count("count", ToQt(t.ctlHelpCount), "N");
  const QCommandLineOption chinese("zh", ToQt(t.ctlHelpChinese));
  const QCommandLineOption db("db", ToQt(t.ctlHelpDb), "FILE");
  const QCommandLineOption csv("csv", ToQt(t.ctlHelpCsv));
  const QCommandLineOption from("from", ToQt(t.ctlHelpFrom), "WHEN");
  const QCommandLineOption to("to", ToQt(t.ctlHelpTo), "WHEN");
  const QCommandLineOption channel("channel", ToQt(t.ctlHelpChannel), "N");
  const QCommandLineOption result("result", ToQt(t.ctlHelpResult), "pass|fail");
  const QCommandLineOption offline("offline", ToQt(t.ctlHelpOffline));
  const QCommandLineOption key("key", ToQt(t.ctlHelpKey), "FILE");
  const QCommandLineOption releaseName("name", ToQt(t.ctlHelpName), "TEXT");
  const QCommandLineOption releaseNote("note", ToQt(t.ctlHelpNote), "TEXT");
  const QCommandLineOption output(QStringList{"o", "output"}, ToQt(t.ctlHelpOutput), "FILE");
  const QCommandLineOption operatorName("operator", ToQt(t.ctlHelpOperator), "NAME");
  p.addOptions({db, csv, from, to, channel, result, offline});
  p.addOptions({key, releaseName, releaseNote, output, operatorName});
  p.addOptions({chip,
                project,
                offset,
                ports,
                expect,
                json,
                dir,
                voltage,
                speed,
                dataFlash,
                eraseDataFlash,
                optionBytes,
                serial,
                serialStep,
                serialAddress,
                serialBigEndian,
                address,
                length,
                start,
                chinese,
                serialByteOrder,
                count});
  p.addPositionalArgument("command", ToQt(t.ctlArgCommand), "COMMAND [ARGUMENTS]");

  // Every refusal ends with the usage line, as --help begins.
  auto usage = [&](const std::string& message) {
    const QString helpText = p.helpText();
    // Only the first line of the help text, the "Usage:" line, is kept.
    text = message + "\n" + FromQt(helpText.left(helpText.indexOf('\n')));
    return ParseOutcome::Error;
  };
  // Unknown options and missing option values fail here, with Qt's error text as the message.
  if (!p.parse(arguments)) return usage(FromQt(p.errorText()));
  // Help is checked before the command word, so "--help" still prints help next to a bad or
  // missing command.
  if (p.isSet(help)) {
    text = FromQt(p.helpText()) + "\n" + t.ctlExitStatusHelp + "\n";
    return ParseOutcome::Help;
  }
  if (p.isSet(version)) {
    text =
        FromQt(QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion()) +
        "\n";
    return ParseOutcome::Version;
  }

  const QStringList positional = p.positionalArguments();
  if (positional.isEmpty()) return usage(t.ctlNoCommand);
  const std::string name = FromQt(positional[0]);
  bool known = false;
  // There is no break. The words are distinct, so at most one entry matches.
  for (const auto& [word, command] : kCommands) {
    if (name == word) {
      o.command = command;
      known = true;
    }
  }
  // The programmer commands of the table come from it: a verb dravonctl does not list itself
  // runs as its menu entry does.
  o.run = FindCtlVerb(name);
  // A table verb is used only when the fixed table did not match.
  if (!known && o.run) {
    o.command = Command::Table;
    known = true;
  }
  if (!known) return usage(Format(t.ctlUnknownCommand, {name}));

  // On failure, usage is called only to fill text; the caller sees false and returns Error itself.
  auto number = [&](const QCommandLineOption& option, uint32_t& out) {
    const std::string value = FromQt(p.value(option));
    const auto parsed = ParseNumber(value);
    if (!parsed) {
      usage(Format(t.ctlBadNumber, {FromQt(option.names().constFirst()), value}));
      return false;
    }
    out = *parsed;
    return true;
  };

  o.chip = FromQt(p.value(chip));
  o.project = FromQt(p.value(project));
  o.json = p.isSet(json);
  o.dir = FromQt(p.value(dir));
  o.chinese = p.isSet(chinese);
  o.start = p.isSet(start);
  o.key = FromQt(p.value(key));
  o.nameGiven = p.isSet(releaseName);
  o.releaseName = FromQt(p.value(releaseName));
  o.releaseNote = FromQt(p.value(releaseNote));
  o.operatorGiven = p.isSet(operatorName);
  o.operatorName = FromQt(p.value(operatorName));
  if (p.isSet(offset)) {
    uint32_t v = 0;
    if (!number(offset, v)) return ParseOutcome::Error;
    o.offset = v;
  }
  if (p.isSet(expect)) {
    uint32_t v = 0;
    if (!number(expect, v)) return ParseOutcome::Error;
    // From 0 to 10 is accepted; 11 is refused.
    if (v > 10) return usage(Format(t.ctlBadChoice, {"expect", FromQt(p.value(expect))}));
    o.expect = static_cast<int>(v);
  }
  if (p.isSet(ports)) {
    // Empty parts are skipped, so "COM3,,COM5" gives two ports. "all" anywhere clears the list and
    // stops, so "COM3,all,COM5" leaves it empty.
    for (const QString& port : p.value(ports).split(',', Qt::SkipEmptyParts)) {
      const std::string portName = FromQt(port.trimmed());
      if (Lower(portName) == "all") {
        o.ports.clear();
        break;
      }
      o.ports.push_back(portName);
    }
  }
  if (p.isSet(voltage)) {
    const std::string v = FromQt(p.value(voltage));
    // Accepted spellings are "3.3", "5.0", "5", "3.3V" and "5.0V" in either case. "5V" is refused,
    // and any accepted value starting with '3' becomes "3.3V".
    if (v != "3.3" && v != "5.0" && v != "5" && Lower(v) != "3.3v" && Lower(v) != "5.0v") {
      return usage(Format(t.ctlBadChoice, {"voltage", v}));
    }
    o.panel.voltage = v.rfind('3', 0) == 0 ? "3.3V" : "5.0V";
  }
  if (p.isSet(speed)) {
    const std::string v = Lower(FromQt(p.value(speed)));
    if (v != "fast" && v != "slow") return usage(Format(t.ctlBadChoice, {"speed", v}));
    // fast gives 0 and slow gives 1.
    o.panel.speed = v == "fast" ? 0 : 1;
  }
  o.panel.dataFlash = p.isSet(dataFlash);
  o.panel.eraseDataFlash = p.isSet(eraseDataFlash);
  o.panel.optionBytes = p.isSet(optionBytes);
  if (p.isSet(serialByteOrder)) {
    const std::string v = Lower(FromQt(p.value(serialByteOrder)));
    if (v != "little" && v != "big") return usage(Format(t.ctlBadChoice, {"serial-byte-order", v}));
    o.panel.serialBigEndian = v == "big";
  }
  if (p.isSet(serialBigEndian)) {
    // "--serial-byte-order little" together with --serial-big-endian is refused as a conflicting
    // choice.
    if (o.panel.serialBigEndian == false) {
      return usage(Format(t.ctlBadChoice, {"serial-byte-order", "little --serial-big-endian"}));
    }
    o.panel.serialBigEndian = true;
  }
  // The serial number fields are checked as the panel checks them, when the job is gathered;
  // here only that they are numbers at all.
  for (auto [option, field] :
       {std::pair{&serial, &o.panel.serial}, std::pair{&serialStep, &o.panel.serialStep},
        std::pair{&serialAddress, &o.panel.serialAddress}}) {
    if (!p.isSet(*option)) continue;
    uint32_t v = 0;
    // The value is checked as a number but stored as typed, so "0x10" reaches the panel as "0x10".
    if (!number(*option, v)) return ParseOutcome::Error;
    *field = FromQt(p.value(*option));
  }
  if (p.isSet(count)) {
    uint32_t v = 0;
    if (!number(count, v)) return ParseOutcome::Error;
    // The count must be at least 1.
    if (v == 0) return usage(Format(t.ctlBadChoice, {"count", FromQt(p.value(count))}));
    o.panel.count = v;
  }
  if (p.isSet(address)) {
    uint32_t v = 0;
    if (!number(address, v)) return ParseOutcome::Error;
    o.address = v;
  }
  if (p.isSet(length)) {
    uint32_t v = 0;
    if (!number(length, v)) return ParseOutcome::Error;
    // 16 to 1024 bytes, which fits the uint16_t field.
    if (v < 16 || v > 1024)
      return usage(Format(t.ctlBadChoice, {"length", FromQt(p.value(length))}));
    o.length = static_cast<uint16_t>(v);
  }

  o.db = FromQt(p.value(db));
  o.csv = p.isSet(csv);
  o.offline = p.isSet(offline);
  for (auto [option, field, endOfDay] :
       {std::tuple{&from, &o.fromUs, false}, std::tuple{&to, &o.toUs, true}}) {
    if (!p.isSet(*option)) continue;
    const std::string when = FromQt(p.value(*option));
    int64_t us = 0;
    if (!ParseLocalTime(when, endOfDay, us)) {
      return usage(Format(t.ctlBadTime, {FromQt(option->names().constFirst()), when}));
    }
    *field = us;
  }
  if (p.isSet(channel)) {
    uint32_t v = 0;
    if (!number(channel, v)) return ParseOutcome::Error;
    // Channels are numbered from 1, up to 10.
    if (v < 1 || v > 10)
      return usage(Format(t.ctlBadChoice, {"channel", FromQt(p.value(channel))}));
    o.channel = static_cast<int>(v);
  }
  if (p.isSet(result)) {
    const std::string v = Lower(FromQt(p.value(result)));
    if (v != "pass" && v != "fail") return usage(Format(t.ctlBadChoice, {"result", v}));
    o.passed = v == "pass";
  }

  // The subcommand's own arguments.
  qsizetype next = 1;
  // "read WHAT [FILE]", for example "read main out.hex". o.run is replaced by the read entry.
  if (o.command == Command::Read) {
    if (positional.size() < 2) return usage(t.ctlReadWhat);
    const std::string what = FromQt(positional[1]);
    o.run = FindCtlRead(what);
    if (!o.run) return usage(t.ctlReadWhat);
    const ReadOutput output = o.run->output;
    next = 2;
    if (positional.size() > 2) {
      o.outputFile = FromQt(positional[2]);
      next = 3;
    }
    // Reads of the main image or data flash need a file in a memory format; a .txt file is refused
    // for them.
    const bool memory = output == ReadOutput::MainImage || output == ReadOutput::DataFlash;
    if (memory && o.outputFile.empty()) return usage(Format(t.ctlReadNeedsFile, {what}));
    // A range read needs --address. Without --length, the length keeps its default value.
    if (output == ReadOutput::Range && !o.address) return usage(t.ctlRangeNeedsAddress);
    if (!o.outputFile.empty()) {
      const FileFormat format = FormatOfPath(o.outputFile);
      if (format == FileFormat::Unknown || (memory && format == FileFormat::Text)) {
        return usage(Format(t.ctlBadFormat, {o.outputFile}));
      }
      // Text output can only go to a .txt file.
      if (output == ReadOutput::Text && format != FileFormat::Text) {
        return usage(Format(t.ctlTextOnly, {o.outputFile}));
      }
    }
  } else if (o.command == Command::Export && positional.size() > 1) {
    // The export file is optional.
    o.outputFile = FromQt(positional[1]);
    next = 2;
  } else if (o.command == Command::Keygen) {
    if (positional.size() < 2) return usage(t.ctlKeygenNeedsFile);
    o.key = FromQt(positional[1]);
    next = 2;
  } else if (o.command == Command::Release) {
    // A release needs the project file as a positional argument, plus --key and --name. --note and
    // -o are optional.
    if (positional.size() < 2 || o.key.empty() || !o.nameGiven) return usage(t.ctlReleaseNeeds);
    o.project = FromQt(positional[1]);
    o.outputFile = FromQt(p.value(output));
    next = 2;
  } else if (o.command == Command::VerifyJob) {
    if (positional.size() < 2) return usage(t.ctlVerifyNeedsFile);
    o.project = FromQt(positional[1]);
    next = 2;
  } else if (NeedsImage(o.command) && positional.size() > 1) {
    o.objectFile = FromQt(positional[1]);
    next = 2;
  }
  // Any positional left after those consumed is refused by naming the first one: "program a.hex
  // b.hex" names b.hex.
  if (next < positional.size())
    return usage(Format(t.ctlExtraArguments, {FromQt(positional[next])}));

  // -o belongs only to release and is named "-o" in the refusal.
  if (p.isSet(output) && o.command != Command::Release)
    return usage(Format(t.ctlExtraArguments, {"-o"}));
  // --chip and --project are refused together.
  if (!o.chip.empty() && !o.project.empty()) return usage(t.ctlChipAndProject);
  if (NeedsChip(o.command) && o.chip.empty() && o.project.empty()) return usage(t.ctlNeedsChip);
  // A project meets the chip requirement and the image requirement alike.
  if (NeedsImage(o.command) && o.objectFile.empty() && o.project.empty()) {
    return usage(t.ctlNeedsImage);
  }
  return ParseOutcome::Run;
}

}  // namespace dravon::cli
