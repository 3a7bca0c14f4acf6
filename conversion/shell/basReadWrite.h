// Whole-table requests: reading a table or SELECT into a row-major array of
// texts, replacing all rows of a table by such an array.
#pragma once

#include "conversion/shell/clsDbFunc.h"

#include <QStringList>

#include <memory>

namespace lirvane {

// A database handle: empty, or an opened clsDbFunc shared by its users.
using DbHandle = std::shared_ptr<clsDbFunc>;

struct TableRequest {
    DbHandle Db;          // the open project database
    QString Source;       // a table name or a SELECT statement
    QString TableRef;     // for a write: "[" + table name + "]"
    QStringList Fields;   // field names, in the order of the values
};

// Opens folder + file into db (closing what db held). False when file is
// empty or the database cannot be opened (the open shows its message).
bool OpenProjectDb(DbHandle &db, const QString &folder, const QString &file);
// Closes db and empties it; false (db unchanged) when the close fails.
bool CloseProjectDb(DbHandle &db);

// Reads every record of Source: values[i * f + j] is field j of record i as
// text (dates "yyyy-mm-dd", Null ""). Returns the number of records (the
// real count), 0 when the source cannot be opened or is empty (values then
// unchanged), -1 on an error while reading (values emptied).
int ReadTableRows(const TableRequest &request, QStringList &values);

// Replaces all rows of the table of TableRef by the rows of values (f =
// number of Fields, whole rows only). The delete and the new rows are one
// transaction: the result is the number of rows written, 0 when values hold
// no whole row (an empty values array included: the table is then emptied),
// or -1 with the table as it was when the recordset cannot be opened for
// writing, a record is refused, the table has none of the fields, Fields is
// empty, TableRef is not one name in brackets, or any other error occurs. A
// value that does not convert to its field's type leaves that field at its
// default. A field of Fields that the table lacks is left out, the other
// fields are written, and its name goes to *missingFields (cleared first;
// filled when rows are written). A blank TableRef appends without delete.
int WriteTableRows(const TableRequest &request, const QStringList &values, QStringList *missingFields = nullptr);

} // namespace lirvane
