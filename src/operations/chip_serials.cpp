#include "operations/chip_serials.h"

#include <optional>

#include "core/format.h"
#include "core/info_list.h"
#include "images/checksums.h"
#include "link/packet_codec.h"
#include "operations/results.h"

namespace dravon {
namespace {

// The panel's first serial number moves on; a window shows it.
void ShowSerialNumber(Station& s, uint32_t v) {
  s.panel.settings.serialInitial = v;
}

// The file name without its folder.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Moves the panel's number past the highest one this station gave for the product, saying so.
// False, after one box, when no number is left after it.
bool ContinueAfterGiven(Station& s, const std::string& product, BoxKind kind) {
  std::optional<uint32_t> highest;
  std::string error;
  if (!s.record.serials->Highest(product, highest, error)) {
    s.host.ShowMessage(kind, Format(s.texts.snLedgerFailed, {error}));
    return false;
  }
  if (!highest || s.job.snInitial > *highest) return true;
  const uint64_t next = uint64_t{*highest} + s.job.snGain;
  if (s.job.snGain == 0 || next > 0xFFFFFFFFu) {
    s.host.ShowMessage(kind, Format(s.texts.snUsedUp, {*highest, product}));
    return false;
  }
  s.job.snInitial = static_cast<uint32_t>(next);
  ShowSerialNumber(s, s.job.snInitial);
  AddInfoLine(s, Format(s.texts.snContinuesAfter, {*highest, product, s.job.snInitial}));
  return true;
}

// The numbers count chips are about to get are noted as given before any of them starts.
bool NoteSerialsAhead(Station& s, int count) {
  const std::string product = SerialProduct(s);
  if (!ContinueAfterGiven(s, product, BoxKind::Warning)) return false;
  if (count <= 0) return true;
  const uint64_t last = s.job.snInitial + uint64_t{s.job.snGain} * static_cast<uint64_t>(count - 1);
  // Past 0xFFFFFFFF the numbers would start again at 0, given before.
  if (last > 0xFFFFFFFFu) {
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.snUsedUp, {s.job.snInitial, product}));
    return false;
  }
  std::string error;
  if (!s.record.serials->Given(product, static_cast<uint32_t>(last), error)) {
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.snLedgerFailed, {error}));
    return false;
  }
  return true;
}

}  // namespace

std::string SerialProduct(Station& s) {
  const std::string name =
      BaseName(s.app.projectPath.empty() ? s.mainImage.fileName : s.app.projectPath);
  return Format("%s@0x%0.8x/", {name, s.job.snAddress}) +
         (s.panel.settings.serialBigEndian ? "MSB" : "LSB");
}

void ContinueSerialsAfterGiven(Station& s) {
  if (!s.record.serials || s.serialSource || !OnlineSerialNumbers(s)) return;
  ContinueAfterGiven(s, SerialProduct(s), BoxKind::Information);
}

bool OnlineSerialNumbers(Station& s) {
  return s.panel.settings.serialNumbers && s.panel.onlineSerials;
}

namespace {

// The panel's numbers are given only where the station's own record keeps those already given.
bool PanelNumbersKept(Station& s) {
  if (s.serialSource || s.record.ledgerLost.empty()) return true;
  s.host.ShowMessage(BoxKind::Warning, Format(s.texts.snLedgerLost, {s.record.ledgerLost}));
  return false;
}

}  // namespace

bool PrepareSerialNumbers(Station& s) {
  ChipProfile& c = s.chip;
  const uint64_t first = s.job.snAddress;
  const uint64_t n = s.job.snLength;
  if (n == 0 || n > 4 || first < c.mainBase || first + n - 1 > c.mainEnd ||
      c.imageOffset + (first - c.mainBase) + n > s.mainImage.bytes.size()) {
    s.host.ShowMessage(BoxKind::Information, s.texts.addressOutOfMemory);
    return false;
  }
  if (s.job.snGain == 0) {
    s.host.ShowMessage(BoxKind::Information, s.texts.snGainZero);
    return false;
  }
  int starting = 0;
  for (int k = 0; k < s.app.channelCount && k < kChannelCount; ++k)
    starting += s.channels[k].found && !s.channels[k].busy;
  if (!PanelNumbersKept(s)) return false;
  // Line numbers for every chip the click will start are set aside now, or none starts.
  if (s.serialSource) {
    std::string error;
    if (starting > 0 && !s.serialSource->Reserve(starting, error)) {
      s.host.ShowMessage(BoxKind::Warning, error);
      return false;
    }
  } else if (s.record.serials && !NoteSerialsAhead(s, starting)) {
    return false;
  }
  // A number past the data would be neither programmed nor verified.
  const uint64_t end = first - c.mainBase + n;
  if (end > c.mainUsedSize) {
    c.mainUsedSize = static_cast<uint32_t>(end);
    const uint32_t last = c.imageOffset + c.mainUsedSize - 1;
    s.sums.mainCrc = Crc16Range(s.mainImage.bytes, c.imageOffset, last);
    s.sums.main32 = Acc32(s.mainImage.bytes, c.imageOffset, last);
    s.sums.mainSum = static_cast<uint16_t>(s.sums.main32);
    AddInfoLine(s, Format(s.texts.snRangeExtended, {c.mainUsedSize}));
  }
  return true;
}

