// The process's peak resident memory, for the benchmarks' last lines.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

namespace bench {

// Megabytes (VmHWM of /proc/self/status); 0 where the system does not say.
inline double peakRssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace bench
