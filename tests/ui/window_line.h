// For the tests that drive a whole line end to end: the real window bound through QSerialPort to
// units of dravonsim on pseudo-terminals, in a program folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "qt/qt_serial_port.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "ui_support.h"

namespace dravon::test {

// Intel HEX of count bytes (i * multiplier + addend) at 0x10000000, the main flash of the LAPIS
// chips.
inline std::string PatternHex(size_t count, unsigned multiplier, unsigned addend) {
  std::string text = ":020000041000EA\r\n";
  for (size_t a = 0; a < count; a += 16) {
    const size_t n = std::min<size_t>(16, count - a);
    char buf[80];
    unsigned sum = static_cast<unsigned>(n + (a >> 8) + (a & 0xFF));
    std::snprintf(buf, sizeof buf, ":%02zX%04zX00", n, a);
    text += buf;
    for (size_t i = 0; i < n; ++i) {
      const auto b = static_cast<uint8_t>((a + i) * multiplier + addend);
      std::snprintf(buf, sizeof buf, "%02X", b);
      text += buf;
      sum += b;
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += buf;
  }
  return text + ":00000001FF\r\n";
}

// A fixture base (Base: ::testing::Test or a TestWithParam) holding the line.
template <class Base = ::testing::Test>
class WindowOnUnits : public Base {
 protected:
  // Starts dravonsim with its arguments (the folder is added) and the window on its ports; call
  // through ASSERT_NO_FATAL_FAILURE, then wait for the units to be found.
  void StartLine(const QStringList& simArguments, const Texts& texts) {
    namespace fs = std::filesystem;
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "VelmorDRVs", dir.path() / "VelmorDRVs");
    fs::copy(fs::path(DRAVON_PROGRAM_DIR) / "DravonLAPS.FWR", dir.path() / "DravonLAPS.FWR");
    sim.start(QString::fromUtf8(DRAVONSIM),
              simArguments + QStringList{"--dir", QString::fromStdString(dir.path().string())});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(RunFor(5000, [this] { return fs::exists(dir.path() / "ConfigDqg.ini"); }));
    ui::RegisterDialogs(host);
    Platform platform{host, clock, random, enumerator, {}};
    for (int k = 0; k < kChannelCount; ++k)
      platform.ports[k] = &ports[k];
    station = MakeStation(platform, texts);
    window = std::make_unique<ui::MainWindow>(*station, dir.path().string() + "/");
    host.SetParent(window.get());
    for (int k = 0; k < kChannelCount; ++k)
      ports[k].Attach(station.get(), k, [this] { window->ScheduleRepaint(); });
    window->show();
  }
  void StopLine() {
    if (window) window->close();
    window.reset();
    sim.terminate();
    sim.waitForFinished(3000);
  }

  // Runs the event loop until done holds or ms pass; whether it held.
  static bool RunFor(int ms, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done())
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  template <class T>
  T* Find(const QString& name) {
    T* w = window->template findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  void Click(const char* name) { Find<QAbstractButton>(QString::fromLatin1(name))->click(); }
  void Type(const char* name, const char* text) {
    QLineEdit* edit = Find<QLineEdit>(QString::fromLatin1(name));
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
  // The chip dialog's first chip, ML630Q464, as the operator picks it; call through
  // ASSERT_NO_FATAL_FAILURE.
  void ChooseChip() {
    WhenDialogShows<QDialog>([](QDialog* d) { d->findChild<QPushButton*>("BitBtnOK")->click(); });
    Click("DevButton");
    ASSERT_EQ(station->chip.chipName, "ML630Q464");
  }
  // An object file loaded through the file dialog.
  void OpenFile(const std::string& path) {
    WhenDialogShows<QFileDialog>([path](QFileDialog* d) {
      d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
      QMetaObject::invokeMethod(d, "accept");
    });
    Click("SpdBtnOpen");
  }
  // The information list's lines that hold text.
  int Lines(const std::string& text) const {
    int n = 0;
    for (const auto& l : station->info.Lines())
      n += l.find(text) != std::string::npos;
    return n;
  }

  TempDir dir;
  QProcess sim;
  ui::QtHost host;
  FixedClock clock;
  CountingRandom random;
  FakePortEnumerator enumerator;
  std::array<qt::QtSerialPort, kChannelCount> ports;
  std::unique_ptr<Station> station;
  std::unique_ptr<ui::MainWindow> window;
};

}  // namespace dravon::test
