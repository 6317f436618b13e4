// The main window under the offscreen platform, driven through its real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "core/format.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "operations/attempts.h"
#include "operations/job_options.h"
#include "operations/results.h"
#include "support/test_platform.h"
#include "ui/gauge_bar.h"
#include "ui/main_window.h"

namespace dravon::ui {
namespace {

// Parameterized over the two text editions. The fakes are declared before `station`, and `station`
// before `window`, because members are built in declaration order and the constructor passes each
// to the next.
class MainWindowTest : public ::testing::TestWithParam<const Texts*> {
 protected:
  // The window is shown and pending events are processed before any test runs, so the layout has
  // settled when the tests read geometry and visibility.
  MainWindowTest()
      : station(MakeStation(Platform{host, clock, random, ports, {}}, *GetParam())),
        window(*station, DRAVON_PROGRAM_DIR) {
    window.show();
    QApplication::processEvents();
  }

  // A missing name is recorded as a failure carrying that name, but the test goes on and the null
  // pointer is still returned to the caller.
  template <class T>
  T* Find(const char* name) {
    T* w = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPlainTextEdit* Memo() { return Find<QPlainTextEdit>("InfoMemo"); }
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
  // `selectAll` first makes the typed keys replace the old text instead of adding to it. The text
  // goes in as key events, so the edit's own input rules apply.
  void Type(const char* name, const char* text) {
    QLineEdit* edit = Find<QLineEdit>(name);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
  // Typed through keys rather than `setValue`, so the box's validator judges each digit.
  // `SpinBoxesStayInRange` depends on this.
  void SetSpin(const char* name, int value) {
    QSpinBox* spin = Find<QSpinBox>(name);
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
  }

  // `ScriptedHost` records the message boxes and clipboard writes that the tests read. Its
  // `answers` list supplies the replies to confirmation questions.
  test::ScriptedHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  std::unique_ptr<Station> station;
  MainWindow window;
};

// With one listed port the list is 415 high and Gauge1 sits at 466. With ten ports the list is 241
// and Gauge1 is at 292. Both shrink by 174, so the list gives up exactly the room the nine extra
// bars take.
TEST_P(MainWindowTest, StartsWithTheGreetingAndOneBarPerListedPort) {
  EXPECT_EQ(Memo()->toPlainText(), "> 14:03:22 Hello DravonQuev-MAR User! ------ ");
  EXPECT_TRUE(Memo()->isReadOnly());
  EXPECT_EQ(Memo()->height(), 415);
  EXPECT_TRUE(Find<dravon::ui::GaugeBar>("Gauge1")->isVisible());
  EXPECT_EQ(Find<dravon::ui::GaugeBar>("Gauge1")->y(), 466);
  for (int k = 2; k <= kChannelCount; ++k) {
    EXPECT_FALSE(
        window.findChild<dravon::ui::GaugeBar*>(QStringLiteral("Gauge%1").arg(k))->isVisible());
  }
  EXPECT_EQ(window.windowTitle(), "DravonQ40LAP Programmer Wizard");
  EXPECT_EQ(window.centralWidget()->size(), QSize(917, 587 - 22));

  // Changing `channelCount` alone moves nothing. `ArrangeGauges` lays the bars out in the model,
  // and `Repaint` carries that to the widgets.
  station->app.channelCount = 10;
  ArrangeGauges(*station);
  window.Repaint();
  EXPECT_EQ(Memo()->height(), 241);
  EXPECT_TRUE(Find<dravon::ui::GaugeBar>("Gauge10")->isVisible());
  EXPECT_EQ(Find<dravon::ui::GaugeBar>("Gauge1")->y(), 292);
}

// Table-driven: each row holds a control's name and the defaults it must start with. Every row
// checks its widget, so a renamed control fails here by name.
TEST_P(MainWindowTest, EveryControlWithItsDefault) {
  struct Spin {
    const char* name;
    int value, minimum, maximum, step;
    bool enabled;
  };
  // SpinEditNum starts disabled; `GatherThroughTheWidgets` shows that clicking CheckBoxCtrl
  // enables it.
  const Spin spins[] = {
      {"SpinEditNum", 0, 0, 999999999, 100, false}, {"SpinEditRTM", 500, 100, 2000, 10, true},
      {"SpinEditIn", 510, 300, 1500, 30, true},     {"SpinEditOut", 510, 300, 2000, 30, true},
      {"SpinEditVddTim", 100, 10, 2000, 10, true},  {"SpinEditPWDTim", 100, 10, 2000, 10, true},
  };
  for (const Spin& s : spins) {
    QSpinBox* w = Find<QSpinBox>(s.name);
    EXPECT_EQ(w->value(), s.value) << s.name;
    EXPECT_EQ(w->minimum(), s.minimum) << s.name;
    EXPECT_EQ(w->maximum(), s.maximum) << s.name;
    EXPECT_EQ(w->singleStep(), s.step) << s.name;
    EXPECT_EQ(w->isEnabled(), s.enabled) << s.name;
  }
  struct Check {
    const char* name;
    bool checked, shown, enabled;
  };
  const Check checks[] = {
      {"ChkBoxErsEEP", false, false, true}, {"ChkBoxPrgEEP", false, false, true},
      {"CheckBoxOpt", false, false, true},  {"CheckBoxCtrl", false, true, true},
      {"ChkBoxBlkEr", false, true, true},   {"ChkBoxRunSHT", false, true, true},
      {"ChkBoxAuto", false, true, true},    {"SNOrderChk", true, true, false},
      {"CheckBoxSN", false, true, true},    {"ChkBoxPCSN", false, true, false},
      {"ChkBoxSNDP", false, true, true},    {"ChkBoxVDD", true, true, true},
      {"CheckBoxRun", false, true, true},
  };
  // `!isHidden()` tests the widget's own shown flag. `isVisible()` would also be false for
  // controls on a tab page that is not current.
  for (const Check& c : checks) {
    QCheckBox* w = Find<QCheckBox>(c.name);
    EXPECT_EQ(w->isChecked(), c.checked) << c.name;
    EXPECT_EQ(!w->isHidden(), c.shown) << c.name;
    EXPECT_EQ(w->isEnabled(), c.enabled) << c.name;
  }
  struct Edit {
    const char* name;
    const char* text;
    int maxLength;
    bool shown, enabled;
  };
  // `maxLength` bounds what the operator can type. A 10-character limit fits the "0x" prefix plus
  // eight hex digits, as in `"0x00000000"`.
  const Edit edits[] = {
      {"SNEdit1", "0x00000000", 10, true, false},
      {"GainEdit", "0x01", 6, true, false},
      {"AddrEdit", "0x0000FFF0", 10, true, false},
      {"EditDevAdr", "0x00", 4, false, true},
  };
  for (const Edit& e : edits) {
    QLineEdit* w = Find<QLineEdit>(e.name);
    EXPECT_EQ(w->text(), e.text) << e.name;
    EXPECT_EQ(w->maxLength(), e.maxLength) << e.name;
    EXPECT_EQ(!w->isHidden(), e.shown) << e.name;
    EXPECT_EQ(w->isEnabled(), e.enabled) << e.name;
  }
  struct Radio {
    const char* name;
    int count, index;
  };
  // `index` names which radio button in the group must start checked, counted in the order
  // `findChildren` returns them.
  for (Radio r :
       {Radio{"RadioGpVolt", 2, 1}, Radio{"RadioGrpSpdF", 2, 0}, Radio{"RadioGrpRST", 3, 0}}) {
    QGroupBox* box = Find<QGroupBox>(r.name);
    auto radios = box->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), r.count) << r.name;
    EXPECT_TRUE(radios[r.index]->isChecked()) << r.name;
  }
  for (const char* name :
       {"SpdBtnExit", "SpdBtnOpen", "SpdBtnLoadMore", "SpdBtnLdPrj", "SpdBtnDownLoad", "AutoSpdBtn",
        "SpdBtnBlankChk", "SpdBtnErase", "SpdBtnProg", "SpdBtnVerify"}) {
    EXPECT_FALSE(Find<QToolButton>(name)->isHidden()) << name;
  }
  EXPECT_TRUE(Find<QToolButton>("SpdBtnWrtOPB")->isHidden());
  EXPECT_EQ(Find<QToolButton>("SpdBtnVerify")->toolTip(), "Do Chip Verification");
  struct Item {
    const char* name;
    const char* shortcut;
    bool visible;
  };
  // An empty shortcut means the action has none. The invisible rows are the EEPROM and option-byte
  // actions, all hidden at start.
  const Item items[] = {
      {"Execute1", "F3", true},
      {"LoadEepDataFile1", "", false},
      {"SaveFile1", "F2", true},
      {"SaveEepDatatoFile1", "", false},
      {"SavetoProjectFile1", "Ctrl+F2", true},
      {"LoadFromProjectFile1", "Ctrl+F3", true},
      {"ShowChipOptionData1", "", true},
      {"ConfigLogFile1", "", true},
      {"Exit1", "Ctrl+X", true},
      {"Download1", "F4", true},
      {"AutoProgram1", "F5", true},
      {"BlankCheck1", "F7", true},
      {"EraseChip1", "F8", true},
      {"Programming1", "F9", true},
      {"VeriufyDownload1", "F10", true},
      {"WriteOptionByte1", "F11", false},
      {"WriteEepDataMemory1", "", false},
      {"DoFirmwareUpgrade1", "", true},
      {"ReadChipMemory1", "F12", true},
      {"ReadEEPMemory1", "", false},
      {"ReadOptionByte1", "Ctrl+O", false},
      {"ReadChipCheckSum1", "", true},
      {"ReadMG32xxChipID1", "Ctrl+I", true},
      {"ReadSpcAddress", "", true},
      {"StartOfflineProgrm1", "", true},
      {"About1", "F1", true},
      {"ClearInformation1", "", true},
      {"CopytoCli1", "", true},
      {"LoadFileOTP", "", true},
  };
  for (const Item& i : items) {
    QAction* a = Find<QAction>(i.name);
    EXPECT_EQ(a->shortcut().toString(), i.shortcut) << i.name;
    EXPECT_EQ(a->isVisible(), i.visible) << i.name;
  }
  // Both tab widgets start on their first page. The Data Flash tab stays hidden until a chip with
  // one is set up.
  QTabWidget* pages = Find<QTabWidget>("ViewPageCtrl");
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_FALSE(pages->isTabVisible(2));  // "Data Flash" until a chip has one
  EXPECT_EQ(Find<QTabWidget>("PageControlSet")->currentIndex(), 0);
  EXPECT_EQ(Find<QLabel>("InfoPanel")->text(), "Device = ??????");
  EXPECT_EQ(Find<QComboBox>("ComboBoxCOM")->count(), 0);
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(),
            QString::fromUtf8(GetParam()->fileChecksumCaption));
}

// The defaults alone already gather: the run time of 50 matches SpinEditRTM's 500 divided by its
// step of 10.
TEST_P(MainWindowTest, GatherThroughTheWidgets) {
  ASSERT_TRUE(GatherJobOptions(*station));
  EXPECT_EQ(station->job.flags35, 0x17);
  EXPECT_EQ(station->job.runTime, 50);

  // The expected 66 and 10 below match these values divided by their step of 30: 2000/30 truncates
  // to 66, and 300/30 is 10.
  SetSpin("SpinEditOut", 2000);
  SetSpin("SpinEditIn", 300);
  Click("ChkBoxVDD");
  Click("CheckBoxCtrl");
  EXPECT_TRUE(Find<QSpinBox>("SpinEditNum")->isEnabled());
  Click("CheckBoxSN");
  EXPECT_TRUE(Find<QLineEdit>("SNEdit1")->isEnabled());
  EXPECT_TRUE(Find<QCheckBox>("ChkBoxPCSN")->isEnabled());
  // `4294967295` is `0xFFFFFFFF`, the largest unsigned 32-bit value; typed in decimal, it must
  // still reach `snInitial` whole.
  Type("SNEdit1", "4294967295");
  // These two boxes start hidden. They are shown through the model, as a chip with them would, and
  // the repaint brings that to the widgets before they are clicked.
  station->window["ChkBoxPrgEEP"].visible = true;
  station->window["CheckBoxOpt"].visible = true;
  window.Repaint();
  Click("ChkBoxPrgEEP");
  Click("CheckBoxOpt");
  ASSERT_TRUE(GatherJobOptions(*station));
  EXPECT_EQ(station->job.chipOutTime, 66);
  EXPECT_EQ(station->job.chipInTime, 10);
  EXPECT_EQ(station->job.flags34 & 0x80, 0x80);
  EXPECT_EQ(station->job.flags35, 0x7F);
  EXPECT_EQ(station->job.snFlags, 0x45);
  EXPECT_EQ(station->job.snInitial, 0xFFFFFFFFu);

  // An invalid hex digit makes the gather fail with a box naming the text. `snGain` is saved first
  // to prove a failed gather leaves the job unchanged.
  Type("GainEdit", "0x1G");
  uint16_t gain = station->job.snGain;
  EXPECT_FALSE(GatherJobOptions(*station));
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.back().text, "'0x1G' is not a valid integer value");
  EXPECT_EQ(station->job.snGain, gain);
}

