// Serial numbers that come from outside the panel (the line server's blocks): the numbers for
// the chips a click starts are kept aside, durably, before any of them is used.
#pragma once

#include <cstdint>
#include <string>

namespace dravon {

class SerialSource {
 public:
  virtual ~SerialSource() = default;
  // Sets count numbers aside for the chips about to start; they count as given from now on,
  // whatever becomes of the chips. False, with the reason, when fewer are at hand.
  virtual bool Reserve(int count, std::string& error) = 0;
  // The next number set aside; false when none is left.
  virtual bool Next(uint32_t& value) = 0;
};

}  // namespace dravon
