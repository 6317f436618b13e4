// The About box as a model the host shows.
#pragma once

#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/station.h"

namespace dravon {

// TAboutForm.
struct AboutModel final : DialogModel {
  std::string_view DialogName() const override { return "TAboutForm"; }
  std::string caption;
  std::string title;
  std::string version;
  std::string date;
};

void About1Click(Station& station);

}  // namespace dravon
