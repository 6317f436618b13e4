// The read-back diff of the Main Flash view and the log file's folder, through the real window,
// its menus and its dialogs.
#include <gtest/gtest.h>

#include "ui_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/desk.h"
#include "operations/chains.h"
#include "operations/firmware_upgrade.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;

// A window over a station whose host is the program's own: the desk's folders over Qt's boxes
// and dialogs, the desk kept in a folder of the test's own.
class VerifyDetails : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the programmers' firmware at hand the start-up has no box to show.
    std::filesystem::copy_file(std::string(DRAVON_PROGRAM_DIR) + kFirmwareFileName,
                               programDir + kFirmwareFileName);
    RegisterDialogs(qt);
    station = MakeStation(Platform{desk, clock, random, ports, {}}, kEnglishTexts);
  }
  std::unique_ptr<MainWindow> Open() {
    auto window = std::make_unique<MainWindow>(*station, programDir);
    qt.SetParent(window.get());
    window->show();
    QApplication::processEvents();
    return window;
  }

  test::TempDir dir;
  std::string programDir = dir.path().string() + "/";
  QtHost qt;
  DeskHost desk{qt};
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  std::unique_ptr<Station> station;
};

// Opens the context menu of the Main Flash view as a right click does and hands its read-back
// diff item to check; the menu then closes and the item, when triggered, runs after it.
void WithDiffItem(QTableView* grid, const std::function<void(QAction*)>& check) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, check] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu && ++*tries < 150) return;
    timer->stop();
    timer->deleteLater();
    if (!menu) {
      ADD_FAILURE() << "the context menu did not show";
      return;
    }
    QAction* item = menu->findChild<QAction*>("VerifyDiff1");
    EXPECT_NE(item, nullptr);
    if (item) check(item);
    menu->close();
  });
  timer->start(20);
  const QPoint at(40, 30);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid->viewport(), &event);
}

struct Difference {
  size_t index;
  uint8_t expected;
  uint8_t found;
};

// Keeps a failed block for channel k as the verify does: the image's bytes, and the chip's with
// the given bytes changed.
void FailBlock(Station& s, int k, uint32_t address, size_t bytes, bool dataFlash,
               const std::vector<Difference>& changed) {
  std::vector<uint8_t> expected(bytes);
  for (size_t i = 0; i < bytes; ++i)
    expected[i] = static_cast<uint8_t>(i * 13 + 1);
  std::vector<uint8_t> chip = expected;
  for (const Difference& d : changed) {
    expected[d.index] = d.expected;
    chip[d.index] = d.found;
  }
  KeepVerifyDiff(s, k, expected.data(), chip.data(), bytes, address, dataFlash);
}

std::vector<QString> Row(QTableWidget* grid, int row) {
  std::vector<QString> cells;
  for (int c = 0; c < grid->columnCount(); ++c)
    cells.push_back(grid->item(row, c) ? grid->item(row, c)->text() : QString());
  return cells;
}

