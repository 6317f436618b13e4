// Text between the engine (UTF-8 std::string) and Qt (QString).
#pragma once

#include <QString>
#include <string>

namespace dravon::qt {

QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

}  // namespace dravon::qt
