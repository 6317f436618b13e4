#include "operations/discovery.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/channel_glance.h"
#include "core/file_io.h"
#include "core/format.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "link/commands.h"
#include "link/identity.h"
#include "link/packet_codec.h"
#include "operations/attempts.h"
#include "operations/firmware_upgrade.h"
#include "operations/receive.h"
#include "operations/results.h"

namespace dravon {
namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t a = text.find_first_not_of(" \t\r\n");
  size_t b = text.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The search that follows upgrades does not retry one that failed: that waits for the operator,
// so a programmer that keeps failing is not upgraded over and over.
void UpgradeUnlessFailed(Station& s, int k) {
  if (s.app.upgradeFailed) {
    // It still needs the upgrade that failed: no job goes to it meanwhile.
    s.channels[k].upgradeFailed = 1;
    ChannelLine(s, s.texts.upgradeRetryHint, k);
    return;
  }
  StartUpgrade(s, k);
}

void CloseChannelPort(Channel& c) {
  if (c.port && c.port->IsOpen()) c.port->Close();
}

}  // namespace

bool PortNameUsable(const std::string& name) {
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string ShownPortName(const std::string& name) {
  std::string shown;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    shown +=
        b < 0x20 || b == 0x7F ? Format("\\x%0.2x", {static_cast<uint32_t>(b)}) : std::string(1, c);
  }
  return shown;
}

std::vector<std::string> ParsePortConfig(const std::string& text) {
  std::vector<std::string> ports;
  std::istringstream in(text);
  std::string line;
  bool section = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!section) {
      section = Trim(line) == "[Connection]";
      continue;
    }
    const std::string upper = Upper(Trim(line));
    if (upper.rfind("DEV", 0) != 0) continue;  // TOTDEV and other lines carry nothing needed
    size_t equals = upper.find('=');
    if (equals == std::string::npos) continue;
    const std::string number = Trim(upper.substr(3, equals - 3));
    if (number.empty() || number.size() > 2 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int n = std::stoi(number);
    if (n < 1 || n > kChannelCount) continue;
    // The name keeps its case: device paths are case-sensitive.
    const std::string name = Trim(Trim(line).substr(equals + 1));
    if (!name.empty()) ports.push_back(name);
  }
  return ports;
}

void BuildPortList(Station& s) {
  PortList& list = s.ports;
  list.names.clear();
  ++list.revision;
  const std::string config = (Utf8Path(s.app.DataFolder()) / "ConfigDqg.ini").string();
  std::vector<uint8_t> bytes;
  std::string error;
  bool fromSystem = false;
  if (ReadWholeFile(config, bytes, error)) {
    // One port cannot serve two channels: the second listing is said and left out.
    for (const std::string& name : ParsePortConfig(std::string(bytes.begin(), bytes.end()))) {
      if (std::find(list.names.begin(), list.names.end(), name) != list.names.end()) {
        AddInfoLine(s, Format(s.texts.portListedTwice, {name}));
        continue;
      }
      list.names.push_back(name);
    }
  } else {
    fromSystem = true;
    for (const PortInfo& port : s.portEnumerator.SystemPorts()) {
      const bool adapter =
          port.hasVendorId && (port.vendorId == kVendorFtdi || port.vendorId == kVendorSiliconLabs);
      if (adapter && s.portEnumerator.TryOpen(port.name)) list.names.push_back(port.name);
    }
  }
  s.app.channelCount = static_cast<uint8_t>(std::min<size_t>(list.names.size(), kChannelCount));
  // One bar per listed port, also when a later search finds more or fewer.
  ArrangeGauges(s);
  if (list.names.empty()) {
    list.selected = -1;
    if (fromSystem) list.note = s.texts.noComPort;
  } else {
    list.selected = static_cast<int>(list.names.size()) - 1;
  }
}

void FindDevices(Station& s) {
  for (Channel& c : s.channels) {
    CloseChannelPort(c);
    c.found = 0;
    c.busy = 0;
  }
  BuildPortList(s);
  OpenAndProbe(s);
}

void BitBtnFindDevClick(Station& s) {
  s.app.upgradeFailed = 0;
  // A search closes every port: running operations would be cut off halfway.
  for (const Channel& c : s.channels) {
    if (c.busy) {
      s.host.ShowPassingMessage(BoxKind::Information, s.texts.programmersBusy,
                                [&s] { return AnyProgrammerBusy(s); });
      return;
    }
  }
  FindDevices(s);
}

void OpenAndProbe(Station& s) {
  const std::vector<std::string> list = s.ports.names;
  if (list.empty()) return;
  s.app.devicesFound = 0;
  const int count = std::min<int>(s.app.channelCount, static_cast<int>(list.size()));
  std::string unopened;
  for (int k = 0; k < count; ++k) {
    Channel& c = s.channels[k];
    CloseChannelPort(c);
    c.rxCount = 0;
    c.timeoutTicks = 300;
    c.found = 0;
    c.needsResync = 0;
    c.replyAwaited = 0;
    // Found again with current firmware, it is upgraded; still outdated, the search says so.
    c.upgradeFailed = 0;
    c.searchTicks = 0;
    c.probeDelay = 0;
    c.gauge.value = 0;
    s.programmerLine = s.texts.searchingDevices;
    AddInfoLine(s, Format(s.texts.checkingDevice, {k + 1, list[k]}));
    c.firmwareVersion.clear();
    if (!c.port) continue;
    std::string error;
    const bool usable = PortNameUsable(list[k]);
    if (usable) {
      c.port->SetName(list[k]);
      RefreshGaugeCaption(s, k);
    } else {
      error = s.texts.portNameUnusable;
    }
    if (!usable || !c.port->Open(error)) {
      // The other ports are still searched; this one is said, with what to do.
      const std::string name = ShownPortName(list[k]);
      const std::string text =
          Format(s.texts.errorOpeningPort, {name}) + (error.empty() ? "" : " (" + error + ")");
      ChannelLine(s, text, k);
      ChannelLine(s, Format(s.texts.checkCableHint, {name}), k);
      ShowNotConnected(s, k);
      unopened += (unopened.empty() ? "" : "\n") + text;
      continue;
    }
    // The adapter settles for 50 ms, then the probes go out 50 ms apart: timed by Timer1, so
    // the window goes on meanwhile.
    c.probeDelay = static_cast<uint8_t>(5 * (k + 2));
  }
  // One box for all of them, once every other port is on its way.
  if (!unopened.empty()) s.host.ShowMessage(BoxKind::Error, unopened);
}

