// Sample project databases: the catalogue tables, their rows and the data
// tables, for trying the editor out and for its tests.
#pragma once

#include "platform/dao/dao.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace quarno::sample {

// Creates empty TableEnviron, TableInf, TableColInf and TableExcel tables as
// the product makes them, but with every text field of TableInf and
// TableColInf textSize characters long.
void CreateCatalogue(dao::Database &db, int textSize = 50);

// One TableInf row (Field1..Field10; a Null QVariant stays Null).
void AddTable(dao::Database &db, const QVariantList &fields);

// One column of a table: the TableColInf row (Field1..Field21 as given, a
// missing entry Null).
void AddColumnRow(dao::Database &db, const QVariantList &fields);

// A TableColInf row with the usual values of a column of the product.
// type: "8", "2", "5" or "7"; trial: Field19; role: Field18.
QVariantList ColumnRow(const QString &code, int number, const QString &caption, const QString &type,
                       const QString &fieldName, int inputWidth, int decimals, const QString &trial = QStringLiteral("0"),
                       const QString &role = QString());

// Creates the data table of code with the fields of its TableColInf rows and
// adds rows (values by field, in field order).
void CreateDataTable(dao::Database &db, const QString &code, const QList<QVariantList> &rows = {});

// Makes the whole sample project at path (which must not exist). False, with
// the reason in *error, when it cannot be made.
bool MakeSampleProject(const QString &path, QString *error = nullptr);

} // namespace quarno::sample
