#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace dravon::ui {

bool UseQtTranslations(const QLocale& locale) {
  QLocale::setDefault(locale);
  // One translator for the life of the program; a later call replaces what it holds.
  static QTranslator* translator = nullptr;
  if (translator) {
    QCoreApplication::removeTranslator(translator);
  } else {
    translator = new QTranslator(QCoreApplication::instance());
  }
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QCoreApplication::installTranslator(translator);
}

}  // namespace dravon::ui
