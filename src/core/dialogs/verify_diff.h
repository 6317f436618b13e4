// The differences a failed verify found, a page per channel.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/platform.h"

namespace dravon {

// One difference as shown: address, expected, found, bits set, bits cleared.
using VerifyDiffRow = std::array<std::string, 5>;

struct VerifyDiffPage {
  int channel = 0;      // 0-based
  std::string name;     // "C3"
  std::string summary;  // which block, when, how many bytes differ
  std::vector<VerifyDiffRow> rows;
};

// TVerifyDiffForm.
struct VerifyDiffModel final : DialogModel {
  std::string caption, channelCaption, closeCaption;
  std::vector<std::string> columns;
  std::vector<VerifyDiffPage> pages;  // channels with a failed verify, in channel order
  int shown = 0;                      // the page shown first
};

}  // namespace dravon
