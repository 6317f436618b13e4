// The range a "Read Specific Address" command reads.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform.h"

namespace dravon {

// TSetAddressForm: start address and length of a "Read Specific Address" command.
struct SetAddressModel final : DialogModel {
  std::string caption;
  std::string addressLabel;
  std::string lengthLabel;
  std::string cancelCaption;
  std::string addressText;  // EditAddr
  std::string lengthText;   // SpinEditRD as typed
  int64_t lengthMinimum = 16;
  int64_t lengthMaximum = 1024;
  int64_t lengthStep = 16;
};

}  // namespace dravon
