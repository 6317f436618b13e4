/*
 * Runs the window's load and save commands on the station's memory images. Each load command
 * checks that a chip is selected, takes a path from the open dialog (or from its caller), checks
 * that the file can be read, and hands it to the object readers. On success it adds the loaded
 * line to the list and restarts the job's counts. The save commands write main flash or data flash
 * in the format that goes with the filter the operator chose.
 */
#include "images/load_save.h"

#include "core/channel_glance.h"
#include "core/format.h"
#include "core/info_list.h"
#include "images/object_readers.h"
#include "images/object_writers.h"

namespace dravon {
namespace {

// Dialog filter indexes count from 0, so index 4 in AskObjectFile picks the combined Hex/Binary
// pair as the default.
const char kOpenFilter[] =
    "All Files (*.*)|*.*|All Binary Files (*.Bin)|*.Bin|All Intel Hex Files (*.Hex)|*.Hex|"
    "All Motorola Hex Files(*.S19)|*.S19;|"
    "All Hex/Binary Files (*.Hex,*.S1*,*.S37,*.Mot,*.Srec,*.Bin)|"
    "*.Hex;*.S1*;*.S37;*.Mot;*.Srec;*.Bin";
const char kOpenEepFilter[] =
    "All Binary Files (*.Bin)|*.bin|All Object Files(*.S19,*.HEX)|*.S19;*.HEX|"
    "All Hex/Binary Files (*.HEX,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin";
// FileSaveBtnClick reads the chosen index against this order: 0 BIN, 1 HEX, 2 S-record.
const char kSaveFilter[] =
    "All Binary Files(*.BIN)|*.BIN|Intel Hex Files(*.HEX)|*.HEX|"
    "Motorola S-record Files(*.mot)|*.S19";

// Every load command runs this first, so nothing is asked or read until a chip is chosen; it fails
// with an Information box.
Status ChipGuard(Station& s) {
  if (s.app.chipSelected) return Ok();
  return Fail(s.texts.selectChipFirst, BoxKind::Information);
}

std::optional<std::string> AskObjectFile(Station& s) {
  FileDialogRequest request;
  // The ELF pair goes last, so the filters before it keep their places.
  request.filter = std::string(kOpenFilter) + "|" + s.texts.elfFileFilter;
  request.defaultExtension = "BIN";
  request.filterIndex = 4;
  auto choice = s.host.OpenFileDialog(request);
  if (!choice) return std::nullopt;
  return choice->path;
}

// Turns a writer's failed status into an Error box that names the path and the writer's reason.
Status Written(Station& s, const std::string& path, const Status& written) {
  if (written) return Ok();
  return Fail(Format(s.texts.fileWriteError, {path, written.message()}), BoxKind::Error);
}

}  // namespace

// A file that cannot be read as a file is refused before the images change, the report line
// included; the job loaded before is no longer armed, as after any load that fails.
Status FileOpenBtnClick(Station& s) {
  if (Status guard = ChipGuard(s); !guard) return guard;
  auto path = AskObjectFile(s);
  if (!path) return Cancelled();
  return LoadNamedObjectFile(s, *path);
}

Status LoadNamedObjectFile(Station& s, const std::string& path) {
  if (Status guard = ChipGuard(s); !guard) return guard;
  // A file refused here leaves the images as they were, but it clears fileLoaded, so the job
  // loaded before can't be programmed.
  if (Status readable = CheckObjectFile(s, path); !readable) {
    s.app.fileLoaded = 0;
    return readable;
  }
  if (Status loaded = LoadObjectFile(s, path, LoadKind::Replace); !loaded) return loaded;
  // Said once the file is in: a refused file never reads as loaded.
  AddInfoLine(s, Format(s.texts.fileHasBeenLoaded, {path}));
  ResetJobTally(s);
  return Ok();
}

Status SpdBtnLoadMoreClick(Station& s) {
  if (Status guard = ChipGuard(s); !guard) return guard;
  auto path = AskObjectFile(s);
  if (!path) return Cancelled();
  if (Status readable = CheckObjectFile(s, *path); !readable) {
    s.app.fileLoaded = 0;
    return readable;
  }
  if (Status loaded = LoadObjectFile(s, *path, LoadKind::Add); !loaded) return loaded;
  AddInfoLine(s, Format(s.texts.fileHasBeenLoaded, {*path}));
  // What the chips get has changed: the job's counts start again.
  ResetJobTally(s);
  return Ok();
}

Status LoadEepDataFile1Click(Station& s) {
  if (Status guard = ChipGuard(s); !guard) return guard;
  FileDialogRequest request;
  // The ELF pair goes last, so the filters before it keep their places.
  request.filter = std::string(kOpenEepFilter) + "|" + s.texts.elfFileFilter;
  request.defaultExtension = "bin";
  auto choice = s.host.OpenFileDialog(request);
  if (!choice) return Cancelled();
  // Unlike the main loads, a refused data-flash file leaves fileLoaded as it was.
  if (Status readable = CheckObjectFile(s, choice->path); !readable) return readable;
  if (Status loaded = LoadEepFile(s, choice->path); !loaded) return loaded;
  AddInfoLine(s, Format(s.texts.eepFileHasBeenLoaded, {choice->path}));
  ResetJobTally(s);
  return Ok();
}

Status FileSaveBtnClick(Station& s) {
  // With no main file loaded, the save returns Cancelled, so no box is raised.
  if (!s.app.fileLoaded) return Cancelled();
  FileDialogRequest request;
  request.filter = kSaveFilter;
  request.defaultExtension = "bin";
  auto choice = s.host.SaveFileDialog(request);
  if (!choice) return Cancelled();
  const ChipProfile& c = s.chip;
  const std::vector<uint8_t>& image = s.mainImage.bytes;
  if (choice->filterIndex == 1) {
    return Written(
        s, choice->path,
        WriteHexFile(choice->path, image, c.mainBase - c.imageOffset, c.mainBase, c.mainEnd));
  }
  if (choice->filterIndex == 2) {
    return Written(
        s, choice->path,
        WriteSRecordFile(choice->path, image, c.mainBase - c.imageOffset, c.mainBase, c.mainEnd));
  }
  return Written(s, choice->path,
                 WriteBinaryFile(choice->path, image, c.imageOffset,
                                 uint64_t{c.imageOffset} + c.mainEnd - c.mainBase));
}

Status SaveEepDatatoFile1Click(Station& s) {
  FileDialogRequest request;
  request.filter = kSaveFilter;
  request.defaultExtension = "bin";
  auto choice = s.host.SaveFileDialog(request);
  if (!choice) return Cancelled();
  // With no data flash, eepSize - 1 would wrap to 0xFFFFFFFF, so the start passed lies past the
  // end.
  if (s.chip.eepSize == 0)
    return Written(s, choice->path, WriteBinaryFile(choice->path, s.eepImage, 1, 0));
  return Written(s, choice->path, WriteBinaryFile(choice->path, s.eepImage, 0, s.chip.eepSize - 1));
}

}  // namespace dravon
