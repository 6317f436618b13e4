/*
 * Fills the About box's model from the station's texts and has the host run it.
 */
#include "app/dialogs.h"

namespace dravon {

void About1Click(Station& s) {
  AboutModel model;
  model.caption = s.texts.aboutCaption;
  model.title = s.texts.aboutTitle;
  model.version = s.texts.aboutVersion;
  model.date = s.texts.aboutDate;
  s.host.RunDialog(model);
}

}  // namespace dravon
