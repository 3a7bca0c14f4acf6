/*
 * Gives the per-user folder used as the Windows folder, creating it and its missing parents on
 * each call.
 */
#include "platform/win/windir.h"

#include <QDir>
#include <QStandardPaths>

namespace win {

QString windowsDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return QString();
    const QString dir = base + QLatin1String("/Nusk");
    QDir().mkpath(dir);
    return dir;
}

} // namespace win
