/*
 * Fills a dialog model from the stored read request, lets the host run it, and on OK parses the
 * typed address and length back into that request.
 */
#include "operations/read_address.h"

#include "core/format.h"
#include "core/main_window_model.h"
#include "core/numbers.h"

namespace dravon {

void SetAddressFormShow(Station& s, SetAddressModel& m) {
  m.caption = s.texts.readAddressCaption;
  m.addressLabel = s.texts.readAddressLabel;
  m.lengthLabel = s.texts.readLengthLabel;
  m.cancelCaption = s.texts.readAddressCancel;
  m.lengthMaximum = 1024;
  m.lengthText = std::to_string(s.readRequest.length);
  // The address is shown as eight hexadecimal digits.
  m.addressText = Format("0x%0.8x", {s.readRequest.address});
}

void SetAddressOkClick(Station& s, const SetAddressModel& m) {
  auto address = ParseTypedNumber(s, m.addressText, IntegerWidth::Bits32);
  if (!address) return;
  // Rounding down to 16 masks the low four bits: 0x1234567F becomes 0x12345670.
  s.readRequest.address = static_cast<uint32_t>(*address) & ~0xFu;
  // The length is clamped between the model's minimum and the maximum of 1024 set when the dialog
  // was shown.
  s.readRequest.length =
      static_cast<uint16_t>(SpinBoxValue(m.lengthText, m.lengthMinimum, m.lengthMaximum));
}

bool RunSetAddressDialog(Station& s) {
  SetAddressModel model;
  SetAddressFormShow(s, model);
  if (!s.host.RunDialog(model)) return false;
  SetAddressOkClick(s, model);
  return true;
}

}  // namespace dravon
