// Operator input through the real event loop: keys and mouse on the real widgets, and the real
// message boxes and dialogs of the Qt host.
#include <gtest/gtest.h>

#include "ui_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "app/dialogs.h"
#include "app/serial_numbers.h"
#include "chips/catalogue.h"
#include "chips/option_dialogs.h"
#include "core/format.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "operations/job_options.h"
#include "operations/read_address.h"
#include "persistence/log_files.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;

// Answers every message box that comes up while it lives, and keeps what each one said.
class BoxAnswerer {
 public:
  // The answer is stored and run on each visible modal QMessageBox the timer finds; ticks with no
  // modal widget, or with one of another type, do nothing.
  explicit BoxAnswerer(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
    // A timer rather than a one-time hook: a box's exec() runs a nested event loop in which this
    // timer still fires, so the box is read and answered while the code that opened it is blocked.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Only a shown box is recorded and answered; otherwise the tick does nothing and the next
      // one, 10 ms later, looks again.
      if (!box || !box->isVisible()) return;
      // The text is taken before the answer, while the box is still open.
      texts << box->text();
      answer_(box);
    });
    timer_.start(10);
  }
  // Waits for the count of boxes to reach n, then for everything queued so far to have run and
  // every box it opened to have been answered; more than n is seen by the caller.
  void WaitFor(qsizetype n) {
    (void)QTest::qWaitFor([this, n] { return texts.size() >= n; }, 30000);
    // The queued call runs only after every event posted before it, so once reached is true the
    // work set off by the key or click has run; waiting as well for no modal widget means any box
    // it raised has been answered. Both waits give up after 30 s without failing, leaving the
    // caller's count check to report a shortfall.
    bool reached = false;
    QMetaObject::invokeMethod(
        qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    (void)QTest::qWaitFor([&reached] { return reached && !QApplication::activeModalWidget(); },
                          30000);
  }

  // The text of each box answered, in the order they came up; tests compare its size with the
  // boxes expected.
  QStringList texts;

 private:
  // Called from the timer with the box still open; if it does not close the box, the box stays
  // modal and is recorded and answered again on the next tick.
  std::function<void(QMessageBox*)> answer_;
  QTimer timer_;
};