// A value below the minimum is read as the minimum: typed 5 and an emptied box both give 100. For
// 9999, "999" is still in range, but the fourth 9 is refused.
TEST_P(MainWindowTest, SpinBoxesStayInRange) {
  SetSpin("SpinEditRTM", 5);
  EXPECT_EQ(station->window["SpinEditRTM"].number, 100);
  SetSpin("SpinEditRTM", 700);
  EXPECT_EQ(station->window["SpinEditRTM"].number, 700);
  QSpinBox* spin = Find<QSpinBox>("SpinEditRTM");
  spin->selectAll();
  QTest::keyClick(spin, Qt::Key_Backspace);
  EXPECT_EQ(station->window["SpinEditRTM"].number, 100);
  SetSpin("SpinEditRTM", 9999);  // the box refuses the digit that would leave the range
  EXPECT_LE(station->window["SpinEditRTM"].number, 2000);
}

// SNEdit1 is enabled through CheckBoxSN and focused, and the view is moved off its first page.
// Enter must start Auto, which with no chip chosen asks for one and brings the view back to page
// 0.
TEST_P(MainWindowTest, EnterInAnEditFieldRunsAuto) {
  Click("CheckBoxSN");
  Find<QTabWidget>("PageControlSet")->setCurrentIndex(1);
  QLineEdit* edit = Find<QLineEdit>("SNEdit1");
  edit->setFocus();
  QApplication::processEvents();
  Find<QTabWidget>("ViewPageCtrl")->setCurrentIndex(1);
  QTest::keyClick(edit, Qt::Key_Return);
  // The key is only delivered here; Auto runs from the queue, so the box appears after this
  // `processEvents`.
  QApplication::processEvents();  // Auto runs once the key has been delivered
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, GetParam()->selectChipFirst);
  EXPECT_EQ(Find<QTabWidget>("ViewPageCtrl")->currentIndex(), 0);
}

