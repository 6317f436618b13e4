#include "ui/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdio>

#include "app/desk.h"
#include "app/dialogs.h"
#include "app/lifecycle.h"
#include "app/main_window.h"
#include "app/panel_binding.h"
#include "app/production_mode.h"
#include "app/project_commands.h"
#include "app/record_view.h"
#include "app/serial_numbers.h"
#include "app/startup.h"
#include "app/verify_diff.h"
#include "chips/catalogue.h"
#include "chips/option_dialogs.h"
#include "core/file_io.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "images/load_save.h"
#include "operations/command_registry.h"
#include "operations/commands.h"
#include "operations/discovery.h"
#include "operations/firmware_upgrade.h"
#include "operations/receive.h"
#include "persistence/log_files.h"
#include "persistence/project_file.h"
#include "qt/engine_timers.h"
#include "ui/gauge_bar.h"
#include "ui/hex_table_model.h"
#include "ui/qt_host.h"
#include "ui/spin_edit.h"

namespace dravon::ui {

using qt::FromQt;
using qt::ToQt;

namespace {

constexpr int kClientWidth = 917;
constexpr int kClientHeight = 587;
constexpr int kToolBarHeight = 41;
constexpr int kStatusHeight = 22;
constexpr int kRightColumnX = 344;
constexpr int kRightColumnWidth = 558;
constexpr int kMemoTop = 26;

QColor GaugeFill(GaugeColour colour) {
  return colour == GaugeColour::Red ? QColor(0xe0, 0x20, 0x20) : QColor(0x1e, 0x50, 0xe0);
}

template <typename A, typename B>
bool SameGauge(const A& a, const B& b) {
  return a.value == b.value && a.maximum == b.maximum && a.colour == b.colour;
}

QStringList ToQt(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items)
    list << dravon::qt::ToQt(item);
  return list;
}

}  // namespace

MainWindow::MainWindow(Station& station, std::string programDir, QWidget* parent)
    : QMainWindow(parent), station_(station), programDir_(std::move(programDir)) {
  BindPanel(station_);
  setObjectName(QStringLiteral("GenMFrmARM"));
  // An object file or a project dropped on the window loads as the menu's commands load it.
  setAcceptDrops(true);
  desk_ = ReadDesk(DataFolderOf(programDir_));
  // The operator of the last shift stays until someone else is named.
  if (station_.app.operatorName.empty()) station_.app.operatorName = desk_.operatorName;
  // Locked from the first paint on; what is wrong with the file is said once the window is up.
  production_ = LoadProductionStation(programDir_, station_.texts);
  station_.app.productionMode = production_.present ? 1 : 0;
  deskHost_ = dynamic_cast<DeskHost*>(&station_.host);
  if (deskHost_) deskHost_->Attach(&desk_, [this] { WriteDeskFile(); });
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);

  BuildMenus();

  auto* client = new QWidget(this);
  client_ = client;
  client->setObjectName(QStringLiteral("ClientArea"));
  // The classic size is the least: every control of the settings panel keeps its place.
  client->setMinimumSize(kClientWidth, kClientHeight - kStatusHeight);
  setCentralWidget(client);

  auto* toolBar = new QWidget(client);
  toolBar_ = toolBar;
  toolBar->setObjectName(QStringLiteral("PanelBtns"));
  toolBar->setGeometry(0, 0, kClientWidth, kToolBarHeight);
  auto* toolLayout = new QHBoxLayout(toolBar);
  toolLayout->setContentsMargins(4, 1, 4, 1);
  toolLayout->setSpacing(2);
  BuildToolBar();
  for (const char* name :
       {"SpdBtnExit", "SpdBtnOpen", "SpdBtnLoadMore", "SpdBtnLdPrj", "SpdBtnDownLoad", "AutoSpdBtn",
        "SpdBtnBlankChk", "SpdBtnErase", "SpdBtnProg", "SpdBtnVerify", "SpdBtnWrtOPB"}) {
    if (auto* b = findChild<QToolButton*>(name)) toolLayout->addWidget(b);
  }
  toolLayout->addStretch(1);

  viewPages_ = new QTabWidget(client);
  viewPages_->setObjectName(QStringLiteral("ViewPageCtrl"));
  viewPages_->setGeometry(0, kToolBarHeight, kClientWidth,
                          kClientHeight - kStatusHeight - kToolBarHeight);
  Bind("ViewPageCtrl", Kind::Tab, viewPages_);
  // In production mode: the released job and who runs it, beside the pages' tabs, on every page.
  auto* banners = new QWidget(viewPages_);
  auto* bannerLayout = new QHBoxLayout(banners);
  bannerLayout->setContentsMargins(0, 0, 6, 0);
  bannerLayout->setSpacing(24);
  for (const char* name : {"ProductionPanel", "OperatorPanel"}) {
    auto* label = new QLabel(banners);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Bind(name, Kind::Label, label);
    bannerLayout->addWidget(label);
  }
  viewPages_->setCornerWidget(banners, Qt::TopRightCorner);
  connect(viewPages_, &QTabWidget::currentChanged, this,
          [this](int index) { station_.window["ViewPageCtrl"].index = index; });

  auto* chipPage = new QWidget;
  chipPage->setObjectName(QStringLiteral("ChipSett"));
  viewPages_->addTab(chipPage, QString());
  Bind("ChipSett", Kind::Tab, chipPage, viewPages_);
  BuildChipSettingPage(chipPage);

  auto* flashPage = new QWidget;
  flashPage->setObjectName(QStringLiteral("TabSheetFlash"));
  viewPages_->addTab(flashPage, QString());
  Bind("TabSheetFlash", Kind::Tab, flashPage, viewPages_);
  mainModel_ = new HexTableModel(station_, HexGrid::MainFlash, this);
  QTableView* mainGrid = BuildHexGrid(flashPage, "HexViewer", mainModel_);
  // What the last failed verify of each channel read back, beside the image it differs from.
  auto* mainMenu = new QMenu(this);
  mainMenu->setObjectName(QStringLiteral("PopupMenuMain"));
  AddAction(mainMenu, "VerifyDiff1", {}, [this] { VerifyDiff1Click(station_); });
  mainGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(mainGrid, &QWidget::customContextMenuRequested, this,
          [mainMenu, mainGrid](const QPoint& at) { mainMenu->exec(mainGrid->mapToGlobal(at)); });

  auto* eepPage = new QWidget;
  eepPage->setObjectName(QStringLiteral("TabSheetEEP"));
  viewPages_->addTab(eepPage, QString());
  Bind("TabSheetEEP", Kind::Tab, eepPage, viewPages_);
  eepModel_ = new HexTableModel(station_, HexGrid::DataFlash, this);
  QTableView* eepGrid = BuildHexGrid(eepPage, "EEPDataView", eepModel_);
  eepMenu_ = new QMenu(this);
  eepMenu_->setObjectName(QStringLiteral("PopupMenuOTP"));
  AddAction(eepMenu_, "LoadFileOTP", {}, [this] { LoadEepDataFile1Click(station_); });
  eepGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(eepGrid, &QWidget::customContextMenuRequested, this,
          [this, eepGrid](const QPoint& at) { eepMenu_->exec(eepGrid->mapToGlobal(at)); });

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    statusPanels_[i] = new QLabel(status);
    statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    if (i < 2) statusPanels_[i]->setFixedWidth(180);
    status->addWidget(statusPanels_[i], i < 2 ? 0 : 1);
  }
  // The file's path takes the room the line server's panel leaves; shortened, whole in its tip.
  statusPanels_[2]->setMinimumWidth(80);
  statusPanels_[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusPanels_[2]->installEventFilter(this);
  // The line server's state, at the right end; hidden while the station works alone.
  auto* linePanel = new QLabel(status);
  status->addPermanentWidget(linePanel);
  Bind("LineServerPanel", Kind::Label, linePanel);
  setStatusBar(status);

  // Timer1: time-outs and time-based progress every 10 ms; Timer2: searching for programmers
  // every 50 ms until all have answered.
  timers_ = new qt::EngineTimers(station_, this);
  timers_->beforeTimer1 = [this] {
    // Only what the tick changed is worth a repaint: a busy channel waiting for its reply does
    // not move its bar.
    linesBeforeTick_ = station_.info.AddedCount();
    for (int k = 0; k < kChannelCount; ++k) {
      const Gauge& g = station_.channels[k].gauge;
      gaugesBeforeTick_[k] = {g.value, g.colour, g.revision};
    }
  };
  timers_->afterTimer1 = [this] { AfterTimer1(); };
  timers_->afterTimer2 = [this] { Repaint(); };

  qApp->installEventFilter(this);
  Repaint();
  // The client area starts at its classic size; the menu bar and the status bar come on top of
  // it. A remembered place replaces it, brought onto the screen as it is today.
  const QSize least(kClientWidth, kClientHeight - kStatusHeight + menuBar()->sizeHint().height() +
                                      status->sizeHint().height());
  setMinimumSize(least);
  resize(least);
  RestorePlace();
}