// Parameterised by the text edition, so each test runs once per Texts; the edition sets the box
// title and the strings the tests compare against.
class WindowInput : public ::testing::TestWithParam<const Texts*> {
 protected:
  // The station is built on the fake clock, random source and port enumerator, and the real
  // MainWindow on it with the build's program folder.
  WindowInput()
      : station(MakeStation(Platform{screen, clock, random, ports, {}}, *GetParam())),
        window(*station, DRAVON_PROGRAM_DIR) {
    // Dialogs are registered and the host is parented to the window, so every box and dialog the
    // host opens is a child of this window and modal over it.
    RegisterDialogs(screen);
    screen.SetParent(&window);
    screen.SetBoxTitle(QString::fromUtf8(GetParam()->applicationTitle));
    // Keys sent to the window's handle reach its widgets only while it is the active window; the
    // expectation reports an inactive window up front.
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  template <class T>
  T* Find(const char* name) {
    // Searches the whole widget tree by objectName; a missing name fails the test with that name
    // and nullptr is returned.
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Text(const char* text) { return QString::fromUtf8(text); }
  // processEvents lets the focus change take effect, so the previous widget's focus-out, which
  // settles a spin box's shown text, is handled before the next key.
  void Focus(QWidget* w) {
    w->setFocus();
    QApplication::processEvents();
  }

  // Declared before station and window, so it is built first and destroyed after both of them.
  QtHost screen;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  std::unique_ptr<Station> station;
  // Declared after station: it is given *station and is destroyed before it.
  MainWindow window;
};

// A person's Enter: pressed over the window (where a box may come up at once), released later.
TEST_P(WindowInput, EveryEnterRunsAutoOnce) {
  struct Case {
    const char* how;
    bool closeWithEnter;  // else: the key comes up over the blocked window, OK is clicked
  };
  // Each case makes three presses; closeWithEnter decides whether the key is released after the
  // box has closed, by the test after WaitFor, or while the box is still up, by the answer before
  // clicking OK.
  for (Case c : {Case{"box closed with Enter", true}, Case{"box closed with the mouse", false}}) {
    QWindow* handle = window.windowHandle();
    // The answer captures the current case by reference; the answerer is destroyed at the end of
    // each pass, stopping its timer before the next case starts.
    BoxAnswerer boxes([&c, handle](QMessageBox* box) {
      if (c.closeWithEnter) {
        QTest::keyClick(box, Qt::Key_Return);
      } else {
        QTest::keyRelease(handle, Qt::Key_Return);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      }
    });
    // Ticks CheckBoxSN, shows the second settings tab and focuses SNEdit1; from there each Enter
    // has to bring up exactly one selectChipFirst box.
    QTest::mouseClick(Find<QCheckBox>("CheckBoxSN"), Qt::LeftButton);
    Find<QTabWidget>("PageControlSet")->setCurrentIndex(1);
    Focus(Find<QLineEdit>("SNEdit1"));
    for (int press = 1; press <= 3; ++press) {
      // Press only; the release comes later, as a person's would, so a reaction to the release as
      // well as to the press would raise an extra box and push the count past press.
      QTest::keyPress(handle, Qt::Key_Return);
      // Returns once press boxes have come up and the work that followed has settled, so an extra
      // box would show in the final count.
      boxes.WaitFor(press);
      if (c.closeWithEnter) QTest::keyRelease(handle, Qt::Key_Return);
    }
    // Three presses give exactly three boxes, and every one has the selectChipFirst text.
    EXPECT_EQ(boxes.texts.size(), 3) << c.how;
    EXPECT_EQ(boxes.texts.count(Text(GetParam()->selectChipFirst)), boxes.texts.size()) << c.how;
    // Unticks CheckBoxSN so the next case starts from the same state.
    QTest::mouseClick(Find<QCheckBox>("CheckBoxSN"), Qt::LeftButton);
  }
}

// Typed into a spin box: a value past either end becomes that end, and a repaint while the
// operator types (the programmers report meanwhile) leaves the typing alone.
TEST_P(WindowInput, TypedSpinValuesKeepToTheRange) {
  struct Case {
    const char* spin;
    const char* typed;
    int value;
    bool repaintBetweenKeys;
  };
  // A value past the limit settles on that limit: "1600" into SpinEditIn gives 1500 and "5" into
  // SpinEditRTM gives 100; the rows with repaintBetweenKeys check that a repaint after each key
  // leaves the partly typed number, such as "70" on the way to "700", alone.
  const Case cases[] = {
      {"SpinEditIn", "1600", 1500, false},    {"SpinEditOut", "2500", 2000, false},
      {"SpinEditRTM", "5", 100, false},       {"SpinEditVddTim", "99999", 2000, false},
      {"SpinEditRTM", "700", 700, true},      {"SpinEditIn", "1600", 1500, true},
      {"SpinEditPWDTim", "1990", 1990, true},
  };
  for (const Case& c : cases) {
    auto* spin = Find<QSpinBox>(c.spin);
    Focus(spin);
    // With the old value selected, the first key replaces it instead of adding to it.
    spin->selectAll();
    // One key at a time, so a repaint can fall between keys as it would while the programmers
    // report.
    for (QChar key : QString::fromLatin1(c.typed)) {
      QTest::keyClicks(spin, QString(key));
      if (c.repaintBetweenKeys) window.Repaint();
    }
    // The station's window model must hold the settled value while the box still has focus, before
    // any editing-finished step.
    EXPECT_EQ(station->window[c.spin].number, c.value) << c.spin << " " << c.typed;
    Focus(Find<QCheckBox>("ChkBoxBlkEr"));  // leaving the box settles what it shows
    EXPECT_EQ(spin->value(), c.value) << c.spin << " " << c.typed;
    // Both the number and the text the box shows must read the limit after focus leaves.
    EXPECT_EQ(spin->text(), QString::number(c.value)) << c.spin << " " << c.typed;
  }
}

// Every text field holds whole the widest value it stands for, typed or put there by the program.
TEST_P(WindowInput, TextFieldsHoldTheirWholeValues) {
  // The same setup as the Enter test: CheckBoxSN ticked and the second settings tab shown.
  QTest::mouseClick(Find<QCheckBox>("CheckBoxSN"), Qt::LeftButton);
  Find<QTabWidget>("PageControlSet")->setCurrentIndex(1);
  // Each field is tried with its widest value written in decimal and in hex with 0x, e.g.
  // 4294967295 and 0xFFFFFFFF for SNEdit1, both 10 characters.
  const struct {
    const char* edit;
    const char* text;
  } cases[] = {
      {"SNEdit1", "4294967295"}, {"SNEdit1", "0xFFFFFFFF"}, {"GainEdit", "65535"},
      {"GainEdit", "0xFFFF"},    {"GainEdit", "12345"},     {"AddrEdit", "0xFFFFFFF0"},
      {"EditDevAdr", "0xFF"},    {"EditDevAdr", "255"},
  };
  for (const auto& c : cases) {
    auto* edit = Find<QLineEdit>(c.edit);
    // A hidden edit is shown only for the typing and hidden again after, so the window is left as
    // it was.
    const bool hidden = edit->isHidden();
    edit->show();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(c.text));
    EXPECT_EQ(edit->text(), c.text) << "typed into " << c.edit;
    if (hidden) edit->hide();
    // Writing "0" and repainting first makes the next repaint change the text, so the check sees
    // the value written by the program, not the one left over from typing.
    station->window[c.edit].text = "0";
    window.Repaint();
    station->window[c.edit].text = c.text;  // as a project load writes it
    window.Repaint();
    EXPECT_EQ(edit->text(), c.text) << "written into " << c.edit;
  }
  // The gain is set last to a decimal value that GatherJobOptions must parse into snGain as 12345.
  station->window["GainEdit"].text = "12345";
  window.Repaint();
  ASSERT_TRUE(GatherJobOptions(*station));
  EXPECT_EQ(station->job.snGain, 12345);
}

TEST_P(WindowInput, ReadAddressDialogCancelChangesNothingAndALongLengthIsTheMaximum) {
  // A start that differs from the typed 0x2000, so a cancelled dialog that stored the typed
  // address would show.
  station->readRequest.address = 0x100;
  struct Case {
    const char* how;
    std::function<void(QDialog*)> close;
  };
  // Two ways to cancel; if the Cancel button is missing the case fails and closes the dialog
  // itself, so RunSetAddressDialog still returns.
  const Case cases[] = {
      {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"Cancel",
       [](QDialog* d) {
         auto* cancel = d->findChild<QPushButton*>("BitBtnCancel");
         if (!cancel) {
           ADD_FAILURE() << "the dialog has no Cancel button";
           d->close();
           return;
         }
         QTest::mouseClick(cancel, Qt::LeftButton);
       }},
  };
  for (const Case& c : cases) {
    // WhenDialogShows runs the callback on the next QDialog that comes up; the address is changed
    // first so that cancelling has something to throw away.
    WhenDialogShows<QDialog>([&c](QDialog* d) {
      auto* address = d->findChild<QLineEdit*>("EditAddr");
      address->selectAll();
      QTest::keyClicks(address, "0x2000");
      c.close(d);
    });
    // Cancel returns false and leaves the address at 0x100 and the length at 64, the length the
    // station started with.
    EXPECT_FALSE(RunSetAddressDialog(*station)) << c.how;
    EXPECT_EQ(station->readRequest.address, 0x100u) << c.how;
    EXPECT_EQ(station->readRequest.length, 64) << c.how;
  }

  // 2000 typed into the length box, then OK: the stored length is 1024, the box's upper limit.
  WhenDialogShows<QDialog>([](QDialog* d) {
    auto* length = d->findChild<QSpinBox*>("SpinEditRD");
    length->setFocus();
    length->selectAll();
    QTest::keyClicks(length, "2000");
    QTest::mouseClick(d->findChild<QPushButton*>("BitBtnOK"), Qt::LeftButton);
  });
  EXPECT_TRUE(RunSetAddressDialog(*station));
  EXPECT_EQ(station->readRequest.length, 1024);
}

TEST_P(WindowInput, LogDialogShowsTheSavedChoiceAndOkKeepsIt) {
  // A fresh temporary program folder, so the configuration file written on OK is the only one read
  // back.
  test::TempDir dir;
  station->app.programDir = dir.path().string() + "/";
  // These saved values must appear in the dialog as the second button of RadioGrpCreat, the third
  // of RadioGrpMod, and an enabled EditLogName holding the file name.
  station->logConfig.creationMode = 1;
  station->logConfig.customerMode = 2;
  station->logConfig.customerFile = "line.log";
  WhenDialogShows<QDialog>([](QDialog* d) {
    auto radio = [d](const char* group, int i) {
      // Radio buttons are picked by their order among the group's children, so index i stands for
      // saved mode i.
      return d->findChild<QGroupBox*>(group)->findChildren<QRadioButton*>().at(i);
    };
    EXPECT_TRUE(radio("RadioGrpCreat", 1)->isChecked());
    EXPECT_TRUE(radio("RadioGrpMod", 2)->isChecked());
    EXPECT_TRUE(d->findChild<QLineEdit*>("EditLogName")->isEnabled());
    EXPECT_EQ(d->findChild<QLineEdit*>("EditLogName")->text(), "line.log");
    QTest::mouseClick(d->findChild<QPushButton*>("OK"), Qt::LeftButton);
  });
  // Triggering the action runs the dialog modally; the callback above answers it with OK.
  Find<QAction>("ConfigLogFile1")->trigger();
  EXPECT_EQ(station->logConfig.creationMode, 1);
  EXPECT_EQ(station->logConfig.customerMode, 2);
  // The whole file written on OK is compared, CRLF line ends included.
  EXPECT_EQ(test::ReadFile(dir.File("GenLogX.cfg")),
            "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef2\r\nSpcFile=line.log\r\n[EndCfg]\r\n");
}

TEST_P(WindowInput, ALogThatCannotBeWrittenIsReported) {
  test::TempDir dir;
  // A folder with the log file's name, so appending to it fails when the window closes.
  std::filesystem::create_directory(dir.path() / "taken");
  station->logConfig.creationMode = 1;
  station->logConfig.customerMode = 2;  // append, to a name that is a folder
  station->logConfig.customerFile = (dir.path() / "taken").string();
  // Every box is answered with OK; exactly one, the report, is expected.
  BoxAnswerer boxes([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  window.close();
  boxes.WaitFor(1);
  ASSERT_EQ(boxes.texts.size(), 1);
  // The logNotWritten text holds %s for the path; only its part before %s is compared as a prefix,
  // and the path is checked on its own below.
  EXPECT_TRUE(boxes.texts[0].startsWith(
      Text(GetParam()->logNotWritten).section(QStringLiteral("%s"), 0, 0)))
      << boxes.texts[0].toStdString();
  EXPECT_TRUE(boxes.texts[0].contains(QString::fromStdString(station->logConfig.customerFile)));
}

TEST_P(WindowInput, ClearInformationAsksAndNoKeepsEveryLine) {
  AddInfoLine(*station, "first");
  AddInfoLine(*station, "second");
  window.Repaint();
  auto* memo = Find<QPlainTextEdit>("InfoMemo");
  const QString shown = memo->toPlainText();
  // Both the shown text and the line count are taken before either answer, to compare with after
  // No.
  const size_t lines = station->info.Lines().size();
  const QString question = Text(GetParam()->clearInfoConfirm);
  // No comes first, then Yes: every line must survive No and all of them go with Yes.
  for (bool yes : {false, true}) {
    WhenDialogShows<QMessageBox>([yes, question](QMessageBox* box) {
      EXPECT_EQ(box->text(), question);
      QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    });
    Find<QAction>("ClearInformation1")->trigger();
    if (!yes) {
      EXPECT_EQ(station->info.Lines().size(), lines);
      EXPECT_EQ(memo->toPlainText(), shown);
    }
  }
  // After Yes both the information list and the memo are empty.
  EXPECT_TRUE(station->info.Lines().empty());
  EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_P(WindowInput, CopyGivesLineBreaks) {
  AddInfoLine(*station, "second");
  window.Repaint();
  auto* memo = Find<QPlainTextEdit>("InfoMemo");
  Focus(memo);
  // Ctrl+A selects the whole memo, so the copy action takes every line.
  QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
  Find<QAction>("CopytoCli1")->trigger();
  // The first line was in the list before the test added "second"; both carry the fixed clock's
  // time, and the two are joined by a single \n.
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("> 14:03:22 Hello DravonQuev-MAR User! ------ \n> 14:03:22 second"));
}

// What a caption needs at the default font, against where it sits: inside its parent, clear of
// every sibling, and as wide as its text.
void ExpectWhole(QWidget* root, const std::string& where) {
  // Walks every descendant, not only direct children, so captions inside group boxes and tab pages
  // are checked too; hidden widgets are skipped.
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    // Only widgets that draw a text caption are measured.
    const bool captioned = qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) ||
                           qobject_cast<QRadioButton*>(w) || qobject_cast<QPushButton*>(w);
    if (!captioned) continue;
    // The name carries where, so a failure says which tab or dialog it came from.
    const std::string name = w->objectName().toStdString() + " (" + where + ")";
    // A push button's size hint asks for a style's least width; its caption needs less.
    auto* button = qobject_cast<QPushButton*>(w);
    // For example, a button caption 60 px wide needs a button at least 68 px wide.
    const int needed = button ? button->fontMetrics().horizontalAdvance(button->text()) + 8
                              : w->sizeHint().width();
    EXPECT_GE(w->width(), needed) << name << " is cut off";
    QWidget* parent = w->parentWidget();
    // The geometry is in the parent's coordinates, so it is compared with the parent's own rect.
    EXPECT_TRUE(parent->rect().contains(w->geometry())) << name << " leaves its parent";
    // Only direct siblings are compared; overlap with widgets deeper down is judged when their own
    // parent's children are walked.
    for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == w || !other->isVisible()) continue;
      EXPECT_FALSE(other->geometry().intersects(w->geometry()))
          << name << " is covered by " << other->objectName().toStdString();
    }
  }
  // Group box titles are measured separately, with 16 px on top of the title's width: a 100 px
  // title needs a box at least 116 px wide.
  for (auto* box : root->findChildren<QGroupBox*>()) {
    if (!box->isVisible()) continue;
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()) + 16)
        << box->objectName().toStdString() << " (" << where << ") title is cut off";
  }
}

