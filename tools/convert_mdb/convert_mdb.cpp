// nusk_convert_mdb <in.mdb> <out.mdb>
//   Writes the tables of a project database of the earlier product (a Jet
//   file) into a new project database of ours. The Jet file is only read;
//   an existing output file is never overwritten.
#include "platform/dao/dao.h"
#include "platform/dao/jet.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: nusk_convert_mdb <in.mdb> <out.mdb>\n");
        return 2;
    }
    try {
        const QStringList notes = dao::convertJetDatabase(args[0], args[1]);
        for (const QString &n : notes)
            std::fprintf(stderr, "nusk_convert_mdb: note: %s\n", n.toLocal8Bit().constData());
    } catch (const dao::Error &e) {
        std::fprintf(stderr, "nusk_convert_mdb: %s\n", e.description().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
