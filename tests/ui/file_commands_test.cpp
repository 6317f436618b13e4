// Loading a HEX file and saving the image as BIN, HEX and S-records through the real file
// dialogs, the way an operator does it.
#include <gtest/gtest.h>

#include "ui_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "images/object_readers.h"
#include "support/elf_files.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;

void AnswerFileDialog(const std::string& path, int filter = -1) {
  // Queues the answer for the next file dialog. A non-negative filter first selects that entry of
  // the dialog's name filters, 0 being the first; then the path is typed into the name field and
  // the dialog accepted. The default -1 keeps the filter the dialog opens with.
  WhenDialogShows<QFileDialog>([path, filter](QFileDialog* dialog) {
    if (filter >= 0) dialog->selectNameFilter(dialog->nameFilters()[filter]);
    // Typed into the name field, as the operator does; accept() checks it like Enter would.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
    // accept is called through the meta-object by its slot name, so the dialog checks the typed
    // name as it would on Enter.
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

TEST(FileCommands, LoadHexThenSaveInEveryFormat) {
  test::TempDir dir;
  QtHost host;
  RegisterDialogs(host);
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  auto station = MakeStation(Platform{host, clock, random, ports, {}}, kEnglishTexts);
  MainWindow window(*station, DRAVON_PROGRAM_DIR);
  host.SetParent(&window);
  window.show();
  QApplication::processEvents();

  // The chip list opened by DevButton is answered by choosing ML62Q15x4 and pressing OK. The
  // handler has to be queued before the click, because the click runs the dialog modally.
  WhenDialogShows<QDialog>([](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("ListBoxCP");
    list->setCurrentRow(list->row(list->findItems("ML62Q15x4", Qt::MatchExactly).first()));
    d->findChild<QPushButton*>("BitBtnOK")->click();
  });
  window.findChild<QAbstractButton*>("DevButton")->click();

  const std::string hex = dir.File("app.hex");
  // The first record puts bytes 00 to 0F at address 0 and the second puts 11 22 33 44 at 0x10, so
  // image byte 0x13 is 0x44.
  test::WriteFile(hex,
                  ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                  ":040010001122334442\r\n"
                  ":00000001FF\r\n");
  AnswerFileDialog(hex);
  window.findChild<QAbstractButton*>("SpdBtnOpen")->click();
  EXPECT_EQ(station->app.fileLoaded, 1);
  EXPECT_EQ(station->mainImage.bytes[0x13], 0x44);
  EXPECT_EQ(window.findChild<QLabel*>("StatusPanel2")->text().toStdString(), hex);
  EXPECT_TRUE(window.findChild<QLabel*>("StatusPanel0")->text().startsWith("File CheckSum: 0x"));
  EXPECT_EQ(window.findChild<QTableView*>("HexViewer")->model()->rowCount(), 64);

  struct Save {
    const char* name;
    int filter;
    std::string begins;
  };
  // Filter 0 saves BIN, 1 Intel HEX and 2 S-records. The BIN starts with the loaded bytes 00 01 02
  // 03, the HEX with an extended linear address record for the upper address 0000, and the
  // S-record file with an S2 record of 24-bit address 0.
  for (const Save& save :
       {Save{"out.bin", 0, std::string("\x00\x01\x02\x03", 4)},
        Save{"out.hex", 1, ":020000040000FA"}, Save{"out.s28", 2, "S224000000000102"}}) {
    AnswerFileDialog(dir.File(save.name), save.filter);
    window.findChild<QAction*>("SaveFile1")->trigger();
    EXPECT_EQ(test::ReadFile(dir.File(save.name)).substr(0, save.begins.size()), save.begins)
        << save.name;
  }
  // The BIN holds the whole image, 0x20000 bytes, and not just the 20 bytes that were loaded.
  EXPECT_EQ(test::ReadFile(dir.File("out.bin")).size(), 0x20000u);

  // The job as a project: saved under a name typed without extension, opened in a fresh window.
  AnswerFileDialog(dir.File("job"));
  QString created;
  // The message box that reports the new project is accepted and its text kept, so the check can
  // see the .pmw added to the name typed without an extension.
  WhenDialogShows<QMessageBox>([&created](QMessageBox* box) {
    created = box->text();
    box->accept();
  });
  window.findChild<QAction*>("SavetoProjectFile1")->trigger();
  EXPECT_EQ(created.toStdString(), "Created Project File : " + dir.File("job.pmw"));

  // The second station shares the same host, so the host's parent is moved to the new window for
  // the dialogs to open over it.
  auto other = MakeStation(Platform{host, clock, random, ports, {}}, kEnglishTexts);
  MainWindow second(*other, DRAVON_PROGRAM_DIR);
  host.SetParent(&second);
  second.show();
  QApplication::processEvents();
  AnswerFileDialog(dir.File("job.pmw"));
  QString opened;
  WhenDialogShows<QMessageBox>([&opened](QMessageBox* box) {
    opened = box->text();
    box->accept();
  });
  second.findChild<QAbstractButton*>("SpdBtnLdPrj")->click();
  EXPECT_EQ(opened, "Project File Open Success!");
  EXPECT_EQ(second.findChild<QLineEdit*>("MCUNameEdit")->text(), "ML62Q15x4");
  EXPECT_EQ(other->mainImage.bytes[0x13], 0x44);
  // After loading the project the status shows only the file name, whereas the direct load showed
  // the full path.
  EXPECT_EQ(second.findChild<QLabel*>("StatusPanel2")->text(), "app.hex");
  // The checksum text matching the first window's shows that the project brought back the same
  // image.
  EXPECT_EQ(second.findChild<QLabel*>("StatusPanel0")->text(),
            window.findChild<QLabel*>("StatusPanel0")->text());
  // The parent goes back to the first window before the second one, declared later, is destroyed
  // at the end of the scope.
  host.SetParent(&window);
}

// The Chinese window offers ELF files under their own filter in the real file dialog, after the
// filters it always had, and loads one chosen there.
TEST(FileCommands, LoadElfThroughItsFilter) {
  test::TempDir dir;
  QtHost host;
  RegisterDialogs(host);
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  auto station = MakeStation(Platform{host, clock, random, ports, {}}, kChineseTexts);
  MainWindow window(*station, DRAVON_PROGRAM_DIR);
  host.SetParent(&window);
  window.show();
  QApplication::processEvents();
  WhenDialogShows<QDialog>([](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("ListBoxCP");
    list->setCurrentRow(list->row(list->findItems("ML62Q15x4", Qt::MatchExactly).first()));
    d->findChild<QPushButton*>("BitBtnOK")->click();
  });
  window.findChild<QAbstractButton*>("DevButton")->click();

  const std::string elf = dir.File("app.elf");
  // One section puts three bytes at 0x100 and the other two bytes at 0x1F0000. The checks below
  // find the first section's third byte at main byte 0x102 and the other section's second byte at
  // eepImage[1].
  test::WriteFile(
      elf, test::AsText(test::MakeElf(test::kElfLayouts[1],
                                      {{0x100, {0xA1, 0xA2, 0xA3}}, {0x1F0000, {0xE1, 0xE2}}})));
  QStringList filters;
  QString chosen;
  // The handler records the offered filters, selects the last one (the ELF filter) and reads back
  // the selected filter before typing the path.
  WhenDialogShows<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    dialog->selectNameFilter(filters.last());
    chosen = dialog->selectedNameFilter();
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(elf));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  window.findChild<QAbstractButton*>("SpdBtnOpen")->click();
  // Six filters are expected: the combined hex/binary one at index 4 and the ELF one last, at
  // index 5.
  ASSERT_EQ(filters.size(), 6);
  // The filter the dialog starts with shows every kind the command reads but ELF.
  EXPECT_EQ(filters[4],
            "All Hex/Binary Files (*.Hex,*.S1*,*.S37,*.Mot,*.Srec,*.Bin) (*.Hex *.S1* *.S37 *.Mot "
            "*.Srec *.Bin)");
  EXPECT_EQ(chosen, QString::fromUtf8("ELF文件 (*.elf,*.axf) (*.elf *.axf)"));
  EXPECT_EQ(station->app.fileLoaded, 1);
  EXPECT_EQ(station->mainImage.bytes[0x102], 0xA3);
  EXPECT_EQ(station->eepImage[1], 0xE2);
  EXPECT_EQ(window.findChild<QLabel*>("StatusPanel2")->text().toStdString(), elf);
}

}  // namespace
}  // namespace dravon::ui