namespace {

// Ticks of the wait for an answer: three seconds, with the probe sent again after the first.
constexpr uint16_t kSearchWait = 300;
constexpr uint16_t kProbeAgainAt = 200;

}  // namespace

void SearchTick(Station& s) {
  for (int k = 0; k < kChannelCount; ++k) {
    Channel& c = s.channels[k];
    if (c.probeDelay > 0 && --c.probeDelay == 0) {
      if (SendIdentify(s, k)) {
        c.searchTicks = kSearchWait;
      } else {
        CommandNotSent(s, k);
      }
    }
    if (c.offlineDelay > 0 && --c.offlineDelay == 0) {
      const bool open = c.port && c.port->IsOpen();
      const bool sent = open && SendStartOffline(s, k);
      if (open && !sent) CommandNotSent(s, k);
      if (sent) c.offline = 1;
      // The off-line start ends here for the record: the chips come in the status reports.
      EndAttempt(s, k, !sent, std::nullopt, sent ? std::string_view(s.texts.startOffline) : "");
    }
    // A programmer left holding part of a frame by a program that went away takes the first
    // probe for the rest of it; a second one, a second later and after a delimiter, finds it.
    if (c.searchTicks == kProbeAgainAt + 1 && !c.found && !SendIdentifyResyncing(s, k)) {
      CommandNotSent(s, k);
    }
    if (c.searchTicks > 0 && --c.searchTicks == 0 && !c.found) {
      ChannelLine(s, Format(s.texts.noAnswerOnPort, {c.port ? c.port->Name() : std::string()}), k);
      ShowNotConnected(s, k);
    }
  }
}

void DiscoveryReply(Station& s, int k, size_t frameLength) {
  Channel& c = s.channels[k];
  size_t length = 0;
  if (UnstuffFrame(c, frameLength, length) != kResultOk) return;
  const uint8_t* p = c.packet.data();
  if (p[0] == kStatusReportMark) {
    HandleStatusReport(s, k);
    return;
  }
  if (p[0] == 0xFA) return;
  // A damaged reply is no answer: the probe is sent again, and the port said to be silent.
  if (CheckReply(p, length) == kResultCrcError) return;
  // Any packet without the identity marks is a programmer's answer to a command of a program
  // that went away (closed or killed in the middle of a step): the probe's answer is to come.
  if (!HasIdentityMarks(p, length)) return;
  std::string identity;
  const uint8_t r = CheckAppIdentity(s, p, length, identity);
  c.searchTicks = 0;  // it answered: whatever it is, it is said below
  if (r == 0 || r == 3) {
    ++s.app.devicesFound;
    c.found = 1;
    c.state = ChannelState::Idle;
    c.timeoutTicks = 500;
    c.firmwareVersion = FirmwareVersionOf(identity);
    if (c.gauge.outcome == RunOutcome::NotConnected) c.gauge.outcome = RunOutcome::None;
    RefreshGaugeCaption(s, k);
    s.programmerLine = identity;
    c.programmer = identity;
    c.firmware = FirmwareVersionOf(identity);
    ChannelLine(s, Format(s.texts.findDevice, {identity}), k);
    if (r == 3) UpgradeUnlessFailed(s, k);
    return;
  }
  if (CheckBootIdentity(p, length) == 0) {
    UpgradeUnlessFailed(s, k);
    return;
  }
  c.found = 0;
  s.programmerLine = s.texts.noDeviceFound;
  ChannelLine(s, s.texts.noDeviceFound, k);
}

void PortLost(Station& s, int k) {
  Channel& c = s.channels[k];
  const std::string name = c.port ? c.port->Name() : std::string();
  // The operator learns which programmer went away and what to do; its step ends at once.
  const std::string lost = Format(s.texts.portLost, {name});
  EndAttempt(s, k, true, std::nullopt, lost);
  ChannelLine(s, lost, k);
  ChannelLine(s, Format(s.texts.checkCableHint, {name}), k);
  CloseChannelPort(c);
  c.found = 0;
  c.probeDelay = 0;
  c.searchTicks = 0;
  if (c.busy) FinishChannel(s, k, true);
  // Earlier losses have shortened the list already: the port goes by its name.
  PortList& ports = s.ports;
  auto listed = std::find(ports.names.begin(), ports.names.end(), name);
  if (listed != ports.names.end()) ports.names.erase(listed);
  if (ports.names.empty()) {
    ports.selected = -1;
    ports.note = s.texts.pleaseConnectDevice;
  } else {
    ports.selected = std::min<int>(ports.selected, static_cast<int>(ports.names.size()) - 1);
  }
  ++ports.revision;
}

}  // namespace dravon
