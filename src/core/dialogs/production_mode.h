// Production mode's two questions: who runs the line, and the password to leave it.
#pragma once

#include <string>

#include "core/platform.h"

namespace dravon {

// The operator's name or badge number as asked for: typed, or from a scanner that types it and
// presses Enter.
struct OperatorModel final : DialogModel {
  std::string caption, prompt, okCaption, cancelCaption;
  std::string name;
};

// The engineer's password, asked to leave production mode. The dialog clears its own copy.
struct LeaveProductionModel final : DialogModel {
  std::string caption, prompt, okCaption, cancelCaption;
  std::string password;
};

}  // namespace dravon
