// Production mode through the real window on an X display: a station file in the program's
// folder locks every control and command that changes the job, the engineer's password (typed
// as keys) leaves the mode, the operator's badge is scanned in at the start of the shift, and a
// released job runs on four units of dravonsim with rows that name the release and the operator.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desk.h"
#include "app/production_mode.h"
#include "app/production_record_setup.h"
#include "app/project_commands.h"
#include "core/format.h"
#include "operations/job_options.h"
#include "persistence/production_record.h"
#include "persistence/project_file.h"
#include "release/release.h"
#include "support/stored_rows.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "window_line.h"

namespace dravon::ui {
namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "Qualified42";
constexpr char kRelease[] = "X-100 rev C";

// Keys reach the window from the X server, as an operator's keyboard or a badge scanner sends
// them; without a display of the test's own there are none.
bool HaveKeys() {
  return !qEnvironmentVariableIsEmpty("DRAVON_TEST_XDISPLAY") &&
         !QStandardPaths::findExecutable("xdotool").isEmpty();
}

// Runs xdotool with the event loop going on; whether it succeeded.
bool XdoTool(const QStringList& arguments) {
  QProcess xdo;
  xdo.start("xdotool", arguments);
  if (!xdo.waitForStarted(10000)) return false;
  // waitForFinished says false also once the process is gone: its state tells.
  while (xdo.state() != QProcess::NotRunning) {
    if (!xdo.waitForFinished(20)) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return xdo.exitStatus() == QProcess::NormalExit && xdo.exitCode() == 0;
}

// Gives the window the keyboard, then sends it the keys ("type" text, or "key" names).
bool SendKeys(QWidget* window, const char* how, const QString& keys) {
  if (!QTest::qWaitForWindowExposed(window, 60000)) return false;
  return XdoTool({"windowfocus", "--sync", QString::number(window->winId())}) &&
         XdoTool({how, "--delay", "30", keys});
}

// Acts on the first modal dialog of type T (and of that object name, when given) once it is up;
// other modal dialogs are left to their own watchers. One that never comes fails the test after
// a minute, and nothing waits for ever.
template <class T, class Action>
void WhenModal(const char* name, Action action) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  const QString wanted = name ? QString::fromLatin1(name) : QString();
  QObject::connect(timer, &QTimer::timeout, [timer, tries, action, wanted] {
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (modal && (wanted.isEmpty() || modal->objectName() == wanted)) {
      timer->stop();
      timer->deleteLater();
      action(modal);
    } else if (++*tries > 3000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no dialog " << wanted.toStdString() << " showed";
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
    }
  });
  timer->start(20);
}

class ProductionWindow : public test::WindowOnUnits<> {
 protected:
  // The engineer's key, project and release, and the administrator's station file, in the
  // program's folder; call through ASSERT_NO_FATAL_FAILURE.
  void SetUpStation(const char* deskOperator) {
    fs::permissions(dir.path(), fs::perms(0755));
    const Checked<KeyPairPem> keys = GenerateKeyPair(kEnglishTexts);
    ASSERT_TRUE(keys) << keys.message;
    test::WriteFile(dir.File("eng.pub.pem"), keys->publicPem);
    const Checked<std::string> password = MakePasswordLine(kPassword, kEnglishTexts);
    ASSERT_TRUE(password) << password.message;
    test::WriteFile(
        dir.File(kProductionStationFileName),
        "# trusted by the quality department\ntrust-file = eng.pub.pem\n" + *password + "\n");
    for (const char* file : {"eng.pub.pem", kProductionStationFileName})
      fs::permissions(dir.File(file), fs::perms(0644));
    if (deskOperator)
      test::WriteFile(dir.File(kDeskFileName), std::string("operator=") + deskOperator + "\n");

    test::TestStation engineer;
    test::SetUpMl630Job(*engineer, 4 * 1024, 3);
    ASSERT_TRUE(GatherJobOptions(*engineer));
    ASSERT_TRUE(SaveProject(*engineer, dir.File("job.pmw")));
    const Checked<std::string> released = ReleaseJob(
        *engineer, dir.File("job.pmw"), kRelease, "qualified", keys->privatePem, 1765618800000000);
    ASSERT_TRUE(released) << released.message;
    test::WriteFile(dir.File("job.dqr"), *released);
  }
  void TearDown() override { StopLine(); }

