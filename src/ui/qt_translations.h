// Qt's own texts (standard buttons, file dialogs, context menus) in the edition's language.
#pragma once

#include <QLocale>

namespace dravon::ui {

// Makes locale the default and loads Qt's translation for it from Qt's translations folder;
// false when there is none (Qt's texts then stay English).
bool UseQtTranslations(const QLocale& locale);

}  // namespace dravon::ui
