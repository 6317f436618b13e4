/*
 * Shows and applies the option settings of two chip families, both working on the station's option
 * image. The AutoChip wizard reads read-protect, watchdog and six 16-bit edit fields from the
 * image, and its OK handler rebuilds the first 128 bytes from the chosen values. The AUCUiC dialog
 * maps single bits of five option bytes to check boxes, where a ticked box is a cleared bit. The
 * two click handlers pass control to the chip family found by vendor, and the settings button then
 * copies app.optionEdited into the panel's programOption flag.
 */
#include "chips/option_dialogs.h"

#include <algorithm>

#include "chips/families.h"
#include "core/bytes.h"
#include "core/format.h"
#include "core/main_window_model.h"

namespace dravon {
namespace {

// Offsets of the wizard's edit fields in the option image.
constexpr size_t kEditOffsets[6] = {8, 12, 16, 20, 40, 44};

// True when the bit is 0; the AUCUiC boxes show a cleared bit as ticked.
bool Cleared(uint8_t byte, int bit) {
  return (byte & (1u << bit)) == 0;
}

}  // namespace

std::string Ac78RopPanel(int item) {
  return item == 0 ? "0xFFAC" : "0xFF00";
}

std::string Ac78WdtPanel(int item) {
  return item == 0 ? "0xFFFF" : "0xFF33";
}

void Ac78FormShow(Station& s, Ac78OptionModel& m) {
  const uint8_t* o = s.optionImage.data();
  m.caption = s.texts.ac78OptionCaption;
  const Texts& t = s.texts;
  for (size_t i = 0; i < m.labels.size(); ++i)
    m.labels[i] = t.ac78LabelCaptions[i];
  m.ropItems = {t.ac78RopItems[0], t.ac78RopItems[1]};
  m.wdtItems = {t.ac78WdtItems[0], t.ac78WdtItems[1], ""};
  // Only the exact word 0xFFAC selects item 0; any other value, erased bytes included, shows item
  // 1.
  m.rop = GetU16(o) == 0xFFAC ? 0 : 1;
  m.wdt = GetU16(o + 4) == 0xFFFF ? 0 : 1;
  for (size_t i = 0; i < 6; ++i) {
    size_t at = kEditOffsets[i];
    // Lower-case digits, as the wizard always showed them.
    std::string text = Format("0x%0.2x%0.2x", {o[at + 1], o[at]});
    // Starts after the "0x" prefix and lowers only the hex digits.
    for (size_t k = 2; k < text.size(); ++k)
      text[k] = static_cast<char>(std::tolower(text[k]));
    m.edits[i] = text;
  }
}

void Ac78OkClick(Station& s, const Ac78OptionModel& m) {
  uint8_t* o = s.optionImage.data();
  // The whole 128-byte image is reset first, so a field left at 0xFFFF, or one after an early
  // return, ends up erased instead of keeping its old value.
  std::fill(o, o + 128, 0xFF);
  if (m.rop == 0) {
    o[0] = 0xAC;
  } else {
    o[0] = 0x00;
    s.app.optionEdited = 1;
  }
  // Byte and complement pair: read-protect item 0 gives 0xAC, 0x53; item 1 gives 0x00, 0xFF.
  o[2] = static_cast<uint8_t>(~o[0]);
  if (m.wdt == 1) {
    o[4] = 0x33;
    o[6] = 0xCC;
    s.app.optionEdited = 1;
  }
  for (size_t i = 0; i < 6; ++i) {
    auto value = ParseTypedNumber(s, m.edits[i], IntegerWidth::Bits32);
    // A field that does not parse stops the loop: earlier fields stay written, later ones stay
    // 0xFF.
    if (!value) return;
    // Only the low 16 bits are kept: 0x12345 is written as 0x2345.
    const uint16_t v = static_cast<uint16_t>(*value);
    // 0xFFFF is the erased value, so it is neither written nor counted as an edit.
    if (v == 0xFFFF) continue;
    uint8_t* field = o + kEditOffsets[i];
    field[0] = static_cast<uint8_t>(v);
    field[1] = static_cast<uint8_t>(v >> 8);
    // Each field is low byte, high byte, then their complements: 0x1234 becomes 34 12 CB ED.
    field[2] = static_cast<uint8_t>(~field[0]);
    field[3] = static_cast<uint8_t>(~field[1]);
    s.app.optionEdited = 1;
  }
}

void AucuFormShow(Station& s, AucuConfigModel& m) {
  const uint8_t* o = s.optionImage.data();
  m.caption = s.texts.aucuConfigCaption;
  for (size_t i = 0; i < m.boxCaptions.size(); ++i)
    m.boxCaptions[i] = s.texts.aucuBoxCaptions[i];
  m.lifeCycle = Cleared(o[0], 0);
  m.uart0 = Cleared(o[16], 0);
  m.uart1 = Cleared(o[16], 1);
  m.uart2 = Cleared(o[16], 2);
  m.jtag = Cleared(o[20], 0);
  m.boot = Cleared(o[24], 0);
  m.infoRegion = Cleared(o[32], 0);
}

void AucuOkClick(Station& s, const AucuConfigModel& m) {
  uint8_t* o = s.optionImage.data();
  o[0] = m.lifeCycle ? 0xFE : 0xFF;
  uint8_t uart = m.uart0 ? 0xFE : 0xFF;
  // Each box clears its own bit, so ticking UART0 and UART2 gives 0xFA.
  uart = static_cast<uint8_t>(m.uart1 ? uart & ~0x02 : uart | 0x02);
  uart = static_cast<uint8_t>(m.uart2 ? uart & ~0x04 : uart | 0x04);
  o[16] = uart;
  o[24] = m.boot ? 0xFE : 0xFF;
  // The JTAG disable and the Info_rgn1 lock cannot be undone on the chip: never written.
  o[20] = 0xFF;
  o[32] = 0xFF;
  // Marked as edited even when no box is ticked.
  s.app.optionEdited = 1;
}

void BtnOptionCfgClick(Station& s) {
  if (const ChipFamily* family = FamilyOf(s.chip.vendor)) family->RunOptionDialog(s);
  // Set from optionEdited whatever the dialog did. When the vendor has no family, no dialog runs
  // and the earlier flag value is used.
  s.panel.settings.programOption = s.app.optionEdited != 0;
}

void ShowChipOptionData1Click(Station& s) {
  if (const ChipFamily* family = FamilyOf(s.chip.vendor)) family->ShowOption(s);
}

}  // namespace dravon
