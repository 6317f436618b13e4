// dravonctl's command line: the subcommand, its inputs, the panel's options as flags, the ports
// and the output form, read with QCommandLineParser.
#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "operations/command_registry.h"
#include "texts/texts.h"

namespace dravon::cli {

enum class Command : uint8_t {
  Ports,
  Auto,
  Blank,
  Erase,
  Program,
  Verify,
  Options,
  Read,
  Download,
  Upgrade,
  Export,
  // The engineer's: no programmer is touched.
  Keygen,
  Release,
  VerifyJob,
  StationPassword,
  // A verb of the programmer command table that dravonctl handles in no way of its own.
  Table,
};

// The exit status of every run, as --help and docs/command-line.md list them.
enum ExitStatus : int {
  kExitPassed = 0,
  kExitFailed = 1,
  kExitUsage = 2,
  kExitTooFew = 3,
  kExitInterrupted = 4,
  kExitUnrecorded = 5,
};

// The job settings a flag sets; unset ones keep the panel's defaults (or the project's).
struct PanelFlags {
  std::optional<std::string> voltage;        // "3.3V" or "5.0V"
  std::optional<int> speed;                  // 0 fast, 1 slow
  bool dataFlash = false;                    // program the data flash
  bool eraseDataFlash = false;               // erase the data flash
  bool optionBytes = false;                  // program the option bytes
  std::optional<std::string> serial;         // the first serial number, given by the PC
  std::optional<std::string> serialStep;     // the step between serial numbers
  std::optional<std::string> serialAddress;  // where a chip's serial number goes
  std::optional<bool> serialBigEndian;       // unset: little, or the project's
  std::optional<uint32_t> count;             // the most chips a programmer programs
};

struct CtlOptions {
  Command command = Command::Ports;
  // The programmer command the verb, or the name after "read", runs (its table row); nullptr
  // for the subcommands that run none.
  const ProgrammerCommand* run = nullptr;
  std::string chip;
  std::string project;
  std::string objectFile;
  std::string outputFile;  // read
  std::optional<uint32_t> offset;
  std::vector<std::string> ports;  // empty: every listed port that answers
  int expect = -1;                 // -1: at least one, for the commands that need one
  bool json = false;
  std::string dir;  // empty: the program's own folder
  bool chinese = false;
  PanelFlags panel;
  std::optional<uint32_t> address;  // read range
  uint16_t length = 64;
  bool start = false;  // download
  // export: the record file, the form and the rows; --serial filters by serial number.
  std::string db;
  bool csv = false;
  bool offline = false;
  std::optional<int64_t> fromUs;
  std::optional<int64_t> toUs;
  std::optional<int> channel;
  std::optional<bool> passed;
  // keygen, release, verify-job: the key, the release's name and note, the output file.
  std::string key;
  std::string releaseName;
  std::string releaseNote;
  bool nameGiven = false;
  // The operator recorded in every row (required on a production station).
  std::string operatorName;
  bool operatorGiven = false;
};

// The subcommands that only make or check files: no station start-up, no port.
bool IsEngineerCommand(Command command);

enum class ParseOutcome : uint8_t { Run, Help, Version, Error };

// Reads arguments (the program name first). For Help and Version, text holds what to print; for
// Error, the message.
ParseOutcome ParseCommandLine(const QStringList& arguments, const Texts& texts, CtlOptions& options,
                              std::string& text);

// True when the arguments ask for the Chinese messages; looked at before anything is printed.
bool WantsChinese(const QStringList& arguments);

// The extensions a read of memory can be written as.
enum class FileFormat : uint8_t { Binary, Hex, SRecord, Text, Unknown };
FileFormat FormatOfPath(const std::string& path);

}  // namespace dravon::cli
