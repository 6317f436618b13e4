// The byte layout of packets, blocks and files: the packet header in front of every payload and
// little-endian numbers. Shared with the unit simulator through the packet codec, so it depends
// on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravon {

// A packet is this header, its payload and a CRC16.
inline constexpr size_t kPacketHeaderLength = 8;

inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, static_cast<uint16_t>(v));
  PutU16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace dravon