void MainWindow::RestorePlace() {
  const Desk& desk = desk_;
  if (!desk.window) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const ScreenRect r = ClampToScreen(
      desk.window->rect, {available.x(), available.y(), available.width(), available.height()},
      minimumWidth(), minimumHeight());
  setGeometry(r.x, r.y, r.width, r.height);
  if (desk.window->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::SavePlace() {
  // A maximised window is remembered with the place it goes back to.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  desk_.window =
      WindowPlace{{normal.x(), normal.y(), normal.width(), normal.height()}, isMaximized()};
  WriteDeskFile();
}

void MainWindow::KeepOperator() {
  if (desk_.operatorName == station_.app.operatorName) return;
  desk_.operatorName = station_.app.operatorName;
  WriteDeskFile();
}

bool MainWindow::LockedNow(const std::string& name) const {
  return station_.app.productionMode != 0 && IsLockedInProduction(name);
}

void MainWindow::RunCommand(const std::string& name, const std::function<void()>& handler) {
  Run([this, &name, &handler] {
    if (RefuseInProduction(station_, name) || !OperatorReady(station_, name)) return;
    handler();
  });
  KeepOperator();
}

void MainWindow::WriteDeskFile() {
  std::string error;
  // A folder the program may not write to costs only what the desk remembers.
  WriteDesk(DataFolderOf(programDir_), desk_, error);
}

// Called only when the command loaded the file it asked for.
void MainWindow::NoteOpened() {
  if (!deskHost_) return;
  if (auto opened = deskHost_->TakeOpened()) {
    NoteRecentFile(desk_, opened->kind, opened->path);
    WriteDeskFile();
  }
}

void MainWindow::RepaintRecentFiles() {
  if (shownRecent_ != desk_.recent) {
    for (QAction* old : recentActions_)
      delete old;
    recentActions_.clear();
    for (size_t i = 0; i < desk_.recent.size(); ++i) {
      QString path = dravon::qt::ToQt(desk_.recent[i].path);
      path.replace(QLatin1Char('&'), QStringLiteral("&&"));
      auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path), fileMenu_);
      action->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
      fileMenu_->insertAction(recentEnd_, action);
      connect(action, &QAction::triggered, this, [this, i] {
        Run([this, i] {
          if (OpenRecentFile(station_, desk_, i, &production_)) WriteDeskFile();
        });
      });
      recentActions_.push_back(action);
    }
    shownRecent_ = desk_.recent;
    recentEnd_->setVisible(!recentActions_.empty());
  }
  // Each entry can be chosen when its menu command can.
  for (size_t i = 0; i < recentActions_.size(); ++i) {
    const FileKind kind = desk_.recent[i].kind;
    const char* command = kind == FileKind::Project   ? "LoadFromProjectFile1"
                          : kind == FileKind::Release ? "OpenRelease1"
                                                      : "Execute1";
    recentActions_[i]->setEnabled(station_.window[command].enabled && !LockedNow(command));
  }
}

