// The one set of records the whole program works on: ten channels with their fixed buffers,
// the memory images, the selected chip, the job options, the checksums and the run state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dialogs/fixed_sn.h"
#include "core/hex_views.h"
#include "core/info_list.h"
#include "core/job_settings.h"
#include "core/platform.h"
#include "core/production.h"
#include "core/serial_source.h"
#include "core/window_model.h"
#include "texts/texts.h"

namespace dravon {

inline constexpr int kChannelCount = 10;
// Largest packet: 8-byte header, 4,176 payload bytes, a driver fragment and the CRC.
inline constexpr size_t kPacketSize = 6144;
// A frame whose every byte is escaped: two delimiters, five tail bytes.
inline constexpr size_t kFrameSize = 2 * kPacketSize + 7;
// The port delivers at most this much per receive event.
inline constexpr size_t kMaxChunk = 2048;
// One whole frame still waiting for its end, plus one more chunk.
inline constexpr size_t kRxBufferSize = kFrameSize + kMaxChunk;

inline constexpr size_t kMainImageSize = 4198400;  // 4 MiB + 4 KiB
inline constexpr size_t kEepImageSize = 65536;
inline constexpr size_t kExtraImageSize = 8192;
inline constexpr size_t kOptionImageSize = 8192;
inline constexpr size_t kFlashDriverSize = 16384;
inline constexpr size_t kFirmwareBufferSize = 65536;
inline constexpr size_t kProjectBlockSize = 4096;

// Which reply a channel waits for.
enum class ChannelState : uint8_t {
  DownloadJob = 3,
  DownloadMain = 5,
  DownloadEep = 6,
  DownloadDriver = 15,
  BlankCheck = 16,
  Erase = 21,
  ProgramMain = 25,
  ProgramEep = 26,
  WriteOption = 31,
  VerifyMain = 32,
  VerifyEep = 35,
  ReadMain = 37,
  ReadEep = 38,
  ReadChecksum = 42,
  ReadOption = 44,
  VerifyMainInProgrammer = 49,
  VerifyEepInProgrammer = 50,
  ReadChipInfo = 53,
  ReadAddress = 58,
  // One chip action of the command table, answered by one reply (Channel::command names it).
  TableCommand = 62,
  FirmwareUpgrade = 0xA0,
  // Waiting for the identity reply that shows every earlier reply has come or never will.
  Resync = 0xA1,
  Idle = 0xF0,
};

enum class GaugeColour : uint8_t { Blue, Red };

// The step a channel's bar names while it runs.
enum class GaugeStep : uint8_t {
  None,
  Download,
  BlankCheck,
  Erase,
  Program,
  Verify,
  Options,
  Read,
  Upgrade,
  Reconnect,
  Interface,  // an off-line run connecting to its chip
  Command,    // the words the running table command's texts give its step
};

// How a channel's last run ended; shown until its next run starts.
// NotConnected: the channel's programmer did not answer or was lost, so a click left it out.
enum class RunOutcome : uint8_t { None, Pass, Fail, NotConnected };

struct ChipTally {
  int32_t passed = 0;
  int32_t failed = 0;
};

// A channel's progress bar, and the words on it.
struct Gauge {
  int32_t value = 0;
  int32_t maximum = 100;
  GaugeColour colour = GaugeColour::Blue;
  GaugeStep step = GaugeStep::None;
  RunOutcome outcome = RunOutcome::None;
  // Left: the channel, its port and firmware, the step or the outcome; right: its counts.
  std::string caption;
  std::string tally;
  // Grows whenever caption or tally change, so the window compares one number, not the texts.
  uint32_t revision = 0;
};

struct Station;
// What one click runs, frozen at the click (job/run_job.h).
struct RunJob;

// One byte a verify found different: its chip address, the byte meant and the byte read back.
struct VerifyDifference {
  uint32_t address = 0;
  uint8_t expected = 0;
  uint8_t found = 0;
};

// The read-back diff keeps this many differences of a failed block; the count covers them all.
inline constexpr size_t kKeptVerifyDifferences = 256;

// The block of a channel's last failed verify, taken from its own copy of the chip's bytes.
struct VerifyDiff {
  bool present = false;
  bool dataFlash = false;
  uint32_t blockAddress = 0;  // chip address of the block's first byte
  uint32_t blockBytes = 0;
  uint32_t differing = 0;  // every differing byte of the block
  std::string when;        // local long time of the failure
  uint16_t kept = 0;
  std::array<VerifyDifference, kKeptVerifyDifferences> first{};
};

struct Channel {
  SerialPort* port = nullptr;
  // The run job of the click that started the channel's running or last run: every command,
  // block and compare of that run is built from it, whatever the window holds meanwhile.
  std::shared_ptr<const RunJob> runJob;
  // How the channel's last run ended, set once by its result when the run ends and cleared when
  // the next one starts; the bar, the counts, the record and dravonctl's verdict follow it.
  RunOutcome outcome = RunOutcome::None;
  uint8_t outcomeHasCode = 0;
  uint8_t outcomeCode = 0;  // the programmer's or the verify's result code, when one failed it
  // The channel's newest line, and the one it had when its run ended: the run's own words, which
  // reports of an off-line start that follow cannot replace.
  std::string lastLine;
  std::string outcomeText;
  // The programmer was told to program chips on its own: its status reports tell of those.
  uint8_t offline = 0;
  Gauge gauge;
  uint16_t rxCount = 0;
  uint16_t timeoutTicks = 200;
  ChannelState state = ChannelState::Idle;
  // In ChannelState::TableCommand: the control name of the table command the channel runs (a
  // literal that outlives the run), the key of its texts, and the chip action it sent.
  const char* command = nullptr;
  uint16_t commandAction = 0;
  uint16_t totalBlocks = 0;
  uint16_t blockIndex = 0;
  uint8_t upgrading = 0;
  uint8_t found = 0;
  uint8_t autoSequence = 0;
  uint8_t busy = 0;
  uint8_t tickProgress = 0;
  int32_t okCount = 0;
  int32_t ngCount = 0;
  // Chips passed and failed since the program started, and for the job now loaded.
  ChipTally sinceStart;
  ChipTally job;
  // The loaded job's number (AppState::jobNumber) when the channel's run started: a chip of a
  // run started before another file was loaded does not count for the new job.
  uint32_t jobNumber = 0;
  // The running chain programs or verifies a chip: its end counts that chip.
  uint8_t countsChip = 0;
  // From the programmer's identity ("V1.02"); empty until it answered.
  std::string firmwareVersion;
  // A command (or a probe) went out and its reply has not come: replies name no command, so one
  // is outstanding at a time and a frame is taken as a reply only while this is set.
  uint8_t replyAwaited = 0;
  // This programmer's firmware upgrade failed (it still runs its older firmware or its boot
  // loader): it gets no job and no off-line start until an upgrade or a search shows otherwise.
  uint8_t upgradeFailed = 0;
  // After a time-out or a broken frame an earlier command's reply may still be on its way, so
  // the channel takes nothing until its programmer has answered a fresh identity probe.
  uint8_t needsResync = 0;
  // A search sends its probe this many Timer1 ticks after the port opened, so the window never
  // sleeps; searchTicks then counts the wait for an answer.
  uint8_t probeDelay = 0;
  uint16_t searchTicks = 0;
  // The off-line start goes out this many ticks after its port reopened.
  uint8_t offlineDelay = 0;
  // A verify mismatch box is open: the step waits for the operator, not for the programmer.
  uint8_t askingOperator = 0;
  // Status reports dropped for a wrong check byte since the program started.
  uint32_t reportsDropped = 0;
  // The operation to start once the resynchronisation is done.
  std::function<void(Station&, int)> afterResync;
  // What the last failed verify of this channel read back; kept until its next verify fails.
  VerifyDiff verifyDiff;
  // This channel's on-line serial number: its bytes replace the image's at snIndex in every
  // block it programs or verifies, and its checksums are those of the image with them.
  uint8_t snActive = 0;
  uint8_t snPending = 0;  // its chip's outcome is still to be reported
  uint32_t serialNumber = 0;
  uint32_t snIndex = 0;  // main image index of the first byte
  std::array<uint8_t, 4> snBytes{};
  uint16_t snMainCrc = 0;
  uint16_t snMainSum = 0;
  // The numbers its last job download planned for its off-line chips (their reports carry it).
  OfflinePlan offlinePlan;
  // Who answered the search on this port, and the chip attempt its running chain makes
  // (operation None when none runs): what the production record keeps of each chip.
  std::string programmer;
  std::string firmware;
  ChipAttempt attempt;
  // The outgoing packet is built here (header at 0, payload at 8); the unstuffed reply is
  // written back into it, so a reply replaces the command that caused it.
  std::array<uint8_t, kPacketSize> packet{};
  std::array<uint8_t, kFrameSize> txFrame{};
  std::array<uint8_t, kFrameSize> rxFrame{};
  std::array<uint8_t, kRxBufferSize> rxBuffer{};
};

struct AppState {
  std::string programDir;  // with a trailing separator
  // Where the files the operators write are kept when the program names a folder for them
  // (DataFolderOf), with a trailing separator; empty: beside the program.
  std::string dataDir;
  const std::string& DataFolder() const { return dataDir.empty() ? programDir : dataDir; }
  // The log of this run could not be written at exit: the exit status says so.
  uint8_t logNotWritten = 0;
  // Grows with every load that starts the job's counts again.
  uint32_t jobNumber = 0;
  uint8_t channelCount = 1;
  uint8_t devicesFound = 0;
  uint8_t downloadsDone = 0;
  uint8_t chipSelected = 0;
  uint8_t fileLoaded = 0;
  uint8_t connectPending = 0;
  uint8_t unattended = 0;
  uint8_t autoProject = 0;
  uint8_t upgradePending = 0;
  uint8_t firmwareValid = 0;
  std::string projectPath;
  // The released job now loaded (its name and the SHA-256 of its file; empty for any other job)
  // and the operator at the station: a click's run job carries them, and every row names them.
  std::string releaseName;
  std::string releaseDigest;
  // The released job's chip, settings and images as opened: a click whose job differs is not it.
  std::string releaseIdentity;
  std::string operatorName;
  std::string modeArg;
  uint8_t optionEdited = 0;
  // The operator already agreed to leave while programmers were working.
  uint8_t exitConfirmed = 0;
  // Timer2 runs until every listed port has answered.
  uint8_t timer2Enabled = 0;
  // "--all-vendors": the chip dialog offers every vendor's list.
  uint8_t allVendors = 0;
  // The positional command-line arguments: the project file, then the mode ("OFF").
  std::vector<std::string> arguments;
  // The command-line project was loaded and its download started; a later search (a manual
  // one, or after firmware upgrades) does not start it again.
  uint8_t projectStarted = 0;
  // Unattended: "Download Success" is in ResDW.Txt; the program's exit status is 0.
  uint8_t downloadReported = 0;
  // Timer2 ticks before the new search that follows firmware upgrades.
  uint8_t searchDelay = 0;
  // An upgrade failed since the last search: no job goes out on its own.
  uint8_t upgradeFailed = 0;
  // Unattended: Timer1 ticks spent waiting for the programmers before the download began.
  uint32_t waitTicks = 0;
  // The station runs released jobs only: every command that would change the job is refused.
  uint8_t productionMode = 0;
};

// Chip address A of a range lies at A minus the start of the range.
struct MainImage {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kMainImageSize, 0xFF);
  // Facts of the last load.
  uint32_t fileStart = 0;
  uint32_t fileEnd = 0;
  uint32_t loadedTop = 0;
  uint32_t binOffset = 0;
  std::string fileName;
  int skippedRecords = 0;  // records with errors the last load went on past
};

