// Line serial numbers on the window's thread: numbers are taken from the blocks the forwarder
// leased, committed to the local record before a chip gets one.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "core/serial_source.h"
#include "line/line_forwarder.h"
#include "line/line_local.h"
#include "texts/texts.h"

namespace dravon {

class LineSerials final : public SerialSource {
 public:
  // local: the window thread's own connection to the record; forwarder: told to lease ahead
  // after numbers are taken, and asked for the state named in the refusal.
  LineSerials(std::unique_ptr<LineLocal> local, std::string product, const Texts& texts,
              LineForwarder* forwarder);
  [[nodiscard]] bool Reserve(int count, std::string& error) override;
  bool Next(uint32_t& value) override;
  const std::string& Product() const override { return product_; }
  bool RunsAtHand(uint32_t count, int runs) override;
  [[nodiscard]] bool TakeRuns(uint32_t count, int runs, std::vector<OfflinePlan>& plans,
                              std::string& error) override;
  // Gives up the blocks at close: their unused numbers are told to the server, never used.
  [[nodiscard]] bool GiveUp(std::string& error);

 private:
  // A block that holds runs plans of count numbers is leased next.
  void AskForRuns(uint32_t count, int runs);
  std::unique_ptr<LineLocal> local_;
  std::string product_;
  const Texts& texts_;
  LineForwarder* forwarder_;
  std::deque<uint32_t> reserved_;
};

}  // namespace dravon
