// The "Production Record" dialog: binds its filter fields, list, chart and buttons to the
// engine's RecordViewModel.
#pragma once

#include <QWidget>

#include "app/record_view.h"

namespace dravon::ui {

bool RunRecordViewDialog(RecordViewModel& model, QWidget* parent);

// The chips per hour of one day: passed and failed stacked per hour, the yield of each hour
// that ran a chip as a line over them. Painted here; no chart library is needed for 24 bars.
class HourChart final : public QWidget {
 public:
  explicit HourChart(QWidget* parent = nullptr);
  // passed and failed per hour 0..23.
  void SetHours(const int (&passed)[24], const int (&failed)[24]);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int passed_[24] = {};
  int failed_[24] = {};
};

}  // namespace dravon::ui
