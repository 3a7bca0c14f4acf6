// The catalogue tables of a project database: TableEnviron (the project
// header), TableInf (one row per appraisal table), TableColInf (one row per
// column of an appraisal table) and TableExcel (the tables last read from a
// workbook). Their field names and positions, their table definitions, and
// records read and written over the database layer. The format is given in
// docs/project-database.md.
//
// Every catalogue value is a text. A record keeps a Null field as a null
// QString, which compares equal to the empty text; writing a null QString
// stores Null, writing an empty one the empty text.
#pragma once

#include "platform/dao/dao.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace catalogue {

inline const QString TableEnviron = QStringLiteral("TableEnviron");
inline const QString TableInf = QStringLiteral("TableInf");
inline const QString TableColInf = QStringLiteral("TableColInf");
inline const QString TableExcel = QStringLiteral("TableExcel");

// The name of the field at a position of a catalogue table: 0 is "Field1".
QString fieldName(int position);

// Positions of the fields of each table (the field's number less one).
struct Env {
    enum : int {
        ProjectName,   // Field1
        Client,        // Field2
        BaseYear,      // Field3: year, month and day of the base date
        BaseMonth,     // Field4
        BaseDay,       // Field5
        Extra6,        // Field6, carried unchanged
        Extra7,        // Field7, carried unchanged
        Holder,        // Field8: asset holder
        Leader,        // Field9: project leader
        Appraiser,     // Field10: signing appraiser
        Firm,          // Field11: appraisal firm
        ChartCode,     // Field12: 0 the general chart, 1 the second chart (a Long)
        Count
    };
};

struct Inf {
    enum : int {
        Code,        // Field1: table code, unique; names the data table
        Number,      // Field2: the number users know; the sheet name
        Title1,      // Field3..Field5: the three parts of the title
        Title2,
        Title3,
        Type,        // Field6: above 2 a summary table, else a detail table
        Method,      // Field7: analysis method (27 a special detail table)
        Parent,      // Field8: code of the parent table
        ParentRow,   // Field9: row of the parent table
        CalcMode,    // Field10: trial-calculation method
        Count
    };
};

struct ColInf {
    enum : int {
        Code,            // Field1: table code
        Number,          // Field2: column number (a SMALLINT)
        Caption,         // Field3
        Type,            // Field4: "8" text, "2" integer, "5" decimal, "7" date
        InputWidth,      // Field5
        Decimals,        // Field6
        DisplayWidth,    // Field7: inches, four decimals
        Format,          // Field8
        Total,           // Field9: "2" totalled
        FieldName,       // Field10: the field of the data table
        FieldType,       // Field11
        FieldWidth,      // Field12
        FieldDecimals,   // Field13
        PrintWidth,      // Field14: tenths of a millimetre
        PrintPosition,   // Field15: "0" left, "1" centre, "2" right
        Password,        // Field16: flag
        NoPassword,      // Field17: flag
        Role,            // Field18: "6" key column, "1" last declaration column, "-1" user column
        Trial,           // Field19: trial-calculation mark
        PrintCaption,    // Field20: "\" breaks the line
        DefaultWidth,    // Field21
        Count
    };
};

struct Excel {
    enum : int {
        Code,   // Field1
        Count
    };
};

// ---------------------------------------------------------------- records

struct TableEnvironRow {
    QString projectName, client, baseYear, baseMonth, baseDay, extra6, extra7, holder, leader, appraiser, firm,
        chartCode;
    bool operator==(const TableEnvironRow &) const = default;
};

struct TableInfRow {
    QString code, number, title1, title2, title3, type, method, parent, parentRow, calcMode;
    // The three title parts joined; a Null part counts as empty.
    QString title() const { return title1 + title2 + title3; }
    bool operator==(const TableInfRow &) const = default;
};

struct TableColInfRow {
    QString code, number, caption, type, inputWidth, decimals, displayWidth, format, total, fieldName, fieldType,
        fieldWidth, fieldDecimals, printWidth, printPosition, password, noPassword, role, trial, printCaption,
        defaultWidth;
    bool operator==(const TableColInfRow &) const = default;
};

struct TableExcelRow {
    QString code;
    bool operator==(const TableExcelRow &) const = default;
};

// A record (Row is one of the four above) as its values in field order, and
// back (missing values Null).
template <class Row> QStringList values(const Row &row);
template <class Row> Row fromValues(const QStringList &values);

// ---------------------------------------------------------------- schemas

dao::TableDef tableEnvironDef();
dao::TableDef tableInfDef();      // unique index "Field1"
dao::TableDef tableColInfDef();   // index "Field1"
dao::TableDef tableExcelDef();

// Creates the four catalogue tables, empty.
void createCatalogue(dao::Database &db);

// ---------------------------------------------------------------- reads and writes
//
// Reads and writes throw dao::Error; a missing table or field is an error,
// except that a field missing from TableEnviron (Field11 may be) reads as
// Null and is not written.

std::vector<TableEnvironRow> readTableEnviron(const dao::Database &db);
// Ordered by code.
std::vector<TableInfRow> readTableInf(const dao::Database &db);
// In stored order: every row, or the rows of one table code.
std::vector<TableColInfRow> readTableColInf(const dao::Database &db);
std::vector<TableColInfRow> readTableColInf(const dao::Database &db, const QString &code);
std::vector<TableExcelRow> readTableExcel(const dao::Database &db);

// Adds the records after the rows of their table.
template <class Row> void appendRows(dao::Database &db, const std::vector<Row> &rows);

} // namespace catalogue
