// Text made valid UTF-8 before it is kept or sent: names cut short, names in Latin-1, NULs.
#include <gtest/gtest.h>

#include "core/utf8.h"

namespace dravon {
namespace {

TEST(Utf8, CutOnlyWhereACharacterEnds) {
  struct Case {
    std::string text;
    size_t max;
    size_t cut;
  };
  const std::string chan = "\xE4\xBA\xA7";      // three bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // four bytes
  for (const Case& c : {
           Case{"abc", 48, 3},
           Case{"abcdef", 4, 4},
           Case{chan + chan, 5, 3},
           Case{chan + chan, 6, 6},
           Case{"a" + clef, 4, 1},
           Case{"a" + clef, 5, 5},
           Case{"G\xE4rten", 2, 2},  // Latin-1: every byte a character
           Case{"", 3, 0},
       }) {
    EXPECT_EQ(Utf8CutLength(c.text, c.max), c.cut) << c.text << " at " << c.max;
  }
}

TEST(Utf8, MendedTextIsValid) {
  struct Case {
    std::string text;
    std::string mended;
    bool valid;
  };
  for (const Case& c : {
           Case{"plain.hex", "plain.hex", true},
           Case{"\xE4\xBA\xA7\xE5\x93\x81", "产品", true},
           // Cut inside its last character: that piece goes.
           Case{"\xE4\xBA\xA7\xE5\x93", "产", false},
           Case{"\xE4\xBA\xA7\xE5", "产", false},
           // Latin-1 names: each byte its character.
           Case{"Ger\xE4t", "Gerät", false},
           Case{"\xC9tude\xE9", "Étudeé", false},
           // Overlong forms and surrogates are not UTF-8.
           Case{"\xC0\xAF", "À\xC2\xAF", false},
           Case{"\xED\xA0\x80", "í\xC2\xA0\xC2\x80", false},
           Case{std::string("a\0b", 3), "ab", true},
       }) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    const std::string mended = ValidUtf8(c.text);
    EXPECT_EQ(mended, c.mended) << c.text;
    EXPECT_TRUE(IsValidUtf8(mended)) << c.text;
  }
}

}  // namespace
}  // namespace dravon
