/*
 * Converts text both ways between UTF-8 std::string and Qt's QString.
 */
#include "qt/qt_text.h"

namespace dravon::qt {

QString ToQt(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string FromQt(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace dravon::qt
