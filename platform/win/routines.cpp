/*
 * Wraps registry, INI and folder calls and cleans up the text they give. Results pass through the
 * same few steps: cut at the NUL, drop blanks, make sure of a separator. EnsureTrailingSlash
 * changes its argument in place and serves GetWindowsDir and DirExists; CutAtNul serves
 * GetWindowsDir and ReadIniString. No state is kept between calls, so their order is free.
 */
#include "platform/win/routines.h"

#include "platform/win/files.h"
#include "platform/win/profile.h"
#include "platform/win/windir.h"

namespace win {

namespace {

constexpr qsizetype kIniBuffer = 255;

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

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

} // namespace

QString GetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &defaultValue)
{
    if (!regKeyExists(root, subKey))
        return defaultValue;
    const std::optional<RegValue> v = regQueryValue(root, subKey, valueName);
    if (!v)
        return defaultValue;
    if (v->type == RegType::Number)
        return QString::number(v->number);
    QString text = v->text;
    // The NUL has to go before the trim, since trimSpaces would stop at it. "ab " followed by a
    // NUL gives "ab"; without the NUL it stays "ab ".
    if (text.endsWith(QChar(0))) {
        text.chop(1);
        return trimSpaces(text);
    }
    return text;
}

bool SetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &value)
{
    return regSetString(root, subKey, valueName, value + QChar(0));
}

QString CutAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void EnsureTrailingSlash(QString &path)
{
    qsizetype e = path.size();
    while (e > 0 && path.at(e - 1) == QLatin1Char(' '))
        --e;
    // Returns before the truncate, so "C:\" followed by two blanks keeps both, while "C:\Temp"
    // followed by blanks loses them and gains the separator.
    if (e > 0 && isSeparator(path.at(e - 1)))
        return;
    path.truncate(e); // trailing blanks go; a blank path becomes empty
    path += QLatin1Char('\\');
}

QString GetWindowsDir()
{
    QString dir = windowsDirectory();
    if (dir.isEmpty())
        return QString();
    dir = CutAtNul(dir);
    EnsureTrailingSlash(dir);
    return dir; // as the system gives it: the folder's case is part of its name here
}

QString ReadIniString(const QString &file, const QString &section, const QString &key)
{
    QString value;
    // A length of zero or less means there is nothing to read, be it a missing key or an empty
    // value.
    if (getProfileString(file, section, key, QString(), kIniBuffer, &value) <= 0)
        return QString();
    value = CutAtNul(value);
    qsizetype e = value.size();
    while (e > 0 && value.at(e - 1) == QLatin1Char(' '))
        --e;
    return value.left(e);
}

QString MakePath(const QString &folder, const QString &fileName, const QString &programFolder)
{
    QString path = folder == QLatin1String(".") ? programFolder : folder;
    if (path.isEmpty() || !isSeparator(path.back()))
        path += QLatin1Char('\\');
    return path + fileName;
}

bool DirExists(const QString &path)
{
    QString folder = path;
    EnsureTrailingSlash(folder);
    return folderExists(folder);
}

} // namespace win
