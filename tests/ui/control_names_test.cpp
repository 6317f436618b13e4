// Every control of the engine's window model has its widget in the shell, found by objectName.
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include "core/window_model.h"
#include "support/test_platform.h"
#include "ui/main_window.h"

namespace dravon::ui {
namespace {

// For each of the two text sets a station is built on test fakes, with checkNames set before the
// window is built. Each name in the model's control map must then find a child object of the
// window by objectName, and a name without one is reported on its own.
TEST(ControlNames, EveryControlOfTheModelIsAWidgetOfTheWindow) {
  for (const Texts* texts : {&kEnglishTexts, &kChineseTexts}) {
    test::ScriptedHost host;
    test::FixedClock clock;
    test::CountingRandom random;
    test::FakePortEnumerator ports;
    auto station = MakeStation(Platform{host, clock, random, ports, {}}, *texts);
    station->window.checkNames = true;
    MainWindow window(*station, DRAVON_PROGRAM_DIR);
    ASSERT_TRUE(station->window.Closed());
    // An empty control map would let the loop below pass without checking anything, so it fails
    // here instead.
    ASSERT_FALSE(station->window.Controls().empty());
    for (const auto& [name, control] : station->window.Controls()) {
      const QString objectName = QString::fromStdString(name);
      EXPECT_NE(window.findChild<QObject*>(objectName), nullptr) << name << " has no widget";
    }
  }
}

}  // namespace
}  // namespace dravon::ui
