// Finding the programmers: the port list, opening and probing, the replies of programmers not
// found yet, and a lost port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/station.h"
#include "link/identity.h"

namespace dravon {

inline constexpr uint16_t kVendorFtdi = 0x0403;
inline constexpr uint16_t kVendorSiliconLabs = 0x10C4;

// The ports of ConfigDqg.ini, read from its text: the names in line order.
std::vector<std::string> ParsePortConfig(const std::string& text);
// A port name with a control character (a NUL byte from a damaged list) is never handed to the
// system; it is shown with such characters written out.
bool PortNameUsable(const std::string& name);
std::string ShownPortName(const std::string& name);

// Fills ComboBoxCOM and sets AppState.channelCount (at most 10).
void BuildPortList(Station& station);
// The search: every port closed, the list rebuilt, the listed ports opened and probed.
void FindDevices(Station& station);
void BitBtnFindDevClick(Station& station);
void OpenAndProbe(Station& station);
// Every Timer1 tick: probes that are due go out, and a port that stayed silent is said.
void SearchTick(Station& station);
// A complete frame of a channel whose programmer is not found yet.
void DiscoveryReply(Station& station, int channel, size_t frameLength);

// The channel's port is gone (adapter pulled, other end closed).
void PortLost(Station& station, int channel);

}  // namespace dravon
