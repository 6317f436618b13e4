// The window's file commands around the memory images.
#pragma once

#include "core/station.h"

namespace dravon {

// Load (clearing the images first).
// Each load command is true when the file was loaded (and only then says so).
bool FileOpenBtnClick(Station& station);
// Loads a file named outside the dialog (recent files, a dropped file) as Load does.
bool LoadNamedObjectFile(Station& station, const std::string& path);
// Load more: adds a file to what is loaded.
bool SpdBtnLoadMoreClick(Station& station);
// Loads a data-flash file.
bool LoadEepDataFile1Click(Station& station);
// Saves main flash as BIN, HEX or S-record by the chosen filter.
void FileSaveBtnClick(Station& station);
// Saves the data flash as raw bytes.
void SaveEepDatatoFile1Click(Station& station);

}  // namespace dravon
