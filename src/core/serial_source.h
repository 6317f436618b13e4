// Serial numbers that come from outside the panel (the line server's blocks): the numbers for
// the chips a click starts are kept aside, durably, before any of them is used. And the station's
// own account of the panel's numbers, kept across processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravon {

// The numbers one programmer gives its chips off line: first, first + step, ... count of them
// (count 0: as many as it programs, the panel's plan without a count limit).
struct OfflinePlan {
  bool set = false;
  uint32_t first = 0;
  uint32_t step = 0;
  uint32_t count = 0;
};

class SerialSource {
 public:
  virtual ~SerialSource() = default;
  // Sets count numbers aside for the chips about to start; they count as given from now on,
  // whatever becomes of the chips. False, with the reason, when fewer are at hand.
  [[nodiscard]] virtual bool Reserve(int count, std::string& error) = 0;
  // The next number set aside; false when none is left.
  virtual bool Next(uint32_t& value) = 0;
  // Takes runs plans of count numbers each, every plan from one block (so of one step), for the
  // programmers' off-line plans; they count as given from now on. All or none: false, with the
  // reason, when the blocks at hand do not hold them.
  // The product the numbers are of.
  virtual const std::string& Product() const = 0;
  // Whether the blocks at hand hold such plans now; when they do not, a block that does is
  // asked for.
  virtual bool RunsAtHand(uint32_t count, int runs) = 0;
  [[nodiscard]] virtual bool TakeRuns(uint32_t count, int runs, std::vector<OfflinePlan>& plans,
                                      std::string& error) = 0;
};

// Per product, the highest number this station has given, in a store that outlives the process:
// a later click, a restarted window or another command-line run continues after it.
class SerialLedger {
 public:
  virtual ~SerialLedger() = default;
  // The highest number given for product, nullopt when none was; false with the reason when
  // the store cannot be read.
  [[nodiscard]] virtual bool Highest(const std::string& product, std::optional<uint32_t>& highest,
                                     std::string& error) = 0;
  // Notes durably, before it returns, that every number up to highest is given.
  [[nodiscard]] virtual bool Given(const std::string& product, uint32_t highest,
                                   std::string& error) = 0;
};

}  // namespace dravon
