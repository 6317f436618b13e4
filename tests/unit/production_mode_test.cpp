// Production mode at the window: the locked commands, the operator asked before a run and kept in
// the desk file, leaving the mode with the engineer's password, files named outside a dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/desk.h"
#include "app/production_mode.h"
#include "core/format.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace dravon {
namespace {

using test::TestStation;

// Every locked command is a control of the window (a misspelt name would lock nothing), is
// refused in production mode with one message naming it, and runs as before outside it.
TEST(ProductionMode, EveryLockedCommandIsRefusedOnlyInProductionMode) {
  for (const Texts* texts : {&kEnglishTexts, &kChineseTexts}) {
    TestStation t(*texts);
    for (std::string_view name : LockedInProduction()) {
      SCOPED_TRACE(std::string(name));
      ASSERT_NE(t->window.Find(name), nullptr);
      EXPECT_FALSE(RefuseInProduction(*t, name));
    }
    EXPECT_TRUE(t.host.boxes.empty());
    t->app.productionMode = 1;
    for (std::string_view name : LockedInProduction()) {
      SCOPED_TRACE(std::string(name));
      t.host.boxes.clear();
      EXPECT_TRUE(RefuseInProduction(*t, name));
      ASSERT_EQ(t.host.boxes.size(), 1u);
      std::string caption = t->window.At(name).caption;
      std::erase(caption, '&');
      if (caption.empty()) caption = name;
      EXPECT_EQ(t.host.boxes[0].text, Format(texts->productionLocked, {caption}));
    }
  }
}

// What runs the job stays: the operator starts, checks and reads; and the way out is there.
TEST(ProductionMode, RunningTheJobIsNotLocked) {
  TestStation t;
  t->app.productionMode = 1;
  for (const char* name :
       {"AutoSpdBtn", "AutoProgram1", "SpdBtnDownLoad", "SpdBtnProg", "SpdBtnVerify",
        "StartOfflineProgrm1", "BitBtnFindDev", "ComboBoxCOM", "ReadChipCheckSum1",
        "ProductionRecord1", "Operator1", "LeaveProduction1", "Exit1", "ClearInformation1"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsLockedInProduction(name));
    EXPECT_FALSE(RefuseInProduction(*t, name));
  }
  EXPECT_TRUE(t.host.boxes.empty());
}

TEST(ProductionMode, OperatorNameAsTypedOrScanned) {
  const std::string han = "\xe5\xbc\xa0";  // one character, three bytes
  std::string hans;
  for (int i = 0; i < 30; ++i)
    hans += han;
  struct Case {
    std::string typed, kept;
  } cases[] = {
      {"Ann Lee", "Ann Lee"},
      {"  B-0042  ", "B-0042"},
      // A scanner's tab, carriage return or other control codes are not part of the badge.
      {"\tB-0042\r\n", "B-0042"},
      {"B-\x1b"
       "0042\x7f",
       "B-0042"},
      {"", ""},
      {"   ", ""},
      {"\r\n\t", ""},
      {std::string(70, 'x'), std::string(kOperatorNameMax, 'x')},
      // Cut at a character's start: 21 whole characters fit in 64 bytes.
      {hans, hans.substr(0, 63)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(CleanOperatorName(c.typed), c.kept);
  }
}

// Answers the operator dialog with typed; false: cancelled.
void AnswerOperator(test::ScriptedHost& host, std::string typed, bool ok = true) {
  host.OnDialog<OperatorModel>([typed, ok](OperatorModel& m) {
    m.name = typed;
    return ok;
  });
}

TEST(ProductionMode, TheFirstRunOfAShiftAsksForTheOperator) {
  TestStation t;
  // Outside production mode nobody needs to be named.
  EXPECT_TRUE(OperatorReady(*t, "AutoSpdBtn"));
  t->app.productionMode = 1;
  // A command that runs no chip asks nothing.
  EXPECT_TRUE(OperatorReady(*t, "ProductionRecord1"));
  EXPECT_TRUE(t.host.dialogsRun.empty());

  // Cancelled, or nothing but blanks given: no run, and the operator is told why.
  AnswerOperator(t.host, "B-0042", false);
  EXPECT_FALSE(OperatorReady(*t, "AutoSpdBtn"));
  AnswerOperator(t.host, " \t ");
  EXPECT_FALSE(OperatorReady(*t, "FormKeyPress"));
  ASSERT_EQ(t.host.boxes.size(), 2u);
  EXPECT_EQ(t.host.boxes[1].text, kEnglishTexts.operatorRequired);
  EXPECT_TRUE(t->app.operatorName.empty());

  AnswerOperator(t.host, "\tB-0042\r");
  EXPECT_TRUE(OperatorReady(*t, "AutoSpdBtn"));
  EXPECT_EQ(t->app.operatorName, "B-0042");
  EXPECT_EQ(t->window.At("OperatorPanel").caption, "Operator: B-0042");
  // Kept until changed: the next runs ask no more.
  EXPECT_TRUE(OperatorReady(*t, "SpdBtnProg"));
  EXPECT_EQ(t.host.dialogsRun.size(), 3u);

  // The menu item changes it; a cancelled change keeps the one before.
  AnswerOperator(t.host, "Ann Lee", false);
  EXPECT_FALSE(AskOperator(*t));
  EXPECT_EQ(t->app.operatorName, "B-0042");
  AnswerOperator(t.host, "Ann Lee");
  EXPECT_TRUE(AskOperator(*t));
  EXPECT_EQ(t->app.operatorName, "Ann Lee");
}

// Answers the password dialog.
void AnswerPassword(test::ScriptedHost& host, std::string typed, bool ok = true) {
  host.OnDialog<LeaveProductionModel>([typed, ok](LeaveProductionModel& m) {
    m.password = typed;
    return ok;
  });
}

// A station file in a folder of its own, writable by its owner only, naming the engineer's
// password.
ProductionStation StationWithPassword(test::TempDir& dir, const std::string& password) {
  const Checked<std::string> line = MakePasswordLine(password, kEnglishTexts);
  EXPECT_TRUE(line) << line.message;
  const std::string path = dir.File(kProductionStationFileName);
  test::WriteFile(path, "# the engineer's password\n" + *line + "\n");
  std::filesystem::permissions(path, std::filesystem::perms(0644));
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  ProductionStation station = LoadProductionStation(dir.path().string(), kEnglishTexts);
  EXPECT_TRUE(station.present);
  EXPECT_EQ(station.problem, "");
  return station;
}

TEST(ProductionMode, OnlyTheEngineersPasswordLeavesTheMode) {
#ifdef DRAVON_WITHOUT_OPENSSL
  GTEST_SKIP() << "the station file's keys and password are read with OpenSSL";
#endif
  test::TempDir dir;
  const ProductionStation production = StationWithPassword(dir, "right one 42");
  TestStation t;
  StartProductionMode(*t, production);
  EXPECT_EQ(t->app.productionMode, 1);
  EXPECT_TRUE(t.host.boxes.empty());
  EXPECT_TRUE(t->window.At("LeaveProduction1").visible);
  EXPECT_TRUE(t->window.At("ProductionPanel").visible);

  AnswerPassword(t.host, "wrong one 42");
  EXPECT_FALSE(LeaveProductionMode(*t, production));
  EXPECT_EQ(t->app.productionMode, 1);
  ASSERT_EQ(t.host.boxes.size(), 1u);
  EXPECT_EQ(t.host.boxes[0].text, kEnglishTexts.passwordWrong);
  // Cancelled: nothing said; an empty password is never right.
  AnswerPassword(t.host, "right one 42", false);
  EXPECT_FALSE(LeaveProductionMode(*t, production));
  EXPECT_EQ(t.host.boxes.size(), 1u);
  AnswerPassword(t.host, "");
  EXPECT_FALSE(LeaveProductionMode(*t, production));
  EXPECT_EQ(t->app.productionMode, 1);
  // Only the administrator's file decides: a station file without a password keeps the mode.
  ProductionStation bare;
  bare.present = true;
  AnswerPassword(t.host, "right one 42");
  EXPECT_FALSE(LeaveProductionMode(*t, bare));
  EXPECT_EQ(t.host.boxes.back().text, kEnglishTexts.stationNoPassword);
  EXPECT_EQ(t->app.productionMode, 1);

  AnswerPassword(t.host, "right one 42");
  EXPECT_TRUE(LeaveProductionMode(*t, production));
  EXPECT_EQ(t->app.productionMode, 0);
  EXPECT_FALSE(t->window.At("LeaveProduction1").visible);
  EXPECT_FALSE(t->window.At("ProductionPanel").visible);
  // No password reaches the list (or the journal behind it).
  for (const std::string& line : t->info.Lines()) {
    EXPECT_EQ(line.find("one 42"), std::string::npos) << line;
  }
}

// A station file others can change trusts nothing, yet keeps the station in production mode,
// and says why once.
TEST(ProductionMode, AStationFileOthersCanChangeStillLocks) {
#ifdef DRAVON_WITHOUT_OPENSSL
  GTEST_SKIP() << "the station file's keys and password are read with OpenSSL";
#endif
  test::TempDir dir;
  StationWithPassword(dir, "right one 42");
  std::filesystem::permissions(dir.File(kProductionStationFileName), std::filesystem::perms(0666));
  const ProductionStation production = LoadProductionStation(dir.path().string(), kEnglishTexts);
  ASSERT_NE(production.problem, "");
  TestStation t;
  StartProductionMode(*t, production);
  EXPECT_EQ(t->app.productionMode, 1);
  ASSERT_EQ(t.host.boxes.size(), 1u);
  EXPECT_EQ(t.host.boxes[0].text, production.problem);
  AnswerPassword(t.host, "right one 42");
  EXPECT_FALSE(LeaveProductionMode(*t, production));
  EXPECT_EQ(t->app.productionMode, 1);
}

TEST(ProductionMode, TheOperatorIsKeptInTheDeskFile) {
  Desk desk;
  desk.operatorName = "Ann Lee";
  EXPECT_EQ(ParseDesk(DeskText(desk)).operatorName, "Ann Lee");
  // A hand-edited file gives a clean name, or none.
  EXPECT_EQ(ParseDesk("operator=  B-0042\t\r\n").operatorName, "B-0042");
  EXPECT_EQ(ParseDesk("operator=\n").operatorName, "");
  desk.operatorName.clear();
  EXPECT_EQ(DeskText(desk).find("operator="), std::string::npos);
}

// A file dropped or chosen from the recent files of a production station is no released job:
// refused, and the images, the chip and the recent files stay as they were.
TEST(ProductionMode, APlainFileNamedOutsideADialogIsRefused) {
  test::TempDir dir;
  const std::string hex = dir.File("app.hex");
  test::WriteFile(hex, ":020000040800F2\n:0100100022CD\n:00000001FF\n");
  TestStation t;
  t->chip.mainBase = 0x08000000;
  t->chip.mainEnd = 0x08001FFF;
  t->chip.mainSize = 0x2000;
  t->app.chipSelected = 1;
  t->app.productionMode = 1;
  Desk desk;
  NoteRecentFile(desk, FileKind::Project, dir.File("other.pmw"));
  NoteRecentFile(desk, FileKind::Object, hex);
  const std::vector<RecentFile> recent = desk.recent;
  const std::vector<uint8_t> before = t->mainImage.bytes;
  EXPECT_FALSE(OpenDroppedFile(*t, desk, hex));
  EXPECT_FALSE(OpenRecentFile(*t, desk, 0));
  EXPECT_FALSE(OpenRecentFile(*t, desk, 1));
  EXPECT_EQ(t->mainImage.bytes, before);
  EXPECT_EQ(t->app.fileLoaded, 0);
  EXPECT_EQ(desk.recent, recent);
  ASSERT_EQ(t.host.boxes.size(), 3u);
  EXPECT_EQ(t.host.boxes[0].text, Format(kEnglishTexts.productionDropOnly, {hex}));
  // The same file loads once the station has left production mode.
  t->app.productionMode = 0;
  EXPECT_TRUE(OpenDroppedFile(*t, desk, hex));
  EXPECT_EQ(t->mainImage.bytes[0x10], 0x22);
}

}  // namespace
}  // namespace dravon
