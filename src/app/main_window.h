// The main window's keyboard behaviour over the engine's commands.
#pragma once

#include "core/station.h"

namespace dravon {

// A key typed anywhere in the window: Enter runs the Auto command.
void FormKeyPress(Station& station, char key);

}  // namespace dravon