void MainWindow::LayOut() {
  // The settings panel keeps its size; the list and the bars take whatever room there is more.
  const QSize size = client_->size();
  extra_ = QSize(std::max(0, size.width() - kClientWidth),
                 std::max(0, size.height() - (kClientHeight - kStatusHeight)));
  toolBar_->setGeometry(0, 0, size.width(), kToolBarHeight);
  viewPages_->setGeometry(0, kToolBarHeight, size.width(), size.height() - kToolBarHeight);
  infoPanel_->setFixedWidth(kRightColumnWidth + extra_.width());
  RepaintGauges();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  if (line_ && station_.serialSource == line_->serials.get()) station_.serialSource = nullptr;
  // Widgets going away still signal (a spin box loses its focus); nothing may reach this
  // half-destroyed window then.
  for (QObject* child : findChildren<QObject*>())
    child->disconnect(this);
}

void MainWindow::Bind(const char* name, Kind kind, QObject* object, QTabWidget* tabs) {
  object->setObjectName(QString::fromLatin1(name));
  bindings_.push_back({name, kind, object, tabs, Control{}, false, false});
}

void MainWindow::Touched(const std::string& name) {
  for (Binding& b : bindings_)
    if (b.name == name) b.touched = true;
}

void MainWindow::Run(const std::function<void()>& handler) {
  // Only the commands that open an object file or a project take the dialog's choice.
  if (deskHost_) deskHost_->TakeOpened();
  handler();
  Repaint();
}

QLabel* MainWindow::AddLabel(QWidget* parent, const char* name, int x, int y, int w) {
  auto* label = new QLabel(parent);
  label->move(x, y);
  if (w > 0) label->setFixedWidth(w);
  Bind(name, Kind::Label, label);
  return label;
}

QAbstractButton* MainWindow::AddButton(QAbstractButton* button, const char* name,
                                       std::function<void()> handler) {
  Bind(name, Kind::Button, button);
  std::string key = name;
  if (handler)
    connect(button, &QAbstractButton::clicked, this,
            [this, key, handler] { RunCommand(key, handler); });
  return button;
}

QAbstractButton* MainWindow::AddCheck(QWidget* parent, const char* name, int x, int y, int w,
                                      std::function<void()> handler) {
  auto* box = new QCheckBox(parent);
  box->setGeometry(x, y, w, 20);
  Bind(name, Kind::Check, box);
  std::string key = name;
  connect(box, &QCheckBox::clicked, this, [this, key, handler](bool on) {
    // A refused click leaves the box as the engine has it.
    Touched(key);
    RunCommand(key, [this, key, handler, on] {
      station_.window[key].checked = on;
      FollowPanel(station_);
      if (handler) handler();
    });
  });
  return box;
}

QSpinBox* MainWindow::AddSpin(QWidget* parent, const char* name, int x, int y, int w) {
  auto* spin = new SpinEdit(parent);
  spin->setGeometry(x, y, w, 22);
  Bind(name, Kind::Spin, spin);
  std::string key = name;
  auto follow = [this, key, spin] {
    Touched(key);
    if (LockedNow(key)) return;
    Control& c = station_.window[key];
    c.number = SpinBoxValue(FromQt(spin->cleanText()), c.minimum, c.maximum);
    FollowPanel(station_);
    Touched(key);
  };
  // Typing that is not a number yet (empty, "5" below the minimum) reads as the minimum, and
  // arrows and wheel change the value directly.
  connect(spin->Editor(), &QLineEdit::textEdited, this, follow);
  connect(spin, &QSpinBox::valueChanged, this, follow);
  connect(spin, &QSpinBox::editingFinished, this, [this, key] {
    Touched(key);
    Repaint();
  });
  return spin;
}

QLineEdit* MainWindow::AddEdit(QWidget* parent, const char* name, int x, int y, int w) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(x, y, w, 22);
  Bind(name, Kind::Edit, edit);
  std::string key = name;
  connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
    Touched(key);
    if (!LockedNow(key)) station_.window[key].text = FromQt(text);
  });
  connect(edit, &QLineEdit::editingFinished, this, [this, key] { Touched(key); });
  return edit;
}

QGroupBox* MainWindow::AddRadio(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* box = new QGroupBox(parent);
  box->setGeometry(x, y, w, h);
  // Two choices stack; three sit in two columns so the longer captions fit.
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->setSpacing(0);
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString::fromLatin1(name) + "Buttons");
  Bind(name, Kind::Radio, box);
  std::string key = name;
  connect(group, &QButtonGroup::idClicked, this, [this, key](int id) {
    Touched(key);
    RunCommand(key, [this, key, id] {
      station_.window[key].index = id;
      FollowPanel(station_);
    });
  });
  return box;
}

QAction* MainWindow::AddAction(QMenu* menu, const char* name, QKeySequence shortcut,
                               std::function<void()> handler) {
  QAction* action = menu->addAction(QString());
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  Bind(name, Kind::Action, action);
  std::string key = name;
  if (handler)
    connect(action, &QAction::triggered, this, [this, key, handler] { RunCommand(key, handler); });
  return action;
}

