// nusk_lirvane_folders <data folder> <workbook folder>
//   Gives Lirvane's folder settings these folders where the user has none
//   yet; a folder the user has chosen is kept. Each folder is stored with a
//   final separator, as Lirvane stores it.
#include "conversion/shell/clsEnviron.h"
#include "platform/win/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: nusk_lirvane_folders <data folder> <workbook folder>\n");
        return 2;
    }
    const QString key = lirvane::EnvironKey();
    const QString names[2] = {lirvane::kSourceDataValue, lirvane::kDestinationDataValue};
    for (int i = 0; i < 2; ++i) {
        if (win::regQueryValue(win::HKEY_CURRENT_USER, key, names[i]))
            continue;
        const QString folder = lirvane::WithFinalSeparator(QFileInfo(args[i]).absoluteFilePath());
        if (!win::regSetString(win::HKEY_CURRENT_USER, key, names[i], folder)) {
            std::fprintf(stderr, "nusk_lirvane_folders: cannot write the folder settings (%s)\n",
                         win::userStoreFile().toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
