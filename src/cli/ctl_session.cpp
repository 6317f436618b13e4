#include "cli/ctl_session.h"

#include "cli/ctl_release.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>

#include <unistd.h>

#include "app/lifecycle.h"
#include "app/production_record_setup.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "chips/catalogue.h"
#include "core/file_io.h"
#include "core/format.h"
#include "core/main_window_model.h"
#include "core/numbers.h"
#include "images/load_save.h"
#include "images/object_writers.h"
#include "link/result_codes.h"
#include "operations/attempts.h"
#include "operations/chip_serials.h"
#include "operations/commands.h"
#include "operations/firmware_upgrade.h"
#include "operations/results.h"
#include "persistence/log_files.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"
#include "qt/qt_text.h"

namespace dravon::cli {

// How long a run waits for the line's first serial block before it starts anyway.
constexpr std::chrono::seconds kLeaseWait{30};
namespace {

void Error(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// "DravonQ40LAP ... V1.06, ..." gives "V1.06", as the search reads the version.
std::string VersionOf(const std::string& identity) {
  const size_t v = identity.find(" V");
  if (v == std::string::npos) return {};
  std::string version = identity.substr(v + 1);
  return version.substr(0, std::min(version.find_first_of(" ,"), size_t{8}));
}

// The channel and text of an information-list line "> time C<n> : text"; 0 when it is no
// channel's line.
int ChannelOfLine(const std::string& line, std::string& text) {
  if (line.rfind("> ", 0) != 0) return 0;
  for (size_t p = line.find(" C"); p != std::string::npos; p = line.find(" C", p + 1)) {
    size_t q = p + 2;
    int n = 0;
    while (q < line.size() && std::isdigit(static_cast<unsigned char>(line[q])) && n < 100)
      n = n * 10 + (line[q++] - '0');
    if (q > p + 2 && line.compare(q, 3, " : ") == 0 && n >= 1 && n <= kChannelCount) {
      text = line.substr(q + 3);
      return n;
    }
  }
  return 0;
}

}  // namespace

std::vector<PortInfo> ListedPorts::SystemPorts() {
  if (names_.empty()) return system_.SystemPorts();
  // Ports the operator named are taken as programmer adapters, whatever their vendor.
  std::vector<PortInfo> ports;
  for (const std::string& name : names_)
    ports.push_back({name, true, 0x0403});
  return ports;
}

Session::Session(const CtlOptions& options, const Texts& texts, std::string programDir)
    : o_(options),
      t_(texts),
      programDir_(std::move(programDir)),
      ownDir_(qt::FromQt(QCoreApplication::applicationDirPath())),
      enumerator_(options.ports) {
  Platform platform{host_, clock_, random_, enumerator_, {}};
  for (int k = 0; k < kChannelCount; ++k)
    platform.ports[k] = &ports_[k];
  station_ = MakeStation(platform, t_);
  host_.Bind(station_.get());
  host_.SetSink(Error);
  for (int k = 0; k < kChannelCount; ++k)
    ports_[k].Attach(station_.get(), k, [this] { OnEvent(); });
  timers_ = std::make_unique<qt::EngineTimers>(*station_);
  timers_->afterTimer1 = [this] { OnEvent(); };
  timers_->afterCommits = [this] { OnEvent(); };
  timers_->afterTimer2 = [this] {
    RestrictPorts();
    OnEvent();
  };
  const ReportForm form = o_.json                   ? ReportForm::Json
                          : ::isatty(STDOUT_FILENO) ? ReportForm::Terminal
                                                    : ReportForm::Lines;
  reporter_ = std::make_unique<Reporter>(form, t_, stdout);
}

Session::~Session() {
  // The ports go before the station they deliver to.
  for (qt::QtSerialPort& port : ports_)
    port.Attach(nullptr, 0, {});
}

void Session::WatchSignals(int readFd) {
  signalFd_ = readFd;
  signals_ = std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read);
  connect(signals_.get(), &QSocketNotifier::activated, this, [this] {
    char drained[16];
    while (::read(signalFd_, drained, sizeof drained) > 0) {
    }
    Interrupt();
  });
}

std::optional<int> Session::Start() {
  Station& s = *station_;
  // Any vendor's chip can be named, as with --all-vendors in the window.
  s.app.allVendors = 1;
  if (o_.command == Command::Export) return Export();
  if (IsEngineerCommand(o_.command)) return RunEngineerCommand(o_, s, ownDir_);
  // A production station refuses anything but its released jobs before any port is opened.
  GateOutcome gate = ProductionGate(o_, t_, ownDir_);
  if (!gate.refusal.empty()) {
    Error(gate.refusal);
    return gate.status;
  }
  release_ = std::move(gate.release);
  if (o_.operatorGiven) s.app.operatorName = o_.operatorName;
  FormShow(s, programDir_);
  // A run killed before it closes leaves its journal; the next start makes its log from it.
  StartLogJournal(s);
  // Every chip attempt goes into the production record, as from the window.
  OpenProductionRecord(s);
  // DravonLine.conf as the window reads it: rows forwarded, numbers leased the same way.
  line_ = StartLineLink(s, s.record.path);
  timers_->WakeOnCommits();
  if (!LoadInputs()) return kExitUsage;
  timers_->Start();
  return std::nullopt;
}

// The production record as CSV or JSON lines, by the functions dravonrecords uses; no port is
// opened. The record is looked for where the window keeps it.
int Session::Export() {
  Station& s = *station_;
  s.app.programDir = programDir_;
  std::string path = o_.db;
  std::error_code e;
  if (path.empty()) {
    path = RecordPathIn(DataFolderOf(programDir_));
    if (!std::filesystem::exists(Utf8Path(path), e)) path = RecordPathIn(SystemLogFolder(s));
  }
  if (!std::filesystem::exists(Utf8Path(path), e)) {
    Error(Format(t_.ctlRecordMissing, {path}));
    return kExitUsage;
  }
  std::string error;
  auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Read, error);
  if (!record) {
    Error(error);
    return kExitUsage;
  }
  RecordFilter filter;
  filter.fromUs = o_.fromUs;
  filter.toUs = o_.toUs;
  filter.channel = o_.channel;
  filter.passed = o_.passed;
  if (o_.panel.serial) {
    const auto serial = ParseInteger(*o_.panel.serial, IntegerWidth::Bits64);
    if (serial) filter.serial = static_cast<uint32_t>(*serial);
  }
  const bool jsonFile = FormatOfPath(o_.outputFile) == FileFormat::Unknown &&
                        o_.outputFile.size() > 5 &&
                        o_.outputFile.compare(o_.outputFile.size() - 5, 5, ".json") == 0;
  const ExportFormat format =
      (o_.json || jsonFile) && !o_.csv ? ExportFormat::Json : ExportFormat::Csv;
  if (o_.outputFile.empty()) {
    if (!ExportRecord(*record, filter, format, o_.offline, stdout, error)) {
      Error(error);
      return kExitFailed;
    }
    return kExitPassed;
  }
  // Into a file beside the target first: a failed export leaves the old file as it was.
  const std::string temporary = o_.outputFile + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) {
    Error(Format(t_.ctlWriteFailed, {o_.outputFile, LastSystemError()}));
    return kExitFailed;
  }
  const bool exported = ExportRecord(*record, filter, format, o_.offline, out, error);
  const bool closed = std::fclose(out) == 0;
  if (exported && closed) std::filesystem::rename(Utf8Path(temporary), Utf8Path(o_.outputFile), e);
  if (!exported || !closed || e) {
    const std::string reason = !exported ? error : e ? e.message() : LastSystemError();
    std::filesystem::remove(Utf8Path(temporary), e);
    Error(Format(t_.ctlWriteFailed, {o_.outputFile, reason}));
    return kExitFailed;
  }
  return kExitPassed;
}