struct FlashDriver {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kFlashDriverSize, 0xFF);
  std::string path;
  uint16_t sizePlusOne = 0;
};

struct FirmwareFile {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kFirmwareBufferSize, 0);
  std::string version;  // 8 characters
  uint16_t imageLength = 0;
  uint16_t endAddress = 0;
  uint16_t startAddress = 0;
};

struct ChipProfile {
  std::string chipName;
  std::string modelName = "DravonQ40XX";
  uint8_t vendor = 0;  // 0 AutoChip, 1 Indie, 2 LAPIS, 3 AUCUiC, 4 Shanghai Meiren
  uint8_t familyCode = 'U';
  uint8_t chipCode1 = 0;  // 0xC0 selects the long option-data format
  uint8_t chipCode2 = 0;
  uint32_t mainSize = 0x20000;
  uint32_t eepSize = 0;
  uint32_t mainUsedSize = 0x20000;
  uint32_t eepSizeSaved = 0;
  uint16_t sectorSize = 1024;
  uint16_t configWord46 = 0;
  uint8_t blankIsZero = 0;
  uint8_t usesDriver = 0;
  uint8_t verifyInProgrammer = 0;
  uint32_t imageOffset = 0;
  uint32_t mainBase = 0;
  uint32_t mainEnd = 0;
  uint32_t eepBase = 0;
  uint32_t eepEnd = 0;
  uint32_t extraBase = 0;  // all-ones: no extra range
  uint32_t extraEnd = 0;
  uint32_t optionBase = 0x1FFFF800;  // all-ones: no option range
  uint32_t optionEnd = 0;
  uint8_t configByte1 = 0;
  uint8_t configByte8 = 0;
  uint8_t configByte9 = 0;
  uint8_t configByte64 = 0;
  uint8_t configByte65 = 0;
  uint16_t configWord66 = 0;
  uint8_t optionDataLoaded = 0;
};

