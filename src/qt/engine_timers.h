// The engine's two timers on a Qt event loop: Timer1's tick every 10 ms (time-outs, time-based
// progress, probes, the unattended run's end) and Timer2 every 50 ms while the engine is searching
// for programmers. Shared by the window and the command-line program, so both tick alike.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "core/station.h"

namespace dravon::qt {

class EngineTimers final : public QObject {
  Q_OBJECT

 public:
  explicit EngineTimers(Station& station, QObject* parent = nullptr);
  ~EngineTimers() override;

  // Timer1 from now on; Timer2 when the engine wants its search driven.
  void Start();
  // A search started outside start-up: Timer2 runs until every listed port has answered.
  void KeepSearching();
  // Timer2 runs when the engine asked for it (after an upgrade command, say).
  void FollowEngine();
  void Stop();
  // The production record's writer wakes the loop after each commit, so that the results that
  // waited for it are shown at once rather than at the next tick; afterCommits runs then.
  void WakeOnCommits();

  // Around each tick: before runs ahead of the engine's Timer1 work, after1 and after2 after it.
  std::function<void()> beforeTimer1;
  std::function<void()> afterTimer1;
  std::function<void()> afterTimer2;
  std::function<void()> afterCommits;

 private:
  void OnTimer1();
  void OnTimer2();

  void Tick1();
  void OnCommit();

  Station& station_;
  // Timer1 wakes the loop every fourth tick and runs the ticks the clock says are due, at most a
  // few at once: a quarter of the wake-ups, the same ticks (time-outs are seconds long, and the
  // bars repaint every eighth tick). A loop that was held up longer does not catch up, so a
  // reply waiting unread is never timed out for the program's own delay.
  static constexpr int kTickMs = 10;
  static constexpr int kWakeMs = 40;
  static constexpr int64_t kMostTicksPerWake = 5;
  QTimer timer1_;
  QElapsedTimer clock1_;
  int64_t ticksRun_ = 0;
  QTimer timer2_;
  bool wakeSet_ = false;
};

}  // namespace dravon::qt