void MainWindow::BuildToolBar() {
  struct Tool {
    const char* name;
    QStyle::StandardPixmap icon;
    std::function<void()> handler;
  };
  const Tool tools[] = {
      {"SpdBtnExit", QStyle::SP_DialogCloseButton, [this] { SpdBtnExitClick(station_); }},
      {"SpdBtnOpen", QStyle::SP_DialogOpenButton,
       [this] {
         if (FileOpenBtnClick(station_)) NoteOpened();
       }},
      {"SpdBtnLoadMore", QStyle::SP_FileDialogNewFolder,
       [this] {
         if (SpdBtnLoadMoreClick(station_)) NoteOpened();
       }},
      {"SpdBtnLdPrj", QStyle::SP_DirOpenIcon,
       [this] {
         if (SpdBtnLdPrjClick(station_)) NoteOpened();
       }},
      {"SpdBtnDownLoad", QStyle::SP_ArrowDown, [this] { SpdBtnDownLoadClick(station_); }},
      {"AutoSpdBtn", QStyle::SP_MediaPlay, [this] { AutoSpdBtnClick(station_); }},
      {"SpdBtnBlankChk", QStyle::SP_FileIcon, [this] { SpdBtnBlankChkClick(station_); }},
      {"SpdBtnErase", QStyle::SP_TrashIcon, [this] { SpdBtnEraseClick(station_); }},
      {"SpdBtnProg", QStyle::SP_ArrowRight, [this] { SpdBtnProgClick(station_); }},
      {"SpdBtnVerify", QStyle::SP_DialogApplyButton, [this] { SpdBtnVerifyClick(station_); }},
      {"SpdBtnWrtOPB", QStyle::SP_FileDialogDetailedView, [this] { SpdBtnWrtOPBClick(station_); }},
  };
  for (const Tool& t : tools) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(style()->standardIcon(t.icon));
    button->setFixedHeight(kToolBarHeight - 4);
    AddButton(button, t.name, t.handler);
  }
}

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  auto addMenu = [this, bar](const char* name) {
    QMenu* menu = bar->addMenu(QString());
    Bind(name, Kind::Menu, menu);
    return menu;
  };
  QMenu* file = addMenu("File1");
  fileMenu_ = file;
  AddAction(file, "OpenRelease1", {}, [this] {
    if (OpenReleaseClick(station_, production_)) NoteOpened();
  });
  AddAction(file, "Execute1", QKeySequence(Qt::Key_F3), [this] {
    if (FileOpenBtnClick(station_)) NoteOpened();
  });
  AddAction(file, "LoadEepDataFile1", {}, [this] { LoadEepDataFile1Click(station_); });
  file->addSeparator();
  AddAction(file, "SaveFile1", QKeySequence(Qt::Key_F2), [this] { FileSaveBtnClick(station_); });
  AddAction(file, "SaveEepDatatoFile1", {}, [this] { SaveEepDatatoFile1Click(station_); });
  file->addSeparator();
  AddAction(file, "SavetoProjectFile1", QKeySequence(Qt::CTRL | Qt::Key_F2),
            [this] { SavetoProjectFile1Click(station_); });
  AddAction(file, "LoadFromProjectFile1", QKeySequence(Qt::CTRL | Qt::Key_F3), [this] {
    if (SpdBtnLdPrjClick(station_)) NoteOpened();
  });
  file->addSeparator();
  AddAction(file, "ShowChipOptionData1", {}, [this] { ShowChipOptionData1Click(station_); });
  AddAction(file, "ConfigLogFile1", {}, [this] { ConfigLogFile1Click(station_); });
  AddAction(file, "ProductionRecord1", {}, [this] { ProductionRecord1Click(station_); });
  file->addSeparator();
  AddAction(file, "Operator1", {}, [this] { AskOperator(station_); });
  AddAction(file, "LeaveProduction1", {}, [this] { LeaveProductionMode(station_, production_); });
  file->addSeparator();
  // The recent files come here, most recent first.
  recentEnd_ = file->addSeparator();
  recentEnd_->setVisible(false);
  AddAction(file, "Exit1", QKeySequence(Qt::CTRL | Qt::Key_X),
            [this] { SpdBtnExitClick(station_); });

  // The programmer commands, from their table.
  QMenu* command = addMenu("Execute2");
  QMenu* read = addMenu("ReadCommand");
  for (const ProgrammerCommand& row : ProgrammerCommands()) {
    QMenu* menu = row.menu == CommandMenu::Command ? command : read;
    if (row.separatorBefore) menu->addSeparator();
    const ProgrammerCommand* entry = &row;
    AddAction(menu, row.control,
              QKeySequence(QString::fromLatin1(row.shortcut), QKeySequence::PortableText),
              [this, entry] {
                RunProgrammerCommand(station_, *entry);
                if (entry->searchesAfter && station_.app.upgradePending) timers_->KeepSearching();
              });
  }

  QAction* offline = bar->addAction(QString());
  Bind("StartOfflineProgrm1", Kind::Action, offline);
  connect(offline, &QAction::triggered, this, [this] {
    RunCommand("StartOfflineProgrm1", [this] { StartOfflineProgrm1Click(station_); });
  });

  QMenu* help = addMenu("Help1");
  AddAction(help, "About1", QKeySequence(Qt::Key_F1), [this] { About1Click(station_); });

  infoMenu_ = new QMenu(this);
  infoMenu_->setObjectName(QStringLiteral("PopupMenu2"));
  AddAction(infoMenu_, "ClearInformation1", {}, [this] { ClearInformation1Click(station_); });
  AddAction(infoMenu_, "CopytoCli1", {}, [this] {
    // A selection over several lines separates them with U+2029; the clipboard wants breaks.
    QString text = infoMemo_->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    CopytoCli1Click(station_, FromQt(text));
  });
}