// What a family's chips offer the operator, as values: the window shows its controls by them.
struct ChipCapabilities {
  bool optionBytes = false;     // option data, with its dialog, its read and its write
  bool forcesOptions = false;   // its chips are always given their option bytes
  bool chipInfoRead = true;     // the chip-information read applies
  bool voltageFromBase = true;  // the interface voltage starts as the base option bits say
};

// The selected chip as the window shows it.
struct ChipView {
  // The chip's name, or the prompt before one is chosen.
  std::string name;
  // The family's capabilities; none for a vendor outside the catalogue.
  bool hasFamily = false;
  ChipCapabilities capabilities;
  bool dataFlash = false;
  bool specialAddressRead = true;
  std::string memoryLine;
  // Grows with every chip change the window adapts to; and the revision the window shows.
  uint32_t revision = 0;
  uint32_t shownRevision = 0;
};

struct JobOptions {
  uint8_t flags32 = 0;
  uint8_t flags33 = 0;
  uint8_t flags34 = 0;
  uint8_t flags35 = 0;
  uint8_t flags36 = 0;
  uint8_t flags37 = 0;
  uint8_t flags38 = 0;
  uint8_t flags39 = 0;
  uint8_t powerOnTime = 10;    // 10 ms units
  uint8_t powerDownTime = 10;  // 10 ms units
  uint8_t chipInTime = 17;     // 30 ms units
  uint8_t chipOutTime = 17;    // 30 ms units
  uint16_t runTime = 0;        // 10 ms units
  uint8_t autoDetect = 0;      // 15 when auto start is on
  uint8_t deviceAddress = 0;
  uint8_t programEep = 0;
  uint8_t programOption = 0;
  uint8_t snFlags = 0;  // bit 0 enabled, bit 2 big-endian, bit 6 limit the count
  uint8_t snLength = 0;
  uint32_t maxCount = 0;
  uint16_t snGain = 0;
  uint32_t snInitial = 0;
  uint32_t snAddress = 0xFFFFFF;
};

