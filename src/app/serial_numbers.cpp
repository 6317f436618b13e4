/*
 * Handles the panel's serial number display and the fixed S/N dialog. ButtonCfgSNClick fills
 * s.fixedSn with captions and the main area's base address, then reruns the dialog until data and
 * an address are accepted or it is cancelled. WriteFixedSnData copies the bytes into the main
 * image or the EEPROM image, and NextHexByte parses the hex format. Afterwards the used size and
 * the checksums are recomputed and the status panels updated, even when nothing was written.
 */
#include "app/serial_numbers.h"

#include <algorithm>
#include <cctype>
#include "core/format.h"
#include "core/hex_views.h"
#include "core/info_list.h"
#include "core/main_window_model.h"
#include "images/checksums.h"
#include "images/object_readers.h"

namespace dravon {

void ChkBoxSNDPClick(Station& s) {
  Control& edit = s.window["SNEdit1"];
  // Text that does not parse leaves the edit and the flags unchanged.
  auto value = ParseTypedNumber(s, edit.text, IntegerWidth::Bits64);
  if (!value) return;
  // Only the low 32 bits are shown, e.g. 4294967301 shows as 5.
  uint32_t v = static_cast<uint32_t>(*value);
  const bool decimal = s.window["ChkBoxSNDP"].checked;
  s.panel.serialDecimal = s.panel.shownDecimal = decimal;
  edit.text = decimal ? Format("%u", {v}) : Format("0x%0.8x", {v});
}

void FixedSnAreaClick(FixedSnModel& m) {
  // Area 0 is main; any other value takes the EEPROM base.
  m.addressText = Format("0x%0.8x", {m.area == 0 ? m.mainBase : m.eepBase});
}

bool NextHexByte(std::string_view text, size_t& position, uint8_t& byte) {
  while (position < text.size() && text[position] == ' ')
    ++position;
  if (position >= text.size()) return false;
  unsigned value = 0;
  // Every character up to the next blank counts, and a character that is not hex adds digit 0.
  while (position < text.size() && text[position] != ' ') {
    const char c = text[position++];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    // Kept modulo 256, so only the last two digits matter: "ABC" gives 0xBC and "1G" gives 0x10.
    value = (value * 16 + digit) % 256;
  }
  byte = static_cast<uint8_t>(value);
  return true;
}

void WriteFixedSnData(Station& s, const FixedSnModel& m, uint32_t a) {
  std::vector<uint8_t> bytes;
  // Format 0 takes the text's characters as bytes; any other format reads hex groups.
  if (m.format == 0) {
    bytes.assign(m.data.begin(), m.data.end());
  } else {
    size_t position = 0;
    uint8_t b = 0;
    while (NextHexByte(m.data, position, b))
      bytes.push_back(b);
  }
  const bool main = m.area == 0;
  const ChipProfile& c = s.chip;
  const uint32_t base = main ? c.mainBase : c.eepBase;
  const uint32_t end = main ? c.mainEnd : c.eepEnd;
  std::vector<uint8_t>& image = main ? s.mainImage.bytes : s.eepImage;
  // The whole data must fall inside the area and its image, or nothing is written.
  const bool area = main || c.eepSize != 0;
  // last is the address of the final byte, computed in 64 bits so it cannot wrap; e.g. 4 bytes at
  // 0x100 end at 0x103.
  const uint64_t last = uint64_t{a} + bytes.size() - (bytes.empty() ? 0 : 1);
  if (!area || a < base || a > end || last > end ||
      uint64_t{a} - base + bytes.size() > image.size()) {
    s.host.ShowMessage(BoxKind::Information, s.texts.addressOutOfMemory);
    return;
  }
  const uint32_t o = a - base;
  std::copy(bytes.begin(), bytes.end(), image.begin() + o);
  if (main) {
    // r is the start of the 16-byte row that holds the first byte written.
    const uint32_t r = c.mainBase + (o & ~0xFu);
    // size|15 plus 1 covers the written bytes in whole rows from r: 4 bytes refresh 16 and 20
    // bytes refresh 32.
    RefreshMainViewRows(s, r, r + static_cast<uint32_t>(bytes.size() | 15) + 1);
  } else {
    ShowEepChecksum(s);
    FillDataFlashView(s);
  }
}

void ButtonCfgSNClick(Station& s) {
  if (!s.app.chipSelected || !s.app.fileLoaded) {
    s.host.ShowMessage(BoxKind::Warning, s.texts.fixedSnNeedsChip);
    return;
  }
  FixedSnModel& m = s.fixedSn;
  const Texts& t = s.texts;
  m.caption = t.fixedSnCaption;
  m.addressLabel = t.fixedSnAddressLabel;
  m.areaCaption = t.fixedSnAreaCaption;
  m.formatCaption = t.fixedSnFormatCaption;
  m.dataLabel = t.fixedSnDataLabel;
  m.areaItems = SplitItems(t.fixedSnAreaItems);
  m.formatItems = SplitItems(t.fixedSnFormatItems);
  m.mainBase = s.chip.mainBase;
  m.eepBase = s.chip.eepBase;
  m.area = 0;
  FixedSnAreaClick(m);
  while (s.host.RunDialog(m)) {
    // The text is upper-cased and then cut to 255 characters; the hex reader accepts either case.
    for (char& ch : m.data)
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (m.data.size() > 255) m.data.resize(255);
    // Empty data reopens the dialog.
    if (m.data.empty()) {
      s.host.ShowMessage(BoxKind::Information, t.fixedSnEmpty);
      continue;
    }
    auto address = ParseTypedNumber(s, m.addressText, IntegerWidth::Bits32);
    // An address that does not parse reopens the dialog as well.
    if (!address) continue;
    WriteFixedSnData(s, m, static_cast<uint32_t>(*address));
    break;
  }
  // Runs whether the dialog wrote, refused or was cancelled.
  ComputeMainUsedSize(s);
  AddInfoLine(s, Format(t.programmedSize, {s.chip.mainUsedSize, s.chip.mainUsedSize - 1}));
  ShowMainChecksum(s);
  if (s.chip.eepSize != 0) ShowEepChecksum(s);
  // The total is the main sum plus the EEPROM sum, and both status panels show it.
  s.sums.total = s.sums.main32 + s.sums.eep32;
  AddInfoLine(s, Format(t.chipAcc32, {s.sums.total}));
  s.window.statusPanels[0] = FileChecksumPanel(s);
  s.window.statusPanels[1] = Format(t.chipChecksumValue, {s.sums.total});
}

}  // namespace dravon
