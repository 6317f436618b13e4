#include "core/crc16.h"

namespace dravon {
namespace {

// Not a table CRC: each byte is folded in once after a single shift, and the programmers
// compute it the same way.
inline uint16_t CrcStep(uint16_t crc, uint8_t b) {
  bool low = crc & 1u;
  crc = static_cast<uint16_t>((crc >> 1) ^ b);
  if (low) crc ^= 0x4A12;
  return crc;
}

}  // namespace

uint16_t PacketCrc16(const uint8_t* bytes, uint32_t start, uint32_t end) {
  if (start > 0xFFFFFF || end > 0xFFFFFF || end < start) return 0;
  uint16_t crc = 0;
  for (uint32_t i = start; i <= end; ++i)
    crc = CrcStep(crc, bytes[i]);
  return crc;
}

uint16_t PacketCrc16N(const uint8_t* bytes, uint32_t n) {
  return PacketCrc16Continue(0, bytes, n);
}

uint16_t PacketCrc16Continue(uint16_t crc, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    crc = CrcStep(crc, bytes[i]);
  return crc;
}

}  // namespace dravon
