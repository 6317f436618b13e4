// The option-byte wizard of the AutoChip family and the configuration dialog of the AUCUiC
// family, both editing the option image in place.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogs/chip_options.h"
#include "core/platform.h"
#include "core/station.h"

namespace dravon {

// The value panels beside the two drop-down lists.
std::string Ac78RopPanel(int item);
std::string Ac78WdtPanel(int item);
void Ac78FormShow(Station& station, Ac78OptionModel& model);
void Ac78OkClick(Station& station, const Ac78OptionModel& model);

void AucuFormShow(Station& station, AucuConfigModel& model);
void AucuOkClick(Station& station, const AucuConfigModel& model);

// The settings panel's "Set Option Byte" button and the menu's "Show Chip Option Data".
void BtnOptionCfgClick(Station& station);
void ShowChipOptionData1Click(Station& station);

}  // namespace dravon
