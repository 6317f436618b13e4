// Every dialog model the engine asks a host to run, in one list. The window has a dialog for each
// and finds it by the model's type; dravonctl answers the few it can by type too.
#pragma once

#include "app/dialogs.h"
#include "app/production_mode.h"
#include "app/record_view.h"
#include "app/verify_diff.h"
#include "chips/catalogue.h"
#include "chips/option_dialogs.h"
#include "core/fixed_sn_model.h"
#include "core/platform.h"
#include "images/object_readers.h"
#include "operations/read_address.h"
#include "persistence/log_files.h"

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
