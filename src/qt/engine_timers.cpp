/*
 * Drives the station's engine from two Qt timers and from the record writer's commits. Timer1
 * wakes every kWakeMs but runs Tick1 once for each whole kTickMs elapsed on clock1_, so the tick
 * rate follows the clock rather than the wakes. Timer2 runs every 50 ms while
 * station_.app.timer2Enabled is set, and stops itself once the flag is cleared.
 */
#include "qt/engine_timers.h"

#include "app/startup.h"
#include "operations/attempts.h"
#include "operations/receive.h"

namespace dravon::qt {

EngineTimers::EngineTimers(Station& station, QObject* parent) : QObject(parent), station_(station) {
  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer2_.setObjectName(QStringLiteral("Timer2"));
  timer1_.setParent(this);
  timer2_.setParent(this);
  connect(&timer1_, &QTimer::timeout, this, &EngineTimers::OnTimer1);
  connect(&timer2_, &QTimer::timeout, this, &EngineTimers::OnTimer2);
}

EngineTimers::~EngineTimers() {
  // Waits for a wake in progress: none reaches this object once it is gone.
  if (wakeSet_ && station_.record.sink) station_.record.sink->SetCommitWake({});
}

void EngineTimers::WakeOnCommits() {
  if (!station_.record.sink) return;
  wakeSet_ = true;
  // Called on the writer's thread: it only posts to this object's thread.
  station_.record.sink->SetCommitWake([this] {
    QMetaObject::invokeMethod(
        this, [this] { OnCommit(); }, Qt::QueuedConnection);
  });
}

void EngineTimers::OnCommit() {
  if (beforeTimer1) beforeTimer1();
  PickUpRecordOutcomes(station_);
  if (afterCommits) afterCommits();
}

void EngineTimers::Start() {
  timer1_.setTimerType(Qt::PreciseTimer);
  timer1_.start(kWakeMs);
  // clock1_ and ticksRun_ restart together, so the first wake counts its ticks from Start.
  clock1_.start();
  ticksRun_ = 0;
  FollowEngine();
}

void EngineTimers::KeepSearching() {
  station_.app.timer2Enabled = 1;
  timer2_.start(50);
}

void EngineTimers::FollowEngine() {
  if (station_.app.timer2Enabled && !timer2_.isActive()) timer2_.start(50);
}

void EngineTimers::Stop() {
  timer1_.stop();
  timer2_.stop();
}

void EngineTimers::OnTimer1() {
  const int64_t due = clock1_.elapsed() / kTickMs;
  // After a stall, only kMostTicksPerWake ticks are caught up; the ticks beyond the cap are
  // skipped, not run in a burst.
  if (due - ticksRun_ > kMostTicksPerWake) ticksRun_ = due - kMostTicksPerWake;
  while (ticksRun_ < due) {
    ++ticksRun_;
    Tick1();
  }
}

void EngineTimers::Tick1() {
  if (beforeTimer1) beforeTimer1();
  Timer1Tick(station_);
  Timer1Automation(station_);
  if (afterTimer1) afterTimer1();
}

void EngineTimers::OnTimer2() {
  Timer2Timer(station_);
  if (!station_.app.timer2Enabled) timer2_.stop();
  if (afterTimer2) afterTimer2();
}

}  // namespace dravon::qt
