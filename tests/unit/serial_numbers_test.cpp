/*
 * Drives the serial-number panel's handlers against the station's window model. CheckBoxSNClick
 * turns the serial-number fields on or off by the state of CheckBoxSN, and ChkBoxSNDPClick
 * rewrites SNEdit1 between hex and decimal by the state of ChkBoxSNDP, keeping text that is not an
 * integer and showing one message box for it.
 */
#include "app/serial_numbers.h"

#include <gtest/gtest.h>

#include "core/main_window_model.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

TEST(SerialNumberPanel, EnableSwitchesTheFields) {
  TestStation s;
  WindowModel& w = s->window;
  w["CheckBoxSN"].checked = true;
  CheckBoxSNClick(*s);
  for (const char* name : {"AddrEdit", "SNEdit1", "GainEdit", "SNOrderChk", "ChkBoxPCSN"}) {
    EXPECT_TRUE(w[name].enabled) << name;
  }
  w["CheckBoxSN"].checked = false;
  CheckBoxSNClick(*s);
  EXPECT_FALSE(w["SNEdit1"].enabled);
  EXPECT_TRUE(w["ChkBoxSNDP"].enabled);
  EXPECT_TRUE(w["ButtonCfgSN"].enabled);
}

TEST(SerialNumberPanel, DecimalDisplaySwitch) {
  TestStation s;
  WindowModel& w = s->window;
  w["SNEdit1"].text = "0xFFFFFFFF";
  w["ChkBoxSNDP"].checked = true;
  ChkBoxSNDPClick(*s);
  EXPECT_EQ(w["SNEdit1"].text, "4294967295");
  w["ChkBoxSNDP"].checked = false;
  ChkBoxSNDPClick(*s);
  EXPECT_EQ(w["SNEdit1"].text, "0xFFFFFFFF");
  w["SNEdit1"].text = "12";
  ChkBoxSNDPClick(*s);
  // With the switch off, "12" is read as decimal and written back as eight hex digits, 0x0000000C.
  EXPECT_EQ(w["SNEdit1"].text, "0x0000000C");
  w["SNEdit1"].text = "nope";
  ChkBoxSNDPClick(*s);
  EXPECT_EQ(w["SNEdit1"].text, "nope");
  ASSERT_EQ(s.host.boxes.size(), 1u);
  EXPECT_EQ(s.host.boxes[0].text, "'nope' is not a valid integer value");
}

}  // namespace
}  // namespace dravon
