// One dravonctl run: a station on the real serial ports, the start-up the window does, the chip,
// file and panel set from the command line, the search, then the window's own command handler,
// watched until every channel it started has ended. Everything runs on the Qt event loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/line_link.h"
#include "cli/ctl_host.h"
#include "cli/ctl_options.h"
#include "cli/ctl_report.h"
#include "core/station.h"
#include "qt/engine_timers.h"
#include "qt/qt_ports.h"
#include "qt/qt_serial_port.h"
#include "release/release.h"

namespace dravon::cli {

// The system's ports, or only those the command line named when no port list file names them.
class ListedPorts final : public PortEnumerator {
 public:
  explicit ListedPorts(std::vector<std::string> names) : names_(std::move(names)) {}
  std::vector<PortInfo> SystemPorts() override;
  bool TryOpen(const std::string& name) override { return system_.TryOpen(name); }

 private:
  std::vector<std::string> names_;
  qt::QtPortEnumerator system_;
};

class Session final : public QObject {
 public:
  Session(const CtlOptions& options, const Texts& texts, std::string programDir);
  ~Session() override;

  // Sets up and starts; the exit status once the event loop has ended (from Finish).
  // Returns a status at once when the inputs do not load.
  std::optional<int> Start();
  // A signal arrived on the self-pipe: close as a normal close does, with status 4.
  void Interrupt();
  // Watches the file descriptor a signal handler writes to.
  void WatchSignals(int readFd);

 private:
  // Search: waiting for the programmers; Lease: the line's first serial block on its way;
  // Running: the command's channels at work; Offline: the off-line starts going out; Settle:
  // upgraded programmers being found again.
  enum class Phase : uint8_t { Search, Lease, Running, Offline, Settle, Done };
  struct Track {
    int channel = 0;
    ChannelReport report;
    std::chrono::steady_clock::time_point begin;
    uint64_t bytesBefore = 0;
  };

  int Export();
  bool LoadInputs();
  bool SelectChip();
  bool ApplyPanel();
  void RestrictPorts();
  bool Selected(int channel) const;
  bool SearchDone() const;
  void OnEvent();
  void AfterSearch();
  // The command would start chips with line serial numbers that are not at hand yet, while the
  // server has said nothing against it.
  bool AwaitingLease() const;
  void StartCommand();
  void Watch();
  void ScanLines();
  void AfterRun();
  bool WriteResult();
  std::optional<int> ResultCode(int channel, const std::string& ending) const;
  uint64_t PortBytes(int channel) const;
  void Finish(int status);

  const CtlOptions& o_;
  const Texts& t_;
  std::string programDir_;
  // The folder of the program itself, where a production station keeps its file.
  std::string ownDir_;
  // The released job the command runs (checked before any port was opened).
  std::optional<OpenedRelease> release_;
  CtlHost host_;
  SystemClock clock_;
  SystemRandom random_;
  ListedPorts enumerator_;
  std::array<qt::QtSerialPort, kChannelCount> ports_;
  std::unique_ptr<Station> station_;
  std::unique_ptr<qt::EngineTimers> timers_;
  std::unique_ptr<Reporter> reporter_;
  // The station's place on the line, as the window's (null when it works alone).
  std::unique_ptr<LineLink> line_;
  std::chrono::steady_clock::time_point leaseDeadline_;
  std::unique_ptr<QSocketNotifier> signals_;
  int signalFd_ = -1;
  Phase phase_ = Phase::Search;
  int status_ = kExitPassed;
  std::vector<Track> tracks_;
  std::array<std::string, kChannelCount> steps_{};
  std::array<std::string, kChannelCount> identities_{};
  size_t lineCursor_ = 0;
  uint64_t clears_ = 0;
  size_t commandLines_ = 0;  // where the command's own lines begin
  bool inEvent_ = false;
};

}  // namespace dravon::cli
