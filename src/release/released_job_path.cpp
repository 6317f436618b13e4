// Telling a released job by its name needs no signature library: the engine-only build, which has
// none, still sorts the files it is given.
#include <algorithm>
#include <cctype>

#include "release/release.h"

namespace dravon {

bool IsReleasedJobPath(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == kReleasedJobExtension;
}

}  // namespace dravon