void MainWindow::BuildChipSettingPage(QWidget* page) {
  auto* chip = new QGroupBox(page);
  chip->setGeometry(4, 2, 332, 196);
  Bind("GroupBoxChip", Kind::Group, chip);
  BuildChipGroup(chip);

  auto* cfg = new QGroupBox(page);
  cfg->setGeometry(4, 200, 332, 220);
  Bind("GroupBoxCfg", Kind::Group, cfg);
  BuildConfigGroup(cfg);

  auto* com = new QGroupBox(page);
  com->setGeometry(4, 422, 332, 64);
  Bind("GroupBoxCom", Kind::Group, com);
  BuildCommGroup(com);

  QLabel* panel = AddLabel(page, "InfoPanel", kRightColumnX, 2, kRightColumnWidth);
  infoPanel_ = panel;
  panel->setFixedHeight(22);
  panel->setStyleSheet(QStringLiteral("color: #d00000; font-weight: bold;"));

  infoMemo_ = new QPlainTextEdit(page);
  infoMemo_->setObjectName(QStringLiteral("InfoMemo"));
  infoMemo_->setReadOnly(true);
  infoMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A long line wraps at the list's width: read without a sideways scroll bar.
  infoMemo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A shift adds hundreds of thousands of lines: the view keeps the newest, the journal all.
  infoMemo_->setMaximumBlockCount(static_cast<int>(kKeptInfoLines));
  echoInfo_ = qEnvironmentVariableIsSet("DRAVONPROG_ECHO_INFO");
  infoMemo_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(infoMemo_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { infoMenu_->exec(infoMemo_->mapToGlobal(at)); });

  for (int k = 0; k < kChannelCount; ++k) {
    auto* bar = new GaugeBar(page);
    bar->setObjectName(QStringLiteral("Gauge%1").arg(k + 1));
    bar->SetGauge(0, 100, GaugeFill(GaugeColour::Blue));
    gauges_[k] = bar;
  }
  // Placed with the bars, from the engine's layout.
  totals_ = AddLabel(page, "LabelTotals", kRightColumnX, 0, kRightColumnWidth);
}

void MainWindow::BuildChipGroup(QGroupBox* box) {
  AddLabel(box, "LabelMcu", 8, 24);
  QLineEdit* mcu = AddEdit(box, "MCUNameEdit", 86, 20, 200);
  mcu->setReadOnly(true);
  auto* dev = new QPushButton(QStringLiteral("..."), box);
  dev->setGeometry(290, 20, 32, 22);
  AddButton(dev, "DevButton", [this] { DevButtonClick(station_); });
  // The chip facts get a line of their own: the widest memory map is wider than the room
  // beside the caption.
  AddLabel(box, "LabelCpInf", 8, 46);
  AddLabel(box, "DpCpInfX", 20, 66, 302);
  AddRadio(box, "RadioGpVolt", 8, 84, 150, 58);
  AddRadio(box, "RadioGrpSpdF", 168, 84, 154, 58);
  AddCheck(box, "ChkBoxErsEEP", 8, 146, 156);
  AddCheck(box, "ChkBoxPrgEEP", 168, 146, 154);
  AddCheck(box, "CheckBoxOpt", 8, 170, 156);
  auto* option = new QPushButton(box);
  option->setGeometry(168, 168, 154, 24);
  AddButton(option, "BtnOptionCfg", [this] { BtnOptionCfgClick(station_); });
}

void MainWindow::BuildConfigGroup(QGroupBox* box) {
  auto* tabs = new QTabWidget(box);
  tabs->setGeometry(6, 18, 320, 196);
  Bind("PageControlSet", Kind::Tab, tabs);
  connect(tabs, &QTabWidget::currentChanged, this,
          [this](int index) { station_.window["PageControlSet"].index = index; });

  auto* cp = new QWidget;
  tabs->addTab(cp, QString());
  Bind("TabSheetCP", Kind::Tab, cp, tabs);
  AddLabel(cp, "LabelMaxNum", 6, 10);
  AddSpin(cp, "SpinEditNum", 150, 6, 150);
  AddCheck(cp, "CheckBoxCtrl", 6, 34, 160, [this] { CheckBoxCtrlClick(station_); });
  AddCheck(cp, "ChkBoxBlkEr", 170, 34, 136);
  AddCheck(cp, "ChkBoxRunSHT", 6, 58, 180);
  AddSpin(cp, "SpinEditRTM", 200, 56, 100);
  AddCheck(cp, "ChkBoxAuto", 6, 82, 200, [this] { ChkBoxAutoClick(station_); });
  AddLabel(cp, "LabelTimIn", 6, 110);
  AddSpin(cp, "SpinEditIn", 200, 106, 100);
  AddLabel(cp, "LabelTimOut", 6, 138);
  AddSpin(cp, "SpinEditOut", 200, 134, 100);

  auto* sn = new QWidget;
  tabs->addTab(sn, QString());
  Bind("TabSheetSN", Kind::Tab, sn, tabs);
  // Room for the Chinese captions before each field, and for 0xFFFF in the gain.
  AddLabel(sn, "LabelSNC", 6, 10);
  AddEdit(sn, "SNEdit1", 86, 6, 88);
  AddLabel(sn, "LabelSnGain", 180, 10);
  AddEdit(sn, "GainEdit", 256, 6, 52);
  AddLabel(sn, "LabelSNAddr", 6, 38);
  AddEdit(sn, "AddrEdit", 86, 34, 88);
  AddCheck(sn, "SNOrderChk", 6, 62, 150);
  AddCheck(sn, "CheckBoxSN", 158, 62, 150, [this] { CheckBoxSNClick(station_); });
  AddCheck(sn, "ChkBoxPCSN", 6, 86, 150);
  AddCheck(sn, "ChkBoxSNDP", 158, 86, 150, [this] { ChkBoxSNDPClick(station_); });
  auto* fill = new QPushButton(sn);
  fill->setGeometry(6, 112, 150, 24);
  AddButton(fill, "ButtonCfgSN", [this] { ButtonCfgSNClick(station_); });
  AddLabel(sn, "LabelDEVA", 6, 146);
  AddEdit(sn, "EditDevAdr", 110, 142, 44);

  auto* sg = new QWidget;
  tabs->addTab(sg, QString());
  Bind("TabSheetSG", Kind::Tab, sg, tabs);
  AddCheck(sg, "ChkBoxVDD", 6, 6, 300);
  AddCheck(sg, "CheckBoxRun", 6, 30, 300);
  AddLabel(sg, "LabelPowUp", 6, 60);
  AddSpin(sg, "SpinEditVddTim", 150, 56, 90);
  AddLabel(sg, "LabelPowDW", 6, 88);
  AddSpin(sg, "SpinEditPWDTim", 150, 84, 90);
  AddRadio(sg, "RadioGrpRST", 6, 108, 300, 58);
}

