/*
 * Checks name lookup in WindowModel. After Close, an unknown name throws std::logic_error from
 * operator[] when checkNames is set and from At in either case, while Find returns nullptr.
 * Without the check, operator[] hands back a control whose changes are lost, and before Close
 * operator[] adds the name.
 */
#include "core/window_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/main_window_model.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

TEST(WindowModel, TheMainWindowsControlsAreAClosedSet) {
  TestStation s;
  WindowModel& w = s->window;
  EXPECT_TRUE(w.Closed());
  const size_t count = w.Controls().size();
  w.checkNames = true;
  EXPECT_THROW(w["SNEdit7"], std::logic_error);
  EXPECT_THROW(w.At("NoSuchControl"), std::logic_error);
  EXPECT_EQ(w.Find("NoSuchControl"), nullptr);
  EXPECT_NO_THROW(w["SNEdit1"]);
  EXPECT_EQ(&w.At("SNEdit1"), &w["SNEdit1"]);
  EXPECT_EQ(w.Controls().size(), count);
}

TEST(WindowModel, WithoutTheCheckAnUnknownNameChangesNoControl) {
  TestStation s;
  WindowModel& w = s->window;
  const auto before = w.Controls();
  w.checkNames = false;
  w["NoSuchControl"].checked = true;
  // The write at the unknown name did not stick, and the control set stays as it was.
  EXPECT_FALSE(w["NoSuchControl"].checked);
  EXPECT_THROW(w.At("NoSuchControl"), std::logic_error);
  EXPECT_TRUE(w.Controls() == before);
}

TEST(WindowModel, NamesAreAddedUntilTheSetIsClosed) {
  WindowModel w;
  w.checkNames = true;
  w["A"].text = "a";
  w.Close();
  EXPECT_EQ(w["A"].text, "a");
  EXPECT_THROW(w["B"], std::logic_error);
}

}  // namespace
}  // namespace dravon
