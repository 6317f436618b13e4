// ELF object files (.elf, .axf) into the memory images: the loadable segments' file bytes at
// their load addresses, placed as the HEX and S-record readers place their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "images/object_readers.h"

namespace dravon {

enum class ElfFault : uint8_t {
  None,
  NotElf,              // no ELF magic: a file of another kind
  HeaderDamaged,       // header cut short, unknown class, byte order or version, odd entry size
  HeaderTableOutside,  // the program header table runs past the end of the file
  SegmentOutside,      // a segment's file bytes run past the end of the file
  SegmentTooLong,      // a segment holds more bytes in the file than in memory
  AddressOverflow,     // a segment runs past the 32-bit address space
  SegmentsOverlap,     // two segments load bytes to the same address
  NoLoadableSegment,
  ReaderLeftOut,  // a build without libelf (the Windows cross build) reads no ELF file
};

struct ElfReadResult {
  ElfFault fault = ElfFault::None;
  // Where the fault is: segments by their index in the program header table.
  uint64_t headers = 0;
  int segment = -1;
  int otherSegment = -1;
  uint64_t fileOffset = 0;
  uint64_t fileBytes = 0;
  uint64_t address = 0;
  // As the HEX reader gives them: start and end over the bytes that landed in main flash, data
  // flash or the extra region; the ACC32 sum over every loaded byte.
  uint32_t start = 0xFFFFFFFF;
  uint32_t end = 0;
  uint32_t sum = 0;
};

// Reads the file image. Every header and segment is checked before the first byte is placed, so
// a damaged file places nothing. libelf reads the headers; it may keep pointers into the image
// for the length of the call only.
ElfReadResult ReadElfImage(std::span<uint8_t> image, RecordPlacer& placer);

struct ElfFileResult {
  bool opened = false;
  std::string error;  // the system's reason when the file could not be read
  ElfReadResult read;
};
// Reads the whole file into memory, refusing files larger than any object file could be.
ElfFileResult ReadElfFile(const std::string& path, RecordPlacer& placer);

// The message for a fault other than NotElf, with the file's path.
std::string ElfFaultText(const Texts& texts, const std::string& path, const ElfReadResult& r);

// ".ELF" and ".AXF", as UpperExtension gives them.
bool IsElfExtension(const std::string& upperExtension);

}  // namespace dravon