struct Checksums {
  uint16_t mainCrc = 0;
  uint16_t mainSum = 0;
  uint16_t eepCrc = 0;
  uint16_t eepSum = 0;
  uint16_t optionCrc = 0;
  uint16_t optionSum = 0;
  uint32_t fileAcc32 = 0;
  uint32_t fileCrc32 = 0;
  uint32_t main32 = 0;
  uint32_t eep32 = 0;
  uint32_t total = 0;
  uint32_t eepFileAcc32 = 0;
};

// What a load may change, kept while it runs so that a load that fails leaves all of it as it
// was. The buffers are sized by the first load and reused by every later one.
struct LoadBackup {
  std::vector<uint8_t> main;
  std::vector<uint8_t> eep;
  std::vector<uint8_t> option;
  std::vector<uint8_t> extra;
  uint32_t fileStart = 0;
  uint32_t fileEnd = 0;
  uint32_t loadedTop = 0;
  std::string fileName;
  std::string statusPanel2;
  uint32_t fileAcc32 = 0;
  uint32_t fileCrc32 = 0;
  uint32_t eepFileAcc32 = 0;
  uint32_t mainUsedSize = 0;
  uint8_t optionDataLoaded = 0;
  int skippedRecords = 0;
};

struct ReadRequest {
  uint32_t address = 0;  // multiple of 16
  uint16_t length = 64;
};

// Where the log goes when the program ends (the state of the log dialog).
struct LogConfig {
  bool enabled = true;   // "Generate Log File "
  int creationMode = 0;  // 0 system file, 1 customer file
  int customerMode = 0;  // 0 create new, 1 overwrite, 2 append
  std::string customerFile = "QuelarxX.log";
};

