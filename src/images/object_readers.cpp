#include "images/object_readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/file_io.h"
#include "core/format.h"
#include "core/hex_views.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "images/checksums.h"
#include "images/elf_reader.h"

namespace dravon {
namespace {

// Each character's value as a digit: letters count from 10 whatever their case and position in
// the alphabet, anything else counts its code minus '0'. No validation: a wrong character gives
// a wrong value, which the record checksum then rejects.
constexpr std::array<int8_t, 256> MakeNibbles() {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int v = c - 48;
    if (c >= 'A' && c <= 'Z') v = c - 55;
    if (c >= 'a' && c <= 'z') v = c - 87;
    t[c] = static_cast<int8_t>(v);
  }
  return t;
}
constexpr std::array<int8_t, 256> kNibble = MakeNibbles();

bool RegionHas(uint32_t base, uint32_t end, uint32_t a) {
  if (base == 0xFFFFFFFF && end == 0xFFFFFFFF) return false;
  return a >= base && a <= end;
}

size_t Store(std::vector<uint8_t>& image, uint32_t index, const uint8_t* data, size_t count) {
  if (index >= image.size()) return 0;
  size_t n = std::min(count, image.size() - index);
  std::memcpy(image.data() + index, data, n);
  return n;
}

// Decodes n bytes from the hex pairs at text[at..] and returns their 8-bit sum; the caller has
// checked the length. One pass: this is where a large file spends its time.
uint8_t DecodePairs(std::string_view text, size_t at, size_t n, uint8_t* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  unsigned sum = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned b = static_cast<uint8_t>(kNibble[p[2 * i]] * 16 + kNibble[p[2 * i + 1]]);
    out[i] = static_cast<uint8_t>(b);
    sum += b;
  }
  return static_cast<uint8_t>(sum);
}

uint32_t AddBytes(uint32_t sum, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    sum += bytes[i];
  return sum;
}

using LineParser = uint8_t (*)(std::string_view, ReadState&, RecordPlacer&);

// Spaces, tabs and CRs after a record's last character are no part of it.
std::string_view WithoutTrailingBlanks(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.remove_suffix(1);
  return line;
}

// Takes a file line by line: skips what is not a record, asks the line-error box for a failing
// one, and stops at Abort with the aborted line's addresses left out of the range.
class RecordLines {
 public:
  RecordLines(Host& host, const Texts& texts, RecordPlacer& placer, bool hex)
      : host_(host), texts_(texts), placer_(placer), hex_(hex) {
    result_.opened = true;
  }

  // False once reading has stopped.
  bool Line(std::string_view line) {
    ++lineNumber_;
    line = WithoutTrailingBlanks(line);
    // The end records (":00000001FF", ":00FFFF0101") are read like any record: they are what
    // tells a whole file from one cut off, and reading goes on after them.
    if (hex_ ? line.empty() : line.size() < 3) return true;
    const uint32_t startBefore = state_.start;
    const uint32_t endBefore = state_.end;
    uint8_t code = (hex_ ? ParseHexRecord : ParseSRecord)(line, state_, placer_);
    if (code == kLineOk) return true;
    // A file of the wrong kind fails on every line: the operator answers the first box, and
    // the rest are only counted.
    if (asked_) {
      ++result_.unshownLineErrors;
      ++result_.skippedRecords;
      return true;
    }
    asked_ = true;
    if (host_.AskLineError(Format(texts_.lineDataError, {lineNumber_, code}))) {
      ++result_.skippedRecords;
      return true;
    }
    state_.start = startBefore;
    state_.end = endBefore;
    result_.aborted = true;
    return false;
  }

  // Splits text into lines; the part after the last line end is returned for the next piece.
  std::string_view Lines(std::string_view text) {
    size_t at = 0;
    while (!result_.aborted) {
      size_t stop = text.find('\n', at);
      if (stop == std::string_view::npos) return text.substr(at);
      Line(text.substr(at, stop - at));
      at = stop + 1;
    }
    return {};
  }

  TextFileResult Result() {
    result_.start = state_.start;
    result_.end = state_.end;
    result_.sum = state_.sum;
    result_.ended = state_.ended;
    return result_;
  }

 private:
  Host& host_;
  const Texts& texts_;
  RecordPlacer& placer_;
  bool hex_;
  ReadState state_;
  TextFileResult result_;
  int lineNumber_ = 0;
  bool asked_ = false;
};

