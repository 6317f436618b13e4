#include "app/startup.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "app/project_commands.h"
#include "core/file_io.h"
#include "core/format.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "job/run_job.h"
#include "link/firmware_file.h"
#include "operations/attempts.h"
#include "operations/chains.h"
#include "operations/discovery.h"
#include "operations/firmware_upgrade.h"
#include "operations/results.h"
#include "persistence/log_files.h"
#include "persistence/project_file.h"

namespace dravon {
namespace {

// Every listed port has been probed and has answered or been given up on.
bool SearchOver(const Station& s) {
  for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k) {
    const Channel& c = s.channels[k];
    if (c.probeDelay > 0 || c.searchTicks > 0) return false;
  }
  return true;
}

// Ends an unattended run that cannot succeed; the reason has gone to the list and to stderr.
void GiveUp(Station& s, const std::string& reason) {
  if (!reason.empty()) s.host.ShowMessage(BoxKind::Error, reason);
  s.app.exitConfirmed = 1;
  s.host.CloseMainWindow();
}

// The command-line project: loaded, then its job sent to every listed programmer. A project that
// did not load is not downloaded: the programmers would get whatever job was there before.
void StartProjectDownload(Station& s) {
  s.app.projectStarted = 1;
  std::error_code e;
  if (!std::filesystem::exists(Utf8Path(s.app.projectPath), e)) {
    const std::string text = Format(s.texts.projectFileNotFound, {s.app.projectPath});
    AddInfoLine(s, text);
    if (s.app.unattended) {
      GiveUp(s, text);
    } else {
      s.host.ShowMessage(BoxKind::Information, text);
    }
    return;
  }
  const int result = LoadProject(s, s.app.projectPath);
  if (result != kProjectOk) {
    // A file that could not be read has had its box already.
    if (s.app.unattended) {
      GiveUp(s, result == kProjectNotVelmor    ? s.texts.projectNotVelmor
                : result == kProjectUnreadable ? ""
                                               : s.texts.projectCorrupted);
    }
    return;
  }
  // Each programmer's download is an attempt of the production record, as from the tool bar,
  // and all of them download the job the project froze.
  const std::shared_ptr<const RunJob> job =
      FreezeRunJob(s, JobSettings{}, s.record.sink != nullptr);
  BeginJob(s, ChipOperation::Download, *job);
  for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k) {
    if (!s.channels[k].found) continue;  // a silent port has been said and gets no job
    if (RefusedAfterFailedUpgrade(s, k)) continue;
    s.channels[k].rxCount = 0;
    s.channels[k].runJob = job;
    BeginAttempt(s, k);
    LaunchOnChannel(s, k, StartJobDownload);
  }
}

}  // namespace

void FormShow(Station& station, const std::string& programDir) {
  std::string dir = programDir;
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (!dir.empty() && dir.back() != '/' && dir.back() != separator) dir += separator;
  station.app.programDir = dir;
  const std::string data = DataFolderOf(dir);
  station.app.dataDir = data == dir ? std::string() : data;
  station.window["PageControlSet"].index = 0;
  station.app.channelCount = 1;
  ApplyEditionTexts(station);
  ReadLogConfig(station);

  ResetChipDefaults(station);
  station.chip.familyCode = 'U';
  ResetChannelTable(station);
  BuildPortList(station);
  station.chip.vendor = 0;
  // A result file from an earlier run must not speak for this one.
  std::error_code gone;
  std::filesystem::remove(Utf8Path(station.app.DataFolder()) / "ResDW.Txt", gone);
  ArrangeGauges(station);

  AddInfoLine(station, station.texts.greeting);
  const std::string firmware = (Utf8Path(dir) / kFirmwareFileName).string();
  std::error_code e;
  if (std::filesystem::exists(Utf8Path(firmware), e)) {
    LoadFirmwareFile(station, firmware);
    if (!station.app.firmwareValid) {
      AddInfoLine(station, Format(station.texts.firmwareFileBad, {firmware}));
    }
  } else {
    station.app.firmwareValid = 0;
    const std::string text = Format(station.texts.fileNotFoundConfirm, {firmware});
    AddInfoLine(station, text);
    station.host.ShowMessage(BoxKind::Information, text);
  }
  AppState& app = station.app;
  app.unattended = 0;
  app.autoProject = 0;
  if (!app.arguments.empty()) {
    app.downloadsDone = 0;
    app.autoProject = 1;
    app.projectPath = app.arguments[0];
    if (app.arguments.size() > 1) {
      app.modeArg = app.arguments[1];
      for (char& c : app.modeArg)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      app.unattended = app.modeArg == "OFF" ? 1 : 0;
    }
  }
  app.connectPending = 1;
  app.timer2Enabled = 1;
}

