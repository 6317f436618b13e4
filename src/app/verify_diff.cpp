/*
 * Builds the read-back diff dialog's model from each channel's recorded verify failure and runs
 * the dialog, or shows an information box when no channel has one. PrepareVerifyDiff takes its
 * captions and column titles from the texts, then adds one page per channel whose diff is present,
 * each row made by DiffRow.
 */
#include "app/verify_diff.h"

#include "core/format.h"

namespace dravon {
namespace {

// Bit 7 goes to text[0], so 0x05 gives "00000101".
std::string Bits(uint8_t value) {
  std::string text(8, '0');
  for (int b = 0; b < 8; ++b) {
    if (value & (0x80 >> b)) text[static_cast<size_t>(b)] = '1';
  }
  return text;
}

}  // namespace

// Example: expected 0x0F, found 0x1E gives found & ~expected = 0x10 ("00010000", bits set) and
// expected & ~found = 0x01 ("00000001", bits cleared).
VerifyDiffRow DiffRow(const VerifyDifference& d) {
  return {Format("0x%0.8x", {d.address}), Format("0x%0.2x", {d.expected}),
          Format("0x%0.2x", {d.found}), Bits(static_cast<uint8_t>(d.found & ~d.expected)),
          Bits(static_cast<uint8_t>(d.expected & ~d.found))};
}

bool PrepareVerifyDiff(const Station& s, VerifyDiffModel& model) {
  const Texts& t = s.texts;
  model.caption = t.verifyDiffCaption;
  model.channelCaption = t.verifyDiffChannel;
  model.closeCaption = t.verifyDiffClose;
  model.columns = SplitItems(t.verifyDiffColumns);
  const std::vector<std::string> flashes = SplitItems(t.verifyDiffFlashes);
  model.pages.clear();
  model.shown = 0;
  for (int k = 0; k < kChannelCount; ++k) {
    const VerifyDiff& d = s.channels[k].verifyDiff;
    if (!d.present) continue;
    VerifyDiffPage page;
    page.channel = k;
    page.name = "C" + std::to_string(k + 1);
    // The flash name is used only when the list has exactly two items: index 1 for data flash,
    // index 0 otherwise; any other count leaves it empty.
    const std::string flash = flashes.size() == 2 ? flashes[d.dataFlash ? 1 : 0] : std::string();
    // The singular text is chosen when exactly one byte differs.
    page.summary =
        Format(d.differing == 1 ? t.verifyDiffSummaryOne : t.verifyDiffSummary,
               {k + 1, flash, d.blockAddress, d.blockBytes, d.when, d.differing, int{d.kept}});
    page.rows.reserve(d.kept);
    // Rows stop at kept or at the number of stored differences, whichever is smaller.
    for (size_t i = 0; i < d.kept && i < d.first.size(); ++i)
      page.rows.push_back(DiffRow(d.first[i]));
    model.pages.push_back(std::move(page));
  }
  return !model.pages.empty();
}

void VerifyDiff1Click(Station& s) {
  VerifyDiffModel model;
  if (!PrepareVerifyDiff(s, model)) {
    s.host.ShowMessage(BoxKind::Information, s.texts.verifyDiffNone);
    return;
  }
  s.host.RunDialog(model);
}

}  // namespace dravon
