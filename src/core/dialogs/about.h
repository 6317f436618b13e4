// The about box.
#pragma once

#include <string>

#include "core/platform.h"

namespace dravon {

// TAboutForm.
struct AboutModel final : DialogModel {
  std::string caption;
  std::string title;
  std::string version;
  std::string date;
};

}  // namespace dravon