TEST_P(WindowInput, NoCaptionIsCutOffOrCovered) {
  // The widest chip facts any chip can have.
  station->window["DpCpInfX"].caption =
      Format(GetParam()->memoryWithEep, {int64_t{4194304}, int64_t{65536}});
  // Controls that some chips hide are made visible so they are measured as well.
  for (const char* name : {"ChkBoxErsEEP", "ChkBoxPrgEEP", "CheckBoxOpt", "BtnOptionCfg"})
    station->window[name].visible = true;
  window.Repaint();
  auto* tabs = Find<QTabWidget>("PageControlSet");
  // Each tab is shown in turn, since the check skips invisible widgets; processEvents lets the tab
  // lay out before it is measured.
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QApplication::processEvents();
    ExpectWhole(&window, "settings tab " + std::to_string(i));
  }
}

TEST_P(WindowInput, NoDialogCaptionIsCutOffOrCovered) {
  test::TempDir dir;
  // A fresh program folder for the dialogs that read or write files in it, such as the log dialog.
  station->app.programDir = dir.path().string() + "/";
  // allVendors is set so the chip dialog is measured with every vendor offered.
  station->app.allVendors = 1;
  test::SetUpMl630Job(*station, 64, 0);
  station->chipView.name = station->chip.chipName;  // chip dialog cancelled: as it was
  // Each entry opens one dialog modally; the callback measures it and rejects it, so open()
  // returns and the next dialog starts.
  const std::pair<const char*, std::function<void()>> dialogs[] = {
      {"read address", [this] { RunSetAddressDialog(*station); }},
      {"about", [this] { About1Click(*station); }},
      {"log", [this] { ConfigLogFile1Click(*station); }},
      {"chip", [this] { DevButtonClick(*station); }},
      {"fixed S/N", [this] { ButtonCfgSNClick(*station); }},
      {"AutoChip options",
       [this] {
         // These two option dialogs are shown through screen.RunDialog on a model filled by their
         // FormShow function, not through a window action.
         Ac78OptionModel m;
         Ac78FormShow(*station, m);
         screen.RunDialog(m);
       }},
      {"AUCUiC configuration",
       [this] {
         AucuConfigModel m;
         AucuFormShow(*station, m);
         screen.RunDialog(m);
       }},
  };
  for (const auto& [name, open] : dialogs) {
    WhenDialogShows<QDialog>([name](QDialog* d) {
      ExpectWhole(d, name);
      // reject closes every dialog the same way, as a cancel, so no choice is stored between
      // dialogs.
      d->reject();
    });
    open();
  }
}

// Runs every test once with kEnglishTexts and once with kChineseTexts; each test's name ends with
// the edition's editionName.
INSTANTIATE_TEST_SUITE_P(Editions, WindowInput, ::testing::Values(&kEnglishTexts, &kChineseTexts),
                         [](const auto& info) { return std::string(info.param->editionName); });

}  // namespace
}  // namespace dravon::ui
