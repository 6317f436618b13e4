// The window's file commands around the memory images.
#pragma once

#include "core/result.h"
#include "core/station.h"

namespace dravon {

// Each command succeeds when the file was loaded or written (and only then says so). A failure
// names its box, which the caller raises; one the operator cancelled has none.
// Load (clearing the images first).
Status FileOpenBtnClick(Station& station);
// Loads a file named outside the dialog (recent files, a dropped file) as Load does.
Status LoadNamedObjectFile(Station& station, const std::string& path);
// Load more: adds a file to what is loaded.
Status SpdBtnLoadMoreClick(Station& station);
// Loads a data-flash file.
Status LoadEepDataFile1Click(Station& station);
// Saves main flash as BIN, HEX or S-record by the chosen filter.
Status FileSaveBtnClick(Station& station);
// Saves the data flash as raw bytes.
Status SaveEepDatatoFile1Click(Station& station);

}  // namespace dravon
