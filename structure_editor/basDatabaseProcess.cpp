/*
 * Changes the structure of data tables: it renames a field, or drops, creates and replaces fields
 * until a table matches a FieldDefs list. SetFieldDefinition fills that list entry by entry, and
 * SyncTableFields works through it in two passes. A rename or sync starts by clearing the shared
 * DbError values and then keeps its first failure there. Callers must look at DbError as well as
 * the result, because the bool does not report failed steps.
 */
#include "structure_editor/basDatabaseProcess.h"

namespace quarno {

bool DbError = false;
QString DbErrorText;
int DbErrorNumber = 0;

namespace {

void noteError(const dao::Error &e)
{
    // DbError also tells that a failure is already kept, so it is tested before it is set.
    if (!DbError) {
        DbErrorText = e.description();
        DbErrorNumber = e.number();
    }
    DbError = true;
}

dao::FieldType fieldTypeOf(int code)
{
    switch (code) {
    case dbText: return dao::FieldType::Text;
    case dbLong: return dao::FieldType::Long;
    case dbDouble: return dao::FieldType::Double;
    case dbDate: return dao::FieldType::Date;
    // Other codes are taken as the numeric value of dao::FieldType without a check.
    default: return dao::FieldType(code);
    }
}

// The stored name of the table whose name is exactly tableName, or empty.
QString exactTable(const dao::Database &db, const QString &tableName)
{
    // The comparison is case-sensitive: "DATA1" does not find "Data1".
    for (const QString &t : db.tableNames())
        if (t == tableName)
            return t;
    return QString();
}

// Gives the position counted from 0, or -1 when no name matches exactly.
int exactField(const QList<dao::FieldDef> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    return -1;
}

} // namespace

void ClearDbError()
{
    DbError = false;
    DbErrorText.clear();
    DbErrorNumber = 0;
}

bool OpenProjectDatabase(dao::Workspace &ws, dao::Database &db, const QString &path, bool readOnly)
{
    try {
        db = ws.openDatabase(path, false, readOnly);
        return true;
    } catch (const dao::Error &e) {
        // A file another program holds has been waited for already: a
        // second attempt would only wait as long again.
        if (e.number() == dao::ErrLocked) {
            noteError(e);
            return false;
        }
    }
    try {
        // Differs from the first attempt only in the second argument. The first error is forgotten
        // here, so DbError is set only if this attempt fails too.
        db = ws.openDatabase(path, true, readOnly);
        return true;
    } catch (const dao::Error &e) {
        noteError(e);
        return false;
    }
}

bool RenamePhysicalField(const QString &path, const QString &tableName, const QString &oldName,
                         const QString &newName)
{
    ClearDbError();
    dao::Database db;
    if (!OpenProjectDatabase(dao::defaultWorkspace(), db, path, false))
        return false;
    bool found = false;
    try {
        const QString table = exactTable(db, tableName);
        if (!table.isEmpty() && exactField(db.fields(table), oldName) >= 0) {
            // Set before the rename: true means that the field was there, and a rename that fails
            // still returns true with DbError set.
            found = true;
            db.renameField(table, oldName, newName);
        }
    } catch (const dao::Error &e) {
        noteError(e);
    }
    db.close();
    return found;
}

void SetFieldDefinition(FieldDefs &list, int index, const QString &name, int type, int size, bool required,
                        int attributes, int ordinalPosition, bool deleteField)
{
    if (index < 1)
        return;
    // Index 3 on an empty list makes four entries; entry 0 and the skipped ones hold default
    // values.
    if (list.size() <= size_t(index))
        list.resize(size_t(index) + 1);
    FieldDefEntry &e = list[size_t(index)];
    e.name = name;
    e.type = type;
    e.size = size;
    e.allowZeroLength = type == dbText;
    // Only text fields default to an empty text; the other types, dates included, default to 0.
    e.defaultValue = type == dbText ? QVariant(QString()) : QVariant(0);
    e.required = required;
    e.attributes = attributes;
    e.ordinalPosition = ordinalPosition;
    e.deleteField = deleteField;
}

// False means only that the database did not open; a missing table changes nothing and gives true.
// The passes communicate through ordinalPosition: -1 tells the second to skip an entry, 0 to
// create it again. These marks stay in the caller's list.
bool SyncTableFields(const QString &path, const QString &tableName, FieldDefs &list)
{
    ClearDbError();
    dao::Database db;
    if (!OpenProjectDatabase(dao::defaultWorkspace(), db, path, false))
        return false;
    // A failed lookup counts as no table, so control still reaches db.close().
    const QString table = [&] {
        try {
            return exactTable(db, tableName);
        } catch (const dao::Error &e) {
            noteError(e);
            return QString();
        }
    }();
    if (!table.isEmpty()) {
        // An empty list gives -1 here, and neither loop runs.
        const int n = int(list.size()) - 1;
        // Where a replaced field stood, so that it comes back at its place.
        std::vector<int> place(list.size(), -1);
        // First pass: drop the fields to delete and those that differ.
        for (int i = 1; i <= n; ++i) {
            FieldDefEntry &e = list[size_t(i)];
            try {
                // Read again for every entry, because an earlier deletion shifts the positions.
                const QList<dao::FieldDef> fields = db.fields(table);
                const int at = exactField(fields, e.name);
                // A field the table lacks keeps the caller's ordinalPosition. The second pass then
                // creates it, unless that value is -1 or deleteField is set.
                if (at < 0)
                    continue;
                const dao::FieldDef &f = fields[at];
                // Set before the comparison, so it holds for a deleted field and for one that
                // already matches; only a differing field gets 0 below.
                e.ordinalPosition = -1;
                if (e.deleteField) {
                    db.deleteField(table, f.name);
                    continue;
                }
                const dao::FieldType want = fieldTypeOf(e.type);
                // Only text has a chosen size. Other types are compared with the default size of
                // their type, so the size given for a Long does not cause a replacement.
                const int wantSize = want == dao::FieldType::Text ? e.size : dao::defaultSize(want);
                bool differs = f.type != want || f.size != wantSize || f.attributes != e.attributes;
                // For other types a difference in required or allowZeroLength alone does not
                // replace the field.
                if (e.type == dbText)
                    differs = differs || f.required != e.required || f.allowZeroLength != e.allowZeroLength;
                if (!differs)
                    continue;
                e.ordinalPosition = 0;
                place[size_t(i)] = at;
                const dao::TableDef def = db.tableDef(table);
                // An index named like the field goes before the field itself. The second pass
                // creates the field only: neither this index nor the stored values are carried
                // over.
                for (int k = int(def.indexes.size()) - 1; k >= 0; --k)
                    if (def.indexes[k].name == f.name) {
                        db.deleteIndex(table, def.indexes[k].name);
                        break;
                    }
                db.deleteField(table, f.name);
            } catch (const dao::Error &err) {
                // The failure ends this entry only; the loop goes on with the next.
                noteError(err);
            }
        }
        // Second pass: create the new fields and the replaced ones.
        for (int i = 1; i <= n; ++i) {
            const FieldDefEntry &e = list[size_t(i)];
            if (e.ordinalPosition == -1 || e.deleteField)
                continue;
            try {
                dao::FieldDef f;
                f.name = e.name;
                f.type = fieldTypeOf(e.type);
                f.size = e.size;
                f.allowZeroLength = e.allowZeroLength;
                f.defaultValue = e.defaultValue;
                f.required = e.required;
                f.attributes = e.attributes;
                f.ordinalPosition = place[size_t(i)];
                db.appendField(table, f);
            } catch (const dao::Error &err) {
                noteError(err);
            }
        }
    }
    db.close();
    return true;
}

} // namespace quarno
