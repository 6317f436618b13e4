// Line serial numbers on the window's thread: numbers are taken from the blocks the forwarder
// leased, committed to the local record before a chip gets one.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "core/serial_source.h"
#include "persistence/line_forwarder.h"
#include "persistence/line_local.h"
#include "texts/texts.h"

namespace dravon {

class LineSerials final : public SerialSource {
 public:
  // local: the window thread's own connection to the record; forwarder: told to lease ahead
  // after numbers are taken, and asked for the state named in the refusal.
  LineSerials(std::unique_ptr<LineLocal> local, std::string product, const Texts& texts,
              LineForwarder* forwarder);
  bool Reserve(int count, std::string& error) override;
  bool Next(uint32_t& value) override;
  // Gives up the blocks at close: their unused numbers are told to the server, never used.
  bool GiveUp(std::string& error);

 private:
  std::unique_ptr<LineLocal> local_;
  std::string product_;
  const Texts& texts_;
  LineForwarder* forwarder_;
  std::deque<uint32_t> reserved_;
};

}  // namespace dravon
