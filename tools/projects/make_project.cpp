// nusk_make_project <description> <output.mdb> [--force]
// Writes a sample project database from a description file.
#include "tools/projects/project_maker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: nusk_make_project <description> <output.mdb> [--force]\n");
        return 2;
    }
    const QString error = tools::makeProject(args[0], args[1], force);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "nusk_make_project: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
