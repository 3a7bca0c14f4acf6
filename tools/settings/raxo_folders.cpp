// nusk_raxo_folders <template folder> <data folder> <report folder>
//   Gives Raxo's folder settings these folders where the user has none yet; a
//   folder the user has chosen is kept.
#include "Report/editor/basRegister.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: nusk_raxo_folders <template folder> <data folder> <report folder>\n");
        return 2;
    }
    const QString names[3] = {raxo::settings::RtfPath, raxo::settings::DataPath, raxo::settings::ReportPath};
    for (int i = 0; i < 3; ++i) {
        if (!raxo::IsMissing(raxo::ReadSetting(raxo::settings::FilePath, names[i])))
            continue;
        raxo::WriteSetting(raxo::settings::FilePath, names[i], QFileInfo(args[i]).absoluteFilePath());
        if (raxo::IsMissing(raxo::ReadSetting(raxo::settings::FilePath, names[i]))) {
            std::fprintf(stderr, "nusk_raxo_folders: cannot write the folder settings\n");
            return 1;
        }
    }
    return 0;
}
