// The log file settings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"

namespace dravon {

// TLogCfgForm, as the operator sees it.
struct LogConfigModel final : DialogModel {
  std::string caption, enableCaption, creationCaption, modeCaption, fileLabel, openCaption;
  std::vector<std::string> creationItems, modeItems;
  bool enabled = true;
  int creationMode = 0;
  int customerMode = 0;
  std::string fileName;
  // Enabled state of the controls that depend on the choices.
  bool creationEnabled = true;
  bool modeEnabled = false;
  bool fileEnabled = false;
  // The file button: the name of a log file chosen in the host's file dialog, or nothing.
  std::function<std::optional<std::string>()> chooseFile;
};

}  // namespace dravon
