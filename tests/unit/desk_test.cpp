// The desk file: what reads, what is passed over, and a place brought onto the screen.
#include "app/desk.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace dravon {
namespace {

TEST(DeskFile, EntriesThatDoNotReadCleanlyAreLeftOut) {
  struct Case {
    const char* text;
    std::optional<WindowPlace> window;
  };
  const Case cases[] = {
      {"window=10 20 917 603 0\n", WindowPlace{{10, 20, 917, 603}, false}},
      {"window=-1920 0 1000 700 1\r\n", WindowPlace{{-1920, 0, 1000, 700}, true}},
      {"# comment\n\nwindow=1 2 3 4 0", WindowPlace{{1, 2, 3, 4}, false}},
      {"window=10 20 917 603\n", std::nullopt},            // a field short
      {"window=10 20 917 603 0 7\n", std::nullopt},        // a field over
      {"window=10 20 917 abc 0\n", std::nullopt},          // not a number
      {"window=10 20 0 603 0\n", std::nullopt},            // no width
      {"window=10 20 917 603 2\n", std::nullopt},          // neither maximised nor not
      {"window=10 20 99999999999 603 0\n", std::nullopt},  // no screen is that wide
      {"window\x01\x02\xff=\n\x00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDesk(c.text).window, c.window) << c.text;
  }
}

TEST(DeskFile, WrittenAndReadBackAnOversizedFileIsNotRead) {
  test::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  EXPECT_FALSE(ReadDesk(folder).window.has_value());  // none yet
  Desk desk;
  desk.window = WindowPlace{{-5, 7, 1280, 800}, true};
  std::string error;
  ASSERT_TRUE(WriteDesk(folder, desk, error)) << error;
  EXPECT_EQ(ReadDesk(folder).window, desk.window);

  test::WriteFile(folder + kDeskFileName, DeskText(desk) + std::string(kMaxDeskFileSize, '#'));
  EXPECT_FALSE(ReadDesk(folder).window.has_value());

  EXPECT_FALSE(WriteDesk(folder + "no-such-folder/", desk, error));
  EXPECT_FALSE(error.empty());
}

TEST(DeskFile, APlaceIsBroughtOntoTheScreen) {
  const ScreenRect screen{0, 24, 1920, 1056};
  struct Case {
    ScreenRect place;
    ScreenRect expected;
  };
  const Case cases[] = {
      {{100, 100, 917, 603}, {100, 100, 917, 603}},     // on the screen: as it was
      {{3000, 2000, 917, 603}, {1003, 477, 917, 603}},  // off to the bottom right
      {{-3000, -50, 917, 603}, {0, 24, 917, 603}},      // off to the top left
      {{10, 30, 4000, 3000}, {0, 24, 1920, 1056}},      // larger than the screen
      {{10, 30, 200, 100}, {10, 30, 917, 603}},         // smaller than the least size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampToScreen(c.place, screen, 917, 603), c.expected)
        << c.place.x << "," << c.place.y << " " << c.place.width << "x" << c.place.height;
  }
  // A screen smaller than the least size: the top-left corner stays on it.
  EXPECT_EQ(ClampToScreen({500, 400, 917, 603}, {0, 0, 800, 600}, 917, 603),
            (ScreenRect{0, 0, 917, 603}));
}

}  // namespace
}  // namespace dravon