bool Session::SelectChip() {
  const auto catalogue = ChipCatalogue();
  for (size_t v = 0; v < catalogue.size(); ++v) {
    const auto& names = catalogue[v].names;
    for (size_t i = 0; i < names.size(); ++i) {
      if (!SameName(names[i], o_.chip)) continue;
      host_.AnswerChip(static_cast<int>(v), static_cast<int>(i));
      DevButtonClick(*station_);
      return station_->app.chipSelected != 0;
    }
  }
  Error(Format(t_.ctlUnknownChip, {o_.chip}));
  return false;
}

bool Session::LoadInputs() {
  Station& s = *station_;
  if (release_) {
    const Verdict taken = TakeReleasedJob(s, *release_);
    if (!taken) {
      Error(taken.message);
      return false;
    }
  } else if (!o_.project.empty()) {
    std::error_code e;
    if (!std::filesystem::exists(Utf8Path(o_.project), e)) {
      Error(Format(t_.projectFileNotFound, {o_.project}));
      return false;
    }
    const int result = LoadProject(s, o_.project);
    if (result != kProjectOk) {
      // A file that could not be read has said so already.
      if (result != kProjectUnreadable) {
        Error(result == kProjectNotVelmor ? t_.projectNotVelmor : t_.projectCorrupted);
      }
      return false;
    }
  } else if (!o_.chip.empty() && !SelectChip()) {
    return false;
  }
  if (!o_.objectFile.empty()) {
    host_.AnswerFile(o_.objectFile, 0);
    host_.AnswerBinOffset(o_.offset);
    FileOpenBtnClick(s);
    if (!s.app.fileLoaded) {
      Error(Format(t_.ctlFileNotLoaded, {o_.objectFile}));
      return false;
    }
  }
  if (o_.address) host_.AnswerReadAddress(*o_.address, o_.length);
  return ApplyPanel();
}

