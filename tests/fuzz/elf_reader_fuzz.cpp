// Whole files of arbitrary bytes through the ELF reader into the images.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_platform.h"
#include "images/elf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dravon::Station& s = dravon::fuzz::FuzzStation();
  s.info.Clear();
  dravon::StationPlacer placer(s);
  // The reader gets a buffer of exactly the input's size, so a read past it is caught.
  std::vector<uint8_t> image(data, data + size);
  dravon::ReadElfImage(image, placer);
  return 0;
}
