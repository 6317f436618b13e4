// The operator's desk kept between runs: where the main window stood and how large it was. It
// lives in a plain text file in the program's folder, written whole on close and read at start;
// anything in it that does not read cleanly is passed over, so a damaged file costs nothing but
// the remembered state.
#pragma once

#include <optional>
#include <string>

namespace dravon {

// The file's name in the program's folder.
inline constexpr const char* kDeskFileName = "DravonDesk.ini";
// The file is a few lines; anything larger is not ours and is not read.
inline constexpr size_t kMaxDeskFileSize = 64 * 1024;

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct WindowPlace {
  ScreenRect rect;  // the normal (not maximised) geometry, frame excluded
  bool maximised = false;
  bool operator==(const WindowPlace&) const = default;
};

struct Desk {
  std::optional<WindowPlace> window;
};

// Reads programDir + kDeskFileName; a missing, oversized or damaged file gives an empty desk.
Desk ReadDesk(const std::string& programDir);
// Parses the file's text; entries that do not read cleanly are left out.
Desk ParseDesk(const std::string& text);
std::string DeskText(const Desk& desk);
// Writes the file whole (never half-written); false with the system's reason in error.
bool WriteDesk(const std::string& programDir, const Desk& desk, std::string& error);

// A remembered place brought onto the available screen: never smaller than the window's least
// size, never larger than the screen (unless the least size is), and moved so that it lies on
// the screen.
ScreenRect ClampToScreen(const ScreenRect& place, const ScreenRect& screen, int leastWidth,
                         int leastHeight);

}  // namespace dravon
