// The main window as the operator's desk, through the real event loop: a window that grows, and
// its place kept in the program's folder between runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "app/desk.h"
#include "core/main_window_model.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/gauge_bar.h"
#include "ui/main_window.h"

namespace dravon::ui {
namespace {

class DeskTest : public ::testing::Test {
 protected:
  std::unique_ptr<MainWindow> Open() { return Open(programDir); }
  std::unique_ptr<MainWindow> Open(const std::string& folder) {
    stations.push_back(MakeStation(Platform{deskHost, clock, random, ports, {}}, kEnglishTexts));
    auto window = std::make_unique<MainWindow>(*stations.back(), folder);
    window->show();
    QApplication::processEvents();
    return window;
  }
  static QRect Geometry(MainWindow& window, const char* name) {
    auto* w = window.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w ? w->geometry() : QRect();
  }

  test::TempDir dir;
  std::string programDir = dir.path().string() + "/";
  test::ScriptedHost host;
  DeskHost deskHost{host};
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  std::vector<std::unique_ptr<Station>> stations;
};

TEST_F(DeskTest, TheListAndTheBarsTakeTheRoomTheSettingsPanelKeepsItsOwn) {
  auto window = Open();
  stations.back()->app.channelCount = 10;
  ArrangeGauges(*stations.back());
  window->Repaint();
  const char* panel[] = {"GroupBoxChip", "GroupBoxCfg", "GroupBoxCom", "MCUNameEdit",
                         "SpinEditNum"};
  std::map<std::string, QRect> before;
  for (const char* name : panel)
    before[name] = Geometry(*window, name);
  const QRect memo = Geometry(*window, "InfoMemo");
  const QRect first = Geometry(*window, "Gauge1");
  const QRect last = Geometry(*window, "Gauge10");
  const QRect totals = Geometry(*window, "LabelTotals");
  const QRect tabs = Geometry(*window, "ViewPageCtrl");
  const QRect info = Geometry(*window, "InfoPanel");

  const QSize grow(240, 130);
  window->resize(window->size() + grow);
  // The platform delivers the resize when it gets to it: wait for the layout to follow.
  for (int i = 0; i < 500 && Geometry(*window, "InfoMemo") == memo; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);

  for (const char* name : panel)
    EXPECT_EQ(Geometry(*window, name), before[name]) << name;
  EXPECT_EQ(Geometry(*window, "InfoMemo"), memo.adjusted(0, 0, grow.width(), grow.height()));
  // The totals line is as wide as its text; it moves down with the bars.
  EXPECT_EQ(Geometry(*window, "LabelTotals").topLeft(),
            totals.topLeft() + QPoint(0, grow.height()));
  for (const auto& [name, was] : {std::pair{"Gauge1", first}, {"Gauge10", last}}) {
    EXPECT_EQ(Geometry(*window, name),
              was.translated(0, grow.height()).adjusted(0, 0, grow.width(), 0))
        << name;
  }
  EXPECT_EQ(Geometry(*window, "ViewPageCtrl"), tabs.adjusted(0, 0, grow.width(), grow.height()));
  EXPECT_EQ(Geometry(*window, "InfoPanel").width(), info.width() + grow.width());

  // Back to the classic size, everything is where it was; smaller than that it does not go.
  const QRect grown = Geometry(*window, "InfoMemo");
  window->resize(window->size() - grow);
  for (int i = 0; i < 500 && Geometry(*window, "InfoMemo") == grown; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(Geometry(*window, "InfoMemo"), memo);
  EXPECT_EQ(Geometry(*window, "Gauge1"), first);
  window->resize(window->size() - grow);
  QApplication::processEvents();
  EXPECT_EQ(window->centralWidget()->size(), QSize(917, 565));
  EXPECT_EQ(Geometry(*window, "Gauge10"), last);
}

TEST_F(DeskTest, ThePlaceIsKeptOnCloseAndComesBackOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect closedAt;
  {
    auto window = Open();
    window->resize(window->size() + QSize(200, 100));
    window->move(screen.x() + 3000, screen.y() + 2000);
    QApplication::processEvents();
    closedAt = window->geometry();
    window->close();
  }
  const Desk kept = ReadDesk(programDir);
  ASSERT_TRUE(kept.window.has_value());
  EXPECT_EQ(kept.window->rect,
            (ScreenRect{closedAt.x(), closedAt.y(), closedAt.width(), closedAt.height()}));
  EXPECT_FALSE(kept.window->maximised);

  // Far off the screen it was left, on the screen it comes back, never below its least size.
  auto again = Open();
  const ScreenRect expected =
      ClampToScreen(kept.window->rect, {screen.x(), screen.y(), screen.width(), screen.height()},
                    again->minimumWidth(), again->minimumHeight());
  EXPECT_EQ(again->size(), QSize(expected.width, expected.height));
  // The platform may shift the window by its frame; the place is the clamped one otherwise.
  EXPECT_LE((again->pos() - QPoint(expected.x, expected.y)).manhattanLength(), 8);
  EXPECT_TRUE(screen.contains(again->geometry().topLeft()));
  again->showMaximized();
  QApplication::processEvents();
  again->close();
  again.reset();

  auto maximised = Open();
  EXPECT_TRUE(maximised->isMaximized());
  ASSERT_TRUE(ReadDesk(programDir).window.has_value());
  EXPECT_TRUE(ReadDesk(programDir).window->maximised);
}

// The program passes its folder as the system names it, without a separator at the end: the
// desk is kept inside that folder (not beside it, where an operator cannot write) and comes back.
TEST_F(DeskTest, TheDeskIsKeptInsideAFolderNamedWithoutASeparator) {
  const std::string folder = (dir.path() / "program").string();
  std::filesystem::create_directory(folder);
  {
    auto window = Open(folder);
    window->resize(window->size() + QSize(120, 60));
    QApplication::processEvents();
    window->close();
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / kDeskFileName));
  EXPECT_FALSE(std::filesystem::exists(folder + kDeskFileName));
  const Desk kept = ReadDesk(folder);
  ASSERT_TRUE(kept.window.has_value());
  // It comes back from there at the next start (brought onto the screen).
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto again = Open(folder);
  const ScreenRect expected =
      ClampToScreen(kept.window->rect, {screen.x(), screen.y(), screen.width(), screen.height()},
                    again->minimumWidth(), again->minimumHeight());
  EXPECT_EQ(again->size(), QSize(expected.width, expected.height));
}

TEST_F(DeskTest, ADamagedFileIsPassedOverAndReplacedOnClose) {
  test::WriteFile(programDir + kDeskFileName, "window=40 50 1200 abc 0\n\x01\x02garbage\n");
  auto window = Open();
  EXPECT_EQ(window->centralWidget()->size(), QSize(917, 565));
  EXPECT_FALSE(window->isMaximized());
  window->close();
  EXPECT_TRUE(ReadDesk(programDir).window.has_value());
}

TEST_F(DeskTest, TheFileMenuListsTheFilesOpenedAndForgetsOnesThatAreGone) {
  const std::string hex = ":020000040800F2\n:0100100022CD\n:00000001FF\n";
  const std::string a = programDir + "a.hex";
  const std::string b = programDir + "b&c.hex";
  test::WriteFile(a, hex);
  test::WriteFile(b, hex);
  auto window = Open();
  Station& s = *stations.back();
  s.chip.mainBase = 0x08000000;
  s.chip.mainEnd = 0x08001FFF;
  s.chip.mainSize = 0x2000;
  s.app.chipSelected = 1;
  auto menuEntries = [&window] {
    QStringList texts;
    for (int i = 1; i <= 9; ++i) {
      if (auto* a = window->findChild<QAction*>(QStringLiteral("RecentFile%1").arg(i)))
        texts << a->text();
    }
    return texts;
  };
  auto trigger = [&window](const char* name) {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    QApplication::processEvents();
  };
  EXPECT_TRUE(menuEntries().isEmpty());
  for (const std::string& path : {a, b, a}) {
    host.fileChoices.push_back(FileChoice{path, 0});
    trigger("Execute1");
  }
  const QString qa = QString::fromStdString(a);
  const QString qb = QString::fromStdString(b).replace("&", "&&");
  EXPECT_EQ(menuEntries(), (QStringList{"&1 " + qa, "&2 " + qb}));
  // The next dialog starts where the last file was found.
  host.fileChoices.push_back(std::nullopt);
  trigger("LoadFromProjectFile1");
  host.fileChoices.push_back(std::nullopt);
  trigger("Execute1");
  EXPECT_EQ(host.fileRequests.back().initialPath, programDir);

  // Gone since: choosing it says so and takes it off, in the menu and in the file.
  std::filesystem::remove(a);
  const size_t boxes = host.boxes.size();
  trigger("RecentFile1");
  ASSERT_EQ(host.boxes.size(), boxes + 1);
  EXPECT_EQ(host.boxes.back().text,
            "File \"" + a + "\" is no longer there; it has been taken off the recent files.");
  EXPECT_EQ(menuEntries(), (QStringList{"&1 " + qb}));

  // The one still there loads from the menu, and the list comes back with the next start.
  s.app.fileLoaded = 0;
  trigger("RecentFile1");
  EXPECT_EQ(s.app.fileLoaded, 1);
  EXPECT_EQ(s.mainImage.fileName, "b&c.hex");
  window.reset();
  auto again = Open();
  auto* entry = again->findChild<QAction*>(QStringLiteral("RecentFile1"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), "&1 " + qb);
  EXPECT_EQ(again->findChild<QAction*>(QStringLiteral("RecentFile2")), nullptr);
}

// A file that did not load is not a recent file: not from the Load and Load More commands, not
// from the project command, and its folder is still the one the next dialog starts in.
TEST_F(DeskTest, AFileThatDidNotLoadIsNoRecentFile) {
  const std::string good = programDir + "good.hex";
  test::WriteFile(good, ":020000040800F2\n:0100100022CD\n:00000001FF\n");
  const std::string foreign = programDir + "foreign.hex";
  test::WriteFile(foreign, ":020000042000DA\n:0100100022CD\n:00000001FF\n");
  const std::string damagedProject = programDir + "damaged.pmw";
  test::WriteFile(damagedProject, "not a project");
  auto window = Open();
  Station& s = *stations.back();
  s.chip.mainBase = 0x08000000;
  s.chip.mainEnd = 0x08001FFF;
  s.chip.mainSize = 0x2000;
  s.app.chipSelected = 1;
  auto run = [&window](const char* name) {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    QApplication::processEvents();
  };
  host.fileChoices.push_back(FileChoice{good, 0});
  run("Execute1");
  ASSERT_EQ(s.app.fileLoaded, 1);
  struct Case {
    std::string path;
    const char* command;
  };
  for (const Case& c : {Case{foreign, "Execute1"}, Case{damagedProject, "LoadFromProjectFile1"}}) {
    SCOPED_TRACE(c.path);
    host.answers = {true};
    host.fileChoices.push_back(FileChoice{c.path, 0});
    run(c.command);
    std::vector<std::string> recent;
    for (const RecentFile& r : ReadDesk(programDir).recent)
      recent.push_back(r.path);
    EXPECT_EQ(recent, std::vector<std::string>{good});
    auto* first = window->findChild<QAction*>(QStringLiteral("RecentFile1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "&1 " + QString::fromStdString(good));
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("RecentFile2")), nullptr);
  }
  // Load More of a file that did not load is no recent file either.
  host.answers = {true};
  host.fileChoices.push_back(FileChoice{foreign, 0});
  window->findChild<QAbstractButton*>(QStringLiteral("SpdBtnLoadMore"))->click();
  QApplication::processEvents();
  EXPECT_EQ(ReadDesk(programDir).recent.size(), 1u);
}

// Drags the files over the window and drops them, as posted events through the event loop;
// returns whether the window took the drag.
bool DropOn(MainWindow& window, const std::vector<std::string>& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& path : paths)
    urls << QUrl::fromLocalFile(QString::fromStdString(path));
  mime->setUrls(urls);
  const QPoint at = window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  const bool taken = enter.isAccepted();
  if (taken) {
    QApplication::postEvent(
        &window, new QDropEvent(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier));
  }
  QApplication::processEvents();
  QApplication::processEvents();
  delete mime;
  return taken;
}

TEST_F(DeskTest, ADroppedFileLoadsAsTheMenuLoadsIt) {
  auto window = Open();
  Station& s = *stations.back();
  s.chip.mainBase = 0x08000000;
  s.chip.mainEnd = 0x08001FFF;
  s.chip.mainSize = 0x2000;
  s.app.chipSelected = 1;
  const std::string good = programDir + "good.hex";
  test::WriteFile(good, ":020000040800F2\n:0100100022CD\n:00000001FF\n");
  const std::string damagedHex = programDir + "damaged.hex";
  test::WriteFile(damagedHex, ":0200000408\nnot a record\n");
  const std::string damagedProject = programDir + "damaged.pmw";
  test::WriteFile(damagedProject, "not a project");
  const std::string text = programDir + "notes.txt";
  test::WriteFile(text, "hello");

  // What the menu says of a damaged file, a drop says too.
  struct Case {
    std::string path;
    const char* menu;  // the menu command that opens the same file
  };
  for (const Case& c :
       {Case{damagedHex, "Execute1"}, Case{damagedProject, "LoadFromProjectFile1"}}) {
    auto said = [this](size_t from) {
      std::vector<std::string> texts;
      for (size_t i = from; i < host.boxes.size(); ++i)
        texts.push_back(host.boxes[i].text);
      return texts;
    };
    // A line in error is answered Abort both times.
    host.answers = {false, false};
    size_t from = host.boxes.size();
    host.fileChoices.push_back(FileChoice{c.path, 0});
    window->findChild<QAction*>(QString::fromLatin1(c.menu))->trigger();
    QApplication::processEvents();
    const auto fromMenu = said(from);
    EXPECT_FALSE(fromMenu.empty()) << c.path;
    from = host.boxes.size();
    EXPECT_TRUE(DropOn(*window, {c.path}));
    EXPECT_EQ(said(from), fromMenu) << c.path;
  }
  EXPECT_EQ(s.app.fileLoaded, 0);

  // Neither an object file nor a project: said, nothing loaded.
  EXPECT_TRUE(DropOn(*window, {text}));
  EXPECT_EQ(host.boxes.back().text,
            "File \"" + text +
                "\" is neither an object file (.hex, .s19, .s37, .mot, "
                ".bin, .elf, .axf) nor a project (.pmw): nothing is loaded.");
  // Programmers at work keep their own job; the dropped file is for the next click, as Load's.
  s.channels[0].busy = 1;
  const size_t before = host.boxes.size();
  EXPECT_TRUE(DropOn(*window, {good}));
  for (size_t i = before; i < host.boxes.size(); ++i)
    EXPECT_NE(host.boxes[i].text, kEnglishTexts.programmersBusy);
  EXPECT_EQ(s.app.fileLoaded, 1);
  s.channels[0].busy = 0;
  // Two files at once, or none, are not taken.
  const size_t boxes = host.boxes.size();
  EXPECT_FALSE(DropOn(*window, {good, text}));
  EXPECT_FALSE(DropOn(*window, {}));
  EXPECT_EQ(host.boxes.size(), boxes);

  EXPECT_TRUE(DropOn(*window, {good}));
  EXPECT_EQ(s.app.fileLoaded, 1);
  EXPECT_EQ(s.mainImage.fileName, "good.hex");
  auto* recent = window->findChild<QAction*>(QStringLiteral("RecentFile1"));
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->text(), "&1 " + QString::fromStdString(good));
}

}  // namespace
}  // namespace dravon::ui
