#include "app/line_link.h"

#include <filesystem>
#include <system_error>

#include "core/file_io.h"
#include "core/format.h"
#include "core/info_list.h"

namespace dravon {

std::unique_ptr<LineLink> StartLineLink(Station& s, const std::string& recordPath) {
  std::vector<std::string> problems;
  const LineConfig config = ReadLineConfig(s.app.programDir, problems);
  for (const std::string& p : problems)
    AddInfoLine(s, Format(s.texts.lineConfigProblem, {kLineConfigFileName, p}));
#ifndef _WIN32
  // The file holds the server's password as often as not: others should not read it.
  if (!config.server.empty()) {
    const auto path = Utf8Path(s.app.programDir) / kLineConfigFileName;
    std::error_code e;
    const auto perms = std::filesystem::status(path, e).permissions();
    using std::filesystem::perms;
    if (!e && (perms & (perms::group_read | perms::others_read)) != perms::none)
      AddInfoLine(s, Format(s.texts.lineConfigReadable, {path.string()}));
  }
#endif
  return StartLineLink(s, config, recordPath);
}

std::unique_ptr<LineLink> StartLineLink(Station& s, const LineConfig& config,
                                        const std::string& recordPath,
                                        LineForwarderOptions options) {
  if (config.server.empty()) return nullptr;
  if (recordPath.empty()) {
    AddInfoLine(s, Format(s.texts.lineNoRecord, {std::string("-")}));
    return nullptr;
  }
  auto link = std::make_unique<LineLink>();
  link->config = config;
  options.conninfo = config.server;
  options.recordPath = recordPath;
  options.station = config.station.empty() ? LineHostName() : config.station;
  if (config.serverSerials) {
    options.product = config.product;
    options.block = config.block;
    options.serialFirst = config.serialFirst;
    options.serialStep = config.serialStep;
  }
  // The window thread's own connection for the serial numbers, opened before the thread starts
  // so that the line's tables exist for both.
  std::unique_ptr<LineLocal> local;
  if (config.serverSerials) {
    std::string error;
    local = LineLocal::Open(recordPath, error);
    if (!local) {
      AddInfoLine(s, Format(s.texts.lineNoRecord, {error}));
      return nullptr;
    }
  }
  link->forwarder = std::make_unique<LineForwarder>(options);
  if (local) {
    link->serials = std::make_unique<LineSerials>(std::move(local), config.product, s.texts,
                                                  link->forwarder.get());
    s.serialSource = link->serials.get();
  }
  AddInfoLine(s, Format(s.texts.lineForwardingTo, {ConninfoHost(config.server)}));
  link->forwarder->Start();
  s.window["LineServerPanel"].visible = true;
  LineLinkTimer(s, *link);
  return link;
}

bool LineLinkTimer(Station& s, LineLink& link) {
  if (!link.forwarder) return false;
  // Each row the server refused for good, once, in a line of its own.
  const std::vector<SetAsideRow> aside = link.forwarder->TakeSetAside();
  for (const SetAsideRow& row : aside) {
    AddInfoLine(s, Format(s.texts.lineRowSetAside,
                          {std::string(row.offline ? "offline_report" : "chip_attempt"),
                           static_cast<long long>(row.localId), row.reason}));
  }
  const LineStatus now = link.forwarder->Status();
  if (now.connected == link.shown.connected && now.waiting == link.shown.waiting &&
      now.numbersLeft == link.shown.numbersLeft && now.lastError == link.shown.lastError &&
      link.shown.passes != 0)
    return !aside.empty();
  link.shown = now;
  const long long waiting = now.waiting < 0 ? 0 : now.waiting;
  std::string text =
      Format(now.connected ? s.texts.lineStatusConnected : s.texts.lineStatusOffline, {waiting});
  if (now.numbersLeft >= 0)
    text += Format(s.texts.lineStatusSerials, {static_cast<long long>(now.numbersLeft)});
  Control& panel = s.window["LineServerPanel"];
  panel.caption = text;
  panel.visible = true;
  // Each new error once in the list; the panel says connected or not.
  if (!now.lastError.empty() && now.lastError != link.shownError)
    AddInfoLine(s, Format(s.texts.lineServerError, {now.lastError}));
  link.shownError = now.lastError;
  return true;
}

void StopLineLink(Station& s, LineLink& link, int flushMs) {
  if (link.serials) {
    std::string error;
    if (!link.serials->GiveUp(error)) AddInfoLine(s, Format(s.texts.lineServerError, {error}));
    if (s.serialSource == link.serials.get()) s.serialSource = nullptr;
  }
  if (link.forwarder) link.forwarder->Stop(flushMs);
  // A lease that was on its way when the blocks were given up is given up too; the next start
  // tells the server.
  std::string error;
  if (link.serials && !link.serials->GiveUp(error))
    AddInfoLine(s, Format(s.texts.lineServerError, {error}));
}

}  // namespace dravon
