// Digests that name an image's bytes outside this program: the zlib CRC-32 and the SHA-256 a
// quality engineer can compute from the file's bytes with any tool.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dravon {

// The CRC-32 and SHA-256 of a sequence of pieces, as if they were one run of bytes.
struct ImageDigest {
  uint32_t crc32 = 0;
  std::string sha256;  // 64 lower-case hex digits; "" when the library failed
};
ImageDigest DigestOf(std::span<const std::span<const uint8_t>> pieces);

}  // namespace dravon
