// A channel as its own type for the functions that take it beside other integers: they take it
// right after the station, and an argument swapped with a block index or a code does not compile.
#pragma once

namespace dravon {

enum class ChannelId : int {};

// The channel's index into Station::channels.
constexpr int Index(ChannelId channel) {
  return static_cast<int>(channel);
}

}  // namespace dravon
