// Second process for the system-service tests.
//   winsys_helper set <key> <name> <value>   sets a string value of the user's store
//   winsys_helper hold <program> <readyfile> takes the single-instance lock, writes
//                                            readyfile and waits to be killed
//   winsys_helper try <program>              takes the lock and lets it go again
// Exit status: 0 done, 2 another copy runs, 3 any other failure.
#include "platform/win/instance.h"
#include "platform/win/registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 5 && a.at(1) == QLatin1String("set"))
        return win::regSetString(win::HKEY_CURRENT_USER, a.at(2), a.at(3), a.at(4)) ? 0 : 3;
    if (a.size() == 4 && a.at(1) == QLatin1String("hold")) {
        win::SingleInstance one(a.at(2));
        if (!one.acquire())
            return one.alreadyRunning() ? 2 : 3;
        QFile ready(a.at(3));
        if (!ready.open(QIODevice::WriteOnly))
            return 3;
        ready.close();
        for (int i = 0; i < 600; ++i)
            QThread::msleep(100);
        return 0;
    }
    if (a.size() == 3 && a.at(1) == QLatin1String("try")) {
        win::SingleInstance one(a.at(2));
        if (!one.acquire())
            return one.alreadyRunning() ? 2 : 3;
        return 0;
    }
    return 3;
}
