// The desk file: what reads, what is passed over, and a place brought onto the screen.
#include "app/desk.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "texts/texts.h"

namespace dravon {
namespace {

TEST(DeskFile, EntriesThatDoNotReadCleanlyAreLeftOut) {
  struct Case {
    const char* text;
    std::optional<WindowPlace> window;
  };
  const Case cases[] = {
      {"window=10 20 917 603 0\n", WindowPlace{{10, 20, 917, 603}, false}},
      {"window=-1920 0 1000 700 1\r\n", WindowPlace{{-1920, 0, 1000, 700}, true}},
      {"# comment\n\nwindow=1 2 3 4 0", WindowPlace{{1, 2, 3, 4}, false}},
      {"window=10 20 917 603\n", std::nullopt},            // a field short
      {"window=10 20 917 603 0 7\n", std::nullopt},        // a field over
      {"window=10 20 917 abc 0\n", std::nullopt},          // not a number
      {"window=10 20 0 603 0\n", std::nullopt},            // no width
      {"window=10 20 917 603 2\n", std::nullopt},          // neither maximised nor not
      {"window=10 20 99999999999 603 0\n", std::nullopt},  // no screen is that wide
      {"window\x01\x02\xff=\n\x00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDesk(c.text).window, c.window) << c.text;
  }
}

TEST(DeskFile, WrittenAndReadBackAnOversizedFileIsNotRead) {
  test::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  EXPECT_FALSE(ReadDesk(folder).window.has_value());  // none yet
  Desk desk;
  desk.window = WindowPlace{{-5, 7, 1280, 800}, true};
  std::string error;
  ASSERT_TRUE(WriteDesk(folder, desk, error)) << error;
  EXPECT_EQ(ReadDesk(folder).window, desk.window);

  test::WriteFile(folder + kDeskFileName, DeskText(desk) + std::string(kMaxDeskFileSize, '#'));
  EXPECT_FALSE(ReadDesk(folder).window.has_value());

  EXPECT_FALSE(WriteDesk(folder + "no-such-folder/", desk, error));
  EXPECT_FALSE(error.empty());
}

TEST(DeskFile, APlaceIsBroughtOntoTheScreen) {
  const ScreenRect screen{0, 24, 1920, 1056};
  struct Case {
    ScreenRect place;
    ScreenRect expected;
  };
  const Case cases[] = {
      {{100, 100, 917, 603}, {100, 100, 917, 603}},     // on the screen: as it was
      {{3000, 2000, 917, 603}, {1003, 477, 917, 603}},  // off to the bottom right
      {{-3000, -50, 917, 603}, {0, 24, 917, 603}},      // off to the top left
      {{10, 30, 4000, 3000}, {0, 24, 1920, 1056}},      // larger than the screen
      {{10, 30, 200, 100}, {10, 30, 917, 603}},         // smaller than the least size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampToScreen(c.place, screen, 917, 603), c.expected)
        << c.place.x << "," << c.place.y << " " << c.place.width << "x" << c.place.height;
  }
  // A screen smaller than the least size: the top-left corner stays on it.
  EXPECT_EQ(ClampToScreen({500, 400, 917, 603}, {0, 0, 800, 600}, 917, 603),
            (ScreenRect{0, 0, 917, 603}));
}

}  // namespace
}  // namespace dravon

namespace dravon {
namespace {

// A station whose file dialogs go through the desk.
class DeskHostTest : public ::testing::Test {
 protected:
  DeskHostTest() {
    desk_host.Attach(&desk, [this] { ++changes; });
    s->chip.mainBase = 0x08000000;
    s->chip.mainEnd = 0x08001FFF;
    s->chip.mainSize = 0x2000;
    s->app.chipSelected = 1;
  }
  std::string File(const std::string& name) {
    test::WriteFile(dir.File(name), ":020000040800F2\n:0100100022CD\n:00000001FF\n");
    return dir.File(name);
  }

