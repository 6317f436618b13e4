// The option dialogs of the chip families that have one.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/platform.h"

namespace dravon {

// TAC78xOptBForm.
struct Ac78OptionModel final : DialogModel {
  std::string caption;
  std::array<std::string, 8> labels;  // Label1..Label8
  std::vector<std::string> ropItems;
  int rop = 0;  // ComBoxROP
  std::vector<std::string> wdtItems;
  int wdt = 0;  // ComBoxWDT
  // EditERP0..EditERP3, EditUSER0, EditUser1.
  std::array<std::string, 6> edits;
};

// TAUCUxCfgForm: checked means the feature is on (its bit cleared).
struct AucuConfigModel final : DialogModel {
  std::string caption;
  // The check boxes' captions, in the order of the fields below.
  std::array<std::string, 7> boxCaptions;
  bool lifeCycle = false;   // ChkBoxLFC
  bool uart0 = false;       // ChkBoxDnURT0
  bool uart1 = false;       // ChkBoxDnURT1
  bool uart2 = false;       // ChkBoxDnURT2
  bool jtag = false;        // ChkBoxDnJTAG, shown only
  bool boot = false;        // ChkBoxDnBOT
  bool infoRegion = false;  // ChkBoxDnRGN1, shown only
};

}  // namespace dravon
