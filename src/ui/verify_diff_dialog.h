// The read-back diff dialog: a channel chooser and the first differences of its failed verify
// block, from the engine's VerifyDiffModel.
#pragma once

#include <QWidget>

#include "app/verify_diff.h"

namespace dravon::ui {

bool RunVerifyDiffDialog(VerifyDiffModel& model, QWidget* parent);

}  // namespace dravon::ui
