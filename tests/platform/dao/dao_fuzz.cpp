// Outside text through the statement translator, the field conversions and
// a small database: nothing may crash, and every refusal is a dao::Error.
#include "platform/dao/dao.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// One database serves the whole run, made on the first call. The folder is declared first because
// statics are destroyed in reverse order: the database goes before the folder holding its file is
// removed.
dao::Database &database()
{
    static QTemporaryDir dir;
    static dao::Database db = [] {
        dao::Database d = dao::defaultWorkspace().createDatabase(dir.filePath(QStringLiteral("f.mdb")));
        dao::TableDef t;
        t.name = QStringLiteral("TableInf");
        for (int i = 1; i <= 3; ++i) {
            dao::FieldDef f;
            f.name = QStringLiteral("Field%1").arg(i);
            // The third field is a Double so that the reads below also pass through a numeric
            // column.
            f.type = i == 3 ? dao::FieldType::Double : dao::FieldType::Text;
            f.size = 20;
            t.fields.append(f);
        }
        d.createTable(t);
        return d;
    }();
    return db;
}

} // namespace

// Each input takes every route in turn. A dao::Error counts as a proper refusal; another exception
// leaves the function and ends the run. The two parse calls stand outside a try block, so an error
// thrown there counts as a failure too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        dao::translateSql(text);
    } catch (const dao::Error &) {
    }
    dao::parseNumber(text);
    dao::parseDate(text);
    for (dao::FieldType t : {dao::FieldType::Boolean, dao::FieldType::Byte, dao::FieldType::Integer, dao::FieldType::Long,
                             dao::FieldType::Currency, dao::FieldType::Single, dao::FieldType::Double, dao::FieldType::Date,
                             dao::FieldType::Text}) {
        dao::FieldDef f;
        f.type = t;
        f.size = 10;
        try {
            dao::valueText(dao::convertForField(f, text), true);
        } catch (const dao::Error &) {
        }
    }
    dao::Database &db = database();
    try {
        // The input may act as a table name or as a statement, and walking to the end makes each
        // record current once.
        auto rs = db.openRecordset(text, dao::dbOpenSnapshot, 0, {QStringLiteral("x"), 1, 2.5});
        while (!rs.eof())
            rs.moveNext();
    } catch (const dao::Error &) {
    }
    try {
        QStringList values;
        db.readText(text, {QStringLiteral("Field1"), QStringLiteral("Field3")}, values, {QStringLiteral("x")});
    } catch (const dao::Error &) {
    }
    return 0;
}
