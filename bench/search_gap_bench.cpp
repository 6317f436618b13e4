// How long the window's event loop can stall while ten programmers are searched for: dravonsim
// with ten paced units on pseudo-terminals, the real window and QSerialPort, and a zero-interval
// timer that notes the longest gap between two turns of the loop. Once with current firmware,
// once with every unit on older firmware (upgrade, then the search that finds them again).
//   search_gap_bench DRAVONSIM PROGRAM_FOLDER
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_line.h"

namespace {

namespace fs = std::filesystem;

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = -1;
  in >> load;
  return load;
}

// Returns the longest gap in milliseconds, or a negative number when not all ten were found.
double Run(const char* dravonsim, const fs::path& programFolder, bool oldFirmware) {
  const fs::path dir = dravon::bench::ProgramFolder("dravon-search-gap-bench", programFolder);
  QStringList arguments = {"--units", "10", "--pace", "--dir",
                           QString::fromStdString(dir.string())};
  if (oldFirmware) {
    for (int i = 0; i < 10; ++i)
      arguments << "--old" << QStringLiteral("%1:V1.05").arg(i + 1);
  }
  QProcess sim;
  sim.start(QString::fromUtf8(dravonsim), arguments);
  QElapsedTimer wait;
  wait.start();
  while (!fs::exists(dir / "ConfigDqg.ini") && wait.elapsed() < 5000)
    QApplication::processEvents();

  dravon::bench::WindowOnPorts line(dir);
  auto& ports = line.ports;
  auto& station = line.station;
  dravon::ui::MainWindow& window = *line.window;
  for (int k = 0; k < dravon::kChannelCount; ++k) {
    ports[k].Attach(station.get(), k, [&window] { window.ScheduleRepaint(); });
  }

  // Every turn of the loop fires the zero timer once; the longest pause between two is the
  // longest the window could not answer the operator.
  QElapsedTimer clockOfLoop;
  qint64 last = 0;
  qint64 longest = 0;
  QTimer turn;
  QObject::connect(&turn, &QTimer::timeout, [&] {
    const qint64 now = clockOfLoop.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  auto found = [&] {
    int n = 0;
    for (const dravon::Channel& c : station->channels) {
      n += c.found && !c.upgrading && !c.busy;
    }
    return n == 10 && !station->app.upgradePending && station->app.searchDelay == 0;
  };
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (found()) loop.quit();
  });
  clockOfLoop.start();
  turn.start(0);
  check.start(20);
  window.show();  // the first search starts from here
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  turn.stop();
  const bool ok = found();
  sim.terminate();
  sim.waitForFinished(3000);
  fs::remove_all(dir);
  return ok ? static_cast<double>(longest) / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: search_gap_bench DRAVONSIM PROGRAM_FOLDER\n");
    return 2;
  }
  int status = 0;
  for (bool old : {false, true}) {
    const double load = LoadAverage();
    const double gap = Run(argv[1], argv[2], old);
    if (gap < 0) {
      std::printf("%s: NOT all ten found\n", old ? "with upgrades" : "current firmware");
      status = 1;
      continue;
    }
    std::printf("ten-unit search%s: longest event-loop gap %.1f ms (load %.2f)\n",
                old ? ", upgrades and the search after them" : "", gap, load);
  }
  return status;
}
