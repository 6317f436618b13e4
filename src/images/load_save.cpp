#include "images/load_save.h"

#include "core/channel_glance.h"
#include "core/format.h"
#include "core/info_list.h"
#include "images/object_readers.h"
#include "images/object_writers.h"

namespace dravon {
namespace {

const char kOpenFilter[] =
    "All Files (*.*)|*.*|All Binary Files (*.Bin)|*.Bin|All Intel Hex Files (*.Hex)|*.Hex|"
    "All Motorola Hex Files(*.S19)|*.S19;|"
    "All Hex/Binary Files (*.Hex,*.S1*,*.S37,*.Mot,*.Srec,*.Bin)|"
    "*.Hex;*.S1*;*.S37;*.Mot;*.Srec;*.Bin";
const char kOpenEepFilter[] =
    "All Binary Files (*.Bin)|*.bin|All Object Files(*.S19,*.HEX)|*.S19;*.HEX|"
    "All Hex/Binary Files (*.HEX,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin";
const char kSaveFilter[] =
    "All Binary Files(*.BIN)|*.BIN|Intel Hex Files(*.HEX)|*.HEX|"
    "Motorola S-record Files(*.mot)|*.S19";

bool ChipGuard(Station& s) {
  if (s.app.chipSelected) return true;
  s.host.ShowMessage(BoxKind::Information, s.texts.selectChipFirst);
  return false;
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

void ReportWrite(Station& s, const std::string& path, const std::string& error) {
  if (!error.empty())
    s.host.ShowMessage(BoxKind::Error, Format(s.texts.fileWriteError, {path, error}));
}

}  // namespace

// A file that cannot be read as a file is refused before the images change, the report line
// included; the job loaded before is no longer armed, as after any load that fails.
bool FileOpenBtnClick(Station& s) {
  if (!ChipGuard(s)) return false;
  auto path = AskObjectFile(s);
  return path && LoadNamedObjectFile(s, *path);
}

bool LoadNamedObjectFile(Station& s, const std::string& path) {
  if (!ChipGuard(s)) return false;
  if (!CheckObjectFile(s, path)) {
    s.app.fileLoaded = 0;
    return false;
  }
  if (!LoadObjectFile(s, path, LoadKind::Replace)) return false;
  // Said once the file is in: a refused file never reads as loaded.
  AddInfoLine(s, Format(s.texts.fileHasBeenLoaded, {path}));
  ResetJobTally(s);
  return true;
}

bool SpdBtnLoadMoreClick(Station& s) {
  if (!ChipGuard(s)) return false;
  auto path = AskObjectFile(s);
  if (!path) return false;
  if (!CheckObjectFile(s, *path)) {
    s.app.fileLoaded = 0;
    return false;
  }
  if (!LoadObjectFile(s, *path, LoadKind::Add)) return false;
  AddInfoLine(s, Format(s.texts.fileHasBeenLoaded, {*path}));
  // What the chips get has changed: the job's counts start again.
  ResetJobTally(s);
  return true;
}

bool LoadEepDataFile1Click(Station& s) {
  if (!ChipGuard(s)) return false;
  FileDialogRequest request;
  // The ELF pair goes last, so the filters before it keep their places.
  request.filter = std::string(kOpenEepFilter) + "|" + s.texts.elfFileFilter;
  request.defaultExtension = "bin";
  auto choice = s.host.OpenFileDialog(request);
  if (!choice || !CheckObjectFile(s, choice->path)) return false;
  if (!LoadEepFile(s, choice->path)) return false;
  AddInfoLine(s, Format(s.texts.eepFileHasBeenLoaded, {choice->path}));
  ResetJobTally(s);
  return true;
}

void FileSaveBtnClick(Station& s) {
  if (!s.app.fileLoaded) return;
  FileDialogRequest request;
  request.filter = kSaveFilter;
  request.defaultExtension = "bin";
  auto choice = s.host.SaveFileDialog(request);
  if (!choice) return;
  const ChipProfile& c = s.chip;
  const std::vector<uint8_t>& image = s.mainImage.bytes;
  std::string error;
  if (choice->filterIndex == 1) {
    error = WriteHexFile(choice->path, image, c.mainBase - c.imageOffset, c.mainBase, c.mainEnd);
  } else if (choice->filterIndex == 2) {
    error =
        WriteSRecordFile(choice->path, image, c.mainBase - c.imageOffset, c.mainBase, c.mainEnd);
  } else {
    error = WriteBinaryFile(choice->path, image, c.imageOffset,
                            uint64_t{c.imageOffset} + c.mainEnd - c.mainBase);
  }
  ReportWrite(s, choice->path, error);
}

void SaveEepDatatoFile1Click(Station& s) {
  FileDialogRequest request;
  request.filter = kSaveFilter;
  request.defaultExtension = "bin";
  auto choice = s.host.SaveFileDialog(request);
  if (!choice) return;
  std::string error;
  if (s.chip.eepSize == 0) {
    error = WriteBinaryFile(choice->path, s.eepImage, 1, 0);
  } else {
    error = WriteBinaryFile(choice->path, s.eepImage, 0, s.chip.eepSize - 1);
  }
  ReportWrite(s, choice->path, error);
}

}  // namespace dravon
