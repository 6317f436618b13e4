// dravonprog: the PC control program of the DravonQ40LAP flash programmers.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <array>
#include <cstdio>
#include <optional>

#include "app/desk.h"
#include "app/lifecycle.h"
#include "app/production_record_setup.h"
#include "core/file_io.h"
#include "core/info_list.h"
#include "core/platform.h"
#include "core/station.h"
#include "qt/close_on_signal.h"
#include "qt/qt_ports.h"
#include "qt/qt_serial_port.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "ui/qt_translations.h"

namespace {

#ifdef DRAVON_EDITION_CHINESE
const dravon::Texts& kEdition = dravon::kChineseTexts;
#else
const dravon::Texts& kEdition = dravon::kEnglishTexts;
#endif

// For documentation and checks under a virtual display: DRAVONPROG_SCREENSHOT=file.png saves
// a picture of the main window shortly after it is shown, and ends the program.
void ScheduleScreenshot(QWidget& window) {
  QString path = qEnvironmentVariable("DRAVONPROG_SCREENSHOT");
  if (path.isEmpty()) return;
  QTimer::singleShot(800, &window, [&window, path] {
    window.grab().save(path);
    QApplication::quit();
  });
}

// Closes as the Exit command does, without asking.
void CloseWithoutAsking(dravon::Station& station) {
  station.app.exitConfirmed = 1;
  dravon::SpdBtnExitClick(station);
}

// For end-to-end tests: DRAVONPROG_QUIT_AFTER_MS=n closes the program after n milliseconds.
void ScheduleQuit(dravon::Station& station) {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("DRAVONPROG_QUIT_AFTER_MS", &ok);
  if (!ok) return;
  QTimer::singleShot(ms, [&station] { CloseWithoutAsking(station); });
}

// The command line: "--all-vendors", then the positional project file and "OFF". Help, the
// version and a refused option end the program at once (the status returned); allVendors and
// positional are filled otherwise.
std::optional<int> ReadCommandLine(const QStringList& arguments, bool& allVendors,
                                   QStringList& positional) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(kEdition.progDescription));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption vendors(QStringLiteral("all-vendors"),
                                   QString::fromUtf8(kEdition.progHelpAllVendors));
  parser.addOption(vendors);
  parser.addPositionalArgument(QStringLiteral("project"),
                               QString::fromUtf8(kEdition.progArgProject),
                               QStringLiteral("[job.pmw"));
  parser.addPositionalArgument(QStringLiteral("mode"), QString::fromUtf8(kEdition.progArgMode),
                               QStringLiteral("[off]]"));
  if (!parser.parse(arguments)) {
    // An option the program does not know is no project file: said with the usage line.
    const QString usage = parser.helpText().section('\n', 0, 0);
    std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(parser.errorText()), qUtf8Printable(usage));
    return 2;
  }
  if (parser.isSet(help)) {
    std::fputs(qUtf8Printable(parser.helpText()), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", kEdition.applicationTitle, DRAVON_VERSION);
    return 0;
  }
  allVendors = parser.isSet(vendors);
  positional = parser.positionalArguments();
  return std::nullopt;
}

// The window system's own options, which QApplication takes out of the arguments; the first
// group takes a value.
bool IsWindowSystemOption(const std::string& option, bool& takesValue) {
  static const char* const kWithValue[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "session",
                                           "display",         "name",
                                           "geometry",        "title",
                                           "style",           "stylesheet"};
  static const char* const kFlags[] = {"reverse", "widgetcount", "nograb",
                                       "dograb",  "sync",        "testability"};
  std::string name = option.substr(option.find_first_not_of('-'));
  const size_t equals = name.find('=');
  if (equals != std::string::npos) name.resize(equals);
  for (const char* o : kWithValue) {
    if (name == o) {
      takesValue = equals == std::string::npos;
      return true;
    }
  }
  takesValue = false;
  if (name.rfind("qmljsdebugger", 0) == 0) return true;
  for (const char* o : kFlags) {
    if (name == o) return true;
  }
  return false;
}

// Help, the version and an option the program does not know need no window system: they are
// answered before one is opened (which, with no display, would abort the program). The
// arguments without the window system's own options go to arguments.
bool AnsweredWithoutWindowSystem(int argc, char** argv, QStringList& arguments) {
  bool answered = false;
  bool options = true;  // until "--", after which every argument is positional
  arguments << QString::fromLocal8Bit(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool option = options && a.size() > 1 && a[0] == '-';
    bool takesValue = false;
    if (option && a != "--" && IsWindowSystemOption(a, takesValue)) {
      if (takesValue) ++i;
      continue;
    }
    arguments << QString::fromLocal8Bit(argv[i]);
    if (a == "--") options = false;
    if (option && a != "--" && a != "--all-vendors") answered = true;
  }
  return answered;
}

}  // namespace

