// Opening and saving projects from the window and the command line: the project file's settings
// shown on the panel and read back from it, and a released job taken in as its project.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/station.h"
#include "persistence/project_file.h"
#include "release/release.h"

namespace dravon {

// The settings as the panel shows them; the panel's enabling follows the restored boxes.
void ShowProjectSettings(Station& station, const ProjectSettings& settings);
// The panel read as a project's settings; empty (after the box) when a number does not parse.
std::optional<ProjectSettings> GatherProjectSettings(Station& station);

// Opens the project and, when it succeeded, brings the window in line with it.
int LoadProject(Station& station, const std::string& path);
// The same for a project file's bytes already read (a released job's), named path.
int LoadProject(Station& station, const std::string& path, const std::vector<uint8_t>* bytes);
// The job as the panel and the station hold it, written to path; false when the panel does not
// read or the file could not be written (both have said so).
bool SaveProject(Station& station, const std::string& path);

// "Save to Project File" and "Load From Project File" / the Open Project button.
void SavetoProjectFile1Click(Station& station);
// True when a project was loaded.
bool SpdBtnLdPrjClick(Station& station);

// Takes an opened release into the station as opening its project would, after checking aside
// that the project gives the chip and the settings released. The next click's run job then
// carries the release name and digest. Nothing changes when refused.
Verdict TakeReleasedJob(Station& station, const OpenedRelease& release);

}  // namespace dravon
