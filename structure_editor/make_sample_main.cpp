// Makes a sample project database for Quarno: quarno_make_sample <path.mdb>
#include "structure_editor/sample_project.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // args[0] is the program itself, so one path gives a size of 2. A wrong call returns 2, the
    // failures below return 1.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: quarno_make_sample <path.mdb>\n");
        return 2;
    }
    // An existing file or folder of that name is refused before anything is made.
    if (QFileInfo::exists(args[1])) {
        std::fprintf(stderr, "%s exists already\n", qPrintable(args[1]));
        return 1;
    }
    QString error;
    if (!quarno::sample::MakeSampleProject(args[1], &error)) {
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    return 0;
}