// The production record the station writes to, when start-up could open one.
struct RecordState {
  std::unique_ptr<ProductionSink> sink;
  std::string path;
  // A write failed: said once, and not again until a write has succeeded.
  uint8_t failing = 0;
  // No record could be opened; why, in the system's words (also the reason of the last failure).
  uint8_t unavailable = 0;
  std::string problem;
  // The operator chose to program without a record; asked again once the record works again.
  uint8_t unrecordedAccepted = 0;
  // Rows that could not be written this session.
  uint64_t missing = 0;
  // What every channel's attempt of the running command shares: operation, chip, image.
  ChipAttempt job;
  // The ticket of the last row queued, and the highest one done (kept or failed). While they
  // differ, what tells a result waits: lines in the list's hold, bar texts in captionHeld.
  uint64_t queued = 0;
  uint64_t done = 0;
  // Per channel and for the totals line: the ticket their newest texts wait for, 0 when shown.
  std::array<uint64_t, kChannelCount> captionHeld{};
  uint64_t totalsHeld = 0;
  // Reused for each pick-up, so that polling allocates nothing.
  std::vector<RecordOutcome> outcomes;
  // The panel's serial numbers already given, kept in the record's file; null without a record.
  std::unique_ptr<SerialLedger> serials;
  // Set when the station's own record (and so its numbers given) could not be opened: another
  // record's ledger, or none, would let the panel give a number twice.
  std::string ledgerLost;
};

// The operator's settings as values. The engine reads and changes only these; a window binds
// its controls to them (app/), and dravonctl sets them from its options.
struct PanelState {
  JobSettings settings = kDefaultPanelSettings;
  // The first serial number is written in decimal (else in hexadecimal).
  bool serialDecimal = false;
  // With serial numbers on, the PC gives each chip its number.
  bool onlineSerials = false;
  // Set by a window: fills the settings from its controls just before a command uses them.
  // False when a typed number did not parse (its box shown): the fields before it are filled and
  // the command stops. Unset: the settings above are the operator's already.
  std::function<bool(Station&, JobSettings&)> read;
  // What the window shows now: fields that differ from settings are shown again (app/).
  JobSettings shown = kDefaultPanelSettings;
  bool shownDecimal = false;
  bool shownOnline = false;
};

// The ports a search listed, one per channel, and what is said while none is listed.
struct PortList {
  std::vector<std::string> names;
  int selected = -1;
  std::string note;
  // Grows whenever the engine changes the list, so a window shows it again; and the revision the
  // window shows.
  uint32_t revision = 0;
  uint32_t shownRevision = 0;
};

// The outside world one station is bound to.
struct Platform {
  Host& host;
  Clock& clock;
  Random& random;
  PortEnumerator& portEnumerator;
  std::array<SerialPort*, kChannelCount> ports{};
};

struct Station {
  Station(const Platform& platform, const Texts& texts);
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const Texts& texts;
  Host& host;
  Clock& clock;
  Random& random;
  PortEnumerator& portEnumerator;
  std::array<SerialPort*, kChannelCount> portSlots;

  std::array<Channel, kChannelCount> channels;
  AppState app;
  MainImage mainImage;
  std::vector<uint8_t> eepImage = std::vector<uint8_t>(kEepImageSize, 0xFF);
  std::vector<uint8_t> extraImage = std::vector<uint8_t>(kExtraImageSize, 0x00);
  std::vector<uint8_t> optionImage = std::vector<uint8_t>(kOptionImageSize, 0x00);
  FlashDriver flashDriver;
  FirmwareFile firmware;
  std::vector<uint8_t> projectBlock = std::vector<uint8_t>(kProjectBlockSize, 0);
  // A read of the chip gathers here and reaches an image only once it is complete.
  std::vector<uint8_t> readBack = std::vector<uint8_t>(kMainImageSize, 0xFF);
  ChipProfile chip;
  JobOptions job;
  Checksums sums;
  ReadRequest readRequest;
  LoadBackup loadBackup;

  LogConfig logConfig;
  FixedSnModel fixedSn;
  RecordState record;
  // Serial numbers leased from the line server, when the line is configured for them; else the
  // panel's own numbers are given.
  SerialSource* serialSource = nullptr;

  PanelState panel;
  PortList ports;
  ChipView chipView;
  // The identity of the programmer that answered last, or what the search is doing.
  std::string programmerLine;
  // A verify has failed: its read-back diff can be shown.
  uint8_t verifyDiffReady = 0;

  InfoList info;
  WindowModel window;
  HexView mainView;
  HexView eepView;
};

// Creates a station on the heap: its buffers are too large for a stack.
std::unique_ptr<Station> MakeStation(const Platform& platform, const Texts& texts);

// Image contents and chip defaults; called once at start-up, before ResetChannelTable.
void ResetChipDefaults(Station& station);
// Channel and scalar defaults, and each channel bound to its port; called once at start-up.
void ResetChannelTable(Station& station);

}  // namespace dravon
