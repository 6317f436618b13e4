// The programmer command table: every row is whole in both editions and its names and codes are
// unique; a chip action of the table runs end to end against the simulated units.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "chips/families.h"
#include "core/format.h"
#include "images/checksums.h"
#include "link/protocol.h"
#include "link/result_codes.h"
#include "operations/chains.h"
#include "operations/command_registry.h"
#include "operations/commands.h"
#include "support/sim_bench.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::SimBench;
using test::TestStation;

constexpr const Texts* kEditions[] = {&kEnglishTexts, &kChineseTexts};

TEST(CommandTable, NamesShortcutsAndCodesAreUnique) {
  std::set<std::string_view> controls, verbs, reads, shortcuts;
  for (const ProgrammerCommand& row : ProgrammerCommands()) {
    EXPECT_TRUE(controls.insert(row.control).second) << row.control;
    if (row.ctlVerb) {
      EXPECT_TRUE(verbs.insert(row.ctlVerb).second) << row.ctlVerb;
    }
    if (row.ctlRead) {
      EXPECT_TRUE(reads.insert(row.ctlRead).second) << row.ctlRead;
    }
    if (*row.shortcut) {
      EXPECT_TRUE(shortcuts.insert(row.shortcut).second) << row.shortcut;
    }
    // A read that dravonctl offers says what it leaves; nothing else claims to leave anything.
    EXPECT_EQ(row.ctlRead != nullptr, row.output != ReadOutput::None) << row.control;
    EXPECT_EQ(FindProgrammerCommand(row.control), &row);
    // A row runs its click or its table action, never both nor neither; a table action's reply
    // has the shape its units promise.
    EXPECT_NE(row.click != nullptr, row.action.has_value()) << row.control;
    if (row.action) {
      EXPECT_TRUE(ReplyOf(*row.action)) << row.control;
    }
  }
  std::set<uint16_t> actions;
  for (const ChipActionReply& reply : kChipActionReplies)
    EXPECT_TRUE(actions.insert(CodeOf(reply.action)).second) << CodeOf(reply.action);
  std::set<uint16_t> tableActions;
  for (const ProgrammerCommand& row : ProgrammerCommands()) {
    if (row.action) {
      EXPECT_TRUE(tableActions.insert(CodeOf(*row.action)).second) << row.control;
    }
  }
}

// Each edition captions every entry, and gives a chip action of the table all its texts; it has
// no texts for a command the table does not hold.
TEST(CommandTable, EveryRowHasItsTextsInBothEditions) {
  for (const Texts* texts : kEditions) {
    SCOPED_TRACE(texts->editionName);
    TestStation station(*texts);
    for (const ProgrammerCommand& row : ProgrammerCommands()) {
      const Control* control = station->window.Find(row.control);
      ASSERT_NE(control, nullptr) << row.control;
      EXPECT_FALSE(control->caption.empty()) << row.control;
      if (!row.action) continue;
      const CommandText* own = FindCommandText(*texts, row.control);
      ASSERT_NE(own, nullptr) << row.control;
      for (const char* text : {own->caption, own->announce, own->result, own->step})
        EXPECT_TRUE(text != nullptr && *text != '\0') << row.control;
      const bool data = ReplyOf(*row.action)->dataBytes > 0;
      EXPECT_EQ(std::string_view(own->result).find("%s") != std::string_view::npos, data)
          << row.control << ": a data reply is shown through %s, a status never";
    }
    for (const CommandText& own : texts->commandTexts) {
      const ProgrammerCommand* row = FindProgrammerCommand(own.name);
      EXPECT_TRUE(row && row->action) << own.name << " has texts but is no chip action";
    }
  }
}

// The chain of a table action, driven with texts of a test edition so that it runs whatever
// rows the table holds: its action is sent on channel 0 and its one reply ends it.
constexpr CommandText kTestCommandTexts[] = {
    {"TestInfo", "Test Info", "Reading the test info...", "Test info : %s", "Testing"},
    {"TestErase", "Test Erase", "Erasing for the test...", "Test erase done!", "Test erasing"},
};