  QString Text(const char* label) { return Find<QLabel>(QString::fromLatin1(label))->text(); }

  // A file chosen through File > Open Released Job, as the operator does; the box it brings,
  // if any, is read and closed.
  QString OpenReleaseThroughMenu(const std::string& path) {
    auto said = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    WhenModal<QFileDialog>(nullptr, [path](QFileDialog* d) {
      d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
      QMetaObject::invokeMethod(d, "accept");
    });
    QAction* open = Find<QAction>(QStringLiteral("OpenRelease1"));
    QTimer::singleShot(0, open, [open, said, done] {
      // A refusal comes as a box while the command runs.
      auto* watch = new QTimer;
      QObject::connect(watch, &QTimer::timeout, [watch, said] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          *said = box->text();
          watch->stop();
          watch->deleteLater();
          box->accept();
        }
      });
      watch->start(20);
      open->trigger();
      watch->stop();
      watch->deleteLater();
      *done = true;
    });
    EXPECT_TRUE(RunFor(60000, [done] { return *done; }));
    return *said;
  }
};

// Every control and command of the table is locked in the real window, refused by the window's
// command path too, and its shortcut typed on the keyboard does nothing; the operator of the last
// shift is still named.
TEST_F(ProductionWindow, EveryLockedControlAndCommandIsLocked) {
  ASSERT_NO_FATAL_FAILURE(SetUpStation("Ann Lee"));
  ASSERT_NO_FATAL_FAILURE(StartLine({"--units", "1", "--pace"}, kEnglishTexts));
  ASSERT_TRUE(RunFor(60000, [this] { return station->app.devicesFound == 1; }));
  ASSERT_EQ(station->app.productionMode, 1);
  EXPECT_EQ(Text("OperatorPanel"), "Operator: Ann Lee");
  EXPECT_EQ(Text("ProductionPanel"), "PRODUCTION  (open a released job)");
  EXPECT_TRUE(Find<QAction>(QStringLiteral("LeaveProduction1"))->isVisible());

  std::vector<QAction*> shortcuts;
  for (std::string_view name : LockedInProduction()) {
    const QString objectName = QString::fromUtf8(name.data(), qsizetype(name.size()));
    SCOPED_TRACE(objectName.toStdString());
    QObject* object = window->findChild<QObject*>(objectName);
    ASSERT_NE(object, nullptr);
    if (auto* widget = qobject_cast<QWidget*>(object)) {
      EXPECT_FALSE(widget->isEnabled());
    } else if (auto* action = qobject_cast<QAction*>(object)) {
      EXPECT_FALSE(action->isEnabled());
      if (!action->shortcut().isEmpty()) shortcuts.push_back(action);
    } else {
      ADD_FAILURE() << "neither a widget nor a menu item";
    }

    // Reached another way (a shortcut, a script), the command is refused before it runs.
    bool ran = false;
    QString said;
    WhenModal<QMessageBox>(nullptr, [&said](QMessageBox* box) {
      said = box->text();
      box->accept();
    });
    window->RunCommand(std::string(name), [&ran] { ran = true; });
    EXPECT_FALSE(ran);
    std::string caption = station->window.At(name).caption;
    std::erase(caption, '&');
    if (caption.empty()) caption = name;
    EXPECT_EQ(said.toStdString(), Format(kEnglishTexts.productionLocked, {caption}));
  }
  // What runs the job stays at hand.
  for (const char* name : {"AutoSpdBtn", "SpdBtnProg", "SpdBtnVerify", "BitBtnFindDev"})
    EXPECT_TRUE(Find<QAbstractButton>(QString::fromLatin1(name))->isEnabled()) << name;
  ASSERT_FALSE(shortcuts.empty());

  if (!HaveKeys()) GTEST_SKIP() << "needs Xvfb and xdotool for the keyboard";
  // The locked shortcuts on the keyboard, then F1: the About box is the first dialog to come.
  const uint64_t linesBefore = station->info.AddedCount();
  QString firstDialog;
  WhenModal<QDialog>(nullptr, [&firstDialog](QDialog* d) {
    firstDialog = d->objectName();
    d->reject();
  });
  for (QAction* action : shortcuts) {
    QString keys = action->shortcut().toString(QKeySequence::PortableText);
    keys.replace("Ctrl+", "ctrl+").replace("Shift+", "shift+").replace("Alt+", "alt+");
    // A letter is its key, not the capital that needs shift.
    if (keys.size() >= 1 && keys.back().isLetter() && !keys.contains("+F")) {
      keys.back() = keys.back().toLower();
    }
    SCOPED_TRACE(keys.toStdString());
    ASSERT_TRUE(SendKeys(window.get(), "key", keys));
  }
  ASSERT_TRUE(SendKeys(window.get(), "key", "F1"));
  ASSERT_TRUE(RunFor(60000, [&firstDialog] { return !firstDialog.isEmpty(); }));
  EXPECT_EQ(firstDialog, "AboutForm");
  EXPECT_EQ(station->info.AddedCount(), linesBefore);
}

