// The production record's view.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/production.h"

namespace dravon {

struct HourFigures {
  int passed = 0;
  int failed = 0;
};

// TRecordForm.
struct RecordViewModel final : DialogModel {
  // Captions.
  std::string caption, fromCaption, toCaption, channelCaption, resultCaption, serialCaption,
      imageCaption, applyCaption, exportCaption, closeCaption;
  std::vector<std::string> channelItems;  // all, C1..C10
  std::vector<std::string> resultItems;   // all, passed, failed
  std::vector<std::string> columns;
  // The filters as typed: a local date or date and time, empty for no bound.
  std::string from;
  std::string to;
  int channel = 0;     // 0 all, else 1..10
  int result = 0;      // 0 all, 1 passed, 2 failed
  std::string serial;  // decimal or 0x hexadecimal, empty for any
  std::string image;   // a part of the image file name, any case, empty for any
  // What the view shows: the rows (oldest first) and their cells, one per column.
  std::vector<StoredAttempt> rows;
  std::vector<std::vector<std::string>> cells;
  std::string status;
  // The chips that programmed or verified per local hour of chartDay (the newest day shown).
  std::string chartDay;
  std::string chartCaption;
  std::array<HourFigures, 24> hours{};
  // Run by the dialog's buttons.
  std::function<void()> apply;
  std::function<void()> exportCsv;
};

}  // namespace dravon