  test::TempDir dir;
  test::ScriptedHost host;
  DeskHost desk_host{host};
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  std::unique_ptr<Station> s =
      MakeStation(Platform{desk_host, clock, random, ports, {}}, kEnglishTexts);
  Desk desk;
  int changes = 0;
};

TEST_F(DeskHostTest, EachKindOfDialogStartsInItsOwnLastFolder) {
  struct Step {
    FileDialogRequest request;
    bool save;
    std::string chosen;    // "" = cancelled
    std::string startsIn;  // the folder the dialog was asked to start in
  };
  auto request = [](const char* extension) {
    FileDialogRequest r;
    r.defaultExtension = extension;
    return r;
  };
  const Step steps[] = {
      {request("BIN"), false, "/objects/a.hex", ""},
      {request("pmw"), false, "/projects/p.pmw", ""},
      {request("BIN"), false, "", "/objects/"},  // cancelled: the folder stays
      {request("bin"), true, "/saved/out.bin", ""},
      {request("pmw"), true, "/projects/more/q.pmw", "/projects/"},
      {request("pmw"), false, "", "/projects/more/"},
      {request("log"), false, "C:\\logs\\run.log", ""},
      {request("log"), true, "", "C:\\logs\\"},
      {request("BIN"), false, "b.hex", "/objects/"},  // no folder in the name
      {request("BIN"), false, "", ""},
  };
  int i = 0;
  for (const Step& step : steps) {
    host.fileChoices.push_back(step.chosen.empty() ? std::nullopt
                                                   : std::optional(FileChoice{step.chosen, 0}));
    auto choice =
        step.save ? desk_host.SaveFileDialog(step.request) : desk_host.OpenFileDialog(step.request);
    ASSERT_EQ(host.fileRequests.size(), size_t(i + 1));
    EXPECT_EQ(host.fileRequests.back().initialPath, step.startsIn) << "step " << i;
    EXPECT_EQ(choice.has_value(), !step.chosen.empty()) << "step " << i;
    ++i;
  }
  // What the caller chose to start in is kept.
  FileDialogRequest given = request("BIN");
  given.initialPath = "/given/x.bin";
  host.fileChoices.push_back(std::nullopt);
  desk_host.OpenFileDialog(given);
  EXPECT_EQ(host.fileRequests.back().initialPath, "/given/x.bin");
}

TEST_F(DeskHostTest, OpenedFilesAreTakenOnceAndSavedOnesNever) {
  host.fileChoices.push_back(FileChoice{"/o/a.hex", 0});
  desk_host.OpenFileDialog(FileDialogRequest{"", "", "BIN", "", 0});
  host.fileChoices.push_back(FileChoice{"/o/b.bin", 0});
  desk_host.SaveFileDialog(FileDialogRequest{"", "", "bin", "", 0});
  EXPECT_EQ(desk_host.TakeOpened(), (RecentFile{FileKind::Object, "/o/a.hex"}));
  EXPECT_FALSE(desk_host.TakeOpened().has_value());
  EXPECT_EQ(changes, 2);
}

TEST_F(DeskHostTest, ARecentFileOpensWithTheMenuGuards) {
  const std::string there = File("there.hex");
  const std::string gone = dir.File("gone.hex");
  desk.recent = {{FileKind::Object, gone}, {FileKind::Object, there}};

  // A file that is gone says so and leaves the list; the image is untouched.
  EXPECT_TRUE(OpenRecentFile(*s, desk, 0));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "File \"" + gone +
                                    "\" is no longer there; it has been taken off the recent "
                                    "files.");
  EXPECT_EQ(desk.recent, (std::vector<RecentFile>{{FileKind::Object, there}}));
  EXPECT_EQ(s->app.fileLoaded, 0);

  // Running programmers keep their own job: the file is loaded for the next click, as Load's.
  s->channels[3].busy = 1;
  const size_t before = host.boxes.size();
  EXPECT_TRUE(OpenRecentFile(*s, desk, 0));
  EXPECT_EQ(host.boxes.size(), before);
  EXPECT_EQ(s->app.fileLoaded, 1);
  s->channels[3].busy = 0;
  s->app.fileLoaded = 0;

