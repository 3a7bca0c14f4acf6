// The sheet of one table with free rows in a detail workbook: the table's
// records from the project database, one sheet row each, at least twenty
// rows, which the detail import reads back.
#pragma once

#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/run_context.h"

namespace lirvane {

// Reads the records of the layout's table from the project database dbFile
// in the data folder: values[j * (c - 1) + (i - 1)] is the text of column i
// (from 1; column 0 is the number column) of record j, c the number of
// columns. Returns the number of records; 0 when the database does not open
// or the table code holds "[" or "]"; -1 when the read fails;
// kNoDataTable when the project has no data table of that name (none at
// all, or a view in its place).
constexpr int kNoDataTable = -2;
int ReadTableData(const QString &dbFile, const ColumnLayout &layout, QStringList &values);
// Why the records of a table could not be read (ReadTableData's result n
// below 0), for the end-of-run message; empty for a read that went well.
QString TableDataFault(int n, const QString &table);

// Writes the sheet of job on sheet sheetNo of book from the export layout
// (number column first; its captions get line feeds for their "\" marks)
// with the records of dbFile. progress, when given, moves ten units per
// data row (from 0). Returns false, with the
// reason in *fault, when the columns cannot be laid out (a print width that
// is no number, more than A to Z), the records cannot be read (no data
// table) or pass the last sheet row; nothing is written then. Also false
// when progress reports the run stopped: the sheet is left unfinished.
bool WriteDetailSheet(int32_t book, const TableJob &job, ColumnLayout &layout, qint16 sheetNo,
                      const QString &dbFile, ProgressSink *progress = nullptr, QString *fault = nullptr);

} // namespace lirvane
