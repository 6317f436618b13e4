/*
 * Reads and writes the desk file as key=value lines, and opens files that were named outside a
 * dialog. ParseDesk fills the window place, operator name, recent list and per-kind folders,
 * passing over any line that does not parse. DeskText writes the same keys back, and ReadDesk and
 * WriteDesk wrap the two around the file in the program's folder. OpenDroppedFile and
 * OpenRecentFile both end in OpenNamedFile, which loads by kind and only then updates the recent
 * list and folder. DeskHost wraps another Host so that file dialogs start in the kind's remembered
 * folder and record each choice in the attached desk.
 */
#include "app/desk.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/production_mode.h"
#include "app/project_commands.h"
#include "core/channel_glance.h"
#include "core/file_io.h"
#include "core/format.h"
#include "images/elf_reader.h"
#include "images/load_save.h"
#include "images/object_readers.h"
#include "persistence/project_file.h"

namespace dravon {
namespace {

// Window sizes and positions beyond this are not from a real screen.
constexpr int kMaxCoordinate = 100000;

// Skips leading spaces, then reads one integer and removes it from text, so repeated calls walk a
// space-separated list: " -20 30" gives -20 and leaves " 30". The range is checked on the long
// before the cast, so the int never overflows.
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

// Needs exactly five integers, "x y width height maximised", with nothing after them, not even a
// trailing space. "10 20 800 600 1" gives a maximised place; "10 20 800 600 2", a zero width or an
// extra word gives nullopt.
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

// The names the kinds go by in the file.
constexpr const char* kKindNames[kFileKinds] = {"object", "project", "log", "save", "release"};

// The index into kKindNames is the FileKind value, so the table must list the names in the enum's
// order.
std::optional<FileKind> KindNamed(std::string_view name) {
  for (size_t i = 0; i < kFileKinds; ++i) {
    if (name == kKindNames[i]) return static_cast<FileKind>(i);
  }
  return std::nullopt;
}

// A path is one line of the file: one with a line break in it cannot be written back.
bool Storable(std::string_view path) {
  return !path.empty() && path.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

void NoteRecentFile(Desk& desk, FileKind kind, const std::string& path) {
  // Removing the same path first keeps every path in the list at most once before the new entry
  // goes to the front.
  std::erase_if(desk.recent, [&path](const RecentFile& r) { return r.path == path; });
  desk.recent.insert(desk.recent.begin(), RecentFile{kind, path});
  if (desk.recent.size() > kRecentFileCount) desk.recent.resize(kRecentFileCount);
}

// Either slash counts, and the separator is kept: "C:\jobs\a.hex" gives "C:\jobs\".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// For a key given more than once, window, operator and folder take the last line. Recent keeps the
// first line for a path, in file order, up to kRecentFileCount entries. Recent entries of the Log
// or Save kind are dropped.
Desk ParseDesk(const std::string& text) {
  Desk desk;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a line break is still read.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Removes the carriage return of Windows line ends, so values never end in '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    if (key == "window") desk.window = ParseWindow(value);
    if (key == "operator") desk.operatorName = CleanOperatorName(value);
    if (key.starts_with("recent.") || key.starts_with("folder.")) {
      // "recent." and "folder." are both seven characters long, so this leaves the kind name
      // alone.
      const auto kind = KindNamed(key.substr(7));
      if (!kind || value.empty()) continue;
      if (key.starts_with("folder.")) {
        desk.folders[static_cast<size_t>(*kind)] = std::string(value);
      } else if ((*kind == FileKind::Object || *kind == FileKind::Project ||
                  *kind == FileKind::Release) &&
                 desk.recent.size() < kRecentFileCount &&
                 std::none_of(desk.recent.begin(), desk.recent.end(),
                              [value](const RecentFile& r) { return r.path == value; })) {
        desk.recent.push_back({*kind, std::string(value)});
      }
    }
  }
  return desk;
}

// Recent entries are written in list order, so reading the file back keeps the most recent first.
// Storable leaves out empty values and values with a line break, which would split into another
// line.
std::string DeskText(const Desk& desk) {
  std::string text = "# The main window of the programmer, kept between runs\n";
  if (desk.window) {
    const ScreenRect& r = desk.window->rect;
    text += "window=" + std::to_string(r.x) + ' ' + std::to_string(r.y) + ' ' +
            std::to_string(r.width) + ' ' + std::to_string(r.height) + ' ' +
            (desk.window->maximised ? '1' : '0') + '\n';
  }
  // Cleaned when it was given: one printable line.
  if (Storable(desk.operatorName)) text += "operator=" + desk.operatorName + '\n';
  for (const RecentFile& r : desk.recent) {
    if (Storable(r.path))
      text +=
          std::string("recent.") + kKindNames[static_cast<size_t>(r.kind)] + "=" + r.path + '\n';
  }
  for (size_t i = 0; i < kFileKinds; ++i) {
    if (Storable(desk.folders[i]))
      text += std::string("folder.") + kKindNames[i] + "=" + desk.folders[i] + '\n';
  }
  return text;
}

namespace {

// The program names its folder as the system does, without a separator at the end.
std::string DeskPath(const std::string& programDir) {
  // With no folder the bare name is used, which is relative to the working directory.
  if (programDir.empty()) return kDeskFileName;
  const char last = programDir.back();
  if (last == '/' || last == '\\') return programDir + kDeskFileName;
  return (Utf8Path(programDir) / kDeskFileName).string();
}

}  // namespace

Desk ReadDesk(const std::string& programDir) {
  std::vector<uint8_t> bytes;
  std::string error;
  // Reading one byte past the limit lets the next line tell an oversized file from one exactly at
  // the limit; either failure gives an empty desk.
  if (!ReadFileStart(DeskPath(programDir), kMaxDeskFileSize + 1, bytes, error)) return {};
  if (bytes.size() > kMaxDeskFileSize) return {};
  return ParseDesk(std::string(bytes.begin(), bytes.end()));
}

bool WriteDesk(const std::string& programDir, const Desk& desk, std::string& error) {
  SafeFileWriter writer(DeskPath(programDir));
  writer.Write(DeskText(desk));
  if (!writer.Commit()) {
    error = writer.error();
    return false;
  }
  return true;
}

// Example: with a 1920x1080 screen at 0,0, a place of 1800,-50 sized 800x600 and a least size of
// 400x300, the size stays 800x600, x becomes max(0, min(1800, 1120)) = 1120, and y becomes max(0,
// min(-50, 480)) = 0.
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

// The checks run in order: production mode, then that the file exists, then the load. The desk
// changes only after a successful load, or when a missing file is removed from the recent list.
bool OpenNamedFile(Station& s, Desk& desk, FileKind kind, const std::string& path,
                   const ProductionStation* production) {
  // A production station opens released jobs only, however the file was named.
  if (s.app.productionMode && kind != FileKind::Release) {
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.productionDropOnly, {path}));
    return false;
  }
  // As with the Load command, a file opened while programmers work is for the next click: the
  // running channels keep the job their own click froze.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(Utf8Path(path), ignored)) {
    const size_t before = desk.recent.size();
    std::erase_if(desk.recent, [&path](const RecentFile& r) { return r.path == path; });
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.recentFileMissing, {path}));
    // A missing file returns true only if it was listed, since that removal is the only change to
    // the desk.
    return desk.recent.size() != before;
  }
  // A file that did not load is not made recent.
  const ProductionStation none;
  // The default `none` stands in when no production station is given.
  bool loaded = false;
  if (kind == FileKind::Release) {
    loaded = OpenRelease(s, production ? *production : none, path);
  } else if (kind == FileKind::Project) {
    loaded = LoadProject(s, path) == kProjectOk;
  } else {
    const Status load = LoadNamedObjectFile(s, path);
    ShowFailure(s.host, load);
    loaded = load.ok();
  }
  if (!loaded) return false;
  NoteRecentFile(desk, kind, path);
  desk.folders[static_cast<size_t>(kind)] = FolderOf(path);
  return true;
}