TextFileResult ReadText(Host& host, const Texts& texts, std::string_view text, RecordPlacer& placer,
                        bool hex) {
  RecordLines lines(host, texts, placer, hex);
  std::string_view rest = lines.Lines(text);
  if (!rest.empty() && !lines.Result().aborted) lines.Line(rest);
  return lines.Result();
}

// Reads the file a piece at a time, so a file of any size needs little memory; a line may be
// of any length.
TextFileResult ReadTextFile(Host& host, const Texts& texts, const std::string& path,
                            RecordPlacer& placer, bool hex) {
  errno = 0;
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) {
    host.ShowMessage(BoxKind::Error, Format(texts.fileOpenError, {path, LastSystemError()}));
    return TextFileResult{};
  }
  RecordLines lines(host, texts, placer, hex);
  constexpr size_t kPiece = 256 * 1024;
  std::vector<char> buffer(kPiece);
  std::string carry;
  while (in && !lines.Result().aborted) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::string_view piece(buffer.data(), static_cast<size_t>(in.gcount()));
    if (piece.empty()) break;
    if (!carry.empty()) {
      // Finish the line that the last piece cut, then go on with this piece.
      size_t stop = piece.find('\n');
      if (stop == std::string_view::npos) {
        carry.append(piece);
        continue;
      }
      carry.append(piece.substr(0, stop));
      bool goOn = lines.Line(carry);
      carry.clear();
      if (!goOn) break;
      piece.remove_prefix(stop + 1);
    }
    carry.assign(lines.Lines(piece));
  }
  if (!carry.empty() && !lines.Result().aborted) lines.Line(carry);
  return lines.Result();
}

uint8_t BlankValue(const Station& s) {
  return s.chip.blankIsZero ? 0x00 : 0xFF;
}

// The report shown in the list and in a box at once.
void Report(Station& s, const std::string& text) {
  AddInfoLine(s, text);
  s.host.ShowMessage(BoxKind::Warning, text);
}

// Keeps the images and the facts of the last load; Undo puts them back.
void KeepForUndo(Station& s) {
  LoadBackup& b = s.loadBackup;
  b.main.assign(s.mainImage.bytes.begin(), s.mainImage.bytes.end());
  b.eep.assign(s.eepImage.begin(), s.eepImage.end());
  b.option.assign(s.optionImage.begin(), s.optionImage.end());
  b.extra.assign(s.extraImage.begin(), s.extraImage.end());
  b.fileStart = s.mainImage.fileStart;
  b.fileEnd = s.mainImage.fileEnd;
  b.loadedTop = s.mainImage.loadedTop;
  b.fileName = s.mainImage.fileName;
  b.statusPanel2 = s.window.statusPanels[2];
  b.fileAcc32 = s.sums.fileAcc32;
  b.fileCrc32 = s.sums.fileCrc32;
  b.eepFileAcc32 = s.sums.eepFileAcc32;
  b.mainUsedSize = s.chip.mainUsedSize;
  b.optionDataLoaded = s.chip.optionDataLoaded;
  b.skippedRecords = s.mainImage.skippedRecords;
}

void Undo(Station& s) {
  const LoadBackup& b = s.loadBackup;
  std::copy(b.main.begin(), b.main.end(), s.mainImage.bytes.begin());
  std::copy(b.eep.begin(), b.eep.end(), s.eepImage.begin());
  std::copy(b.option.begin(), b.option.end(), s.optionImage.begin());
  std::copy(b.extra.begin(), b.extra.end(), s.extraImage.begin());
  s.mainImage.fileStart = b.fileStart;
  s.mainImage.fileEnd = b.fileEnd;
  s.mainImage.loadedTop = b.loadedTop;
  s.mainImage.fileName = b.fileName;
  s.window.statusPanels[2] = b.statusPanel2;
  s.sums.fileAcc32 = b.fileAcc32;
  s.sums.fileCrc32 = b.fileCrc32;
  s.sums.eepFileAcc32 = b.eepFileAcc32;
  s.chip.mainUsedSize = b.mainUsedSize;
  s.chip.optionDataLoaded = b.optionDataLoaded;
  s.mainImage.skippedRecords = b.skippedRecords;
}