void MainWindow::BuildCommGroup(QGroupBox* box) {
  AddLabel(box, "LabelSelDev", 8, 26);
  auto* combo = new QComboBox(box);
  combo->setGeometry(110, 22, 110, 24);
  combo->setEditable(false);
  Bind("ComboBoxCOM", Kind::Combo, combo);
  connect(combo, &QComboBox::activated, this,
          [this](int index) { station_.window["ComboBoxCOM"].index = index; });
  auto* find = new QPushButton(box);
  find->setGeometry(226, 20, 100, 28);
  AddButton(find, "BitBtnFindDev", [this] {
    BitBtnFindDevClick(station_);
    // A new search keeps looking, as at start-up, until every listed port has answered.
    timers_->KeepSearching();
  });
}

QTableView* MainWindow::BuildHexGrid(QWidget* page, const char* name, HexTableModel* model) {
  auto* grid = new QTableView(page);
  grid->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(grid);
  grid->setModel(model);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(20);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  grid->setFont(mono);
  grid->horizontalHeader()->setFont(mono);
  // Never narrower than the classic layout, wide enough for the font in use.
  QFontMetrics metrics(mono);
  auto width = [&metrics](const char* sample, int least) {
    return std::max(least, metrics.horizontalAdvance(QLatin1String(sample)) + 10);
  };
  grid->horizontalHeader()->setDefaultSectionSize(width("FF", 25));
  grid->horizontalHeader()->resizeSection(0, width("0x00000000", 73));
  grid->horizontalHeader()->resizeSection(kHexColumns - 1, width("0123456789ABCDEF", 130));
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return grid;
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (started_) return;
  started_ = true;
  // A released job named on the command line is opened as a dropped one is; a production
  // station takes nothing else from there.
  std::string named;
  std::vector<std::string>& arguments = station_.app.arguments;
  if (!arguments.empty() && (station_.app.productionMode || IsReleasedJobPath(arguments[0]))) {
    named = arguments[0];
    arguments.clear();
  }
  Run([this, &named] {
    FormShow(station_, programDir_);
    StartProductionMode(station_, production_);
    if (!named.empty() && OpenDroppedFile(station_, desk_, named, &production_)) WriteDeskFile();
  });
  timers_->Start();
  // A production shift starts with the operator's name, asked once the window is up.
  if (station_.app.productionMode && station_.app.operatorName.empty()) {
    QMetaObject::invokeMethod(
        this, [this] { RunCommand("Operator1", [this] { AskOperator(station_); }); },
        Qt::QueuedConnection);
  }
}

void MainWindow::StartLine() {
  if (line_) return;
  Run([this] { line_ = StartLineLink(station_, station_.record.path); });
}

void MainWindow::FollowRecord() {
  timers_->afterCommits = [this] { Repaint(); };
  timers_->WakeOnCommits();
}

void MainWindow::ScheduleRepaint() {
  repaintDue_ = true;
}

void MainWindow::AfterTimer1() {
  bool moved = linesBeforeTick_ != station_.info.AddedCount();
  for (int k = 0; k < kChannelCount; ++k) {
    const Gauge& g = station_.channels[k].gauge;
    const GaugeMark& before = gaugesBeforeTick_[k];
    moved = moved || g.value != before.value || g.colour != before.colour ||
            g.revision != before.revision;
  }
  if (line_ && ++lineTicks_ >= 5) {
    lineTicks_ = 0;
    moved = LineLinkTimer(station_, *line_) || moved;
  }
  // Repaints ride on every eighth tick: 12.5 a second keeps bars and list moving smoothly enough
  // for the eye, and costs no wake-ups of its own.
  // What the engine decided meanwhile (a port lost, a programmer answering) goes on the window.
  moved = ShowStationState(station_) || moved;
  repaintDue_ = repaintDue_ || moved;
  if (repaintDue_ && ++ticksSincePaint_ >= kTicksPerRepaint) Repaint();
}

