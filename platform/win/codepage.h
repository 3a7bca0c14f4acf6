// The system code page (GBK): every text that goes to a file, the registry,
// an INI file or the workbook library leaves the program as GBK bytes, and
// widths that those consumers see are counted in those bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace win {

// Text to GBK bytes; a character GBK cannot hold becomes one '?'.
QByteArray toGbk(const QString &text);

// GBK bytes to text; an invalid sequence becomes U+FFFD.
QString fromGbk(const QByteArray &bytes);
QString fromGbk(const char *bytes, qsizetype length);

// The number of GBK bytes of a text (a character GBK cannot hold counts 1).
qsizetype gbkByteLength(const QString &text);

// The longest leading part of the text whose GBK form has at most maxBytes
// bytes; never splits a character (or a surrogate pair).
QString cutToGbkBytes(const QString &text, qsizetype maxBytes);

// True when every character of the text has a GBK form.
bool gbkCanEncode(const QString &text);

} // namespace win
