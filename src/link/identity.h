// Telling a programmer's identity reply from anything else, in the application and in the boot
// loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/station.h"

namespace dravon {

inline constexpr char kApplicationIdentity[] = "DravonQ40LAP";
inline constexpr char kBootIdentity[] = "DravonQ40XXX-XX";

inline constexpr uint8_t kNotAnIdentityReply = 15;
// Whether a packet carries the marks of an identity reply (bytes 0..2 0xA3 0xA5 0x35), whatever
// its length field says.
bool HasIdentityMarks(const uint8_t* packet, size_t length);
// Identity replies: 0 a match with current firmware, 3 a match with older firmware,
// kNotAnIdentityReply not an identity reply, any other value no match. The identity text is
// returned in identity.
uint8_t CheckAppIdentity(const Station& station, const uint8_t* packet, size_t length,
                         std::string& identity);
// The firmware version in an application identity ("V1.06"), "" when it names none.
std::string FirmwareVersionOf(const std::string& identity);
// 0 a match, 15 not an identity reply, 31 no match.
uint8_t CheckBootIdentity(const uint8_t* packet, size_t length);

// The firmware version an identity text names ("V1.02" from "... V1.02, ..."): at most eight
// characters, empty when it names none.
std::string FirmwareVersionOf(std::string_view identity);

}  // namespace dravon
