/*
 * Opens and closes shared database handles and moves whole tables between the database and a flat
 * list of texts. Reading asks the database object directly and leaves the recordset of clsDbFunc
 * alone. Writing uses that recordset, whose own transaction lies inside an outer one begun here on
 * the same default workspace. The outer transaction also covers the delete, so old rows disappear
 * only if the new ones are committed.
 */
#include "conversion/shell/basReadWrite.h"

#include <algorithm>
#include <vector>

namespace lirvane {

bool OpenProjectDb(DbHandle &db, const QString &folder, const QString &file)
{
    if (file.isEmpty()) {
        // Only this reference is dropped; other holders of the handle keep the database open.
        db.reset();
        return false;
    }
    if (db && !CloseProjectDb(db)) {
        db.reset();
        return false;
    }
    auto fresh = std::make_shared<clsDbFunc>();
    if (fresh->dbOpen(QString(), QStringLiteral("admin"), folder + file)) {
        // The handle is filled only after the open has succeeded, so a caller can test it to know
        // whether it got a database.
        db = fresh;
        return true;
    }
    db.reset();
    return false;
}

bool CloseProjectDb(DbHandle &db)
{
    if (!db)
        return false;
    if (db->dbClose()) {
        db.reset();
        return true;
    }
    return false;
}

int ReadTableRows(const TableRequest &request, QStringList &values)
{
    // The whole source is read at once, as a copy taken in one statement.
    if (!request.Db || !request.Db->DB().isOpen())
        return 0;
    // Lets the catch tell a source that could not be opened (0) from a read that broke off (-1).
    bool opened = false;
    try {
        return request.Db->DB().readText(request.Source, request.Fields, values, {}, &opened);
    } catch (const dao::Error &) {
        if (!opened)
            return 0;   // a source that cannot be opened
        // Rows read before the error are dropped so that a partial table is not taken for a whole
        // one.
        values.clear();
        return -1;
    }
}

// These errors concern a single value, so the rest of the record can still be written; other
// errors end the whole write.
static bool isFieldLevelRefusal(int error)
{
    return error == dao::ErrConversion || error == dao::ErrOverflow || error == dao::ErrFieldTooSmall;
}

int WriteTableRows(const TableRequest &request, const QStringList &values, QStringList *missingFields)
{
    if (missingFields)
        missingFields->clear();
    if (!request.Db || !request.Db->DB().isOpen())
        return -1;
    clsDbFunc &db = *request.Db;
    const QString ref = request.TableRef.trimmed();
    QString table;
    if (!ref.isEmpty()) {
        const QString inner = ref.mid(1, ref.size() - 2);
        // "[]" is too short to name a table, and an inner bracket would end the name early in the
        // DELETE statement below.
        if (ref.size() < 3 || !ref.startsWith(u'[') || !ref.endsWith(u']') || inner.contains(u'[')
            || inner.contains(u']'))
            return -1;
        table = inner;
    }
    const int f = int(request.Fields.size());
    if (f == 0)
        return -1;
    // Integer division ignores a trailing partial row: 20 values with 9 fields give 2 rows, and
    // the last 2 values are not written.
    const int r = int(values.size() / f);   // no whole row: the table ends empty

    dao::Workspace &ws = dao::defaultWorkspace();
    try {
        // Begun before the delete, so that a later failure brings the old rows back.
        ws.beginTrans();
    } catch (const dao::Error &) {
        return -1;
    }
    // Undoes the work from the inside out: first the recordset with its own transaction, then the
    // outer one. A failing rollback is swallowed because the result is -1 either way.
    auto fail = [&](bool recordsetOpen) {
        if (recordsetOpen)
            db.dbTableClose(true);
        try {
            ws.rollback();
        } catch (const dao::Error &) {
        }
        return -1;
    };
    if (!table.isEmpty() && !db.dbExecuteSQL(QStringLiteral("DELETE * FROM [") + table + u']'))
        return fail(false);
    if (r == 0) {
        try {
            ws.commitTrans();
        } catch (const dao::Error &) {
            return fail(false);
        }
        return 0;
    }
    int n = 0;
    const int opened = db.dbTableOpen(n, request.Source, clsDbFunc::OpenDynaset, clsDbFunc::DenyWrite);
    if (opened < 0)
        return fail(false);
    // The requested option comes back only if the first attempt succeeded; the read-only fallback
    // returns 4 instead.
    if (opened != clsDbFunc::DenyWrite)
        return fail(true);   // opened read-only: nothing can be written
    try {
        dao::Recordset &rs = db.RecSet();
        if (!rs.updatable())
            return fail(true);
        // A field the table lacks is left out and reported; the others
        // are written. A table with none of the fields takes no rows.
        std::vector<int> at(static_cast<size_t>(f));
        QStringList missing;
        for (int j = 0; j < f; ++j) {
            // A negative index marks a field the table lacks; the row loop tests it to skip that
            // column.
            at[size_t(j)] = rs.fieldIndex(request.Fields[j]);
            if (at[size_t(j)] < 0 && !missing.contains(request.Fields[j], Qt::CaseInsensitive))
                missing << request.Fields[j];
        }
        if (missingFields)
            *missingFields = missing;
        if (std::all_of(at.begin(), at.end(), [](int i) { return i < 0; }))
            return fail(true);
        // k runs through values in step with the fields. It advances in the loop header, so a
        // skipped field still uses up its value and later columns stay aligned.
        qsizetype k = 0;
        for (int i = 0; i < r; ++i) {
            rs.addNew();
            for (int j = 0; j < f; ++j, ++k) {
                if (at[size_t(j)] < 0)
                    continue;
                try {
                    rs.setValue(at[size_t(j)], values[k]);
                } catch (const dao::Error &e) {
                    if (!isFieldLevelRefusal(e.number()))
                        throw;
                    // The field keeps its default.
                }
            }
            rs.update();
        }
    } catch (const dao::Error &) {
        return fail(true);
    }
    // This commits only the inner transaction; the rows become permanent with the outer commit
    // below.
    if (!db.dbTableClose(false))
        return fail(false);
    try {
        ws.commitTrans();
    } catch (const dao::Error &) {
        return fail(false);
    }
    return r;
}

} // namespace lirvane
