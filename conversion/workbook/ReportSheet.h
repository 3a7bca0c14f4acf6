// The sheet of one table in a report workbook: the project's figures from
// the table's data table. A table with free rows is laid out in pages of
// twenty rows, each closed by a subtotal, a running total and two footer
// lines; a summary table gets its fixed rows with the figures and no formula.
#pragma once

#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/run_context.h"

namespace lirvane {

// Writes the sheet of job on sheet sheetNo of book from the report layout
// (its captions get line feeds for their "\" marks) with the records of the
// project database dbFile (in the data folder). table is the job's table
// object, its row layout filled. Returns false, with the reason in *fault,
// when the sheet cannot be written whole; see the definition for when.
bool WriteReportSheet(int32_t book, const TableJob &job, ColumnLayout &layout, qint16 sheetNo, const QString &dbFile,
                      const clsTable &table, QString *fault = nullptr);

} // namespace lirvane