// Errors past the first box of each kind, told once when the file has been read.
void ReportUnshown(Station& s, int lineErrors, int outOfChip) {
  if (lineErrors > 0 || outOfChip > 0) {
    const Texts& t = s.texts;
    const char* text = lineErrors == 1 ? (outOfChip == 1 ? t.errorsNotShown11 : t.errorsNotShown1N)
                                       : (outOfChip == 1 ? t.errorsNotShownN1 : t.errorsNotShown);
    AddInfoLine(s, Format(text, {lineErrors, outOfChip}));
  }
}

}  // namespace

bool IsSRecordExtension(const std::string& upperExtension) {
  return upperExtension == ".S19" || upperExtension == ".S37" || upperExtension == ".MOT" ||
         upperExtension == ".SREC";
}

uint8_t HexPairToByte(char high, char low) {
  return static_cast<uint8_t>(kNibble[static_cast<uint8_t>(high)] * 16 +
                              kNibble[static_cast<uint8_t>(low)]);
}

void FillImage(uint8_t* image, size_t count, uint8_t value) {
  if (count > 0) std::memset(image, value, count);
}

Region StationPlacer::Place(uint32_t a, const uint8_t* data, size_t count) {
  Station& s = station_;
  const ChipProfile& c = s.chip;
  if (RegionHas(c.optionBase, c.optionEnd, a)) {
    placed_ += Store(s.optionImage, a - c.optionBase, data, count);
    s.chip.optionDataLoaded = 1;
    return Region::Option;
  }
  if (RegionHas(c.mainBase, c.mainEnd, a)) {
    placed_ += Store(s.mainImage.bytes, a - c.mainBase, data, count);
    return Region::Main;
  }
  if (RegionHas(c.eepBase, c.eepEnd, a)) {
    placed_ += Store(s.eepImage, a - c.eepBase, data, count);
    return Region::Eep;
  }
  if (RegionHas(c.extraBase, c.extraEnd, a)) {
    placed_ += Store(s.extraImage, a - c.extraBase, data, count);
    return Region::Extra;
  }
  // A file for another chip is out of chip on every record: one box, the rest counted.
  if (outOfChipShown_) {
    ++outOfChipUnshown_;
  } else {
    outOfChipShown_ = true;
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.addressOutOfChip, {a}));
  }
  return Region::OutOfChip;
}

uint8_t ParseHexRecord(std::string_view line, ReadState& st, RecordPlacer& placer) {
  line = WithoutTrailingBlanks(line);
  if (line.empty() || line[0] != ':') return kLineNoStart;
  if (line.size() < 9) return kLineChecksum;
  uint8_t head[4];
  uint8_t recordSum = DecodePairs(line, 1, 4, head);
  const uint8_t count = head[0];
  const uint8_t type = head[3];
  // A record ends at its checksum: more text means the line is not one record (a file whose
  // lines end with CR alone reads as one line), and nothing of it is taken.
  const size_t length = count == 0                       ? 11
                        : (type == 0x02 || type == 0x04) ? 9 + 2 * 3
                                                         : 9 + 2 * (static_cast<size_t>(count) + 1);
  if (line.size() > length) return kLineChecksum;
  if (count == 0) {
    // Type 01 without data is the end record; any other record without data is ignored.
    if (type == 0x01) st.ended = true;
    return kLineOk;
  }
  if (type == 0x02 || type == 0x04) {
    if (head[1] != 0 || head[2] != 0) return kLineBadAddressField;
    if (line.size() < 9 + 2 * 3) return kLineChecksum;
    uint8_t v[3];
    recordSum = static_cast<uint8_t>(recordSum + DecodePairs(line, 9, 3, v));
    uint32_t value = static_cast<uint32_t>(v[0]) << 8 | v[1];
    if (type == 0x02) {
      st.segment = value * 16;
    } else {
      st.upper = value * 65536;
    }
    return recordSum == 0 ? kLineOk : kLineChecksum;
  }
  if (type == 0x00) {
    st.ended = false;
    if (line.size() < 9 + 2 * (static_cast<size_t>(count) + 1)) return kLineChecksum;
    uint8_t data[256];
    recordSum = static_cast<uint8_t>(recordSum + DecodePairs(line, 9, count + 1u, data));
    uint32_t a = st.upper + st.segment + (static_cast<uint32_t>(head[1]) << 8 | head[2]);
    Region region = placer.Place(a, data, count);
    st.sum = AddBytes(st.sum, data, count);
    if (region == Region::Main || region == Region::Eep || region == Region::Extra) {
      st.start = std::min(st.start, a);
      st.end = std::max(st.end, a + count - 1);
    }
    if (recordSum != 0) return kLineChecksum;
    return region == Region::OutOfChip ? kLineOutOfChip : kLineOk;
  }
  if (type == 0x01 || type == 0x03 || type == 0x05) return kLineOk;
  return kLineUnknownType;
}

