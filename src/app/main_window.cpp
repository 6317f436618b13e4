/*
 * Maps a window key to an engine command: Enter runs Auto.
 */
#include "app/main_window.h"

#include "operations/commands.h"

namespace dravon {

void FormKeyPress(Station& s, char key) {
  if (key == 13) AutoSpdBtnClick(s);
}

}  // namespace dravon