bool Session::ApplyPanel() {
  Station& s = *station_;
  JobSettings& g = s.panel.settings;
  const PanelFlags& p = o_.panel;
  if (p.voltage) g.voltage = SameName(*p.voltage, "3.3V") ? 0 : 1;
  if (p.speed) g.fastSpeed = *p.speed != 0;
  if (p.dataFlash) g.programDataFlash = true;
  if (p.eraseDataFlash) g.eraseDataFlash = true;
  if (p.optionBytes) g.programOption = true;
  // A number the options could not read is said as the panel says it, before any port opens.
  const auto number = [&s](const std::optional<std::string>& text, IntegerWidth width,
                           uint64_t& field) {
    if (!text) return true;
    const std::optional<int64_t> value = ParseTypedNumber(s, *text, width);
    if (value) field = static_cast<uint64_t>(*value);
    return value.has_value();
  };
  if (p.serial) {
    // Each chip its number from the PC, as the panel's "Enable S/N" with "PC S/N".
    g.serialNumbers = true;
    s.panel.onlineSerials = true;
  }
  if (!number(p.serial, IntegerWidth::Bits64, g.serialInitial) ||
      !number(p.serialStep, IntegerWidth::Bits32, g.serialGain) ||
      !number(p.serialAddress, IntegerWidth::Bits64, g.serialAddress)) {
    return false;
  }
  if (p.count) {
    g.limitCount = true;
    g.maxCount = std::min<int64_t>(*p.count, kMaxChipCount);
  }
  // The byte order --help documents: little unless asked, a project's own unless asked.
  if (p.serialBigEndian) {
    g.serialBigEndian = *p.serialBigEndian;
  } else if (o_.project.empty()) {
    g.serialBigEndian = false;
  }
  return true;
}

bool Session::Selected(int k) const {
  if (k >= station_->app.channelCount) return false;
  if (o_.ports.empty()) return true;
  return std::find(o_.ports.begin(), o_.ports.end(), ports_[k].Name()) != o_.ports.end();
}

// Ports left out by --ports are closed right after each search opened them, before any probe.
void Session::RestrictPorts() {
  if (o_.ports.empty() || phase_ == Phase::Done) return;
  Station& s = *station_;
  const auto& listed = s.ports.names;
  for (const std::string& name : o_.ports) {
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
      Error(Format(t_.ctlPortNotListed, {name}));
      Finish(kExitUsage);
      return;
    }
  }
  for (int k = 0; k < kChannelCount; ++k) {
    Channel& c = s.channels[k];
    if (Selected(k) || !c.port || !c.port->IsOpen()) continue;
    c.port->Close();
    c.probeDelay = 0;
    c.searchTicks = 0;
    if (c.found) {
      c.found = 0;
      --s.app.devicesFound;
    }
  }
}

bool Session::SearchDone() const {
  const AppState& app = station_->app;
  if (app.connectPending || app.upgradePending || app.searchDelay) return false;
  for (int k = 0; k < app.channelCount; ++k) {
    if (!Selected(k)) continue;
    const Channel& c = station_->channels[k];
    if (c.upgrading || c.busy) return false;
    if (!c.found && (c.probeDelay || c.searchTicks)) return false;
  }
  return true;
}