// The engineer's password typed on the keyboard: a wrong one keeps every lock and says so, the
// right one opens the station for the engineer.
TEST_F(ProductionWindow, AWrongPasswordKeepsTheMode) {
  if (!HaveKeys()) GTEST_SKIP() << "needs Xvfb and xdotool for the keyboard";
  ASSERT_NO_FATAL_FAILURE(SetUpStation("Ann Lee"));
  ASSERT_NO_FATAL_FAILURE(StartLine({"--units", "1", "--pace"}, kEnglishTexts));
  ASSERT_TRUE(RunFor(60000, [this] { return station->app.devicesFound == 1; }));

  struct Attempt {
    const char* password;
    bool leaves;
  };
  for (const Attempt& attempt : {Attempt{"qualified42", false}, Attempt{"", false},
                                 Attempt{"Qualified42 ", false}, Attempt{kPassword, true}}) {
    SCOPED_TRACE(attempt.password);
    auto typed = std::make_shared<bool>(false);
    WhenModal<QDialog>("LeaveProductionForm", [attempt, typed](QDialog* d) {
      auto* field = d->findChild<QLineEdit*>("AnswerEdit");
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
      if (*attempt.password) {
        EXPECT_TRUE(SendKeys(d, "type", attempt.password));
      }
      EXPECT_TRUE(SendKeys(d, "key", "Return"));
      *typed = true;
    });
    QString said;
    if (!attempt.leaves) {
      WhenModal<QMessageBox>(nullptr, [&said](QMessageBox* box) {
        said = box->text();
        box->accept();
      });
    }
    QAction* leave = Find<QAction>(QStringLiteral("LeaveProduction1"));
    auto done = std::make_shared<bool>(false);
    QTimer::singleShot(0, leave, [leave, done] {
      leave->trigger();
      *done = true;
    });
    ASSERT_TRUE(RunFor(60000, [done] { return *done; }));
    EXPECT_TRUE(*typed);
    EXPECT_EQ(station->app.productionMode, attempt.leaves ? 0 : 1);
    EXPECT_EQ(Find<QAbstractButton>(QStringLiteral("SpdBtnOpen"))->isEnabled(), attempt.leaves);
    EXPECT_EQ(Find<QAbstractButton>(QStringLiteral("DevButton"))->isEnabled(), attempt.leaves);
    EXPECT_EQ(Find<QAction>(QStringLiteral("LoadFromProjectFile1"))->isEnabled(), attempt.leaves);
    EXPECT_EQ(Find<QLabel>(QStringLiteral("ProductionPanel"))->isVisible(), !attempt.leaves);
    if (!attempt.leaves) {
      EXPECT_EQ(said.toStdString(), kEnglishTexts.passwordWrong);
    }
  }
  // Nothing of what was typed is in the list (nor the journal it feeds).
  for (const std::string& line : station->info.Lines())
    EXPECT_EQ(line.find("ualified42"), std::string::npos) << line;
}

