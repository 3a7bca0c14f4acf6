// The sheet of one table with free rows in a declaration workbook: an empty
// form of twenty input rows per page with a subtotal and a total row, which
// the asset holder fills in and the declaration import reads back.
#pragma once

#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/run_context.h"

#include <vector>

namespace lirvane {

// Writes the form of job on sheet sheetNo of book from the export layout's
// columns (number column first); the captions of cols get line feeds for
// their "\" marks. table is the job's table object: the pre-filled codes and
// items of "Table07-01" come from it (nullptr: none). Returns false, with
// the reason in *fault, when the columns cannot be laid out (a print width
// that is no number, or more than A to Z with the remarks column); nothing
// is written then.
bool WriteDeclarationSheet(int32_t book, const TableJob &job, std::vector<ColumnDef> &cols, qint16 sheetNo,
                           const clsTable *table = nullptr, QString *fault = nullptr);

} // namespace lirvane
