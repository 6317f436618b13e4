#include "images/elf_reader.h"

#ifndef DRAVON_WITHOUT_LIBELF
#include <gelf.h>
#include <libelf.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/file_io.h"
#include "core/format.h"

namespace dravon {
namespace {

struct Segment {
  int index;
  uint64_t offset;
  uint64_t bytes;
  uint32_t address;
};

ElfReadResult Fault(ElfFault fault) {
  ElfReadResult r;
  r.fault = fault;
  return r;
}

#ifdef DRAVON_WITHOUT_LIBELF
ElfReadResult ListSegments(std::span<uint8_t>, std::vector<Segment>&) {
  return Fault(ElfFault::ReaderLeftOut);
}
#else
// Closes the libelf descriptor on every way out.
class ElfHandle {
 public:
  explicit ElfHandle(Elf* elf) : elf_(elf) {}
  ~ElfHandle() {
    if (elf_) elf_end(elf_);
  }
  ElfHandle(const ElfHandle&) = delete;
  ElfHandle& operator=(const ElfHandle&) = delete;
  Elf* get() const { return elf_; }

 private:
  Elf* elf_;
};

// The identification bytes, checked by hand so that a file of another kind is told apart from
// a damaged ELF file and libelf never sees a header shorter than its class needs.
ElfFault CheckIdent(std::span<const uint8_t> image) {
  if (image.size() < 4 || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return ElfFault::NotElf;
  if (image.size() < EI_NIDENT) return ElfFault::HeaderDamaged;
  const uint8_t elfClass = image[EI_CLASS];
  const uint8_t order = image[EI_DATA];
  if (elfClass != ELFCLASS32 && elfClass != ELFCLASS64) return ElfFault::HeaderDamaged;
  if (order != ELFDATA2LSB && order != ELFDATA2MSB) return ElfFault::HeaderDamaged;
  if (image[EI_VERSION] != EV_CURRENT) return ElfFault::HeaderDamaged;
  const size_t headerSize = elfClass == ELFCLASS32 ? sizeof(Elf32_Ehdr) : sizeof(Elf64_Ehdr);
  if (image.size() < headerSize) return ElfFault::HeaderDamaged;
  return ElfFault::None;
}

// Finds the loadable segments and checks every one against the image before anything is placed.
ElfReadResult ListSegments(std::span<uint8_t> image, std::vector<Segment>& segments) {
  if (ElfFault f = CheckIdent(image); f != ElfFault::None) return Fault(f);
  static const bool versionKnown = elf_version(EV_CURRENT) != EV_NONE;
  if (!versionKnown) return Fault(ElfFault::HeaderDamaged);
  ElfHandle elf(elf_memory(reinterpret_cast<char*>(image.data()), image.size()));
  if (!elf.get() || elf_kind(elf.get()) != ELF_K_ELF) return Fault(ElfFault::HeaderDamaged);
  GElf_Ehdr header;
  if (!gelf_getehdr(elf.get(), &header)) return Fault(ElfFault::HeaderDamaged);
  // The count as the file gives it: elf_getphdrnum would cut it to what fits in the file and
  // hide the damage. Past 65,534 entries the count is kept in section 0.
  size_t count = header.e_phnum;
  if (count == PN_XNUM) {
    GElf_Shdr first;
    Elf_Scn* section = elf_getscn(elf.get(), 0);
    if (!section || !gelf_getshdr(section, &first)) return Fault(ElfFault::HeaderDamaged);
    count = first.sh_info;
  }
  if (count == 0) return Fault(ElfFault::NoLoadableSegment);
  const size_t entrySize = gelf_fsize(elf.get(), ELF_T_PHDR, 1, EV_CURRENT);
  if (entrySize == 0 || header.e_phentsize != entrySize) return Fault(ElfFault::HeaderDamaged);
  // The count comes from the file: the table must lie inside the image before an entry is read.
  if (header.e_phoff > image.size() || (image.size() - header.e_phoff) / entrySize < count) {
    ElfReadResult r = Fault(ElfFault::HeaderTableOutside);
    r.headers = count;
    return r;
  }
  for (size_t i = 0; i < count; ++i) {
    GElf_Phdr ph;
    if (!gelf_getphdr(elf.get(), static_cast<int>(i), &ph)) return Fault(ElfFault::HeaderDamaged);
    if (ph.p_type != PT_LOAD || ph.p_filesz == 0) continue;
    ElfReadResult r;
    r.segment = static_cast<int>(i);
    r.fileOffset = ph.p_offset;
    r.fileBytes = ph.p_filesz;
    r.address = ph.p_paddr;
    if (ph.p_offset > image.size() || ph.p_filesz > image.size() - ph.p_offset) {
      r.fault = ElfFault::SegmentOutside;
      return r;
    }
    if (ph.p_filesz > ph.p_memsz) {
      r.fault = ElfFault::SegmentTooLong;
      return r;
    }
    if (ph.p_paddr > 0xFFFFFFFFu || ph.p_filesz - 1 > 0xFFFFFFFFu - ph.p_paddr) {
      r.fault = ElfFault::AddressOverflow;
      return r;
    }
    segments.push_back(
        Segment{static_cast<int>(i), ph.p_offset, ph.p_filesz, static_cast<uint32_t>(ph.p_paddr)});
  }
  if (segments.empty()) return Fault(ElfFault::NoLoadableSegment);
  std::vector<Segment> byAddress = segments;
  std::sort(byAddress.begin(), byAddress.end(),
            [](const Segment& a, const Segment& b) { return a.address < b.address; });
  for (size_t i = 1; i < byAddress.size(); ++i) {
    const Segment& low = byAddress[i - 1];
    const Segment& high = byAddress[i];
    if (uint64_t{low.address} + low.bytes > high.address) {
      ElfReadResult r = Fault(ElfFault::SegmentsOverlap);
      r.segment = std::min(low.index, high.index);
      r.otherSegment = std::max(low.index, high.index);
      r.address = high.address;
      return r;
    }
  }
  return ElfReadResult{};
}
#endif

}  // namespace

ElfReadResult ReadElfImage(std::span<uint8_t> image, RecordPlacer& placer) {
  std::vector<Segment> segments;
  ElfReadResult r = ListSegments(image, segments);
  if (r.fault != ElfFault::None) return r;
  // A segment goes to the placer as HEX records would, in pieces that end on 256-byte
  // boundaries: one that spans two regions lands in both, and each piece is placed by its own
  // first address.
  constexpr uint64_t kPiece = 256;
  for (const Segment& seg : segments) {
    const uint8_t* bytes = image.data() + seg.offset;
    uint64_t done = 0;
    while (done < seg.bytes) {
      const uint64_t at = uint64_t{seg.address} + done;
      const size_t n = static_cast<size_t>(std::min(kPiece - at % kPiece, seg.bytes - done));
      const uint32_t a = static_cast<uint32_t>(at);
      const Region region = placer.Place(a, bytes + done, n);
      for (size_t i = 0; i < n; ++i)
        r.sum += bytes[done + i];
      if (region == Region::Main || region == Region::Eep || region == Region::Extra) {
        r.start = std::min(r.start, a);
        r.end = std::max(r.end, static_cast<uint32_t>(a + n - 1));
      }
      done += n;
    }
  }
  return r;
}

ElfFileResult ReadElfFile(const std::string& path, RecordPlacer& placer) {
  ElfFileResult f;
  std::vector<uint8_t> image;
  if (!ReadWholeFile(path, image, f.error)) return f;
  f.opened = true;
  f.read = ReadElfImage(image, placer);
  return f;
}

std::string ElfFaultText(const Texts& t, const std::string& path, const ElfReadResult& r) {
  switch (r.fault) {
    case ElfFault::None:
      return {};
    case ElfFault::NotElf:
      return t.formatError;
    case ElfFault::HeaderDamaged:
      return Format(t.elfHeaderDamaged, {path});
    case ElfFault::HeaderTableOutside:
      return Format(t.elfHeaderTableOutside, {path, r.headers});
    case ElfFault::SegmentOutside:
      return Format(t.elfSegmentOutside, {path, r.segment, r.fileOffset, r.fileBytes});
    case ElfFault::SegmentTooLong:
      return Format(t.elfSegmentTooLong, {path, r.segment});
    case ElfFault::AddressOverflow:
      return Format(t.elfAddressOverflow, {path, r.segment, r.address});
    case ElfFault::SegmentsOverlap:
      return Format(t.elfSegmentsOverlap, {path, r.segment, r.otherSegment, r.address});
    case ElfFault::NoLoadableSegment:
      return Format(t.elfNoLoadableSegment, {path});
    case ElfFault::ReaderLeftOut:
      return Format(t.elfReaderLeftOut, {path});
  }
  return {};
}

bool IsElfExtension(const std::string& ext) {
  return ext == ".ELF" || ext == ".AXF";
}

}  // namespace dravon
