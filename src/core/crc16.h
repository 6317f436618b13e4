// The program's one 16-bit CRC: packets on the wire, images, option bytes and files. Shared with
// the unit simulator through the packet codec, so it depends on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravon {

// The CRC over bytes start..end inclusive; 0 for an empty range or an index above 0xFFFFFF.
uint16_t PacketCrc16(const uint8_t* bytes, uint32_t start, uint32_t end);
// The same CRC over the first n bytes.
uint16_t PacketCrc16N(const uint8_t* bytes, uint32_t n);
// Carries a CRC over n more bytes, so a range can be checked in pieces.
uint16_t PacketCrc16Continue(uint16_t crc, const uint8_t* bytes, size_t n);

}  // namespace dravon
