#include "app/lifecycle.h"

#include <algorithm>

#include "app/production_record_setup.h"
#include "core/channel_glance.h"
#include "core/format.h"
#include "core/info_list.h"
#include "operations/attempts.h"
#include "operations/results.h"
#include "persistence/log_files.h"

namespace dravon {

void CloseAllPorts(Station& s) {
  for (Channel& c : s.channels) {
    if (c.port && c.port->IsOpen()) c.port->Close();
  }
}

bool FormCloseQuery(Station& s) {
  if (s.app.exitConfirmed || s.app.unattended) return true;
  bool working = std::any_of(s.channels.begin(), s.channels.end(),
                             [](const Channel& c) { return c.busy != 0; });
  if (!working) return true;
  if (!s.host.AskConfirm(s.texts.exitWhileBusy)) return false;
  s.app.exitConfirmed = 1;
  return true;
}

void SpdBtnExitClick(Station& s) {
  if (!FormCloseQuery(s)) return;
  s.app.exitConfirmed = 1;
  CloseAllPorts(s);
  s.host.CloseMainWindow();
}

void StartLogJournal(Station& s) {
  // Opened first, so that the lines telling of recovered logs are in this run's journal too.
  OpenLogJournal(s);
  RecoverLogJournals(s);
}

// A chip still being worked on when the program closes gets its row and its line, naming the
// step it had reached, before the ports close.
void InterruptRunningChips(Station& s) {
  for (int k = 0; k < kChannelCount; ++k) {
    Channel& c = s.channels[k];
    if (!c.busy) continue;
    const char* step = GaugeStepText(s.texts, StepOfState(c.state), c.command);
    const std::string text = Format(s.texts.chipInterrupted, {*step ? step : "—"});
    EndAttempt(s, k, true, std::nullopt, text);
    ChannelLine(s, text, k);
    c.busy = 0;
  }
}

void FormClose(Station& s) {
  InterruptRunningChips(s);
  CloseAllPorts(s);
  // The log tells every result; each of them has its row first.
  CloseProductionRecord(s);
  WriteLogAtExit(s);
}

}  // namespace dravon