bool GiveSerialNumber(Station& s, int k) {
  Channel& ch = s.channels[k];
  const ChipProfile& c = s.chip;
  uint32_t v = s.job.snInitial;
  // A line number is never replaced by the panel's: without one the chip does not start.
  if (s.serialSource && !s.serialSource->Next(v)) return false;
  const size_t n = s.job.snLength;
  const bool bigEndian = s.panel.settings.serialBigEndian;
  ch.snBytes.fill(0xFF);
  for (size_t i = 0; i < n; ++i) {
    ch.snBytes[bigEndian ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
  }
  ch.serialNumber = v;
  ch.snIndex = c.imageOffset + (s.job.snAddress - c.mainBase);
  ch.snActive = 1;
  ch.snPending = 1;

  // The checksums the channel's commands carry are those of the bytes it programs.
  const std::vector<uint8_t>& image = s.mainImage.bytes;
  const uint32_t first = c.imageOffset;
  const uint32_t last = c.imageOffset + c.mainUsedSize - 1;
  const uint32_t at = ch.snIndex;
  uint16_t crc = PacketCrc16Continue(0, image.data() + first, at - first);
  crc = PacketCrc16Continue(crc, ch.snBytes.data(), n);
  crc = PacketCrc16Continue(crc, image.data() + at + n, last + 1 - (at + n));
  uint32_t sum = Acc32(image, first, last);
  for (size_t i = 0; i < n; ++i)
    sum += ch.snBytes[i] - uint32_t{image[at + i]};
  ch.snMainCrc = crc;
  ch.snMainSum = static_cast<uint16_t>(sum);

  ChannelLine(s, Format(s.texts.snGiven, {v}), k);
  if (s.serialSource) return true;
  s.job.snInitial = v + s.job.snGain;
  ShowSerialNumber(s, s.job.snInitial);
  return true;
}

bool CheckOfflineSerialPlan(Station& s) {
  if (!(s.job.snFlags & 1)) return true;
  if (s.job.snGain == 0) {
    s.host.ShowMessage(BoxKind::Information, s.texts.snGainZero);
    return false;
  }
  const uint32_t step = uint32_t{s.job.snGain} * s.app.channelCount;
  if (step > 0xFFFF) {
    s.host.ShowMessage(BoxKind::Information,
                       Format(s.texts.snStepTooLarge, {s.app.channelCount, step}));
    return false;
  }
  return true;
}

bool PlanOfflineSerials(Station& s, const std::array<bool, kChannelCount>& starting,
                        std::array<OfflinePlan, kChannelCount>& plans) {
  plans = {};
  if (!(s.job.snFlags & 1)) return true;
  int runs = 0;
  int last = -1;
  for (int k = 0; k < kChannelCount; ++k) {
    if (!starting[k]) continue;
    ++runs;
    last = k;
  }
  if (runs == 0) return true;
  const bool limited = (s.job.snFlags & 0x40) != 0 && s.job.maxCount > 0;
  if (s.serialSource) {
    const std::string& product = s.serialSource->Product();
    // Without a count a programmer would number past any block it could be given.
    if (!limited) {
      s.host.ShowMessage(BoxKind::Warning, Format(s.texts.lineOfflineNeedsLimit, {product}));
      return false;
    }
    std::vector<OfflinePlan> taken;
    std::string error;
    if (!s.serialSource->TakeRuns(s.job.maxCount, runs, taken, error)) {
      s.host.ShowMessage(BoxKind::Warning, error);
      return false;
    }
    size_t i = 0;
    for (int k = 0; k < kChannelCount; ++k) {
      if (starting[k]) plans[k] = taken[i++];
    }
    // The programmers' step is 16 bits: a wider one would number other blocks' chips.
    for (const OfflinePlan& p : taken) {
      if (p.step > 0xFFFF) {
        s.host.ShowMessage(BoxKind::Information,
                           Format(s.texts.snStepTooLarge, {s.app.channelCount, p.step}));
        return false;
      }
    }
    return true;
  }
  if (!PanelNumbersKept(s)) return false;
  const std::string product = SerialProduct(s);
  // Without a count a programmer numbers on as far as it programs, into numbers this station
  // would give later: where the numbers given are kept, a plan must end.
  if (s.record.serials && !limited) {
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.snOfflineNeedsLimit, {product}));
    return false;
  }
  if (s.record.serials && !ContinueAfterGiven(s, product, BoxKind::Warning)) return false;
  const uint32_t step = uint32_t{s.job.snGain} * s.app.channelCount;
  // With a count limit the plans end; without one (no record kept) the first numbers must fit.
  const uint64_t perProgrammer = limited ? s.job.maxCount : 1;
  const uint64_t highest = s.job.snInitial + uint64_t{s.job.snGain} * static_cast<uint64_t>(last) +
                           uint64_t{step} * (perProgrammer - 1);
  if (highest > 0xFFFFFFFFu) {
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.snUsedUp, {s.job.snInitial, product}));
    return false;
  }
  for (int k = 0; k < kChannelCount; ++k) {
    if (!starting[k]) continue;
    plans[k] = {true, static_cast<uint32_t>(s.job.snInitial + uint32_t{s.job.snGain} * k),
                static_cast<uint32_t>(step & 0xFFFF), limited ? s.job.maxCount : 0};
  }
  std::string error;
  if (s.record.serials &&
      !s.record.serials->Given(product, static_cast<uint32_t>(highest), error)) {
    s.host.ShowMessage(BoxKind::Warning, Format(s.texts.snLedgerFailed, {error}));
    return false;
  }
  return true;
}

}  // namespace dravon
