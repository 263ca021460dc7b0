/*
 * Converts between byte strings and QString; no input is refused, since Latin-1 gives each byte a
 * character.
 */
#include "platform/qt/qt_strings.h"

#include "platform/text_encoding.h"

namespace plat::qt {

QString ToQString(const std::string& text)
{
    if (IsValidUtf8(text)) return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string FromQString(const QString& text) { return text.toStdString(); }

} // namespace plat::qt
