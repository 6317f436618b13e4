#include "app/desk.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/file_io.h"

namespace dravon {
namespace {

// Window sizes and positions beyond this are not from a real screen.
constexpr int kMaxCoordinate = 100000;

bool ReadInt(std::string_view& text, int& out) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || value < -kMaxCoordinate || value > kMaxCoordinate) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  out = static_cast<int>(value);
  return true;
}

std::optional<WindowPlace> ParseWindow(std::string_view value) {
  WindowPlace place;
  int maximised = 0;
  ScreenRect& r = place.rect;
  if (!ReadInt(value, r.x) || !ReadInt(value, r.y) || !ReadInt(value, r.width) ||
      !ReadInt(value, r.height) || !ReadInt(value, maximised) || !value.empty())
    return std::nullopt;
  if (r.width <= 0 || r.height <= 0 || (maximised != 0 && maximised != 1)) return std::nullopt;
  place.maximised = maximised == 1;
  return place;
}

}  // namespace

Desk ParseDesk(const std::string& text) {
  Desk desk;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    if (key == "window") desk.window = ParseWindow(value);
  }
  return desk;
}

std::string DeskText(const Desk& desk) {
  std::string text = "# The main window of the programmer, kept between runs\n";
  if (desk.window) {
    const ScreenRect& r = desk.window->rect;
    text += "window=" + std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' +
            std::to_string(r.width) + ' ' + std::to_string(r.height) + ' ' +
            (desk.window->maximised ? '1' : '0') + '\n';
  }
  return text;
}

Desk ReadDesk(const std::string& programDir) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileStart(programDir + kDeskFileName, kMaxDeskFileSize + 1, bytes, error)) return {};
  if (bytes.size() > kMaxDeskFileSize) return {};
  return ParseDesk(std::string(bytes.begin(), bytes.end()));
}

bool WriteDesk(const std::string& programDir, const Desk& desk, std::string& error) {
  SafeFileWriter writer(programDir + kDeskFileName);
  writer.Write(DeskText(desk));
  if (!writer.Commit()) {
    error = writer.error();
    return false;
  }
  return true;
}

ScreenRect ClampToScreen(const ScreenRect& place, const ScreenRect& screen, int leastWidth,
                         int leastHeight) {
  ScreenRect r = place;
  r.width = std::max(leastWidth, std::min(r.width, screen.width));
  r.height = std::max(leastHeight, std::min(r.height, screen.height));
  // Right and bottom edges first, so a window larger than the screen keeps its top-left corner
  // (and its title bar) on the screen.
  r.x = std::max(screen.x, std::min(r.x, screen.x + screen.width - r.width));
  r.y = std::max(screen.y, std::min(r.y, screen.y + screen.height - r.height));
  return r;
}

}  // namespace dravon