uint8_t ParseSRecord(std::string_view line, ReadState& st, RecordPlacer& placer) {
  line = WithoutTrailingBlanks(line);
  if (line.empty() || line[0] != 'S') return kLineNoStart;
  if (line.size() < 2) return kLineBadType;
  int type = line[1] - '0';
  // A record ends at its checksum (see ParseHexRecord).
  if (line.size() >= 4 &&
      line.size() > 4 + 2 * static_cast<size_t>(HexPairToByte(line[2], line[3])))
    return kLineChecksum;
  // Header, record counts (S5 up to 65,535 records, S6 beyond) and termination: ignored. A file
  // ends with a termination record, or with its count record when it has no start address
  // (as srec_cat writes it): either tells that no data was cut off after it.
  if (type == 5 || type == 6 || type == 7 || type == 8 || type == 9) {
    st.ended = true;
    return kLineOk;
  }
  if (type == 0) return kLineOk;
  if (type < 1 || type > 3) return kLineBadType;
  st.ended = false;
  const size_t addressBytes = static_cast<size_t>(type) + 1;
  if (line.size() < 4) return kLineChecksum;
  const uint8_t count = HexPairToByte(line[2], line[3]);
  if (count < addressBytes + 1 || line.size() < 4 + 2 * static_cast<size_t>(count)) {
    return kLineChecksum;
  }
  uint8_t bytes[256] = {};  // address, data, checksum
  const uint8_t bytesSum = DecodePairs(line, 4, count, bytes);
  uint32_t a = 0;
  for (size_t i = 0; i < addressBytes; ++i)
    a = a << 8 | bytes[i];
  const size_t dataCount = count - 1 - addressBytes;
  const uint8_t* data = bytes + addressBytes;
  uint8_t recordSum = static_cast<uint8_t>(count + bytesSum);
  if (dataCount > 0) {
    st.start = std::min(st.start, a);
    st.end = std::max(st.end, a + static_cast<uint32_t>(dataCount) - 1);
  }
  Region region = dataCount > 0 ? placer.Place(a, data, dataCount) : Region::Main;
  st.sum = AddBytes(st.sum, data, dataCount);
  if (recordSum != 0xFF) return kLineChecksum;
  return region == Region::OutOfChip ? kLineOutOfChip : kLineOk;
}

TextFileResult ReadHexText(Host& host, const Texts& texts, std::string_view text,
                           RecordPlacer& placer) {
  return ReadText(host, texts, text, placer, true);
}

TextFileResult ReadSRecordText(Host& host, const Texts& texts, std::string_view text,
                               RecordPlacer& placer) {
  return ReadText(host, texts, text, placer, false);
}

TextFileResult ReadHexFile(Host& host, const Texts& texts, const std::string& path,
                           RecordPlacer& placer) {
  return ReadTextFile(host, texts, path, placer, true);
}

TextFileResult ReadSRecordFile(Host& host, const Texts& texts, const std::string& path,
                               RecordPlacer& placer) {
  return ReadTextFile(host, texts, path, placer, false);
}

BinaryFileResult ReadBinaryFile(const std::string& path, uint8_t* destination, size_t cap) {
  BinaryFileResult r;
  errno = 0;
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) {
    r.error = LastSystemError();
    return r;
  }
  r.opened = true;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  r.size = size > 0 ? static_cast<uint64_t>(size) : 0;
  size_t want = static_cast<size_t>(std::min<uint64_t>(r.size, cap));
  while (r.bytesRead < want) {
    size_t chunk = std::min<size_t>(4096, want - r.bytesRead);
    in.read(reinterpret_cast<char*>(destination + r.bytesRead),
            static_cast<std::streamsize>(chunk));
    size_t got = static_cast<size_t>(in.gcount());
    r.sum = AddBytes(r.sum, destination + r.bytesRead, got);
    r.bytesRead += got;
    if (got < chunk) break;
  }
  return r;
}

