#pragma once

#include <string>

#include <QtCore/QString>

namespace plat::qt {

// Our strings are UTF-8; bytes that are not valid UTF-8 (old files) show as Latin-1.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

} // namespace plat::qt