// A channel armed for 8192 bytes in block mode gives a bar of maximum 8. After the failing result
// the bar is full and red, and the list ends with the channel's verify error in the current
// edition.
TEST_P(MainWindowTest, RepaintFollowsTheEngine) {
  ArmChannel(*station, 0, 500, 8192, ProgressMode::Block);
  ReportResult(*station, ChannelId{0}, 0x31);
  window.Repaint();
  auto* bar = Find<dravon::ui::GaugeBar>("Gauge1");
  EXPECT_EQ(bar->maximum(), 8);
  EXPECT_EQ(bar->value(), 8);
  EXPECT_TRUE(bar->fill() == QColor(0xe0, 0x20, 0x20));
  EXPECT_TRUE(Memo()->toPlainText().endsWith(QString::fromUtf8(
      GetParam() == &kEnglishTexts ? "C1 : Chip Data Verify error!" : "C1 : 芯片数据校验错误!")));

  // Clearing asks a question first; `true` answers yes, so the list empties.
  host.answers = {true};  // clearing asks first
  Find<QAction>("ClearInformation1")->trigger();
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());
  AddInfoLine(*station, "after");
  window.Repaint();
  EXPECT_EQ(Memo()->toPlainText(), "> 14:03:22 after");
}

// The lines total the kept count plus one trim batch plus ten, so trimming happens inside a single
// repaint after 50 lines were already shown.
TEST_P(MainWindowTest, AShiftOfLinesKeepsTheNewestInView) {
  // A few repaints' worth, then more at once than the list keeps: the view holds the newest
  // lines the list holds, empty separator lines included, and copying still works.
  const auto text = [](int i) { return i % 7 == 3 ? std::string() : "line " + std::to_string(i); };
  const int total = static_cast<int>(kKeptInfoLines + kInfoTrimBatch) + 10;
  int added = 0;
  for (; added < 50; ++added)
    AddPlainLine(*station, text(added));
  window.Repaint();
  for (; added < total; ++added)
    AddPlainLine(*station, text(added));
  window.Repaint();
  QPlainTextEdit* memo = Memo();
  ASSERT_EQ(memo->blockCount(), static_cast<int>(kKeptInfoLines));
  const QTextDocument* doc = memo->document();
  EXPECT_EQ(doc->firstBlock().text().toStdString(), text(total - static_cast<int>(kKeptInfoLines)));
  EXPECT_EQ(doc->lastBlock().text().toStdString(), text(total - 1));
  EXPECT_EQ(doc->findBlockByNumber(100).text().toStdString(),
            text(total - static_cast<int>(kKeptInfoLines) + 100));
  // This selects the last block from its end back to its start, so the copy must put exactly the
  // newest line on the clipboard.
  memo->moveCursor(QTextCursor::End);
  memo->moveCursor(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  Find<QAction>("CopytoCli1")->trigger();
  EXPECT_EQ(host.clipboard, text(total - 1));

  host.answers = {true};
  Find<QAction>("ClearInformation1")->trigger();
  window.Repaint();
  AddInfoLine(*station, "after");
  window.Repaint();
  EXPECT_EQ(memo->toPlainText(), "> 14:03:22 after");
}

// The host's clipboard starts as "untouched". A copy with nothing selected must leave it so, and
// after `selectAll` it holds the greeting.
TEST_P(MainWindowTest, CopyWithoutSelectionLeavesTheClipboard) {
  Find<QAction>("CopytoCli1")->trigger();
  EXPECT_EQ(host.clipboard, "untouched");
  Memo()->selectAll();
  Find<QAction>("CopytoCli1")->trigger();
  EXPECT_EQ(host.clipboard, "> 14:03:22 Hello DravonQuev-MAR User! ------ ");
}

// A busy channel makes closing ask first. A `false` answer keeps the window open, and a `true`
// answer lets it close.
TEST_P(MainWindowTest, ClosingWhileBusyAsksAndNoKeepsTheWindow) {
  station->channels[0].busy = 1;
  host.answers = {false};
  window.close();
  EXPECT_TRUE(window.isVisible());
  host.answers = {true};
  window.close();
  EXPECT_FALSE(window.isVisible());
}

// At the default size: a list line longer than the list is wrapped, never behind a sideways
// scroll bar; the line server's panel shows its whole text beside a long file path, which gives
// way and is whole in its tooltip.
TEST_P(MainWindowTest, LongTextsAreShownWholeAtTheDefaultSize) {
  // 30 repetitions make a line far wider than the list at the default size. A horizontal scroll
  // maximum of 0 shows it was wrapped instead.
  std::string longLine = "C1 : ";
  for (int i = 0; i < 30; ++i)
    longLine += "a long report word ";
  AddInfoLine(*station, longLine);
  window.Repaint();
  QApplication::processEvents();
  EXPECT_EQ(Memo()->horizontalScrollBar()->maximum(), 0);

  Control& line = station->window["LineServerPanel"];
  line.visible = true;
  // The largest counts give the panel its widest caption, and the long path in `statusPanels[2]`
  // (StatusPanel2) must give way to it.
  line.caption = Format(GetParam()->lineStatusOffline, {99999}) +
                 Format(GetParam()->lineStatusSerials, {9999999});
  const std::string path =
      "/home/operator/jobs/customer-with-a-long-name/board-revision-c/"
      "firmware-release-2026-12-11-final.hex";
  station->window.statusPanels[2] = path;
  window.Repaint();
  QApplication::processEvents();
  auto* panel = Find<QLabel>("LineServerPanel");
  ASSERT_EQ(panel->text().toStdString(), line.caption);
  EXPECT_GE(panel->width(), panel->sizeHint().width());
  EXPECT_LE(panel->geometry().right(), window.statusBar()->width());
  auto* file = Find<QLabel>("StatusPanel2");
  EXPECT_EQ(file->toolTip().toStdString(), path);
  EXPECT_LE(file->fontMetrics().horizontalAdvance(file->text()), file->width());
  EXPECT_LE(file->geometry().right(), panel->geometry().left());
}

// Enter on a window with one programmer found and a job loaded. Key events come as the system
// sends them: with the key's scan code and a time stamp, through the event loop.
class EnterKey : public ::testing::Test {
 protected:
  // A single `RecordingPort` is listed as the platform's port, so channel 0 has a programmer to
  // send to.
  EnterKey()
      : station(MakeStation(Platform{host, clock, random, ports, {&port}}, kEnglishTexts)),
        window(*station, DRAVON_PROGRAM_DIR) {
    window.show();
    QApplication::processEvents();
    test::SetUpMl630Job(*station, 0x1000, 3);
    // The start-up search would find no port and forget the programmer set up here, whenever
    // a loaded machine lets its timer run: it is over before the test begins.
    station->app.connectPending = 0;
    station->app.timer2Enabled = 0;
    // One channel, marked found, stands for the one programmer, so Auto has something to run on.
    station->app.channelCount = 1;
    station->channels[0].found = 1;
    target = window.findChild<QLineEdit*>("SNEdit1");
    // Boxes from setup are dropped so the tests count only those that the key presses cause.
    host.boxes.clear();
  }
  // The event is created on the heap because `postEvent` takes it over and deletes it after
  // delivery. The time stamp lets the window compare presses by when they were made.
  void Post(QEvent::Type type, quint64 time, bool repeat = false) {
    auto* key = new QKeyEvent(type, Qt::Key_Return, Qt::NoModifier, 36, 0xFF0D, 0,
                              QStringLiteral("\r"), repeat);
    key->setTimestamp(time);
    QCoreApplication::postEvent(target, key);
  }
  // Waits until every event posted so far has been handled, and every Auto they queued.
  void Settle() {
    // Two nested queued calls are used. The outer one runs after every event posted before it, and
    // then queues the inner one behind anything those events queued, such as an Auto run.
    bool done = false;
    QMetaObject::invokeMethod(
        &window,
        [this, &done] {
          QMetaObject::invokeMethod(
              &window, [&done] { done = true; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 30000));
    // A run's announcement waits for the rows queued before it: counted only once they are kept.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !RecordPending(*station); }, 30000));
  }
  // Builds a failure message: the list, the boxes, and the busy and held counts.
  std::string Lines() {
    std::string all;
    for (const std::string& line : station->info.Lines())
      all += line + "\n";
    for (const auto& box : host.boxes)
      all += "box: " + box.text + "\n";
    all += "busy " + std::to_string(station->channels[0].busy) + " held " +
           std::to_string(station->info.Held().size());
    return all;
  }
  // A run is counted by its announcement line in the list.
  int Runs() {
    int n = 0;
    for (const std::string& line : station->info.Lines())
      n += line.find(station->texts.announceAuto) != std::string::npos;
    return n;
  }
  // The chip's run ends, as its last reply would end it: nothing is owed, the channel is done.
  void RunEnds() {
    // `replyAwaited` is cleared before `FinishChannel`, as after a last reply, so the channel is
    // left free for the next run.
    ASSERT_TRUE(station->channels[0].busy);
    station->channels[0].replyAwaited = 0;
    FinishChannel(*station, 0, false);
  }

  test::ScriptedHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  test::RecordingPort port;
  std::unique_ptr<Station> station;
  MainWindow window;
  QWidget* target = nullptr;
};

// Held for a while, Enter repeats: release and press pairs sharing a time stamp, a few of them
// marked as repeats. The run it started ends meanwhile; no other starts.
TEST_F(EnterKey, HeldDownStartsOneRun) {
  // The first press starts the run. The run is then ended, so later presses are not refused merely
  // because the channel is busy.
  Post(QEvent::KeyPress, 1000);
  Settle();
  ASSERT_EQ(Runs(), 1);
  RunEnds();
  // This makes ten release/press pairs, 40 ms apart from 1500 to 1860, and only the pair at 1580
  // is flagged as a repeat. None of them may start a run.
  for (quint64 t = 1500; t < 1900; t += 40) {
    Post(QEvent::KeyRelease, t, t == 1580);
    Post(QEvent::KeyPress, t, t == 1580);
  }
  Post(QEvent::KeyRelease, 1930);
  Settle();
  EXPECT_EQ(Runs(), 1);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front().text;

  // Pressed again, Enter starts the next run.
  Post(QEvent::KeyPress, 2500);
  Post(QEvent::KeyRelease, 2610);
  Settle();
  EXPECT_EQ(Runs(), 2) << Lines();
}

// Presses that come while the Auto of an earlier press has yet to start (a busy event loop
// delivers them together) do nothing: one run, and no box that the programmers are busy.
TEST_F(EnterKey, PressesBeforeTheRunHasStartedDoNothing) {
  // Three presses 150 ms apart are all posted before any is handled, so the second and third
  // arrive before the first one's Auto has begun.
  for (quint64 t : {1000, 1150, 1300}) {
    Post(QEvent::KeyPress, t);
    Post(QEvent::KeyRelease, t + 60);
  }
  Settle();
  EXPECT_EQ(Runs(), 1);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front().text;
}

// Each edition's tests are named by its `editionName`.
INSTANTIATE_TEST_SUITE_P(Editions, MainWindowTest,
                         ::testing::Values(&kEnglishTexts, &kChineseTexts),
                         [](const auto& info) { return std::string(info.param->editionName); });

}  // namespace
}  // namespace dravon::ui
