/*
 * Checks and mends UTF-8 text: SequenceAt measures one well-formed sequence at a position, and
 * each public routine steps through the text with it, to find a cut point, to judge the text, or
 * to keep or convert it.
 */
#include "core/utf8.h"

#include <cstdint>

namespace dravon {
namespace {

// The length of the well-formed sequence at text[i], 0 when none starts there; incomplete is set
// when the text ends before a sequence that started well is complete.
size_t SequenceAt(std::string_view text, size_t i, bool& incomplete) {
  incomplete = false;
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(i);
  if (lead < 0x80) return 1;
  size_t n = 0;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    // The narrowed second-byte ranges refuse overlong forms (E0, F0), surrogates (ED) and values
    // past U+10FFFF (F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    // Only running out of text sets incomplete; a wrong byte earlier gives plain 0.
    if (i + k >= text.size()) {
      incomplete = true;
      return 0;
    }
    const uint8_t c = b(i + k);
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return n;
}

}  // namespace

size_t Utf8CutLength(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    bool incomplete = false;
    const size_t n = SequenceAt(text, i, incomplete);
    // A byte that starts no sequence advances alone. Example: 'a' C3 A9 with maxBytes 2 returns 1,
    // as the two-byte character would end at 3.
    const size_t step = n == 0 ? 1 : n;
    if (i + step > maxBytes) break;
    i += step;
  }
  return i;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    bool incomplete = false;
    const size_t n = SequenceAt(text, i, incomplete);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool utf8 = true;
  size_t end = text.size();
  for (size_t i = 0; i < text.size();) {
    bool incomplete = false;
    const size_t n = SequenceAt(text, i, incomplete);
    // One bad sequence anywhere sends the whole text, its good parts too, through the Latin-1
    // conversion below.
    if (n == 0) {
      if (incomplete) {
        end = i;  // a character cut short at the end
        break;
      }
      utf8 = false;
      break;
    }
    i += n;
  }
  if (utf8) {
    for (size_t i = 0; i < end; ++i) {
      if (text[i] != '\0') out += text[i];
    }
    return out;
  }
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 0) continue;
    if (c < 0x80) {
      out += ch;
    } else {
      // Bytes from 0x80 up become two bytes: E9 gives C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace dravon
