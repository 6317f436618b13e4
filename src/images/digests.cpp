/*
 * Hashes the pieces as one stream: each piece feeds zlib's CRC-32 in chunks and OpenSSL's SHA-256
 * whole, and the SHA-256 digest is hex-encoded at the end.
 */
#include "images/digests.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace dravon {

ImageDigest DigestOf(std::span<const std::span<const uint8_t>> pieces) {
  ImageDigest d;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  for (std::span<const uint8_t> piece : pieces) {
    // zlib takes at most a uInt per call.
    for (size_t at = 0; at < piece.size();) {
      // 1 << 30 fits in zlib's uInt length.
      const size_t n = std::min<size_t>(piece.size() - at, 1u << 30);
      crc = crc32(crc, piece.data() + at, static_cast<uInt>(n));
      at += n;
    }
    // Once a step fails, ok stays false and later updates are skipped.
    ok = ok && EVP_DigestUpdate(ctx.get(), piece.data(), piece.size()) == 1;
  }
  d.crc32 = static_cast<uint32_t>(crc);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // On failure sha256 stays empty while crc32 is still set.
  if (ok && EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
      d.sha256 += kHex[digest[i] >> 4];
      d.sha256 += kHex[digest[i] & 15];
    }
  }
  return d;
}

}  // namespace dravon
