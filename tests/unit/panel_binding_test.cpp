// The settings panel bound to the job's settings by one table: every field bound once, each
// control shown and read back as the same field, and every bound control locked in production.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/panel_binding.h"
#include "app/production_mode.h"
#include "core/main_window_model.h"
#include "operations/job_options.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

TEST(PanelBinding, EveryFieldIsBoundOnceToAControlOfTheWindow) {
  std::vector<std::string> fields;
  const JobSettings none;
  VisitSettings(none, [&fields](const char* name, const auto&) { fields.push_back(name); });
  TestStation t;
  std::vector<std::string> bound;
  std::set<std::string> controls;
  for (const PanelField& f : PanelBinding()) {
    SCOPED_TRACE(f.control);
    bound.push_back(f.field);
    // The member the control writes is the field it is named for.
    JobSettings marked;
    std::visit([&marked](auto member) { marked.*member = !(marked.*member); }, f.member);
    std::vector<std::string> moved;
    VisitSettings(marked, [&](const char* name, const auto& value) {
      VisitSettings(none, [&](const char* other, const auto& was) {
        if (std::string_view(name) == other && uint64_t(value) != uint64_t(was)) {
          moved.push_back(name);
        }
      });
    });
    EXPECT_EQ(moved, std::vector<std::string>{f.field});
    EXPECT_TRUE(controls.insert(f.control).second) << "bound twice";
    EXPECT_NE(t->window.Find(f.control), nullptr);
  }
  std::sort(fields.begin(), fields.end());
  std::sort(bound.begin(), bound.end());
  EXPECT_EQ(bound, fields);
}

// One field changed alone is shown on its own control and read back as itself, every other
// field as it was: a control bound to the wrong field, or shown and read differently, fails.
TEST(PanelBinding, EachFieldIsShownAndReadBackAlone) {
  for (const PanelField& f : PanelBinding()) {
    for (const bool decimal : {false, true}) {
      SCOPED_TRACE(std::string(f.control) + (decimal ? " decimal" : " hexadecimal"));
      TestStation t;
      BindPanel(*t);
      const std::optional<JobSettings> before = GatherJobOptions(*t);
      ASSERT_TRUE(before);
      JobSettings changed = *before;
      const Control& c = t->window.At(f.control);
      std::visit(
          [&](auto member) {
            using T = std::remove_reference_t<decltype(changed.*member)>;
            T& value = changed.*member;
            if constexpr (std::is_same_v<T, bool>) {
              value = !value;
            } else if (f.kind == PanelKind::Spin) {
              // Inside the spin box's range, and not where it stood.
              value =
                  static_cast<T>(static_cast<int64_t>(value) == c.maximum ? c.minimum : c.maximum);
            } else {
              value = static_cast<T>(value == 1 ? 2 : 1);
            }
          },
          f.member);
      ShowJobSettings(*t, changed, decimal);
      t.host.boxes.clear();
      const std::optional<JobSettings> after = GatherJobOptions(*t);
      ASSERT_TRUE(after);
      EXPECT_TRUE(t.host.boxes.empty());
      EXPECT_TRUE(*after == changed);
      EXPECT_FALSE(*after == *before);
    }
  }
}

// The first serial number is written as the "decimal" box says and reads back either way.
TEST(PanelBinding, FirstSerialNumberInDecimalOrHexadecimal) {
  struct Case {
    bool decimal;
    uint64_t value;
    const char* shown;
  };
  const Case cases[] = {
      {false, 100, "0x00000064"},
      {true, 100, "100"},
      {false, 0xFFFFFFF0, "0xFFFFFFF0"},
      {true, 0xFFFFFFF0, "4294967280"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TestStation t;
    BindPanel(*t);
    JobSettings g = *GatherJobOptions(*t);
    g.serialInitial = c.value;
    ShowJobSettings(*t, g, c.decimal);
    EXPECT_EQ(t->window.At("SNEdit1").text, c.shown);
    EXPECT_EQ(GatherJobOptions(*t)->serialInitial, c.value);
  }
}

// The typed defaults dravonctl and the engine start from are what a fresh window shows.
TEST(PanelBinding, AFreshWindowReadsAsTheDefaultSettings) {
  TestStation t;
  BindPanel(*t);
  JobSettings read;
  ASSERT_TRUE(ReadPanel(*t, read));
  EXPECT_TRUE(read == kDefaultPanelSettings);
  EXPECT_FALSE(t->panel.serialDecimal);
  EXPECT_FALSE(t->panel.onlineSerials);
  TestStation unbound;
  EXPECT_TRUE(*GatherJobOptions(*unbound) == *GatherJobOptions(*t));
}

// What the engine sets goes on the window without undoing what the operator changed meanwhile,
// and a command reads both; a value set and not yet painted is not lost to the read.
TEST(PanelBinding, EngineValuesAndOperatorEditsBothReachTheCommand) {
  TestStation t;
  BindPanel(*t);
  WindowModel& w = t->window;
  w["ChkBoxVDD"].checked = false;  // the operator unticks a box
  FollowPanel(*t);
  t->panel.settings.eraseDataFlash = true;  // a data-flash image was loaded
  t->panel.settings.serialInitial = 0x42;   // a chip took the number before it
  w["CheckBoxRun"].checked = true;          // ticked before the window was painted
  FollowPanel(*t);
  EXPECT_TRUE(t->panel.settings.eraseDataFlash);
  EXPECT_TRUE(ShowStationState(*t));
  EXPECT_FALSE(ShowStationState(*t));  // nothing new the second time
  EXPECT_TRUE(w["ChkBoxErsEEP"].checked);
  EXPECT_FALSE(w["ChkBoxVDD"].checked);
  EXPECT_EQ(w["SNEdit1"].text, "0x00000042");
  t->panel.settings.serialInitial = 0x43;  // not painted before the next click
  const std::optional<JobSettings> g = GatherJobOptions(*t);
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->eraseDataFlash);
  EXPECT_FALSE(g->powerTarget);
  EXPECT_TRUE(g->runAfter);
  EXPECT_EQ(g->serialInitial, 0x43u);
}

// The port list, the programmer's line and the read-back diff are values the window shows.
TEST(PanelBinding, StationStateIsShownOnItsControls) {
  TestStation t;
  BindPanel(*t);
  t->ports.names = {"sim0", "sim1"};
  t->ports.selected = 1;
  ++t->ports.revision;
  t->programmerLine = "DravonQ40LAP V1.02";
  t->verifyDiffReady = 1;
  EXPECT_TRUE(ShowStationState(*t));
  EXPECT_EQ(t->window["ComboBoxCOM"].items, (std::vector<std::string>{"sim0", "sim1"}));
  EXPECT_EQ(t->window["ComboBoxCOM"].index, 1);
  EXPECT_EQ(t->window["InfoPanel"].caption, "DravonQ40LAP V1.02");
  EXPECT_TRUE(t->window["VerifyDiff1"].enabled);
  t->ports.names.clear();
  t->ports.selected = -1;
  t->ports.note = "Please Connect device......";
  ++t->ports.revision;
  EXPECT_TRUE(ShowStationState(*t));
  EXPECT_TRUE(t->window["ComboBoxCOM"].items.empty());
  EXPECT_EQ(t->window["ComboBoxCOM"].text, "Please Connect device......");
}

// A field added to the panel's binding is locked in production mode without another list.
TEST(PanelBinding, EveryBoundControlIsLockedInProduction) {
  for (const PanelField& f : PanelBinding()) {
    SCOPED_TRACE(f.control);
    EXPECT_TRUE(IsLockedInProduction(f.control));
  }
}

}  // namespace
}  // namespace dravon
