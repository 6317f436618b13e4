// The operator's desk kept between runs: where the main window stood and how large it was, the
// files last opened and the folder last used for each kind of file dialog. It
// lives in a plain text file in the program's folder, written whole on close and read at start;
// anything in it that does not read cleanly is passed over, so a damaged file costs nothing but
// the remembered state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/station.h"
#include "release/release.h"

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

// The kinds of file the dialogs ask for, each remembering its own folder.
enum class FileKind : uint8_t { Object, Project, Log, Save, Release };
inline constexpr size_t kFileKinds = 5;
inline constexpr size_t kRecentFileCount = 8;

struct RecentFile {
  FileKind kind = FileKind::Object;  // Object, Project or Release
  std::string path;
  bool operator==(const RecentFile&) const = default;
};

struct Desk {
  std::optional<WindowPlace> window;
  // Who runs the chips at this station, kept until changed; empty when nobody was named.
  std::string operatorName;
  std::vector<RecentFile> recent;  // most recent first, no path twice
  std::array<std::string, kFileKinds> folders;
};

// Puts the file first in the recent list, dropping an older entry for the same path and the
// oldest beyond kRecentFileCount.
void NoteRecentFile(Desk& desk, FileKind kind, const std::string& path);

// The folder part of a path ("" when it has none).
std::string FolderOf(const std::string& path);

// Opens a file named outside a dialog with the guards of the menu command for its kind: running
// programmers refuse, a file that is gone says so and leaves the recent list. A file that was
// opened goes first in the recent list. Returns whether the desk changed. A released job is
// checked against production's trusted keys (none without it); in production mode nothing else
// is opened.
bool OpenNamedFile(Station& station, Desk& desk, FileKind kind, const std::string& path,
                   const ProductionStation* production = nullptr);
// What a file's name says it is: an object file, a project, a released job, or neither.
std::optional<FileKind> KindOfName(const std::string& path);
// A file dropped on the window, opened as above by its name; one of another kind says so.
bool OpenDroppedFile(Station& station, Desk& desk, const std::string& path,
                     const ProductionStation* production = nullptr);
// The recent list's entry at index, opened as above.
bool OpenRecentFile(Station& station, Desk& desk, size_t index,
                    const ProductionStation* production = nullptr);

// Asks the file dialogs in the folder last used for their kind, and remembers the folder of
// each choice; the files chosen to open are remembered until the window takes them. Every other
// request goes to the inner host as it is.
class DeskHost final : public Host {
 public:
  explicit DeskHost(Host& inner) : inner_(inner) {}
  // The desk to read and change; changed() runs after each change.
  void Attach(Desk* desk, std::function<void()> changed);
  // The file last chosen in an open dialog since the last call, then forgotten.
  std::optional<RecentFile> TakeOpened();
  // The kind of file a dialog asks for, by what it offers.
  static FileKind KindOf(const FileDialogRequest& request, bool save);

  void ShowMessage(BoxKind kind, const std::string& text) override {
    inner_.ShowMessage(kind, text);
  }
  void ShowPassingMessage(BoxKind kind, const std::string& text,
                          const std::function<bool()>& holds) override {
    inner_.ShowPassingMessage(kind, text, holds);
  }
  bool AskLineError(const std::string& text) override { return inner_.AskLineError(text); }
  bool AskVerifyMismatch(const std::string& text) override {
    return inner_.AskVerifyMismatch(text);
  }
  bool AskConfirm(const std::string& text) override { return inner_.AskConfirm(text); }
  std::optional<FileChoice> OpenFileDialog(const FileDialogRequest& request) override {
    return Ask(request, false);
  }
  std::optional<FileChoice> SaveFileDialog(const FileDialogRequest& request) override {
    return Ask(request, true);
  }
  bool RunDialog(DialogModel& model) override { return inner_.RunDialog(model); }
  void Wait(int milliseconds) override { inner_.Wait(milliseconds); }
  void CloseMainWindow() override { inner_.CloseMainWindow(); }
  void SetClipboardText(const std::string& text) override { inner_.SetClipboardText(text); }

 private:
  std::optional<FileChoice> Ask(FileDialogRequest request, bool save);

  Host& inner_;
  Desk* desk_ = nullptr;
  std::function<void()> changed_;
  std::optional<RecentFile> opened_;
};

// Reads kDeskFileName in programDir (with or without a separator at its end); a missing, oversized
// or damaged file gives an empty desk.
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
