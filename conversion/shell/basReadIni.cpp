#include "conversion/shell/basReadIni.h"

#include "conversion/shell/basMisc.h"
#include "platform/win/profile.h"
#include "platform/win/windir.h"

namespace lirvane {

namespace {

constexpr qsizetype kIniBuffer = 255;

} // namespace

QString CutAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString GetWindowsDir()
{
    QString dir = win::windowsDirectory();
    if (dir.isEmpty())
        return QString();
    dir = CutAtNul(dir);
    EnsureTrailingSlash(dir);
    return dir; // as the system gives it: the folder's case is part of its name here
}

QString ReadIniString(const QString &file, const QString &section, const QString &key)
{
    QString value;
    if (win::getProfileString(file, section, key, QString(), kIniBuffer, &value) <= 0)
        return QString();
    value = CutAtNul(value);
    qsizetype e = value.size();
    while (e > 0 && value.at(e - 1) == QLatin1Char(' '))
        --e;
    return value.left(e);
}

QString ReadFirmName()
{
    return ReadIniString(GetWindowsDir() + QStringLiteral("NUSK.DAT"), QStringLiteral("Welb"),
                         QStringLiteral("评估机构"));
}

} // namespace lirvane
