// Every dialog model the engine asks a host to run, in one list. The window has a dialog for each
// and finds it by the model's type; dravonctl answers the few it can by type too.
#pragma once

#include "core/dialogs/about.h"
#include "core/dialogs/bin_offset.h"
#include "core/dialogs/chip_options.h"
#include "core/dialogs/chip_select.h"
#include "core/dialogs/fixed_sn.h"
#include "core/dialogs/log_config.h"
#include "core/dialogs/production_mode.h"
#include "core/dialogs/record_view.h"
#include "core/dialogs/set_address.h"
#include "core/dialogs/verify_diff.h"
#include "core/platform.h"

namespace dravon {

// The model as its own type, or null when it is another dialog's.
template <typename Model>
Model* DialogAs(DialogModel& model) {
  return dynamic_cast<Model*>(&model);
}

template <typename... Models>
struct DialogModelList {};

using AllDialogModels =
    DialogModelList<AboutModel, OperatorModel, LeaveProductionModel, RecordViewModel,
                    VerifyDiffModel, ChipSelectModel, Ac78OptionModel, AucuConfigModel,
                    FixedSnModel, BinOffsetModel, SetAddressModel, LogConfigModel>;

}  // namespace dravon
