// A shift's worth of information lines: resident memory and the time to add one more line after
// 200,000, through the engine (list and journal) and through the window's list view, beside an
// unbounded list and view fed as before; and what making the journal durable would cost a line.
// Run as: info_list_bench; info_list_bench --view (the bounded view alone); info_list_bench
// --unbounded (the list and view as they were).
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "core/info_list.h"
#include "core/station.h"
#include "persistence/log_files.h"
#include "persistence/log_journal.h"
#include "qt/qt_ports.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace {

namespace fs = std::filesystem;

constexpr int kShiftLines = 200000;
constexpr int kMeasured = 2000;

long ResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

// Mostly channel lines of a programming run, now and then a long report row.
std::string Line(int i) {
  if (i % 500 == 499) return std::string(1500, 'R') + " " + std::to_string(i);
  return "C" + std::to_string(i % 10 + 1) + " : Program Main Flash block " + std::to_string(i) +
         " OK, CRC 0x" + std::to_string(i * 7919 % 65536);
}

struct Figures {
  double medianUs = 0;
  double maxUs = 0;
};

Figures Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us.back()};
}

template <class Add>
Figures Time(int first, Add add) {
  std::vector<double> us;
  for (int i = first; i < first + kMeasured; ++i) {
    QElapsedTimer t;
    t.start();
    add(i);
    us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
  }
  return Summarise(us);
}

void Report(const char* what, long kib, Figures f) {
  std::printf("%-46s %8.1f MB   add a line: median %8.1f us, max %8.1f us\n", what,
              static_cast<double>(kib) / 1024.0, f.medianUs, f.maxUs);
}

// The list view by itself, fed a line at a time as the window did before its repaints came in
// batches; bounded as the window now has it, or not.
void ViewAlone(bool bounded) {
  QPlainTextEdit view;
  view.setLineWrapMode(QPlainTextEdit::NoWrap);
  if (bounded) view.setMaximumBlockCount(static_cast<int>(dravon::kKeptInfoLines));
  view.resize(500, 400);
  view.show();
  const long shown = ResidentKiB();
  for (int i = 0; i < kShiftLines; ++i) {
    view.appendPlainText(QString::fromStdString("> 14:03:22 " + Line(i)));
    if (i % 100 == 99) QApplication::processEvents();
  }
  const Figures qt = Time(kShiftLines, [&](int i) {
    view.appendPlainText(QString::fromStdString(Line(i)));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
  });
  Report(bounded ? "Qt view alone, maximumBlockCount 20,000" : "Qt view alone, unbounded",
         ResidentKiB() - shown, qt);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The journal goes to the system log folder of a scratch home.
  const fs::path home = fs::temp_directory_path() / ("info-list-bench-" + std::to_string(getpid()));
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  QApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool baseline = mode == "--unbounded";
  if (mode == "--view") {
    // Alone in its process, so that its memory is its own.
    ViewAlone(true);
    fs::remove_all(home);
    return 0;
  }

  if (baseline) {
    // The list and view as they were: every line kept in a vector and in the view's document.
    const long before = ResidentKiB();
    std::vector<std::string> lines;
    for (int i = 0; i < kShiftLines; ++i)
      lines.push_back("> 14:03:22 " + Line(i));
    const Figures engine = Time(kShiftLines, [&](int i) { lines.push_back(Line(i)); });
    Report("engine, unbounded vector", ResidentKiB() - before, engine);
    ViewAlone(false);
    fs::remove_all(home);
    return 0;
  }

  dravon::ui::QtHost host;
  dravon::SystemClock clock;
  dravon::SystemRandom random;
  dravon::qt::QtPortEnumerator ports;
  {
    // The engine alone: the bounded list with the journal behind it.
    auto station = dravon::MakeStation(dravon::Platform{host, clock, random, ports, {}},
                                       dravon::kEnglishTexts);
    station->app.programDir = home.string() + "/";
    dravon::StartLogJournal(*station);
    const long before = ResidentKiB();
    for (int i = 0; i < kShiftLines; ++i)
      dravon::AddPlainLine(*station, "> 14:03:22 " + Line(i));
    const Figures engine =
        Time(kShiftLines, [&](int i) { dravon::AddInfoLine(*station, Line(i)); });
    Report("engine, bounded list + journal", ResidentKiB() - before, engine);
    std::string error;
    auto* journal = dynamic_cast<dravon::LogJournal*>(station->info.Sink());
    std::printf("journal %s: %.1f MB\n", journal ? journal->Path().c_str() : "(none)",
                journal ? static_cast<double>(fs::file_size(journal->Path())) / 1048576.0 : 0.0);
    QElapsedTimer exit;
    exit.start();
    dravon::WriteLogAtExit(*station);
    std::printf("exit log of %d lines written from the journal in %lld ms\n",
                kShiftLines + kMeasured, static_cast<long long>(exit.elapsed()));
  }
  {
    // The window: lines through the engine and the list view as the program adds them.
    auto station = dravon::MakeStation(dravon::Platform{host, clock, random, ports, {}},
                                       dravon::kEnglishTexts);
    dravon::ui::MainWindow window(*station, DRAVON_PROGRAM_DIR);
    host.SetParent(&window);
    window.show();
    QApplication::processEvents();
    dravon::StartLogJournal(*station);
    const long before = ResidentKiB();
    for (int i = 0; i < kShiftLines; ++i) {
      dravon::AddPlainLine(*station, "> 14:03:22 " + Line(i));
      // The window repaints 25 times a second: batches of a few lines at a time.
      if (i % 100 == 99) {
        window.Repaint();
        QApplication::processEvents();
      }
    }
    const Figures qt = Time(kShiftLines, [&](int i) {
      dravon::AddInfoLine(*station, Line(i));
      window.Repaint();
      QApplication::processEvents();
    });
    Report("engine + Qt view (maximumBlockCount 20,000)", ResidentKiB() - before, qt);
    station->info.SetSink(nullptr);
  }
  {
    // What fdatasync after each record would cost, beside a record alone.
    const std::string path = (home / "sync.probe").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::vector<double> write, sync;
    for (int i = 0; i < 200; ++i) {
      const std::string record = dravon::JournalLineRecord(Line(i));
      QElapsedTimer t;
      t.start();
      std::fwrite(record.data(), 1, record.size(), file);
      std::fflush(file);
      write.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
      t.restart();
      fdatasync(fileno(file));
      sync.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::fclose(file);
    const Figures w = Summarise(write), s = Summarise(sync);
    std::printf(
        "one record fwrite+fflush: median %.1f us, max %.1f us; fdatasync after it: "
        "median %.1f us, max %.1f us\n",
        w.medianUs, w.maxUs, s.medianUs, s.maxUs);
  }
  fs::remove_all(home);
  return 0;
}