Texts TestTexts() {
  Texts texts = kEnglishTexts;
  texts.commandTexts = kTestCommandTexts;
  return texts;
}

struct TableBench {
  explicit TableBench(sim::UnitOptions options = {}) : b({options}, texts) {
    b.Search();
    Station& s = b.station();
    s.app.programDir = DRAVON_PROGRAM_DIR;
    s.app.chipSelected = 1;
    s.chip.chipName = "ML630Q464";
    SetupLapis(s, "ML630Q464", 0);
    s.chip.vendor = kVendorLapis;
    ShowImageChecksums(s);
    b.host.boxes.clear();
  }
  void Start(const char* command, ChipAction action) {
    ReadOnChannelZero(b.station(), [command, action](Station& s, int k) {
      StartTableAction(s, k, command, action);
    });
  }
  bool Run() {
    return b.RunUntil([this] { return !b->channels[0].busy; }, 60000);
  }
  // A line of the list ends with the channel's text (the list may put the time before it).
  bool Shows(const std::string& text) {
    const auto& lines = b->info.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.ends_with(text); });
  }
  bool ShowsPart(std::string_view text) {
    const auto& lines = b->info.Lines();
    return std::any_of(lines.begin(), lines.end(), [text](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  Texts texts = TestTexts();
  SimBench b;
};

TEST(CommandTable, ActionWithDataShowsItsBytesAndPasses) {
  TableBench t;
  t.Start("TestInfo", ChipAction::ReadChipInfo);
  ASSERT_TRUE(t.b->channels[0].busy);
  EXPECT_TRUE(t.Shows("C1 : Reading the test info..."));
  // While it runs the bar names the step its texts give.
  EXPECT_NE(t.b->channels[0].gauge.caption.find("Testing"), std::string::npos)
      << t.b->channels[0].gauge.caption;
  ASSERT_TRUE(t.Run());
  const std::vector<uint8_t> sent = t.b.unit(0).Commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), CodeOf(Command::ChipAction));
  // The unit's 512 bytes, every one of them, in hex.
  std::string hex;
  for (int i = 0; i < 512; ++i)
    hex += Format("%0.2x", {static_cast<uint8_t>(i * 7 + 3)});
  EXPECT_TRUE(t.Shows("C1 : Test info : " + hex));
  EXPECT_EQ(t.b->channels[0].outcome, RunOutcome::Pass);
}

TEST(CommandTable, ActionWithStatusShowsItsLineAndPasses) {
  TableBench t;
  t.Start("TestErase", ChipAction::Erase);
  ASSERT_TRUE(t.Run());
  EXPECT_TRUE(t.Shows("C1 : Erasing for the test..."));
  EXPECT_TRUE(t.Shows("C1 : Test erase done!"));
  EXPECT_EQ(t.b->channels[0].outcome, RunOutcome::Pass);
}

// A reply that cannot be trusted, or one that no texts can show, fails the chip: never a pass.
TEST(CommandTable, ActionThatCannotBeShownFails) {
  struct Case {
    const char* name;
    const char* command;
    sim::Fault fault;
    bool faulty;
  };
  const Case cases[] = {
      {"broken check word", "TestInfo", sim::Fault::WrongCrc, true},
      {"no reply", "TestInfo", sim::Fault::NoReply, true},
      {"no texts in the edition", "NoSuchCommand", sim::Fault::NoReply, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableBench t;
    if (c.faulty) t.b.unit(0).SetFault(c.fault, true);
    t.Start(c.command, ChipAction::ReadChipInfo);
    ASSERT_TRUE(t.b->channels[0].busy);
    ASSERT_TRUE(t.Run());
    EXPECT_EQ(t.b->channels[0].outcome, RunOutcome::Fail);
    EXPECT_FALSE(t.ShowsPart("C1 : Test info : "));
  }
}

}  // namespace
}  // namespace dravon
