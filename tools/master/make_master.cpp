// nusk_make_master OUT [--from-project DB] [--force]
//   Writes Raxo's master database (raxo.mst) from the seed that lies beside
//   the program (master/raxo.txt): its reference variables, and as the
//   master catalogue the tables of the seed's sample project, or of the
//   project database DB. An existing OUT is kept unless --force is given.
#include "tools/master/master_maker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    QString fromProject;
    const qsizetype from = args.indexOf(QStringLiteral("--from-project"));
    if (from >= 0) {
        if (from + 1 >= args.size()) {
            std::fprintf(stderr, "nusk_make_master: --from-project needs a project database\n");
            return 2;
        }
        fromProject = args[from + 1];
        args.remove(from, 2);
    }
    if (args.size() != 1 || args[0].startsWith(QStringLiteral("--"))) {
        std::fprintf(stderr, "usage: nusk_make_master OUT [--from-project DB] [--force]\n");
        return 2;
    }
    const QString seed = QCoreApplication::applicationDirPath() + QStringLiteral("/master/raxo.txt");
    const QString error = tools::makeMaster(seed, args[0], fromProject, force);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "nusk_make_master: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