std::string UpperExtension(const std::string& path) {
  std::string ext = Utf8Path(path).extension().string();
  for (char& c : ext)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

void RunBinOffsetDialog(Station& s, uint32_t regionStart) {
  s.mainImage.binOffset = regionStart;
  BinOffsetModel model;
  model.caption = s.texts.binOffsetCaption;
  model.label = s.texts.binOffsetLabel;
  model.addressText = Format("0x%0.8x", {regionStart});
  if (!s.host.RunDialog(model)) return;
  auto value = ParseTypedNumber(s, model.addressText, IntegerWidth::Bits32);
  if (value) s.mainImage.binOffset = static_cast<uint32_t>(*value);
}

void ComputeMainUsedSize(Station& s) {
  const std::vector<uint8_t>& image = s.mainImage.bytes;
  const uint64_t b = s.chip.imageOffset;
  const uint8_t blank = BlankValue(s);
  const uint32_t size = s.chip.mainSize;
  uint32_t i = size;
  if (size >= 1024) {
    // The scan starts one byte past main flash: that byte lies inside the image, which is
    // 4 KiB larger than any chip's flash.
    while (i >= 1024) {
      uint64_t at = b + i;
      if (at < image.size() && image[at] != blank) break;
      --i;
    }
  }
  uint32_t used = (i | 0xFF) + 1;
  s.chip.mainUsedSize = std::min(used, size);
}

bool CheckObjectFile(Station& s, const std::string& path) {
  const std::filesystem::path p = Utf8Path(path);
  std::error_code ignored;
  if (std::filesystem::is_directory(p, ignored)) {
    const std::string reason = std::make_error_code(std::errc::is_a_directory).message();
    s.host.ShowMessage(BoxKind::Error, Format(s.texts.fileOpenError, {path, reason}));
    return false;
  }
  errno = 0;
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    s.host.ShowMessage(BoxKind::Error, Format(s.texts.fileOpenError, {path, LastSystemError()}));
    return false;
  }
  if (in.peek() == std::ifstream::traits_type::eof()) {
    s.host.ShowMessage(BoxKind::Error,
                       in.bad() ? Format(s.texts.fileOpenError, {path, LastSystemError()})
                                : Format(s.texts.fileEmpty, {path}));
    return false;
  }
  return true;
}

namespace {

// Reads an ELF file through the placer. One that cannot be opened, or a damaged one (which has
// placed nothing; one of another kind is told as a wrong extension is), is undone and then said;
// false then.
template <class Undo>
bool ElfRead(Station& s, const std::string& path, RecordPlacer& placer, ElfFileResult& r,
             Undo undo) {
  r = ReadElfFile(path, placer);
  if (!r.opened) {
    undo();
    s.host.ShowMessage(BoxKind::Error, Format(s.texts.fileOpenError, {path, r.error}));
    return false;
  }
  if (r.read.fault != ElfFault::None) {
    undo();
    Report(s, ElfFaultText(s.texts, path, r.read));
    return false;
  }
  return true;
}

}  // namespace

