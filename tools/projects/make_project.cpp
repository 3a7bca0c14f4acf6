// nusk_make_project <description> <output.mdb> [--force] [--traceable]
//   Writes a sample project database from a description file.
// nusk_make_project <folder> [--force] [--traceable]
//   Writes one project database per description that lies beside the
//   program (projects/*.txt) into the folder, named after the description.
// --traceable gives every table a title that names its place in the
// catalogue ("表位置37"), so that a sheet or a row shows which table it took.
#include "tools/projects/project_maker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

static int fail(const QString &error)
{
    std::fprintf(stderr, "nusk_make_project: %s\n", error.toLocal8Bit().constData());
    return 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    const tools::Titles titles = args.removeAll(QStringLiteral("--traceable")) > 0 ? tools::Titles::NamingPositions
                                                                                   : tools::Titles::AsWritten;
    if (args.size() == 1 && QFileInfo(args[0]).isDir()) {
        const QDir descriptions(QCoreApplication::applicationDirPath() + QStringLiteral("/projects"));
        const QStringList files = descriptions.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            return fail(QStringLiteral("no descriptions in %1").arg(descriptions.path()));
        for (const QString &f : files) {
            const QString out = QDir(args[0]).filePath(QFileInfo(f).completeBaseName() + QStringLiteral(".mdb"));
            if (QFileInfo::exists(out) && !force)
                continue;
            const QString error = tools::makeProject(descriptions.filePath(f), out, force, titles);
            if (!error.isEmpty())
                return fail(error);
        }
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: nusk_make_project <description> <output.mdb> [--force] [--traceable]\n"
                             "       nusk_make_project <folder> [--force] [--traceable]\n");
        return 2;
    }
    const QString error = tools::makeProject(args[0], args[1], force, titles);
    return error.isEmpty() ? 0 : fail(error);
}
