/*
 * Turns number texts of written lines into ints and throws on one that does not convert, quoting
 * the complete line so that it can be found.
 */
#include "conversion/formulas/line_reading.h"

#include <stdexcept>
#include <string>

namespace lirvane {

void BadWrittenLine(const char *kind, const QString &line, const char *what)
{
    throw std::logic_error(std::string(kind) + ": " + what + ": " + line.toStdString());
}

int WrittenNumber(QStringView text, const char *kind, const QString &line)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        BadWrittenLine(kind, line, "a number expected");
    return v;
}

} // namespace lirvane
