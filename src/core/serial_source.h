// Serial numbers that come from outside the panel (the line server's blocks): the numbers for
// the chips a click starts are kept aside, durably, before any of them is used. And the station's
// own account of the panel's numbers, kept across processes.
#pragma once

#include <cstdint>
#include <optional>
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

// Per product, the highest number this station has given, in a store that outlives the process:
// a later click, a restarted window or another command-line run continues after it.
class SerialLedger {
 public:
  virtual ~SerialLedger() = default;
  // The highest number given for product, nullopt when none was; false with the reason when
  // the store cannot be read.
  virtual bool Highest(const std::string& product, std::optional<uint32_t>& highest,
                       std::string& error) = 0;
  // Notes durably, before it returns, that every number up to highest is given.
  virtual bool Given(const std::string& product, uint32_t highest, std::string& error) = 0;
};

}  // namespace dravon
