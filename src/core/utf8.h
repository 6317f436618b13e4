// Text that leaves the station (records, the line server) is valid UTF-8: names cut short or
// written in another code page are mended here rather than refused further on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravon {

// The length of the longest start of text of at most maxBytes that does not end inside a
// character (text taken as UTF-8; a byte that starts no character is a character of its own).
size_t Utf8CutLength(std::string_view text, size_t maxBytes);
// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Text as valid UTF-8 without NUL: UTF-8 that was cut inside its last character loses that
// piece; any other text that is not UTF-8 is taken as Latin-1 and converted; NULs are dropped.
std::string ValidUtf8(std::string_view text);

}  // namespace dravon