int main(int argc, char** argv) {
  dravon::LetTheGroupWriteNewFiles();
  bool allVendors = false;
  QStringList positional;
  QStringList early;
  if (AnsweredWithoutWindowSystem(argc, argv, early)) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravonprog"));
    return ReadCommandLine(early, allVendors, positional).value_or(0);
  }
  QApplication app(argc, argv);
#ifdef DRAVON_EDITION_CHINESE
  // Qt's own texts (standard buttons, file dialogs, context menus) in Chinese too.
  dravon::ui::UseQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
#endif
  // No display name: a window system would append it to every window's caption.
  QApplication::setApplicationName(QString::fromUtf8(kEdition.applicationTitle));
  // The window system's own options (-platform ...) are gone from the arguments by now.
  if (const auto status = ReadCommandLine(QApplication::arguments(), allVendors, positional)) {
    return *status;
  }

  dravon::ui::QtHost screen;
  dravon::ui::RegisterDialogs(screen);
  dravon::UnattendedHost reporting(screen);
  // The file dialogs start in the folder last used for their kind of file.
  dravon::DeskHost host(reporting);
  dravon::SystemClock clock;
  dravon::SystemRandom random;
  dravon::qt::QtPortEnumerator portEnumerator;
  dravon::Platform platform{host, clock, random, portEnumerator, {}};
  std::array<dravon::qt::QtSerialPort, dravon::kChannelCount> ports;
  for (int k = 0; k < dravon::kChannelCount; ++k)
    platform.ports[k] = &ports[k];
  auto station = dravon::MakeStation(platform, kEdition);

  // "--all-vendors" offers every vendor's chips in the chip dialog; the positional arguments are
  // the project file, then "OFF" for an unattended run.
  station->app.allVendors = allVendors ? 1 : 0;
  for (const QString& argument : positional)
    station->app.arguments.push_back(dravon::qt::FromQt(argument));
  // Unattended, nothing may wait for a person: what a box would say goes to the information
  // list and to standard error. Decided before start-up, which may already have a box to show.
  const bool unattended = station->app.arguments.size() > 1 &&
                          QString::fromStdString(station->app.arguments[1]).toUpper() == "OFF";
  if (unattended) {
    dravon::Station* s = station.get();
    reporting.Enable([s](const std::string& text) {
      // Some reports put their text in the list themselves just before the box.
      // The newest line may still wait for the production record.
      const std::string* last = s->info.Newest();
      const bool listed = last && last->size() >= text.size() &&
                          last->compare(last->size() - text.size(), text.size(), text) == 0;
      if (!listed) dravon::AddInfoLine(*s, text);
      std::fprintf(stderr, "%s\n", text.c_str());
      std::fflush(stderr);
    });
  }

  QString programDir = QDir::toNativeSeparators(QApplication::applicationDirPath());
  dravon::ui::MainWindow window(*station, dravon::qt::FromQt(programDir));
  screen.SetParent(&window);
  for (int k = 0; k < dravon::kChannelCount; ++k) {
    ports[k].Attach(station.get(), k, [&window] { window.ScheduleRepaint(); });
  }
  screen.SetBoxTitle(QString::fromUtf8(kEdition.applicationTitle));
  window.show();
  // The start-up has read the log configuration: from here on every line reaches the journal.
  dravon::StartLogJournal(*station);
  // Once start-up has said its greeting and knows the program's folder, before any command.
  dravon::OpenProductionRecord(*station);
  window.FollowRecord();
  window.StartLine();
  window.ScheduleRepaint();
  ScheduleScreenshot(window);
  ScheduleQuit(*station);
  // Asked to end from outside (a session ending, a script), the log is still written.
  dravon::qt::CloseOnTerminationSignals([s = station.get()] { CloseWithoutAsking(*s); });
  const int status = QApplication::exec();
  // A script learns from the exit status whether every programmer got its job.
  if (unattended) return station->app.downloadReported && !station->app.logNotWritten ? 0 : 1;
  return status == 0 && station->app.logNotWritten ? 1 : status;
}
