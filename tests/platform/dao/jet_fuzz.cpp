// Outside files as project databases: whatever bytes a file holds, opening
// it through the layer (the Jet reader for files that begin as Jet files do)
// and reading its tables ends in rows or a dao::Error, never a crash.
#include "platform/dao/dao.h"
#include "platform/dao/jet.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    // The reader runs in this process, where the fuzzer sees it.
    static const bool inProcess = [] {
        dao::setJetReading(20000, false);
        return true;
    }();
    (void)inProcess;
    const QString path = dir.filePath(QStringLiteral("P.mdb"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        dao::Database db = dao::defaultWorkspace().openDatabase(path);
        for (const QString &t : db.tableNames()) {
            const dao::TableDef def = db.tableDef(t);
            QStringList names;
            for (const dao::FieldDef &f : def.fields)
                names.append(f.name);
            QStringList values;
            db.readText(t, names, values);
        }
        db.close();
    } catch (const dao::Error &) {
    }
    const QString out = dir.filePath(QStringLiteral("new.mdb"));
    QFile::remove(out);
    try {
        dao::convertJetDatabase(path, out);
    } catch (const dao::Error &) {
    }
    return 0;
}
