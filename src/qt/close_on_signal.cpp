/*
 * Turns SIGTERM and SIGINT into a call on the event loop's thread through a self-pipe. The handler
 * writes a byte into one end of a socketpair, and a QSocketNotifier on the other end reads it and
 * calls close.
 */
#include "qt/close_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace dravon::qt {

#if defined(Q_OS_UNIX)
namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe; the loop does the rest.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignals(std::function<void()> close) {
  if (signalPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier =
      new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notifier, close = std::move(close)] {
                     char byte = 0;
                     [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
                     // The notifier is disabled before close runs, so bytes from later signals are
                     // never read and close runs once.
                     notifier->setEnabled(false);
                     close();
                   });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

#else

void CloseOnTerminationSignals(std::function<void()>) {}

#endif

}  // namespace dravon::qt
