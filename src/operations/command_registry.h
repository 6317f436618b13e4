// The programmer commands of the Command and Read menus, one row each: the menu entry, the
// dravonctl names, what runs, and, for a command that is one chip action with one reply, the
// action itself. The window builds its menus, dravonctl its verbs and reads, and the chains their
// start and reply of such an action from this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/station.h"
#include "link/protocol.h"

namespace dravon {

enum class CommandMenu : uint8_t { Command, Read };

// What dravonctl's read leaves: the main image or the data flash saved to a file, the bytes of
// an address range, or the lines the read added to the list.
enum class ReadOutput : uint8_t { None, MainImage, DataFlash, Range, Text };

// How production mode treats the entry: open to the operator, locked (it changes what chips are
// programmed with), or a run that needs a signed-in operator.
enum class ProductionRule : uint8_t { Open, Locked, Run };

struct ProgrammerCommand {
  // The menu entry's control name; for a table action also the key of its texts (CommandText).
  const char* control;
  CommandMenu menu;
  bool separatorBefore;
  // In QKeySequence's portable form ("F5", "Ctrl+O"); "" for none.
  const char* shortcut;
  ProductionRule production;
  // dravonctl's subcommand, or its name after "read"; nullptr for none.
  const char* ctlVerb;
  const char* ctlRead;
  ReadOutput output;
  // What the entry runs; nullptr for a table action.
  void (*click)(Station&);
  // A table action: a read of channel 0's chip that sends this chip action and takes the one
  // reply the units promise for it (kChipActionReplies).
  std::optional<ChipAction> action;
  // The programmers restart afterwards: the window and dravonctl keep searching for them.
  bool searchesAfter;
};

std::span<const ProgrammerCommand> ProgrammerCommands();
// nullptr when no row has that name.
const ProgrammerCommand* FindProgrammerCommand(std::string_view control);
const ProgrammerCommand* FindCtlVerb(std::string_view verb);
const ProgrammerCommand* FindCtlRead(std::string_view name);

// Runs the command as its menu entry does.
void RunProgrammerCommand(Station& station, const ProgrammerCommand& command);

}  // namespace dravon