// Extensions are compared upper-cased, so "job.pmw" is a project. The released-job test comes
// before the object extensions.
std::optional<FileKind> KindOfName(const std::string& path) {
  const std::string ext = UpperExtension(path);
  if (ext == ".PMW") return FileKind::Project;
  if (IsReleasedJobPath(path)) return FileKind::Release;
  // The kinds the Load command reads by their extension.
  if (ext == ".HEX" || IsSRecordExtension(ext) || ext == ".BIN" || IsElfExtension(ext))
    return FileKind::Object;
  return std::nullopt;
}

bool OpenDroppedFile(Station& s, Desk& desk, const std::string& path,
                     const ProductionStation* production) {
  const auto kind = KindOfName(path);
  if (!kind) {
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.droppedFileUnknown, {path}));
    return false;
  }
  return OpenNamedFile(s, desk, *kind, path, production);
}

bool OpenRecentFile(Station& s, Desk& desk, size_t index, const ProductionStation* production) {
  if (index >= desk.recent.size()) return false;
  // The entry is copied because OpenNamedFile erases from and inserts into desk.recent, which
  // would leave a reference into the vector dangling.
  const RecentFile chosen = desk.recent[index];
  return OpenNamedFile(s, desk, chosen.kind, chosen.path, production);
}

void DeskHost::Attach(Desk* desk, std::function<void()> changed) {
  desk_ = desk;
  changed_ = std::move(changed);
}

// The swap leaves opened_ empty, so each choice is handed out once.
std::optional<RecentFile> DeskHost::TakeOpened() {
  std::optional<RecentFile> opened;
  opened.swap(opened_);
  return opened;
}

// Matching ignores case: an open dialog offering "HEX" is Object, while the same request in a save
// dialog is Save.
FileKind DeskHost::KindOf(const FileDialogRequest& request, bool save) {
  std::string extension = request.defaultExtension;
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "pmw") return FileKind::Project;
  if (extension == kReleasedJobExtension) return FileKind::Release;
  if (extension == "log" || extension == "txt") return FileKind::Log;
  return save ? FileKind::Save : FileKind::Object;
}

// A folder is filled in only when the request names no start path. A cancelled dialog leaves the
// desk alone. Only open-dialog choices become candidates for the recent list.
std::optional<FileChoice> DeskHost::Ask(FileDialogRequest request, bool save) {
  const FileKind kind = KindOf(request, save);
  const size_t at = static_cast<size_t>(kind);
  if (desk_ && request.initialPath.empty()) request.initialPath = desk_->folders[at];
  auto choice = save ? inner_.SaveFileDialog(request) : inner_.OpenFileDialog(request);
  if (!choice) return choice;
  if (!save) opened_ = RecentFile{kind, choice->path};
  if (desk_) {
    desk_->folders[at] = FolderOf(choice->path);
    if (changed_) changed_();
  }
  return choice;
}

}  // namespace dravon
