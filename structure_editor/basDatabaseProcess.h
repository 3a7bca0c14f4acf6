// Changes of the physical data tables: opening the project database, renaming
// one field and bringing a table's fields in line with a list of field
// definitions.
#pragma once

#include "platform/dao/dao.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace quarno {

// Engine type codes of the field-definition list.
constexpr int dbText = 10;
constexpr int dbLong = 4;
constexpr int dbDouble = 7;
constexpr int dbDate = 8;

// One entry of a field-definition list.
struct FieldDefEntry {
    QString name;                // slot 0
    int type = 0;                // slot 1
    int size = 0;                // slot 2
    bool allowZeroLength = false;// slot 3
    QVariant defaultValue;       // slot 4
    bool required = false;       // slot 5
    int attributes = 0;          // slot 6
    int ordinalPosition = 0;     // slot 7; -1 marks a field left as it is
    bool deleteField = false;    // slot 8
};
// Entries counted from 1: entry 0 is unused.
using FieldDefs = std::vector<FieldDefEntry>;

// Set when the database cannot be opened or a step of a schema operation failed.
extern bool DbError;
// The description of the first failure since the last ClearDbError.
extern QString DbErrorText;
// Its database error number.
extern int DbErrorNumber;

void ClearDbError();

bool OpenProjectDatabase(dao::Workspace &ws, dao::Database &db, const QString &path, bool readOnly);

bool RenamePhysicalField(const QString &path, const QString &tableName, const QString &oldName,
                         const QString &newName);

void SetFieldDefinition(FieldDefs &list, int index, const QString &name, int type, int size, bool required,
                        int attributes, int ordinalPosition, bool deleteField);

bool SyncTableFields(const QString &path, const QString &tableName, FieldDefs &list);

} // namespace quarno
