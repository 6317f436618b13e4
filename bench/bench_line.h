// The real window on QSerialPort ports, for the benchmarks of a whole line.
#pragma once

#include <array>
#include <filesystem>
#include <memory>

#include "bench_job.h"
#include "core/platform.h"
#include "qt/qt_ports.h"
#include "qt/qt_serial_port.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace dravon::bench {

// The program as an operator runs it, without a person: the window, ten serial ports, and
// message boxes that answer themselves.
struct WindowOnPorts {
  explicit WindowOnPorts(const std::filesystem::path& dir) {
    for (int k = 0; k < kChannelCount; ++k)
      platform.ports[k] = &ports[k];
    station = MakeStation(platform, kEnglishTexts);
    window = std::make_unique<ui::MainWindow>(*station, dir.string() + "/");
  }

  HeadlessHost host{true};
  SystemClock clock;
  SystemRandom random;
  qt::QtPortEnumerator enumerator;
  std::array<qt::QtSerialPort, kChannelCount> ports;
  Platform platform{host, clock, random, enumerator, {}};
  std::unique_ptr<Station> station;
  std::unique_ptr<ui::MainWindow> window;
};

}  // namespace dravon::bench