void Session::OnEvent() {
  if (inEvent_ || phase_ == Phase::Done) return;
  inEvent_ = true;
  Station& s = *station_;
  // The identity of a programmer that has just answered is the station's line of that moment.
  for (int k = 0; k < kChannelCount; ++k) {
    if (!s.channels[k].found) {
      identities_[k].clear();
    } else if (identities_[k].empty()) {
      identities_[k] = s.programmerLine;
    }
  }
  switch (phase_) {
    case Phase::Search:
      if (SearchDone()) AfterSearch();
      break;
    case Phase::Lease:
      if (!AwaitingLease() || std::chrono::steady_clock::now() >= leaseDeadline_) StartCommand();
      break;
    case Phase::Running:
      Watch();
      break;
    case Phase::Offline: {
      bool sent = true;
      for (const Channel& c : s.channels)
        sent = sent && c.offlineDelay == 0;
      if (sent && !RecordPending(s)) Finish(status_);
      break;
    }
    case Phase::Settle:
      if (SearchDone()) {
        for (int k = 0; k < s.app.channelCount; ++k) {
          if (!Selected(k)) continue;
          reporter_->Port(k, ports_[k].Name(), s.channels[k].found != 0, identities_[k],
                          VersionOf(identities_[k]));
        }
        Finish(status_);
      }
      break;
    case Phase::Done:
      break;
  }
  inEvent_ = false;
}

void Session::AfterSearch() {
  Station& s = *station_;
  int found = 0;
  int listed = 0;
  for (int k = 0; k < s.app.channelCount; ++k) {
    found += Selected(k) && s.channels[k].found;
    listed += Selected(k);
  }
  // Every programmer listed is meant to work; --expect says when fewer are enough.
  const int expect = o_.expect >= 0 ? o_.expect : (o_.command == Command::Ports ? 0 : listed);
  if (o_.command == Command::Ports) {
    for (int k = 0; k < s.app.channelCount; ++k) {
      if (!Selected(k)) continue;
      reporter_->Port(k, ports_[k].Name(), s.channels[k].found != 0, identities_[k],
                      VersionOf(identities_[k]));
    }
  }
  if (found < expect) {
    Error(Format(t_.ctlTooFewProgrammers, {found, expect}));
    Finish(kExitTooFew);
    return;
  }
  if (o_.command == Command::Ports) {
    Finish(kExitPassed);
    return;
  }
  // A run started at once would find no line numbers yet and be refused; a server that fails
  // ends the wait at once, and the refusal then says why.
  if (AwaitingLease()) {
    phase_ = Phase::Lease;
    leaseDeadline_ = std::chrono::steady_clock::now() + kLeaseWait;
    return;
  }
  StartCommand();
}

bool Session::AwaitingLease() const {
  if (!line_ || !line_->serials || !line_->forwarder) return false;
  Station& s = *station_;
  // A download's off-line plans wait for a block that holds all of them.
  if (o_.command == Command::Download) {
    const JobSettings& g = s.panel.settings;
    if (!g.serialNumbers || !g.limitCount) return false;
    const int64_t count = g.maxCount;
    int programmers = 0;
    for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k) {
      const Channel& c = s.channels[k];
      programmers += c.found && !c.busy && !c.upgradeFailed;
    }
    if (count <= 0 || programmers == 0) return false;
    return !line_->serials->RunsAtHand(static_cast<uint32_t>(count), programmers) &&
           line_->forwarder->Status().lastError.empty();
  }
  if (o_.command != Command::Auto && o_.command != Command::Program) return false;
  if (!OnlineSerialNumbers(s)) return false;
  int starting = 0;
  for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k)
    starting += s.channels[k].found && !s.channels[k].busy;
  const LineStatus status = line_->forwarder->Status();
  return status.numbersLeft < starting && status.lastError.empty();
}

void Session::StartCommand() {
  Station& s = *station_;
  phase_ = Phase::Running;
  ScanLines();
  commandLines_ = s.info.Lines().size();
  // A channel's step is what this command said of it, not what the search said last.
  steps_.fill({});
  for (int k = 0; k < kChannelCount; ++k)
    host_.ClearChannel(k);
  // The verb's or the read's programmer command, as its menu entry runs it.
  if (o_.run) {
    RunProgrammerCommand(s, *o_.run);
    if (o_.run->searchesAfter && s.app.upgradePending) timers_->KeepSearching();
  }
  const auto now = std::chrono::steady_clock::now();
  std::vector<ChannelReport> reports;
  for (int k = 0; k < kChannelCount; ++k) {
    const Channel& c = s.channels[k];
    // A programmer refused its job because its firmware upgrade failed is a failed channel.
    const bool refused =
        o_.command == Command::Download && k < s.app.channelCount && c.found && c.upgradeFailed;
    if (!c.busy && !refused) continue;
    Track track;
    track.channel = k;
    track.begin = now;
    track.bytesBefore = PortBytes(k);
    track.report.channel = k;
    track.report.port = ports_[k].Name();
    if (refused) {
      track.report.done = true;
      track.report.failed = true;
      track.report.message = t_.noJobAfterFailedUpgrade;
    }
    tracks_.push_back(track);
    reports.push_back(track.report);
  }
  if (tracks_.empty()) {
    // The handler said why in its box.
    Error(t_.ctlNothingStarted);
    Finish(kExitFailed);
    return;
  }
  reporter_->Begin(reports);
  for (const Track& track : tracks_) {
    if (track.report.done) reporter_->Finished(track.report);
  }
  Watch();
}

