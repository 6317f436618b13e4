// The main window: widgets named after the engine's controls, painted from the window model,
// with operator input copied into the model before the engine's handlers run.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/desk.h"
#include "app/line_link.h"
#include "core/station.h"
#include "release/release.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace dravon::qt {
class EngineTimers;
}

namespace dravon::ui {

class GaugeBar;
class HexTableModel;

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(Station& station, std::string programDir, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Brings every widget in line with the engine's records; called after each engine call.
  void Repaint();
  // Runs an engine handler with the operator's input already in the model, then repaints.
  void Run(const std::function<void()>& handler);
  // A repaint with the next repainting tick (every 80 ms), for events that come often
  // (received bytes).
  void ScheduleRepaint();
  // The station's place on the line (DravonLine.conf), once its production record is open.
  void StartLine();
  // Once the production record is open: each commit of its writer repaints at once what waited
  // for it.
  void FollowRecord();
  // Runs a named command of the window as its menu item, button or key does: refused while
  // production mode locks it, and asking for the operator first where it runs chips.
  void RunCommand(const std::string& name, const std::function<void()>& handler);

 signals:
  // The widgets show the engine's records as they are now.
  void Repainted();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  enum class Kind { Label, Button, Check, Radio, Spin, Edit, Combo, Group, Action, Menu, Tab };
  struct Binding {
    std::string name;
    Kind kind;
    QObject* object;
    QTabWidget* tabs = nullptr;  // for Tab: the page control holding the page
    Control shown;               // what the widget shows now
    bool painted = false;
    bool locked = false;  // shown locked by production mode
    // The operator typed into it since it was last painted: what it shows may no longer be
    // what the engine holds, even where the engine's control did not change.
    bool touched = false;
  };
  // Marks the binding of that name as typed into.
  void Touched(const std::string& name);

  void BuildToolBar();
  void BuildMenus();
  void BuildChipSettingPage(QWidget* page);
  void BuildChipGroup(QGroupBox* box);
  void BuildConfigGroup(QGroupBox* box);
  void BuildCommGroup(QGroupBox* box);
  QTableView* BuildHexGrid(QWidget* page, const char* name, HexTableModel* model);

  QLabel* AddLabel(QWidget* parent, const char* name, int x, int y, int w = -1);
  QAbstractButton* AddButton(QAbstractButton* button, const char* name,
                             std::function<void()> handler);
  QAbstractButton* AddCheck(QWidget* parent, const char* name, int x, int y, int w,
                            std::function<void()> handler = {});
  QSpinBox* AddSpin(QWidget* parent, const char* name, int x, int y, int w);
  QLineEdit* AddEdit(QWidget* parent, const char* name, int x, int y, int w);
  QGroupBox* AddRadio(QWidget* parent, const char* name, int x, int y, int w, int h);
  QAction* AddAction(QMenu* menu, const char* name, QKeySequence shortcut,
                     std::function<void()> handler);
  void Bind(const char* name, Kind kind, QObject* object, QTabWidget* tabs = nullptr);

  void PaintBinding(Binding& b);
  void RepaintInfoList();
  void RepaintGauges();
  void RepaintStatusBar();

  void AfterTimer1();
  // Places the page control, the list and the bars for the client area's size.
  void LayOut();
  void RestorePlace();
  void SavePlace();
  void WriteDeskFile();
  // The operator the station names now, kept in the desk file when it changed.
  void KeepOperator();
  // Locked by production mode now.
  bool LockedNow(const std::string& name) const;
  // The file just chosen in an open dialog goes first in the recent files.
  void NoteOpened();
  void RepaintRecentFiles();

  Station& station_;
  std::string programDir_;
  qt::EngineTimers* timers_ = nullptr;
  // What Timer1's tick may change, as it was before the tick.
  uint64_t linesBeforeTick_ = 0;
  // What a tick may change of a bar; the texts are compared by their revision.
  struct GaugeMark {
    int32_t value = 0;
    GaugeColour colour = GaugeColour::Blue;
    uint32_t revision = 0;
  };
  std::array<GaugeMark, kChannelCount> gaugesBeforeTick_{};
  // The line server, when DravonLine.conf names one; its state is looked at every fifth tick.
  std::unique_ptr<LineLink> line_;
  int lineTicks_ = 0;
  static constexpr int kTicksPerRepaint = 8;
  bool repaintDue_ = false;
  int ticksSincePaint_ = 0;
  bool started_ = false;
  bool closing_ = false;
  const QEvent* enterPress_ = nullptr;  // the Enter press being delivered
  bool enterRunQueued_ = false;         // an Enter's Auto waits to run or is running
  // The last Enter release from the system: X repeats a held key as a release and a press that
  // share one time stamp.
  quint64 enterReleasedAt_ = 0;
  quint32 enterReleaseScanCode_ = 0;
  std::vector<Binding> bindings_;
  Desk desk_;
  // The station file read at start: production mode, the keys it trusts, the engineer's
  // password as a hash.
  ProductionStation production_;
  DeskHost* deskHost_ = nullptr;  // the station's host when it remembers folders
  QMenu* fileMenu_ = nullptr;
  QAction* recentEnd_ = nullptr;  // the separator after the recent files
  std::vector<QAction*> recentActions_;
  std::vector<RecentFile> shownRecent_;
  QWidget* client_ = nullptr;
  QWidget* toolBar_ = nullptr;
  QLabel* infoPanel_ = nullptr;
  // How much larger than the classic client area the window is.
  QSize extra_{0, 0};
  QTabWidget* viewPages_ = nullptr;
  QPlainTextEdit* infoMemo_ = nullptr;
  QMenu* infoMenu_ = nullptr;
  QMenu* eepMenu_ = nullptr;
  std::array<GaugeBar*, kChannelCount> gauges_{};
  // What each bar shows; the texts go by their revision, so no text is copied or compared.
  struct ShownGauge {
    int32_t value = 0;
    int32_t maximum = 100;
    GaugeColour colour = GaugeColour::Blue;
    uint32_t revision = 0;
  };
  std::array<ShownGauge, kChannelCount> shownGauges_{};
  QLabel* totals_ = nullptr;
  std::array<QLabel*, 3> statusPanels_{};
  HexTableModel* mainModel_ = nullptr;
  HexTableModel* eepModel_ = nullptr;
  // Lines of the list ever added that the view has been given.
  uint64_t shownLines_ = 0;
  // DRAVONPROG_ECHO_INFO: each line shown is also written to standard output, for tests that
  // compare what the operator saw with what reached the journal.
  bool echoInfo_ = false;
  uint64_t shownClears_ = 0;
};

}  // namespace dravon::ui
