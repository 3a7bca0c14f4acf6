/*
 * Stores settings as text with a closing NUL and takes that NUL off again when reading. Missing
 * keys and missing values both lead to the caller's default.
 */
#include "conversion/shell/basRegister.h"

namespace lirvane {

namespace {

// Blanks at both ends (spaces only, as the settings were always trimmed).
QString trimSpaces(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString GetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &defaultValue)
{
    if (!win::regKeyExists(root, subKey))
        return defaultValue;
    const std::optional<win::RegValue> v = win::regQueryValue(root, subKey, valueName);
    if (!v)
        return defaultValue;
    // A numeric value is returned as decimal text, so callers handle one type.
    if (v->type == win::RegType::Number)
        return QString::number(v->number);
    QString text = v->text;
    // Only one NUL is removed, and only then are blanks trimmed: "ab " plus NUL gives "ab", while
    // "ab " without it keeps its blank.
    if (text.endsWith(QChar(0))) {
        text.chop(1);
        return trimSpaces(text);
    }
    return text;
}

bool SetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &value)
{
    return win::regSetString(root, subKey, valueName, value + QChar(0));
}

} // namespace lirvane