// The operator scans the badge at the start of the shift; the released job opens from the File
// menu and runs on four units at Enter; every row names the release and the operator. A copy of
// the job changed by one byte is then refused and leaves everything as it was.
TEST_F(ProductionWindow, AReleasedJobRunsOnFourUnitsAndEveryRowNamesReleaseAndOperator) {
  if (!HaveKeys()) GTEST_SKIP() << "needs Xvfb and xdotool for the scanner and Enter";
  ASSERT_NO_FATAL_FAILURE(SetUpStation(nullptr));
  // The badge scanner types the number and presses Enter into the dialog the shift starts with.
  auto scanned = std::make_shared<bool>(false);
  WhenModal<QDialog>("OperatorForm", [scanned](QDialog* d) {
    EXPECT_TRUE(SendKeys(d, "type", "B-0042"));
    EXPECT_TRUE(SendKeys(d, "key", "Return"));
    *scanned = true;
  });
  ASSERT_NO_FATAL_FAILURE(StartLine({"--units", "4", "--pace"}, kEnglishTexts));
  OpenProductionRecord(*station);
  window->FollowRecord();
  ASSERT_TRUE(RunFor(60000, [this] { return station->app.operatorName == "B-0042"; }));
  EXPECT_TRUE(*scanned);
  EXPECT_EQ(ReadDesk(dir.path().string()).operatorName, "B-0042");
  ASSERT_TRUE(RunFor(60000, [this] { return station->app.devicesFound == 4; }));

  EXPECT_EQ(OpenReleaseThroughMenu(dir.File("job.dqr")), "");
  ASSERT_EQ(station->app.releaseName, kRelease);
  const Checked<ReleasedJob> verified =
      VerifyReleasedJob(dir.File("job.dqr"), nullptr, kEnglishTexts);
  ASSERT_TRUE(verified) << verified.message;
  EXPECT_EQ(station->app.releaseDigest, verified->digest);
  EXPECT_EQ(station->chip.chipName, "ML630Q464");
  RunFor(1000, [this] { return Text("ProductionPanel") == "PRODUCTION  X-100 rev C"; });
  EXPECT_EQ(Text("ProductionPanel"), "PRODUCTION  X-100 rev C");
  EXPECT_EQ(Text("OperatorPanel"), "Operator: B-0042");

  ASSERT_TRUE(SendKeys(window.get(), "key", "Return"));
  ASSERT_TRUE(RunFor(120000, [this] { return Lines("Chip programming Successed!") == 4; }));
  std::vector<StoredAttempt> rows;
  ASSERT_TRUE(RunFor(60000, [this, &rows] {
    std::string error;
    auto record = ProductionRecord::Open(station->record.path, ProductionRecord::Mode::Read, error);
    rows.clear();
    return record && record->Query(RecordFilter{}, rows, error) && rows.size() >= 4;
  }));
  ASSERT_EQ(rows.size(), 4u);
  for (const StoredAttempt& row : rows) {
    SCOPED_TRACE(StoredChannel(row));
    EXPECT_TRUE(row.attempt.passed);
    EXPECT_EQ(row.attempt.releaseName, kRelease);
    EXPECT_EQ(row.attempt.releaseDigest, verified->digest);
    EXPECT_EQ(row.attempt.operatorName, "B-0042");
  }

  // One byte of the released job changed: refused with one message, and nothing moves.
  std::string text = test::ReadFile(dir.File("job.dqr"));
  const size_t at = text.find("\n", text.size() / 2) - 1;
  text[at] = text[at] == 'A' ? 'B' : 'A';
  test::WriteFile(dir.File("changed.dqr"), text);
  const std::vector<uint8_t> main = station->mainImage.bytes;
  const std::vector<uint8_t> eep = station->eepImage;
  const std::vector<uint8_t> option = station->optionImage;
  std::map<std::string, Control> settings;
  for (std::string_view name : LockedInProduction())
    settings[std::string(name)] = station->window.At(name);
  const QString refused = OpenReleaseThroughMenu(dir.File("changed.dqr"));
  EXPECT_TRUE(refused.contains("changed.dqr")) << refused.toStdString();
  EXPECT_EQ(station->app.releaseName, kRelease);
  EXPECT_EQ(station->app.releaseDigest, verified->digest);
  EXPECT_EQ(station->chip.chipName, "ML630Q464");
  EXPECT_TRUE(station->mainImage.bytes == main);
  EXPECT_TRUE(station->eepImage == eep);
  EXPECT_TRUE(station->optionImage == option);
  for (const auto& [name, control] : settings)
    EXPECT_TRUE(station->window.At(name) == control) << name;
  EXPECT_EQ(Text("ProductionPanel"), "PRODUCTION  X-100 rev C");
}

}  // namespace
}  // namespace dravon::ui
