/*
 * Recognises identity replies by their three marks and a nonzero length field, takes the printable
 * text from byte 28 on, and compares it with the application or boot identity. For the application
 * it also compares the firmware version named in the text with the loaded firmware file's version,
 * to tell older firmware apart.
 */
#include "link/identity.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "link/protocol.h"

namespace dravon {
namespace {

constexpr uint8_t kAppMismatch = 1;
constexpr uint8_t kBootMismatch = 31;

// The text of an identity reply: bytes 28 .. 28+L, ended by the first byte outside 0x20..0x7F.
bool IdentityText(const uint8_t* packet, size_t length, std::string& text) {
  if (!HasIdentityMarks(packet, length)) return false;
  const uint16_t l = GetU16(packet + 6);
  // A zero length field means no text, so the packet counts as not an identity reply even with the
  // marks.
  if (l == 0) return false;
  text.clear();
  // Reads at most L+1 bytes and stops at the packet's end, so a length field larger than the
  // packet cannot read past it.
  for (size_t i = 28; i <= 28u + l && i < length; ++i) {
    uint8_t b = packet[i];
    if (b < 0x20 || b > 0x7F) break;
    text += static_cast<char>(b);
  }
  return true;
}

}  // namespace

bool HasIdentityMarks(const uint8_t* packet, size_t length) {
  return length >= 8 && packet[0] == kIdentityMark[0] && packet[1] == kIdentityMark[1] &&
         packet[2] == kIdentityMark[2];
}

uint8_t CheckAppIdentity(const Station& s, const uint8_t* packet, size_t length,
                         std::string& identity) {
  std::string text;
  if (!IdentityText(packet, length, text)) return kNotAnIdentityReply;
  const size_t n = std::strlen(kApplicationIdentity);
  if (text.compare(0, n, kApplicationIdentity) != 0) return kAppMismatch;
  identity = text.substr(0, 127);
  const std::string version = FirmwareVersionOf(identity);
  if (version.empty()) return 0;
  const std::string& file = s.firmware.version;
  // Example: the reply names "V1.02" and the file's version starts "V1.06"; the first five file
  // characters give "V1.06", "V1.02" compares less, and the result is 3.
  std::string fileVersion = file.substr(0, std::min(version.size(), file.size()));
  fileVersion = fileVersion.c_str();  // the file's version ends at its first NUL
  return version.compare(0, version.size(), fileVersion) < 0 ? 3 : 0;
}

std::string FirmwareVersionOf(const std::string& identity) {
  const size_t v = identity.find(" V");
  if (v == std::string::npos) return "";
  const std::string version = identity.substr(v + 1);
  return version.substr(0, std::min(version.find_first_of(" ,"), size_t{8}));
}

uint8_t CheckBootIdentity(const uint8_t* packet, size_t length) {
  std::string text;
  if (!IdentityText(packet, length, text)) return kNotAnIdentityReply;
  return text.compare(0, std::strlen(kBootIdentity), kBootIdentity) == 0 ? 0 : kBootMismatch;
}

std::string FirmwareVersionOf(std::string_view identity) {
  const size_t v = identity.find(" V");
  if (v == std::string_view::npos) return {};
  std::string_view version = identity.substr(v + 1);
  version = version.substr(0, std::min(version.find_first_of(" ,"), size_t{8}));
  return std::string(version);
}

}  // namespace dravon