namespace {

// One local file is what a drop may bring; anything else is not taken.
QString DroppedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  // Loaded after the drop has been delivered: the boxes it may show must not run inside the
  // drag and drop's own loop.
  const std::string path = FromQt(QDir::toNativeSeparators(file));
  QMetaObject::invokeMethod(
      this,
      [this, path] {
        Run([this, path] {
          if (OpenDroppedFile(station_, desk_, path, &production_)) WriteDeskFile();
        });
      },
      Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    if (!FormCloseQuery(station_)) {
      event->ignore();
      return;
    }
    closing_ = true;
    FormClose(station_);
    if (line_) StopLineLink(station_, *line_);
    SavePlace();
  }
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter typed anywhere in the window, also in an edit field, runs Auto once per press; the key
  // goes on. An unaccepted key travels up to the parents as the same event, so a press is taken
  // at its first receiver only. Auto runs after the key's delivery, never inside it: a box it
  // opens would otherwise take the key's release, and the rest of the delivery would look like
  // a new press.
  //
  // A held Enter runs nothing more: X repeats it as a release and a press with one time stamp,
  // which Qt marks as a repeat only when it finds both queued at once, so such a pair from the
  // system (it carries the key's scan code) is a repeat too. A press while an Enter's Auto is
  // still to start, or starting, does nothing either.
  if (watched == client_ && event->type() == QEvent::Resize) LayOut();
  if (watched == statusPanels_[2] && event->type() == QEvent::Resize) RepaintStatusBar();
  const auto isEnter = [](const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  };
  if (event->type() == QEvent::KeyRelease) {
    enterPress_ = nullptr;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isEnter(key)) {
      enterReleasedAt_ = key->timestamp();
      enterReleaseScanCode_ = key->nativeScanCode();
    }
  }
  if (event->type() == QEvent::KeyPress && event != enterPress_) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isEnter(key) && widget && widget->window() == this) {
      enterPress_ = event;
      const bool systemRepeat = key->nativeScanCode() != 0 &&
                                key->nativeScanCode() == enterReleaseScanCode_ &&
                                key->timestamp() == enterReleasedAt_;
      if (!key->isAutoRepeat() && !systemRepeat && !enterRunQueued_) {
        enterRunQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              enterPress_ = nullptr;
              RunCommand("FormKeyPress", [this] { FormKeyPress(station_, 13); });
              enterRunQueued_ = false;
            },
            Qt::QueuedConnection);
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Repaint() {
  repaintDue_ = false;
  ticksSincePaint_ = 0;
  ShowStationState(station_);
  setWindowTitle(dravon::qt::ToQt(station_.window.caption));
  for (Binding& b : bindings_)
    PaintBinding(b);
  RepaintInfoList();
  RepaintGauges();
  RepaintStatusBar();
  RepaintRecentFiles();
  mainModel_->Refresh();
  eepModel_->Refresh();
  emit Repainted();
}

void MainWindow::PaintBinding(Binding& b) {
  const Control* found = station_.window.Find(b.name);
  if (!found) return;
  const Control& c = *found;
  // Widgets the engine did not change are left alone; spin boxes and edits the operator typed
  // into are compared with what they show, and a page control with the page it shows.
  const bool operatorSets = b.touched || (b.kind == Kind::Tab && b.tabs == nullptr);
  const bool locked = LockedNow(b.name);
  if (b.painted && c == b.shown && locked == b.locked && !operatorSets) return;
  b.painted = true;
  b.locked = locked;
  // Production mode locks what changes the job, whatever the engine's own rule says.
  const bool enabled = c.enabled && !locked;
  b.touched = false;
  b.shown = c;
  const QString caption = dravon::qt::ToQt(c.caption);
  const QString hint = dravon::qt::ToQt(c.hint);
  QSignalBlocker block(b.object);
  switch (b.kind) {
    case Kind::Label: {
      auto* w = static_cast<QLabel*>(b.object);
      w->setText(caption);
      w->adjustSize();
      w->setVisible(c.visible);
      w->setEnabled(enabled);
      break;
    }
    case Kind::Button:
    case Kind::Check: {
      auto* w = static_cast<QAbstractButton*>(b.object);
      if (!caption.isEmpty()) w->setText(caption);
      w->setToolTip(hint);
      if (b.kind == Kind::Check) w->setChecked(c.checked);
      w->setVisible(c.visible);
      w->setEnabled(enabled);
      break;
    }
    case Kind::Radio: {
      auto* box = static_cast<QGroupBox*>(b.object);
      box->setTitle(caption);
      box->setToolTip(hint);
      auto* group = box->findChild<QButtonGroup*>();
      QStringList items = ToQt(c.items);
      QList<QAbstractButton*> buttons = group->buttons();
      bool same = buttons.size() == items.size();
      for (qsizetype i = 0; same && i < items.size(); ++i)
        same = buttons[i]->text() == items[i];
      if (!same) {
        for (QAbstractButton* old : buttons)
          delete old;
        for (qsizetype i = 0; i < items.size(); ++i) {
          auto* radio = new QRadioButton(items[i], box);
          radio->setObjectName(
              QStringLiteral("%1Item%2").arg(QString::fromStdString(b.name)).arg(i));
          group->addButton(radio, int(i));
          auto* grid = static_cast<QGridLayout*>(box->layout());
          if (items.size() > 2) {
            grid->addWidget(radio, int(i) / 2, int(i) % 2);
          } else {
            grid->addWidget(radio, int(i), 0);
          }
        }
      }
      if (QAbstractButton* chosen = group->button(c.index)) {
        chosen->setChecked(true);
      } else if (QAbstractButton* current = group->checkedButton()) {
        group->setExclusive(false);
        current->setChecked(false);
        group->setExclusive(true);
      }
      box->setVisible(c.visible);
      box->setEnabled(enabled);
      break;
    }
    case Kind::Spin: {
      auto* w = static_cast<QSpinBox*>(b.object);
      // Setting an unchanged range still repaints the box: only changes are passed on.
      if (w->minimum() != int(c.minimum) || w->maximum() != int(c.maximum))
        w->setRange(int(c.minimum), int(c.maximum));
      if (w->singleStep() != int(c.step)) w->setSingleStep(int(c.step));
      // Text the operator is typing stays while it reads as the value ("7" on the way to 700
      // reads as the minimum); only a value the engine changed is written over it.
      const int64_t value = SpinEditValue(c);
      const QString typed = w->cleanText();
      const bool reads = SpinBoxValue(FromQt(typed), c.minimum, c.maximum) == value &&
                         (!typed.isEmpty() || w->hasFocus());
      if (!reads || (!w->hasFocus() && w->value() != value)) w->setValue(int(value));
      w->setVisible(c.visible);
      w->setEnabled(enabled);
      break;
    }
    case Kind::Edit: {
      auto* w = static_cast<QLineEdit*>(b.object);
      // The limit is for typing: what the program puts into a field is shown whole, since a
      // cut text would be read back as another value.
      QString text = dravon::qt::ToQt(c.text);
      if (c.maxLength > 0 && !w->isReadOnly())
        w->setMaxLength(std::max(c.maxLength, int(text.size())));
      if (w->text() != text) w->setText(text);
      w->setVisible(c.visible);
      w->setEnabled(enabled);
      break;
    }
    case Kind::Combo: {
      auto* w = static_cast<QComboBox*>(b.object);
      QStringList items = ToQt(c.items);
      QStringList shown;
      for (int i = 0; i < w->count(); ++i)
        shown << w->itemText(i);
      if (shown != items) {
        w->clear();
        w->addItems(items);
      }
      w->setPlaceholderText(dravon::qt::ToQt(c.text));
      w->setCurrentIndex(c.index);
      w->setVisible(c.visible);
      w->setEnabled(enabled);
      break;
    }
    case Kind::Group:
      static_cast<QGroupBox*>(b.object)->setTitle(caption);
      break;
    case Kind::Action: {
      auto* a = static_cast<QAction*>(b.object);
      a->setText(caption);
      a->setVisible(c.visible);
      a->setEnabled(enabled);
      break;
    }
    case Kind::Menu: {
      auto* m = static_cast<QMenu*>(b.object);
      m->setTitle(caption);
      m->menuAction()->setVisible(c.visible);
      break;
    }
    case Kind::Tab: {
      if (b.tabs == nullptr) {
        auto* tabs = static_cast<QTabWidget*>(b.object);
        if (c.index >= 0 && c.index < tabs->count() && tabs->currentIndex() != c.index) {
          tabs->setCurrentIndex(c.index);
        }
      } else {
        int at = b.tabs->indexOf(static_cast<QWidget*>(b.object));
        QSignalBlocker blockTabs(b.tabs);
        b.tabs->setTabText(at, caption);
        b.tabs->setTabVisible(at, c.visible);
      }
      break;
    }
  }
}