bool LoadObjectFile(Station& s, const std::string& path, LoadKind kind) {
  const Texts& t = s.texts;
  const std::string ext = UpperExtension(path);
  const bool hex = ext == ".HEX";
  const bool srec = IsSRecordExtension(ext);
  const bool bin = ext == ".BIN";
  const bool elf = IsElfExtension(ext);
  if ((hex || srec || bin || elf) && !CheckObjectFile(s, path)) return false;

  KeepForUndo(s);
  if (kind == LoadKind::Replace) {
    FillImage(s.eepImage.data(), s.eepImage.size(), BlankValue(s));
    FillImage(s.mainImage.bytes.data(), s.mainImage.bytes.size(), BlankValue(s));
    s.window.statusPanels[2] = path;
    s.mainImage.fileName = Utf8Path(path).filename().string();
  }
  // Nothing half-loaded stays: the images as they were, and no object file to program.
  auto fail = [&s, &path](const char* text) {
    Undo(s);
    s.app.fileLoaded = 0;
    if (text) Report(s, Format(text, {path}));
    return false;
  };
  AddPlainLine(s, "");
  s.app.fileLoaded = 1;
  StationPlacer placer(s);
  size_t landed = 0;
  bool aborted = false;
  bool cutOff = false;
  int skipped = 0;
  if (hex || srec) {
    TextFileResult r =
        hex ? ReadHexFile(s.host, t, path, placer) : ReadSRecordFile(s.host, t, path, placer);
    if (!r.opened) return fail(nullptr);
    s.mainImage.fileStart = r.start;
    s.mainImage.fileEnd = r.end;
    s.sums.fileAcc32 = r.sum;
    landed = placer.placed();
    aborted = r.aborted;
    cutOff = !r.ended;
    skipped = r.skippedRecords;
    ReportUnshown(s, r.unshownLineErrors, placer.outOfChipUnshown());
  } else if (elf) {
    ElfFileResult r;
    if (!ElfRead(s, path, placer, r, [&fail] { fail(nullptr); })) return false;
    s.mainImage.fileStart = r.read.start;
    s.mainImage.fileEnd = r.read.end;
    s.sums.fileAcc32 = r.read.sum;
    landed = placer.placed();
    ReportUnshown(s, 0, placer.outOfChipUnshown());
  } else if (bin) {
    const ChipProfile& c = s.chip;
    RunBinOffsetDialog(s, c.mainBase);
    const uint32_t offset = s.mainImage.binOffset;
    const bool withEep = (s.job.flags36 & 0x80) != 0;
    const uint32_t regionEnd = withEep ? c.eepEnd : c.mainEnd;
    const uint64_t index = static_cast<uint64_t>(offset) - c.mainBase;
    if (offset < c.mainBase || offset > regionEnd || index >= s.mainImage.bytes.size()) {
      fail(nullptr);
      Report(s, Format(t.binOffsetRefused, {offset}));
      return false;
    }
    // The file is cut where its region ends, whatever the offset.
    const uint64_t regionBytes = static_cast<uint64_t>(regionEnd) - c.mainBase + 1;
    const uint64_t cap = std::min<uint64_t>(regionBytes, s.mainImage.bytes.size()) - index;
    BinaryFileResult r = ReadBinaryFile(path, s.mainImage.bytes.data() + index, cap);
    if (!r.opened) {
      fail(nullptr);
      s.host.ShowMessage(BoxKind::Error, Format(t.fileOpenError, {path, r.error}));
      return false;
    }
    s.sums.fileAcc32 = r.sum;
    s.mainImage.loadedTop = static_cast<uint32_t>(r.size - 1);
    s.mainImage.fileStart = offset;
    s.mainImage.fileEnd = offset + static_cast<uint32_t>(r.bytesRead) - 1;
    landed = r.bytesRead;
    const uint64_t mainBytes = static_cast<uint64_t>(c.mainEnd) - c.mainBase + 1;
    if (withEep && index + r.size > mainBytes) {
      uint64_t from = static_cast<uint64_t>(c.eepBase) - c.mainBase;
      size_t n = std::min<size_t>(c.eepSize, s.eepImage.size());
      if (from < s.mainImage.bytes.size()) {
        n = std::min<size_t>(n, s.mainImage.bytes.size() - from);
        std::memcpy(s.eepImage.data(), s.mainImage.bytes.data() + from, n);
      }
    }
    if (index + r.size > regionBytes) Report(s, t.outOfFlashSpace);
  } else {
    s.app.fileLoaded = 0;
    Report(s, t.formatError);
  }
  if (aborted) return fail(t.fileLoadAborted);
  if (s.app.fileLoaded && landed == 0) return fail(t.fileNoChipData);
  // Cut at a line boundary, a file reads without a line error; its end record is missing.
  if (cutOff) return fail(t.fileCutOff);
  s.mainImage.skippedRecords = skipped;
  if (skipped > 0) AddInfoLine(s, Format(t.recordsSkipped, {path, skipped}));

  if (s.chip.vendor == 3) {
    s.sums.fileCrc32 =
        Crc32(s.mainImage.bytes, s.mainImage.fileStart & 0xFFFFF, s.mainImage.fileEnd & 0xFFFFF);
    AddInfoLine(s, Format(t.fileCrc32, {s.sums.fileCrc32}));
  }
  if (!s.app.fileLoaded) return false;
  ComputeMainUsedSize(s);
  AddPlainLine(s, "");
  AddInfoLine(s, Format(t.fileStartAddress, {s.mainImage.fileStart}));
  AddInfoLine(s, Format(t.fileEndAddress, {s.mainImage.fileEnd}));
  AddInfoLine(s, Format(t.fileAcc32, {s.sums.fileAcc32}));
  AddInfoLine(s, Format(t.programmedSize, {s.chip.mainUsedSize, s.chip.mainUsedSize - 1}));
  ShowImageChecksums(s);
  return true;
}

