// The save of an open table: the checks of the entries, then the change of
// the data table and the rewrite of the table's column definitions, planned
// on a copy of the grid and committed as one transaction. Runs without a
// window; the main window hands it a copy of the grid, shows what it reports
// and writes the planned sheet back into the grid.
#pragma once

#include "structure_editor/basMain.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quarno {

struct SaveRequest {
    // The column definitions as entered, a copy of the grid.
    SheetCopy sheet;
    // The code of the table shown, which also names its data table.
    QString tableCode;
    QString databasePath;
    // Rows inserted since the last save, and the field names of the rows
    // deleted since then.
    std::vector<int> insertedRows;
    QStringList deletedFieldNames;
};

struct SaveResult {
    bool ok = false;
    // A cell that has to be filled in first, its column and row (row 0 when
    // none); error then says so, and nothing was written.
    int refusedCol = 0;
    int refusedRow = 0;
    // Why the save failed (nothing was written).
    QString error;
    // The failure met a project database that another program holds.
    bool busy = false;
    // Once saved: the sheet as the grid is to show it (inserted rows
    // completed, new fields renamed after their rows).
    SheetCopy sheet;
};

// Checks the entries, then changes the data table and rewrites the column
// definitions of the table as one transaction; on any failure nothing of it
// stays in the database.
SaveResult SaveTable(const SaveRequest &request);

} // namespace quarno
