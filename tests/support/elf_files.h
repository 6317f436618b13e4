// ELF files written byte by byte for the tests, in either class and byte order: a header, the
// program header table right behind it, then each segment's file bytes. Also re-encodes a file
// the installed toolchain made (little-endian) in big-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dravon::test {

struct ElfLayout {
  const char* name;
  bool is64;
  bool big;
};

inline constexpr ElfLayout kElfLayouts[] = {
    {"ELF32 little-endian", false, false},
    {"ELF32 big-endian", false, true},
    {"ELF64 little-endian", true, false},
    {"ELF64 big-endian", true, true},
};

inline constexpr uint32_t kPtLoad = 1;
inline constexpr uint32_t kPtNote = 4;

struct ElfSegment {
  uint64_t address;  // p_paddr; p_vaddr is set apart from it, as for data copied to RAM
  std::vector<uint8_t> bytes;
  uint64_t memBytes = 0;  // p_memsz; 0 = the file size
  uint32_t type = kPtLoad;
};

// Where the fields are, by class.
struct ElfFields {
  explicit ElfFields(bool is64) : is64(is64) {}
  bool is64;
  size_t HeaderSize() const { return is64 ? 64 : 52; }
  size_t EntrySize() const { return is64 ? 56 : 32; }
  size_t PhOff() const { return is64 ? 32 : 28; }
  size_t ShOff() const { return is64 ? 40 : 32; }
  size_t PhEntSize() const { return is64 ? 54 : 42; }
  size_t PhNum() const { return is64 ? 56 : 44; }
  int Word() const { return is64 ? 8 : 4; }
  // Program header i's fields, from the start of the file.
  size_t Entry(size_t i) const { return HeaderSize() + i * EntrySize(); }
  size_t PType(size_t i) const { return Entry(i); }
  size_t POffset(size_t i) const { return Entry(i) + (is64 ? 8 : 4); }
  size_t PVaddr(size_t i) const { return Entry(i) + (is64 ? 16 : 8); }
  size_t PPaddr(size_t i) const { return Entry(i) + (is64 ? 24 : 12); }
  size_t PFilesz(size_t i) const { return Entry(i) + (is64 ? 32 : 16); }
  size_t PMemsz(size_t i) const { return Entry(i) + (is64 ? 40 : 20); }
};

inline void PutField(std::vector<uint8_t>& f, size_t at, int width, uint64_t v, bool big) {
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (big ? width - 1 - i : i);
    f.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> shift);
  }
}

inline uint64_t GetField(const std::vector<uint8_t>& f, size_t at, int width, bool big) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (big ? width - 1 - i : i);
    v |= uint64_t{f.at(at + static_cast<size_t>(i))} << shift;
  }
  return v;
}

inline std::vector<uint8_t> MakeElf(const ElfLayout& layout, const std::vector<ElfSegment>& segs) {
  const ElfFields k(layout.is64);
  const bool big = layout.big;
  const int w = k.Word();
  std::vector<uint8_t> f(k.HeaderSize() + segs.size() * k.EntrySize());
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', uint8_t(layout.is64 ? 2 : 1), uint8_t(big ? 2 : 1),
                           1};
  std::copy(std::begin(ident), std::end(ident), f.begin());
  PutField(f, 16, 2, 2, big);  // e_type: executable
  PutField(f, 18, 2, 0, big);  // e_machine: none
  PutField(f, 20, 4, 1, big);  // e_version
  PutField(f, k.PhOff(), w, k.HeaderSize(), big);
  PutField(f, k.PhEntSize() - 2, 2, k.HeaderSize(), big);  // e_ehsize
  PutField(f, k.PhEntSize(), 2, k.EntrySize(), big);
  PutField(f, k.PhNum(), 2, segs.size(), big);
  for (size_t i = 0; i < segs.size(); ++i) {
    const ElfSegment& s = segs[i];
    PutField(f, k.PType(i), 4, s.type, big);
    PutField(f, k.POffset(i), w, f.size(), big);
    PutField(f, k.PVaddr(i), w, s.address + 0x20000000, big);
    PutField(f, k.PPaddr(i), w, s.address, big);
    PutField(f, k.PFilesz(i), w, s.bytes.size(), big);
    PutField(f, k.PMemsz(i), w, s.memBytes ? s.memBytes : s.bytes.size(), big);
    f.insert(f.end(), s.bytes.begin(), s.bytes.end());
  }
  return f;
}

// The toolchain's little-endian file in big-endian order: the header and the program headers
// are swapped field by field, the section table is dropped (the reader needs none), the bytes
// of the segments stay as they are.
inline std::vector<uint8_t> ToBigEndian(std::vector<uint8_t> f) {
  const bool is64 = f.at(4) == 2;
  const ElfFields k(is64);
  const int w = k.Word();
  auto swap = [&f](size_t at, int width) {
    PutField(f, at, width, GetField(f, at, width, false), true);
  };
  PutField(f, k.ShOff(), w, 0, false);
  PutField(f, k.PhNum() + 4, 2, 0, false);  // e_shnum
  PutField(f, k.PhNum() + 6, 2, 0, false);  // e_shstrndx
  const size_t phoff = GetField(f, k.PhOff(), w, false);
  const size_t count = GetField(f, k.PhNum(), 2, false);
  const int header32[] = {2, 2, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2};
  const int header64[] = {2, 2, 4, 8, 8, 8, 4, 2, 2, 2, 2, 2, 2};
  size_t at = 16;
  for (int width : is64 ? std::vector<int>(std::begin(header64), std::end(header64))
                        : std::vector<int>(std::begin(header32), std::end(header32))) {
    swap(at, width);
    at += static_cast<size_t>(width);
  }
  const std::vector<int> entry =
      is64 ? std::vector<int>{4, 4, 8, 8, 8, 8, 8, 8} : std::vector<int>{4, 4, 4, 4, 4, 4, 4, 4};
  for (size_t i = 0; i < count; ++i) {
    at = phoff + i * k.EntrySize();
    for (int width : entry) {
      swap(at, width);
      at += static_cast<size_t>(width);
    }
  }
  f.at(5) = 2;  // EI_DATA: big-endian
  return f;
}

inline std::string AsText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace dravon::test