void Session::ScanLines() {
  const InfoList& info = station_->info;
  if (info.ClearCount() != clears_) {
    clears_ = info.ClearCount();
    lineCursor_ = 0;
    commandLines_ = 0;
  }
  const auto& lines = info.Lines();
  for (; lineCursor_ < lines.size(); ++lineCursor_) {
    std::string text;
    const int n = ChannelOfLine(lines[lineCursor_], text);
    if (n > 0) steps_[n - 1] = text;
  }
}

std::optional<int> Session::ResultCode(int k, const std::string& ending) const {
  if (host_.mismatch(k)) return kResultVerifyError;
  // A failure the programmer answered ends with its code's message.
  for (int code = 1; code < 256; ++code) {
    if (code == kResultSuccess) continue;
    if (ErrorMessage(t_, static_cast<uint8_t>(code)) == ending) return code;
  }
  return std::nullopt;
}

void Session::Watch() {
  Station& s = *station_;
  ScanLines();
  bool all = true;
  for (Track& track : tracks_) {
    ChannelReport& r = track.report;
    if (r.done) continue;
    const Channel& c = s.channels[track.channel];
    const bool stepChanged = r.step != steps_[track.channel];
    r.step = steps_[track.channel];
    // Some steps count past their bar's maximum (the data flash read counts 4 KiB blocks).
    const int64_t percent =
        c.gauge.maximum > 0 ? int64_t{c.gauge.value} * 100 / c.gauge.maximum : 0;
    r.percent = static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
    // A channel whose result still waits for its row has not told it yet.
    if (c.busy || RecordPending(s)) {
      all = false;
      reporter_->Update(r, stepChanged);
      continue;
    }
    r.done = true;
    // The verdict is the channel's outcome, set once by its result: never its bar's colour.
    r.failed = c.outcome != RunOutcome::Pass || host_.mismatch(track.channel);
    r.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - track.begin).count();
    // A failure is told by its row's message, which names the cause (a lost programmer); the
    // channel's last line may be only what to do about it.
    const bool rowKept = c.attempt.operation == ChipOperation::None && !c.attempt.message.empty();
    // The run's own last words: an off-line start's reports may have come since.
    const std::string& ending = c.outcomeText.empty() ? steps_[track.channel] : c.outcomeText;
    // Its last line is where the run ended (its bar full), not a later report of the same
    // programmer.
    if (!c.outcomeText.empty()) {
      r.step = c.outcomeText;
      r.percent = 100;
    }
    r.message = r.failed && rowKept ? c.attempt.message : ending;
    if (r.failed) {
      if (!host_.question(track.channel).empty()) {
        r.message += " (" + host_.question(track.channel) + ")";
      }
      r.code =
          c.outcomeHasCode ? std::optional<int>(c.outcomeCode) : ResultCode(track.channel, ending);
    } else {
      r.code = 0;
    }
    if (c.snActive) {
      r.serial = c.serialNumber;
      r.serialSource = s.serialSource ? "line" : "panel";
    }
    r.bytes = PortBytes(track.channel) - track.bytesBefore;
    reporter_->Finished(r);
  }
  if (all) AfterRun();
}

uint64_t Session::PortBytes(int k) const {
  return ports_[k].BytesWritten() + ports_[k].BytesRead();
}

void Session::AfterRun() {
  Station& s = *station_;
  bool failed = false;
  for (const Track& track : tracks_)
    failed = failed || track.report.failed;
  status_ = failed ? kExitFailed : kExitPassed;
  if (o_.command == Command::Read && !failed && !WriteResult()) status_ = kExitFailed;
  if (o_.command == Command::Download && o_.start && !failed) {
    StartOfflineProgrm1Click(s);
    phase_ = Phase::Offline;
    return;
  }
  if (o_.command == Command::Upgrade) {
    // The upgraded programmers start anew; they are found again before the run ends.
    phase_ = Phase::Settle;
    return;
  }
  Finish(status_);
}