  // Without a chip the Load command's own message, and the file is not counted as opened.
  s->app.chipSelected = 0;
  NoteRecentFile(desk, FileKind::Project, "/p/x.pmw");
  EXPECT_FALSE(OpenRecentFile(*s, desk, 1));
  EXPECT_EQ(host.boxes.back().text, kEnglishTexts.selectChipFirst);
  EXPECT_EQ(desk.recent.front().path, "/p/x.pmw");
  s->app.chipSelected = 1;

  EXPECT_TRUE(OpenRecentFile(*s, desk, 1));
  EXPECT_EQ(s->app.fileLoaded, 1);
  EXPECT_EQ(s->mainImage.fileName, "there.hex");
  EXPECT_EQ(desk.recent.front().path, there);
  EXPECT_EQ(desk.folders[size_t(FileKind::Object)], dir.path().string() + test::kSeparator);
  EXPECT_FALSE(OpenRecentFile(*s, desk, 5));  // no such entry
}

// A recent or dropped file that does not load this time is not moved to the top of the list,
// and a dropped one that never loaded does not join it.
TEST_F(DeskHostTest, AFileThatDoesNotLoadIsNotMadeRecent) {
  const std::string good = File("good.hex");
  const std::string foreign = dir.File("foreign.hex");
  test::WriteFile(foreign, ":020000042000DA\n:0100100022CD\n:00000001FF\n");
  const std::string project = dir.File("damaged.pmw");
  test::WriteFile(project, "not a project");
  desk.recent = {{FileKind::Object, good}, {FileKind::Object, foreign}};
  const std::vector<RecentFile> before = desk.recent;
  host.answers = {true};
  EXPECT_FALSE(OpenRecentFile(*s, desk, 1));
  EXPECT_EQ(s->app.fileLoaded, 0);
  EXPECT_EQ(desk.recent, before);
  for (const std::string& path : {foreign, project}) {
    SCOPED_TRACE(path);
    host.answers = {true};
    EXPECT_FALSE(OpenDroppedFile(*s, desk, path));
    EXPECT_EQ(desk.recent, before);
  }
  EXPECT_TRUE(OpenDroppedFile(*s, desk, good));
  EXPECT_EQ(desk.recent, before);
}

TEST(RecentFiles, MostRecentFirstNoPathTwiceEightAtMost) {
  Desk desk;
  for (int i = 0; i < 10; ++i)
    NoteRecentFile(desk, FileKind::Object, "/f/" + std::to_string(i) + ".hex");
  NoteRecentFile(desk, FileKind::Project, "/f/5.hex");
  ASSERT_EQ(desk.recent.size(), kRecentFileCount);
  const char* expected[] = {"/f/5.hex", "/f/9.hex", "/f/8.hex", "/f/7.hex",
                            "/f/6.hex", "/f/4.hex", "/f/3.hex", "/f/2.hex"};
  for (size_t i = 0; i < kRecentFileCount; ++i)
    EXPECT_EQ(desk.recent[i].path, expected[i]) << i;
  EXPECT_EQ(desk.recent[0].kind, FileKind::Project);

  // Through the file: what reads comes back; twice the same path, unknown kinds, recent logs
  // and a ninth entry are left out; a path with a line break is not written.
  desk.folders = {"/o/", "/p/", "C:\\logs\\", ""};
  desk.recent.push_back({FileKind::Object, "/bad\nwindow=1 1 1 1 1"});
  Desk back = ParseDesk(DeskText(desk));
  desk.recent.pop_back();
  EXPECT_EQ(back.recent, desk.recent);
  EXPECT_EQ(back.folders, desk.folders);
  EXPECT_FALSE(back.window.has_value());
  Desk odd = ParseDesk(
      "recent.object=/a\nrecent.project=/a\nrecent.log=/l\nrecent.thing=/t\nrecent.object=\n"
      "folder.thing=/x\nfolder.save=/s/\n");
  EXPECT_EQ(odd.recent, (std::vector<RecentFile>{{FileKind::Object, "/a"}}));
  EXPECT_EQ(odd.folders[size_t(FileKind::Save)], "/s/");
}

}  // namespace
}  // namespace dravon