TEST_F(VerifyDetails, TheMainFlashViewShowsTheReadBackDiffOfEachFailedChannel) {
  auto window = Open();
  window->findChild<QTabWidget*>("ViewPageCtrl")->setCurrentIndex(1);
  auto* grid = window->findChild<QTableView*>("HexViewer");
  ASSERT_NE(grid, nullptr);
  WithDiffItem(grid, [](QAction* item) {
    EXPECT_EQ(item->text(), "Read-back Differences...");
    EXPECT_FALSE(item->isEnabled());  // no verify has failed yet
  });
  QApplication::processEvents();

  // Channel 3 read 300 wrong bytes in main flash, channel 7 two in data flash.
  std::vector<Difference> many = {{0, 0xF0, 0xCC}};
  for (size_t i = 1; i < 300; ++i)
    many.push_back({i * 3, 0x00, 0xFF});
  FailBlock(*station, 2, 0x10001000, 4096, false, many);
  FailBlock(*station, 6, 0x18000000, 2048, true, {{0x7FE, 0x5A, 0x58}, {0x7FF, 0x0F, 0x8F}});
  window->Repaint();

  std::vector<QString> channels;
  std::vector<QString> summaries;
  std::vector<int> rows;
  std::vector<std::vector<QString>> firstRows;
  WhenDialogShows<QDialog>([&](QDialog* d) {
    auto* chooser = d->findChild<QComboBox*>("ComboBoxDiffCh");
    auto* table = d->findChild<QTableWidget*>("DiffGrid");
    auto* summary = d->findChild<QLabel*>("LabelDiffSummary");
    ASSERT_TRUE(chooser && table && summary);
    for (int i = 0; i < chooser->count(); ++i) {
      chooser->setCurrentIndex(i);  // as the operator picks a channel
      QApplication::processEvents();
      channels.push_back(chooser->itemText(i));
      summaries.push_back(summary->text());
      rows.push_back(table->rowCount());
      firstRows.push_back(Row(table, 0));
      if (i == 1) firstRows.push_back(Row(table, 1));
    }
    chooser->setCurrentIndex(0);
    QApplication::processEvents();
    // DRAVON_SHOT_DIR keeps a picture of the dialog for whoever looks at it.
    const QPixmap picture = d->grab();
    EXPECT_FALSE(picture.isNull());
    if (const char* folder = std::getenv("DRAVON_SHOT_DIR")) {
      const QString shot = QString::fromLocal8Bit(folder) + "/verify_diff_dialog.png";
      EXPECT_TRUE(picture.save(shot)) << shot.toStdString();
    }
    d->findChild<QPushButton*>("BitBtnClose")->click();
  });
  WithDiffItem(grid, [](QAction* item) {
    EXPECT_TRUE(item->isEnabled());
    QMetaObject::invokeMethod(item, "trigger", Qt::QueuedConnection);
  });
  QApplication::processEvents();

  EXPECT_EQ(channels, (std::vector<QString>{"C3", "C7"}));
  EXPECT_EQ(summaries,
            (std::vector<QString>{"C3, Main flash block at 0x10001000 (4096 bytes), failed at "
                                  "14:03:22: 300 bytes differ; the first 256 are listed.",
                                  "C7, Data flash block at 0x18000000 (2048 bytes), failed at "
                                  "14:03:22: 2 bytes differ; the first 2 are listed."}));
  EXPECT_EQ(rows, (std::vector<int>{256, 2}));
  // Address, expected, found, bits set (1 on the chip, 0 in the buffer), bits cleared.
  EXPECT_EQ(firstRows, (std::vector<std::vector<QString>>{
                           {"0x10001000", "0xF0", "0xCC", "00001100", "00110000"},
                           {"0x180007FE", "0x5A", "0x58", "00000000", "00000010"},
                           {"0x180007FF", "0x0F", "0x8F", "10000000", "00000000"}}));
}

// The log dialog's file button asks in the folder last used for log files, and the folder of the
// file chosen there is the one the next log file dialog starts in, also after a restart.
TEST_F(VerifyDetails, TheLogFileDialogStartsInTheLastLogFolder) {
  const std::string logs = dir.File("logs") + "/";
  const std::string other = dir.File("line") + "/";
  std::filesystem::create_directories(logs);
  std::filesystem::create_directories(other);
  Desk kept;
  kept.folders[static_cast<size_t>(FileKind::Log)] = logs;
  kept.folders[static_cast<size_t>(FileKind::Object)] = dir.path().string() + "/";
  std::string error;
  ASSERT_TRUE(WriteDesk(programDir, kept, error)) << error;
  auto window = Open();

  std::vector<QString> startedIn;
  QString typedBack;
  auto chooseIn = [&](const std::string& file) {
    WhenDialogShows<QDialog>([&, file](QDialog* d) {
      d->findChild<QWidget*>("RadioGrpCreat")->findChildren<QRadioButton*>()[1]->click();
      auto* open = d->findChild<QPushButton*>("SpeedButtonOP");
      EXPECT_TRUE(open->isEnabled());
      WhenDialogShows<QFileDialog>([&, file](QFileDialog* files) {
        startedIn.push_back(QDir(files->directory()).absolutePath() + "/");
        files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
        QMetaObject::invokeMethod(files, "accept");
      });
      open->click();
      typedBack = d->findChild<QLineEdit*>("EditLogName")->text();
      d->findChild<QPushButton*>("OK")->click();
    });
    window->findChild<QAction*>("ConfigLogFile1")->trigger();
  };
  chooseIn(other + "shift.log");
  EXPECT_EQ(typedBack.toStdString(), other + "shift.log");
  EXPECT_EQ(station->logConfig.customerFile, other + "shift.log");
  window.reset();

  // A new start reads the folder back from the desk file.
  station = MakeStation(Platform{desk, clock, random, ports, {}}, kEnglishTexts);
  window = Open();
  chooseIn(other + "next.log");
  EXPECT_EQ(startedIn,
            (std::vector<QString>{QString::fromStdString(logs), QString::fromStdString(other)}));
  EXPECT_EQ(ReadDesk(programDir).folders[static_cast<size_t>(FileKind::Log)], other);
  EXPECT_EQ(ReadDesk(programDir).folders[static_cast<size_t>(FileKind::Object)],
            dir.path().string() + "/");
}

}  // namespace
}  // namespace dravon::ui