bool LoadEepFile(Station& s, const std::string& path) {
  const Texts& t = s.texts;
  const std::string ext = UpperExtension(path);
  const bool hex = ext == ".HEX";
  const bool srec = ext == ".S19" || ext == ".MOT";
  const bool bin = ext == ".BIN";
  const bool elf = IsElfExtension(ext);
  if (!hex && !srec && !bin && !elf) {
    Report(s, t.formatError);
    return false;
  }
  if (!CheckObjectFile(s, path)) return false;
  KeepForUndo(s);
  const ChipProfile& c = s.chip;
  FillImage(s.eepImage.data(), std::min<size_t>(c.eepSize, s.eepImage.size()), BlankValue(s));
  auto fail = [&s, &path](const char* text) {
    Undo(s);
    if (text) Report(s, Format(text, {path}));
    return false;
  };
  uint32_t start = 0;
  uint32_t end = 0;
  int skipped = 0;
  if (hex || srec) {
    StationPlacer placer(s);
    TextFileResult r =
        hex ? ReadHexFile(s.host, t, path, placer) : ReadSRecordFile(s.host, t, path, placer);
    if (!r.opened) return fail(nullptr);
    ReportUnshown(s, r.unshownLineErrors, placer.outOfChipUnshown());
    if (r.aborted) return fail(t.fileLoadAborted);
    if (placer.placed() == 0) return fail(t.fileNoChipData);
    if (!r.ended) return fail(t.fileCutOff);
    skipped = r.skippedRecords;
    start = r.start;
    end = r.end;
    s.sums.eepFileAcc32 = r.sum;
  } else if (elf) {
    // Placed, told and refused as the main load does it.
    StationPlacer placer(s);
    ElfFileResult r;
    if (!ElfRead(s, path, placer, r, [&fail] { fail(nullptr); })) return false;
    ReportUnshown(s, 0, placer.outOfChipUnshown());
    if (placer.placed() == 0) return fail(t.fileNoChipData);
    start = r.read.start;
    end = r.read.end;
    s.sums.eepFileAcc32 = r.read.sum;
  } else {
    RunBinOffsetDialog(s, c.eepBase);
    const uint32_t offset = s.mainImage.binOffset;
    const uint64_t index = static_cast<uint64_t>(offset) - c.eepBase;
    const uint64_t regionBytes = std::min<uint64_t>(c.eepSize, s.eepImage.size());
    if (offset < c.eepBase || index >= regionBytes) {
      fail(nullptr);
      Report(s, Format(t.binOffsetRefused, {offset}));
      return false;
    }
    // The file is cut where the data flash ends, whatever the offset.
    BinaryFileResult r = ReadBinaryFile(path, s.eepImage.data() + index, regionBytes - index);
    if (!r.opened) {
      fail(nullptr);
      s.host.ShowMessage(BoxKind::Error, Format(t.fileOpenError, {path, r.error}));
      return false;
    }
    s.sums.eepFileAcc32 = r.sum;
    start = offset;
    end = offset + static_cast<uint32_t>(r.bytesRead) - 1;
    if (index + r.size > static_cast<uint64_t>(c.eepEnd) - c.eepBase + 1)
      Report(s, t.outOfEepSpace);
  }
  s.mainImage.skippedRecords = skipped;
  if (skipped > 0) AddInfoLine(s, Format(t.recordsSkipped, {path, skipped}));
  s.window.statusPanels[0] = FileChecksumPanel(s);
  AddPlainLine(s, "");
  s.panel.settings.eraseDataFlash = true;
  AddInfoLine(s, Format(t.eepFileStartAddress, {start}));
  AddInfoLine(s, Format(t.eepFileEndAddress, {end}));
  AddInfoLine(s, Format(t.eepFileAcc32, {s.sums.eepFileAcc32}));
  ShowEepChecksum(s);
  FillDataFlashView(s);
  return true;
}

}  // namespace dravon
