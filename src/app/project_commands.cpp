/*
 * Connects project files to the station and the main window. LoadProject runs OpenProject into a
 * ProjectSettings, then refreshes the chip name, checksums, panel and status panels in that order.
 * SaveProject gathers the panel into settings and writes them with the chip's family code. The
 * click handlers wrap both with file dialogs, and TakeReleasedJob loads a released job's project
 * bytes along the same path before it records the release name, digest and identity on the
 * station.
 */
#include "app/project_commands.h"

#include "app/panel_binding.h"
#include "chips/catalogue.h"
#include "core/format.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "images/checksums.h"
#include "operations/chip_serials.h"
#include "operations/job_options.h"

namespace dravon {
namespace {

constexpr char kSaveTitle[] = "Save to DravonQ40xx Project File";
constexpr char kSaveFilter[] = "Dravonxx Project File(*.pmw)|*.pmw|All FIles(*.*)|*.*";
constexpr char kOpenTitle[] = "Open DravonQ40xx Project File";
constexpr char kOpenFilter[] = "Dravonxx Project Files(*.pmw)|*.pmw|All FIles(*.*)|*.*";

}  // namespace

void ShowProjectSettings(Station& s, const ProjectSettings& p) {
  s.panel.onlineSerials = p.onlineSerials;
  s.panel.serialDecimal = p.serialDecimal;
  ShowJobSettings(s, p.job, p.serialDecimal);
  ShowStationState(s);
  // The panel's enabling follows the restored boxes, as if they had been clicked.
  CheckBoxCtrlClick(s);
  ChkBoxAutoClick(s);
  CheckBoxSNClick(s);
}

std::optional<ProjectSettings> GatherProjectSettings(Station& s) {
  const std::optional<JobSettings> job = GatherJobOptions(s);
  // Nothing is built from a panel that reads only in part.
  if (!job) return std::nullopt;
  return ProjectSettings{*job, s.panel.serialDecimal, s.panel.onlineSerials};
}

int LoadProject(Station& s, const std::string& path) {
  return LoadProject(s, path, nullptr);
}

int LoadProject(Station& s, const std::string& path, const std::vector<uint8_t>* bytes) {
  ProjectSettings settings;
  const int result = OpenProject(s, path, bytes, settings);
  // On any failure the window is left as it was, and the code is returned so that callers such as
  // start-up can tell the kinds of failure apart.
  if (result != kProjectOk) return result;
  SetMcuNameText(s, s.chip.chipName);
  ShowImageChecksums(s);
  ShowProjectSettings(s, settings);
  // Status panel 2 shows only the text after the last / or \, e.g. a name ending in \fw\app.hex
  // shows app.hex; a name with no separator is shown whole.
  const size_t slash = s.mainImage.fileName.find_last_of("/\\");
  s.window.statusPanels[2] =
      slash == std::string::npos ? s.mainImage.fileName : s.mainImage.fileName.substr(slash + 1);
  s.window.statusPanels[0] = FileChecksumPanel(s);
  s.window.statusPanels[1] = Format(s.texts.chipChecksumValue, {s.sums.total});
  // Called only after ShowProjectSettings has put the project's serial settings on the panel.
  ContinueSerialsAfterGiven(s);
  return kProjectOk;
}

bool SaveProject(Station& s, const std::string& path) {
  const std::optional<ProjectSettings> settings = GatherProjectSettings(s);
  // Short-circuits, so nothing is written when the panel does not read.
  return settings && WriteProjectFile(s, path, *settings, s.chip.familyCode);
}

void SavetoProjectFile1Click(Station& s) {
  FileDialogRequest request;
  request.title = kSaveTitle;
  request.filter = kSaveFilter;
  request.defaultExtension = "pmw";
  // Both checks come before the dialog, so the operator is told what is missing before choosing a
  // file.
  if (!s.app.chipSelected) {
    s.host.ShowMessage(BoxKind::Information, s.texts.selectChipFirst);
    return;
  }
  if (!s.app.fileLoaded) {
    s.host.ShowMessage(BoxKind::Information, s.texts.loadFileFirst);
    return;
  }
  const auto choice = s.host.SaveFileDialog(request);
  if (!choice) return;
  SaveProject(s, choice->path);
}

bool SpdBtnLdPrjClick(Station& s) {
  FileDialogRequest request;
  request.title = kOpenTitle;
  request.filter = kOpenFilter;
  request.defaultExtension = "pmw";
  const auto choice = s.host.OpenFileDialog(request);
  // A cancelled dialog counts as not loaded.
  return choice && LoadProject(s, choice->path) == kProjectOk;
}

Verdict TakeReleasedJob(Station& s, const OpenedRelease& release) {
  const ReleasedJob& job = release.job;
  // Checked before anything changes, so a refused release leaves the station as it was.
  if (!ReleasedProjectMatches(release))
    return {false, Format(s.texts.releaseProjectDiffers, {release.path})};
  const uint8_t autoProject = s.app.autoProject;
  // autoProject is forced to 1 only for this load and restored afterwards, whatever the result.
  s.app.autoProject = 1;
  const int result = LoadProject(s, release.path, &job.projectBytes);
  s.app.autoProject = autoProject;
  // A load that fails gets the same message as a project that does not match.
  if (result != kProjectOk) return {false, Format(s.texts.releaseProjectDiffers, {release.path})};
  s.app.releaseName = job.name;
  s.app.releaseDigest = job.digest;
  // What a click must still find for its rows to name the release, as the station now holds it.
  if (const std::optional<JobSettings> now = GatherJobOptions(s))
    s.app.releaseIdentity = JobIdentity(*FreezeRunJob(s, *now, false));
  const std::string text =
      Format(s.texts.releaseOpened, {job.name, job.digest, job.signerFingerprint});
  AddInfoLine(s, text);
  return {true, text};
}

}  // namespace dravon
