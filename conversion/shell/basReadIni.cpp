/*
 * Reads one INI value; the file name is joined without a separator because the folder ends in one.
 */
#include "conversion/shell/basReadIni.h"

namespace lirvane {

QString ReadFirmName()
{
    return ReadIniString(GetWindowsDir() + QStringLiteral("NUSK.DAT"), QStringLiteral("Welb"),
                         QStringLiteral("评估机构"));
}

} // namespace lirvane
