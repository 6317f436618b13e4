// dravonctl: every operation of the programmers from the command line, on the window's engine.
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "cli/ctl_options.h"
#include "cli/ctl_session.h"
#include "core/file_io.h"
#include "qt/qt_text.h"

namespace {

// The self-pipe between the signal handler and the event loop: OnSignal writes to end 1 and the
// session's notifier reads end 0. Both stay -1 until main creates the pipe, and that happens
// before any handler is installed.
int signalPipe[2] = {-1, -1};

// Only write(2) here: the event loop does the closing once it reads the byte.
void OnSignal(int) {
  const char byte = 1;
  // The result is ignored. The pipe is non-blocking, so when it is full the write fails at once
  // instead of hanging the handler, and the bytes already waiting still wake the loop.
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  dravon::LetTheGroupWriteNewFiles();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("dravonctl"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DRAVON_VERSION));
  const QStringList arguments = QCoreApplication::arguments();
  // The language is picked from the raw arguments before parsing, so help text and parse errors
  // already come out in it.
  const dravon::Texts& texts =
      dravon::cli::WantsChinese(arguments) ? dravon::kChineseTexts : dravon::kEnglishTexts;

  dravon::cli::CtlOptions options;
  std::string text;
  // Help and version go to stdout with the passed status. Parse errors go to stderr with the usage
  // status. Only Run goes on to the session.
  switch (dravon::cli::ParseCommandLine(arguments, texts, options, text)) {
    case dravon::cli::ParseOutcome::Help:
    case dravon::cli::ParseOutcome::Version:
      std::fputs(text.c_str(), stdout);
      return dravon::cli::kExitPassed;
    case dravon::cli::ParseOutcome::Error:
      std::fprintf(stderr, "dravonctl: %s\n", text.c_str());
      return dravon::cli::kExitUsage;
    case dravon::cli::ParseOutcome::Run:
      break;
  }

  // When the options name no folder, the folder of the executable is used, with native separators.
  std::string programDir =
      options.dir.empty()
          ? dravon::qt::FromQt(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()))
          : options.dir;

  // O_NONBLOCK keeps the handler's write from blocking, and O_CLOEXEC keeps both ends out of any
  // child process.
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("dravonctl: pipe");
    return dravon::cli::kExitFailed;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, system calls cut short by SIGINT or SIGTERM resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  dravon::cli::Session session(options, texts, programDir);
  // The notifier is set up before Start. A signal that comes during start-up leaves its byte in
  // the pipe, and the loop sees it once it runs.
  session.WatchSignals(signalPipe[0]);
  // Start returns a status only when the inputs fail to load, and then the loop never runs.
  // Otherwise the status is whatever the loop ends with.
  if (const auto early = session.Start()) return *early;
  return QCoreApplication::exec();
}
