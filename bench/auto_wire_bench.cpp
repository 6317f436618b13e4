// The automatic sequence of a 512 KiB image on ten channels, through real serial ports against
// dravonsim paced at the 1 Mbaud 8N2 wire rate: the time it takes against the wire-time bound
// of the bytes each channel exchanged, and the program's CPU time meanwhile.
//   auto_wire_bench DRAVONSIM PROGRAM_FOLDER
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/production_record_setup.h"
#include "bench_line.h"
#include "core/main_window_model.h"
#include "line/line_config.h"
#include "line/line_server.h"
#include "operations/commands.h"
#include "persistence/production_record.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: auto_wire_bench DRAVONSIM PROGRAM_FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = dravon::bench::ProgramFolder("dravon-auto-wire-bench", argv[2]);
  const dravon::bench::PacedUnits sim(argv[1], dir);
  if (!sim.Started()) {
    std::perror("auto_wire_bench: dravonsim");
    return 1;
  }
  QElapsedTimer wait;
  wait.start();
  while (!fs::exists(dir / "ConfigDqg.ini") && wait.elapsed() < 5000)
    app.processEvents();

  // DRAVON_BENCH_LINE_SERVER=<conninfo>: the window forwards its records to that line server.
  const std::string lineServer = qEnvironmentVariable("DRAVON_BENCH_LINE_SERVER").toStdString();
  const std::string lineStation = "auto-wire-bench-" + std::to_string(getpid());
  if (!lineServer.empty()) {
    std::FILE* conf = std::fopen((dir / dravon::kLineConfigFileName).string().c_str(), "w");
    if (!conf) return 1;
    std::fprintf(conf, "server=%s\nstation=%s\n", lineServer.c_str(), lineStation.c_str());
    std::fclose(conf);
  }
  dravon::bench::WindowOnPorts line(dir);
  auto& ports = line.ports;
  auto& station = line.station;
  dravon::ui::MainWindow& window = *line.window;
  // Waits in a real event loop, as the program's own does, and looks at the records when a port
  // brought something: a timer polling them here would be CPU and wake-ups the program itself
  // does not spend. A slow timer stays as a fallback.
  QEventLoop* waiting = nullptr;
  std::function<bool()> waitingFor;
  auto check = [&] {
    if (waiting && waitingFor()) waiting->quit();
  };
  for (int k = 0; k < dravon::kChannelCount; ++k) {
    ports[k].Attach(station.get(), k, [&window, &check] {
      window.ScheduleRepaint();
      check();
    });
  }
  // A result shows once its row is kept: the window's repaint after the commit is when the
  // operator sees it.
  QObject::connect(&window, &dravon::ui::MainWindow::Repainted, check);
  window.show();
  // The record on, as the program opens it once its window is up.
  dravon::OpenProductionRecord(*station);
  window.FollowRecord();
  window.StartLine();
  auto runUntil = [&](int ms, const std::function<bool()>& done) {
    QEventLoop loop;
    waiting = &loop;
    waitingFor = done;
    QTimer fallback;
    QObject::connect(&fallback, &QTimer::timeout, &loop, check);
    fallback.start(1000);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    waiting = nullptr;
    return done();
  };
  if (!runUntil(8000, [&] { return station->app.devicesFound == 10; })) {
    std::fprintf(stderr, "only %d units found\n", station->app.devicesFound);
    return 1;
  }

  dravon::bench::SetUpBigJob(*station);
  std::array<uint64_t, dravon::kChannelCount> out{}, in{};
  for (int k = 0; k < 10; ++k) {
    out[k] = ports[k].BytesWritten();
    in[k] = ports[k].BytesRead();
  }

  const double cpu0 = dravon::bench::CpuSeconds();
  const long wakeUps0 = dravon::bench::WakeUps();
  QElapsedTimer run;
  run.start();
  dravon::AutoSpdBtnClick(*station);
  // Counts the lines as they come, so a check costs nothing while none do.
  size_t seenLines = 0;
  uint64_t seenClears = station->info.ClearCount();
  int successes = 0;
  auto succeeded = [&] {
    const auto& lines = station->info.Lines();
    if (seenClears != station->info.ClearCount()) {
      seenClears = station->info.ClearCount();
      seenLines = 0;
      successes = 0;
    }
    for (; seenLines < lines.size(); ++seenLines)
      successes += lines[seenLines].find("Chip programming Successed!") != std::string::npos;
    return successes;
  };
  const bool ok = runUntil(120000, [&] { return succeeded() == 10; });
  const double seconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
  const double cpu = dravon::bench::CpuSeconds() - cpu0;
  const long wakeUps = dravon::bench::WakeUps() - wakeUps0;

  std::array<uint64_t, dravon::kChannelCount> bytes{};
  for (int k = 0; k < dravon::kChannelCount; ++k)
    bytes[k] = (ports[k].BytesWritten() - out[k]) + (ports[k].BytesRead() - in[k]);
  std::printf("auto sequence, 512 KiB on 10 channels, paced at 1 Mbaud 8N2: %s\n",
              ok ? "all 10 programmed" : "NOT all programmed");
  dravon::bench::PrintWireRun(bytes, seconds);
  std::printf("program CPU %.2f s: %.1f %% of one core; %ld wake-ups, %.0f a second\n", cpu,
              cpu / seconds * 100, wakeUps, wakeUps / seconds);
  // One row per chip in the program's folder.
  if (dravon::ProductionRecord* record = dravon::StationRecord(*station)) {
    std::vector<dravon::StoredAttempt> rows;
    std::string error;
    if (record->Query({}, rows, error))
      std::printf("production record %s: %zu rows\n", record->Path().c_str(), rows.size());
    else
      std::printf("production record %s: %s\n", record->Path().c_str(), error.c_str());
  } else {
    std::printf("production record: none\n");
  }
  if (!lineServer.empty()) {
    // Outside the timed run: the rows' arrival at the server.
    dravon::LineServer server(lineServer);
    std::string error;
    std::vector<dravon::PgRow> rows;
    long long arrived = -1;
    if (server.Connect(error)) {
      runUntil(10000, [&] {
        rows.clear();
        if (!server.Exec("SELECT count(*) FROM dravon_chip_records WHERE station = $1",
                         {lineStation}, &rows, error))
          return false;
        arrived = rows.empty() || !rows[0][0] ? -1 : std::stoll(*rows[0][0]);
        return arrived >= 10;
      });
    }
    std::printf("line server: %lld rows of this run arrived%s%s\n", arrived,
                error.empty() ? "" : ": ", error.c_str());
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
