/*
 * The programmer command table, in menu order, with lookups over it and the run of one row. Each
 * Find function scans the rows from the top and returns the first row whose name matches, or
 * nullptr when none does. RunProgrammerCommand calls a row's click function when it has one.
 * Otherwise it turns the row's chip action into a read of channel 0 that starts that action.
 */
#include "operations/command_registry.h"

#include <iterator>

#include "operations/chains.h"
#include "operations/commands.h"
#include "operations/firmware_upgrade.h"

namespace dravon {
namespace {

using enum CommandMenu;
using enum ProductionRule;
using enum ReadOutput;

// The menus list the rows in this order.
constexpr ProgrammerCommand kCommands[] = {
    // clang-format off
    // control               menu     sep    shortcut  production ctl verb   ctl read     output     click
    {"Download1",            Command, false, "F4",     Run,       "download", nullptr,    None,      SpdBtnDownLoadClick,       {}, false},
    {"AutoProgram1",         Command, true,  "F5",     Run,       "auto",     nullptr,    None,      AutoSpdBtnClick,           {}, false},
    {"BlankCheck1",          Command, true,  "F7",     Run,       "blank",    nullptr,    None,      SpdBtnBlankChkClick,       {}, false},
    {"EraseChip1",           Command, false, "F8",     Run,       "erase",    nullptr,    None,      SpdBtnEraseClick,          {}, false},
    {"Programming1",         Command, false, "F9",     Run,       "program",  nullptr,    None,      SpdBtnProgClick,           {}, false},
    {"VeriufyDownload1",     Command, false, "F10",    Run,       "verify",   nullptr,    None,      SpdBtnVerifyClick,         {}, false},
    {"WriteOptionByte1",     Command, true,  "F11",    Run,       "options",  nullptr,    None,      SpdBtnWrtOPBClick,         {}, false},
    {"WriteEepDataMemory1",  Command, false, "",       Run,       nullptr,    nullptr,    None,      WriteEepDataMemory1Click,  {}, false},
    {"DoFirmwareUpgrade1",   Command, true,  "",       Locked,    "upgrade",  nullptr,    None,      DoFirmwareUpgrade,         {}, true},
    {"ReadChipMemory1",      Read,    false, "F12",    Locked,    nullptr,    "main",     MainImage, ReadChipMemory1Click,      {}, false},
    {"ReadEEPMemory1",       Read,    false, "",       Locked,    nullptr,    "eep",      DataFlash, ReadEEPMemory1Click,       {}, false},
    {"ReadOptionByte1",      Read,    false, "Ctrl+O", Locked,    nullptr,    "options",  Text,      ReadOptionByte1Click,      {}, false},
    {"ReadChipCheckSum1",    Read,    false, "",       Open,      nullptr,    "checksum", Text,      ReadChipCheckSum1Click,    {}, false},
    {"ReadMG32xxChipID1",    Read,    false, "Ctrl+I", Open,      nullptr,    "info",     Text,      ReadMG32xxChipID1Click,    {}, false},
    {"ReadSpcAddress",       Read,    false, "",       Locked,    nullptr,    "range",    Range,     ReadSpcAddressClick,       {}, false},
    // clang-format on
};

}  // namespace

// The rows live in a static constexpr array, so the span and any pointer taken from it stay valid
// for the whole run.
std::span<const ProgrammerCommand> ProgrammerCommands() {
  return kCommands;
}

// Every row sets its control name, so this scan compares without a null check.
const ProgrammerCommand* FindProgrammerCommand(std::string_view control) {
  for (const ProgrammerCommand& row : kCommands) {
    if (control == row.control) return &row;
  }
  return nullptr;
}

// Rows without a dravonctl verb hold nullptr; they are skipped first, because comparing against a
// string_view built from a null pointer is undefined.
const ProgrammerCommand* FindCtlVerb(std::string_view verb) {
  for (const ProgrammerCommand& row : kCommands) {
    if (row.ctlVerb && verb == row.ctlVerb) return &row;
  }
  return nullptr;
}

// Same rule as FindCtlVerb, for the name after "read".
const ProgrammerCommand* FindCtlRead(std::string_view name) {
  for (const ProgrammerCommand& row : kCommands) {
    if (row.ctlRead && name == row.ctlRead) return &row;
  }
  return nullptr;
}

void RunProgrammerCommand(Station& s, const ProgrammerCommand& command) {
  if (command.click) {
    command.click(s);
    return;
  }
  // A row with neither a click function nor an action does nothing.
  if (!command.action) return;
  // The name and action are copied so the start lambda captures values of its own rather than a
  // reference to the row.
  const char* control = command.control;
  const ChipAction action = *command.action;
  // This goes through the Read menu's checks and page switch before the action starts: a chip must
  // be selected, the settings must gather, channel 0 must be found and no channel may be busy.
  ReadOnChannelZero(
      s, [control, action](Station& st, int k) { StartTableAction(st, k, control, action); });
}

}  // namespace dravon
