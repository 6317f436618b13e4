// Where a binary file is placed.
#pragma once

#include <string>

#include "core/platform.h"

namespace dravon {

// TFormOfsAddr: the address at which a binary file is placed.
struct BinOffsetModel final : DialogModel {
  std::string caption;
  std::string label;
  std::string addressText;  // EditOfsAddr
};

}  // namespace dravon