bool Session::WriteResult() {
  Station& s = *station_;
  const FileFormat format = FormatOfPath(o_.outputFile);
  const std::string& path = o_.outputFile;
  std::string error;
  auto written = [&]() {
    if (!error.empty()) {
      Error(Format(t_.ctlWriteFailed, {path, error}));
      return false;
    }
    reporter_->Text(Format(t_.ctlWritten, {path}));
    return true;
  };
  if (o_.run->output == ReadOutput::MainImage) {
    // The window's save, with the file and the filter the extension names.
    const int boxes = host_.boxes();
    host_.AnswerFile(path, format == FileFormat::Hex ? 1 : format == FileFormat::SRecord ? 2 : 0);
    FileSaveBtnClick(s);
    if (host_.boxes() != boxes) return false;
    reporter_->Text(Format(t_.ctlWritten, {path}));
    return true;
  }
  if (o_.run->output == ReadOutput::DataFlash) {
    const ChipProfile& c = s.chip;
    const uint32_t last = c.eepSize == 0 ? c.eepBase : c.eepBase + c.eepSize - 1;
    const std::span<const uint8_t> image(s.eepImage.data(), s.eepImage.size());
    if (format == FileFormat::Binary) {
      const int boxes = host_.boxes();
      host_.AnswerFile(path, 0);
      SaveEepDatatoFile1Click(s);
      if (host_.boxes() != boxes) return false;
      reporter_->Text(Format(t_.ctlWritten, {path}));
      return true;
    }
    error = format == FileFormat::Hex ? WriteHexFile(path, image, c.eepBase, c.eepBase, last)
                                      : WriteSRecordFile(path, image, c.eepBase, c.eepBase, last);
    return written();
  }
  if (o_.run->output == ReadOutput::Range && format != FileFormat::Text && !path.empty()) {
    const uint32_t address = s.readRequest.address;
    const size_t length = std::min<size_t>(s.readRequest.length, kPacketSize - 8);
    const std::span<const uint8_t> bytes(s.channels[0].packet.data() + 8, length);
    const uint32_t last = address + static_cast<uint32_t>(length) - 1;
    if (format == FileFormat::Binary) {
      error = WriteBinaryFile(path, bytes, 0, length - 1);
    } else if (format == FileFormat::Hex) {
      error = WriteHexFile(path, bytes, address, address, last);
    } else {
      error = WriteSRecordFile(path, bytes, address, address, last);
    }
    return written();
  }
  // Reads that answer in text: the lines the read added to the report.
  const auto& lines = s.info.Lines();
  std::string text;
  for (size_t i = std::min(commandLines_, lines.size()); i < lines.size(); ++i)
    text += lines[i] + "\n";
  if (path.empty()) {
    for (size_t i = std::min(commandLines_, lines.size()); i < lines.size(); ++i)
      reporter_->Text(lines[i]);
    return true;
  }
  SafeFileWriter out(path);
  out.Write(text);
  if (!out.Commit()) error = out.error();
  return written();
}

void Session::Interrupt() {
  if (phase_ == Phase::Done) return;
  Error(t_.ctlInterrupted);
  Finish(kExitInterrupted);
}

void Session::Finish(int status) {
  if (phase_ == Phase::Done) return;
  phase_ = Phase::Done;
  timers_->Stop();
  for (Track& track : tracks_) {
    if (track.report.done) continue;
    track.report.done = true;
    track.report.failed = true;
    track.report.message = t_.ctlInterrupted;
    track.report.bytes = PortBytes(track.channel) - track.bytesBefore;
    track.report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - track.begin).count();
    reporter_->Finished(track.report);
  }
  // As the window closes: every port closed, then the log written.
  FormClose(*station_);
  // As at the window's close: the blocks given up, the rows left given a last chance.
  if (line_) StopLineLink(*station_, *line_);
  if (status == kExitPassed && station_->app.logNotWritten) status = kExitFailed;
  // A chip without its row is no clean result, whatever the chip did: a script must see it.
  const RecordState& record = station_->record;
  const uint64_t lacking = record.missing + (record.queued - std::min(record.queued, record.done));
  if (lacking > 0) {
    Error(Format(t_.ctlRecordLacks, {lacking}));
    if (status == kExitPassed || status == kExitFailed) status = kExitUnrecorded;
  }
  reporter_->End();
  QCoreApplication::exit(status);
}

}  // namespace dravon::cli
