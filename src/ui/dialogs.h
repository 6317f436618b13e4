// The Qt dialogs that show the engine's dialog models.
#pragma once

#include "core/dialogs/dialog_models.h"
#include "ui/qt_host.h"

namespace dravon::ui {

// Registers every dialog the engine may ask the host for.
void RegisterDialogs(QtHost& host);

bool RunSetAddressDialog(SetAddressModel& model, QWidget* parent);
bool RunAboutDialog(AboutModel& model, QWidget* parent);
bool RunBinOffsetDialog(BinOffsetModel& model, QWidget* parent);
bool RunChipSelectDialog(ChipSelectModel& model, QWidget* parent);
bool RunAc78OptionDialog(Ac78OptionModel& model, QWidget* parent);
bool RunAucuConfigDialog(AucuConfigModel& model, QWidget* parent);
bool RunOperatorDialog(OperatorModel& model, QWidget* parent);
bool RunLeaveProductionDialog(LeaveProductionModel& model, QWidget* parent);

}  // namespace dravon::ui
