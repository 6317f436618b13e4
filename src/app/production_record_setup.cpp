#include "app/production_record_setup.h"

#include <filesystem>
#include <system_error>

#include "core/file_io.h"
#include "core/format.h"
#include "core/info_list.h"
#include "persistence/log_files.h"
#include "persistence/production_record.h"

namespace dravon {

void OpenProductionRecord(Station& s) {
  const Texts& t = s.texts;
  std::string error;
  std::string path = RecordPathIn(s.app.programDir);
  auto record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  if (!record) {
    AddInfoLine(s, Format(t.recordNotInProgramDir, {error}));
    const std::string folder = SystemLogFolder(s);
    std::error_code ignored;
    std::filesystem::create_directories(Utf8Path(folder), ignored);
    path = RecordPathIn(folder);
    record = ProductionRecord::Open(path, ProductionRecord::Mode::Write, error);
  }
  if (!record) {
    AddInfoLine(s, Format(t.recordUnavailable, {error}));
    return;
  }
  s.record.path = path;
  s.record.failing = 0;
  s.record.sink = std::move(record);
  AddInfoLine(s, Format(t.recordKeptIn, {path}));
}

}  // namespace dravon