void MainWindow::RepaintInfoList() {
  const InfoList& info = station_.info;
  if (info.ClearCount() != shownClears_) {
    infoMemo_->clear();
    shownClears_ = info.ClearCount();
    shownLines_ = info.AddedCount() - info.CountSinceClear();
  }
  const uint64_t added = info.AddedCount();
  if (shownLines_ == added) return;
  // Only what the view keeps is worth drawing; the journal holds the rest.
  const auto& lines = info.Lines();
  const size_t fresh =
      static_cast<size_t>(std::min<uint64_t>({added - shownLines_, lines.size(), kKeptInfoLines}));
  QString text;
  for (size_t i = lines.size() - fresh; i < lines.size(); ++i) {
    if (i != lines.size() - fresh) text += QLatin1Char('\n');
    text += dravon::qt::ToQt(lines[i]);
  }
  // One append for the batch: the document lays out and trims its oldest blocks once.
  infoMemo_->appendPlainText(text);
  if (echoInfo_) {
    for (size_t i = lines.size() - fresh; i < lines.size(); ++i) {
      std::fwrite(lines[i].data(), 1, lines[i].size(), stdout);
      std::fputc('\n', stdout);
    }
    std::fflush(stdout);
  }
  shownLines_ = added;
  // The newest line is the one the operator needs to see.
  infoMemo_->verticalScrollBar()->setValue(infoMemo_->verticalScrollBar()->maximum());
}

namespace {

// Runs at every repaint: a widget already in place is not moved again.
void Place(QWidget* widget, const QRect& rect) {
  if (widget->geometry() != rect) widget->setGeometry(rect);
}

}  // namespace

void MainWindow::RepaintGauges() {
  static const std::array<std::string, kChannelCount> kGaugeNames = [] {
    std::array<std::string, kChannelCount> names;
    for (int k = 0; k < kChannelCount; ++k)
      names[k] = "Gauge" + std::to_string(k + 1);
    return names;
  }();
  const Control& memo = station_.window["InfoMemo"];
  const int width = kRightColumnWidth + extra_.width();
  const int down = extra_.height();
  Place(infoMemo_, QRect(kRightColumnX, kMemoTop, width, std::max(memo.height, 40) + down));
  for (int k = 0; k < kChannelCount; ++k) {
    GaugeBar* bar = gauges_[k];
    const Control& place = station_.window[kGaugeNames[k]];
    bar->setVisible(place.visible);
    if (place.top >= 0) Place(bar, QRect(kRightColumnX, place.top + down, width, place.height));
    const Gauge& g = station_.channels[k].gauge;
    ShownGauge& shown = shownGauges_[k];
    if (g.revision != shown.revision) {
      bar->SetTexts(dravon::qt::ToQt(g.caption), dravon::qt::ToQt(g.tally));
      shown.revision = g.revision;
    }
    if (SameGauge(g, shown)) continue;
    bar->SetGauge(g.value, g.maximum, GaugeFill(g.colour));
    shown.value = g.value;
    shown.maximum = g.maximum;
    shown.colour = g.colour;
  }
  const Control& totals = station_.window["LabelTotals"];
  if (totals.top >= 0)
    Place(totals_, QRect(kRightColumnX, totals.top + down, width, totals.height));
}

void MainWindow::RepaintStatusBar() {
  for (int i = 0; i < 3; ++i) {
    QLabel* panel = statusPanels_[i];
    const QString full = dravon::qt::ToQt(station_.window.statusPanels[i]);
    QString text = full;
    if (i == 2) {
      text = panel->fontMetrics().elidedText(full, Qt::ElideMiddle, panel->width());
      if (panel->toolTip() != full) panel->setToolTip(full);
    }
    if (panel->text() != text) panel->setText(text);
  }
}

}  // namespace dravon::ui
