// The sheet of one summary table in a declaration workbook: its fixed rows
// with the row codes and item names of the chart's layout, the amounts left
// for the asset holder to fill in. It carries no formula; the computed rows'
// formulas go to the formula sheet.
#pragma once

#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/run_context.h"

#include <vector>

namespace lirvane {

// The reference text a summary table's sheet carries in C1 under the chart
// code: the range of the items that add up to "Table11"'s (general chart) or
// "Table12"'s (second chart) total, the two sum cells of "Table03" (second
// chart), or the input row's cell in column C; empty otherwise.
QString SummaryReferenceText(qint32 chartCode, const clsTable &table);

// Writes the sheet of job on sheet sheetNo of book from the layout's columns
// (no number column, but for "Table02"); the captions of cols get line feeds
// for their "\" marks. table is the job's table object with its row layout
// filled. Returns false, with the reason in *fault, when the columns cannot
// be laid out; nothing is written then.
bool WriteSummarySheet(int32_t book, const TableJob &job, std::vector<ColumnDef> &cols, qint16 sheetNo,
                       const clsTable &table, QString *fault = nullptr);

} // namespace lirvane