void Timer2Timer(Station& s) {
  AppState& app = s.app;
  if (!app.timer2Enabled) return;
  if (app.connectPending) {
    app.connectPending = 0;
    FindDevices(s);
  }
  // The new search that follows upgrades comes 500 ms later, counted here, not slept.
  if (app.searchDelay > 0) {
    if (--app.searchDelay == 0) FindDevices(s);
    return;
  }
  // A programmer that is being upgraded is not ready for a job: upgrades come first.
  if (app.upgradePending) {
    for (int k = 0; k < app.channelCount && k < kChannelCount; ++k) {
      if (s.channels[k].upgrading) return;
    }
    app.upgradePending = 0;
    // A programmer whose upgrade failed must not get the job as if nothing happened.
    if (app.upgradeFailed && app.unattended && app.autoProject && !app.projectStarted) {
      GiveUp(s, s.texts.upgradeFailedStop);
      return;
    }
    // The upgraded programmers start anew and are found again.
    app.searchDelay = kSearchAfterUpgradeTicks;
    return;
  }
  if (app.channelCount == 0) {
    app.timer2Enabled = 0;
    if (app.autoProject && !app.projectStarted) {
      // Unattended the run cannot succeed; with someone at the window the project is loaded
      // and no channel starts.
      if (app.unattended) {
        GiveUp(s, s.texts.noProgrammerPort);
      } else {
        StartProjectDownload(s);
      }
    }
    return;
  }
  if (app.devicesFound >= app.channelCount) {
    app.timer2Enabled = 0;
    if (app.autoProject && !app.projectStarted) StartProjectDownload(s);
    return;
  }
  // In the window, a listed port that stays silent does not keep the project from loading: once
  // the search is over, the operator is told and the programmers that answered get the job.
  if (app.autoProject && !app.projectStarted && !app.unattended && SearchOver(s)) {
    const std::string text =
        Format(s.texts.projectSomeProgrammers, {app.devicesFound, app.channelCount});
    AddInfoLine(s, text);
    s.host.ShowMessage(BoxKind::Warning, text);
    StartProjectDownload(s);
  }
}

void Timer1Automation(Station& s) {
  SyncLogJournal(s);
  AppState& app = s.app;
  if (!app.unattended || app.downloadReported || app.exitConfirmed) return;
  if (!app.projectStarted) {
    if (++app.waitTicks >= kUnattendedWaitTicks) {
      GiveUp(s, Format(s.texts.unattendedNoProgrammers, {app.devicesFound, app.channelCount}));
    }
    return;
  }
  // The result file and the exit status tell the chips' results: their rows come first.
  if (RecordPending(s)) return;
  if (app.downloadsDone != 0 && app.downloadsDone == app.devicesFound) {
    const std::string path = (Utf8Path(app.DataFolder()) / "ResDW.Txt").string();
    SafeFileWriter out(path);
    out.Write(s.texts.downloadSuccess);
    if (!out.Commit()) {
      GiveUp(s, Format(s.texts.fileWriteError, {path, out.error()}));
      return;
    }
    app.downloadReported = 1;
    app.exitConfirmed = 1;
    s.host.CloseMainWindow();
    return;
  }
  // Every channel has finished its download, and not all of them succeeded.
  for (int k = 0; k < kChannelCount; ++k) {
    if (s.channels[k].busy) return;
  }
  const int failed = app.devicesFound - app.downloadsDone;
  GiveUp(s, Format(s.texts.unattendedDownloadFailed, {failed, static_cast<int>(app.devicesFound)}));
}

}  // namespace dravon
