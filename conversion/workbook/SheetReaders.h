// The readers of filled-in declaration and detail sheets: they read the
// rows whose key cell is filled, convert each cell by its column's format
// and replace the rows of the table's data table with them.
#pragma once

#include "conversion/shell/basReadWrite.h"
#include "conversion/workbook/ColumnLayout.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace lirvane {

// Why a sheet was not read into its table. The table keeps its rows in
// every case but None.
enum class SheetReadFailure {
    None,
    NoKeyColumn,        // the layout has no key column
    TooWide,            // the layout passes sheet column Z
    WrongSheet,         // A1 of the sheet does not hold the layout's table code
    BadRowCount,        // B1 holds no usable page count or last row
    TooManyRows,        // the rows to read pass the last row a sheet holds
    KeyLabelMissing,    // a detail sheet lacks the key column's letter in row 2
    DatabaseNotOpened,  // the project database did not open
    WriteFailed,        // the database refused the rows
    Error,              // any other error while reading
};

// The texts of one layout column that were longer than its field and went
// into the table cut to the field's size.
struct CutTexts {
    int column = 0;       // index in the layout
    QStringList cells;    // the first few cells, e.g. "D12"
    int count = 0;        // cells cut in all
};

struct SheetReadOutcome {
    SheetReadFailure failure = SheetReadFailure::None;
    int rowsWritten = 0;          // rows the data table holds now
    QStringList missingFields;    // layout fields the data table lacks (not written)
    // A detail sheet holding something below its last row (B1): the first
    // row below it (B1 + 1), which and every row after it were not read; 0
    // when nothing stands there.
    int unreadFrom = 0;
    std::vector<CutTexts> cutTexts; // by layout column, left to right
};

// How many cells of a column with cut texts the outcome names.
constexpr int kCutCellsNamed = 3;

// The last row a sheet holds.
constexpr int kLastSheetRow = 65536;
// Data rows of table sheets begin here.
constexpr int kFirstDataRow = 8;

// Reads the declaration sheet s (library sheet number) of book with the
// import layout (without the number column; its first column stands in
// G_FirstColumn) into the data table of the layout in folder + dbFile. Page
// 1 holds as many rows as ReadTableRow of table G_Tables[s - 3]; B1 the
// number of pages of 29 rows with 20 data rows. True when the rows were
// written; false (with the reason in *outcome) when the sheet was not read
// or not written.
bool ReadDeclarationSheet(int32_t book, const ColumnLayout &layout, qint16 s, const QString &folder,
                          const QString &dbFile, SheetReadOutcome *outcome = nullptr);
// As ReadDeclarationSheet for a detail sheet: rows 8 to the row in B1 (up
// to the sheet's last row), each column found by its letter in row 2
// (MatchHeaderColumns). Rows below B1 are not read; *outcome says whether
// any of them holds something.
bool ReadDetailSheet(int32_t book, const ColumnLayout &layout, qint16 s, const QString &folder,
                     const QString &dbFile, SheetReadOutcome *outcome = nullptr);

// The sheet columns (B to Z, left to right) of the current sheet whose row-2
// label is the letter first + k, for k from 0 to count - 1; a label missing
// or out of order leaves it and every later entry empty.
void MatchHeaderColumns(const QString &first, qint16 count, QStringList &letters);

// The write request of the layout's data table: db, Source = TableName,
// TableRef = "[" + TableName + "]", Fields = the layout's field names.
// Returns the number of fields.
int MakeTableWriteRequest(const DbHandle &db, TableRequest &request, const ColumnLayout &layout);

// The text that a cell of the current sheet gives for a column of format
// (and text length textLen), as the readers store it.
// *cut (when given) is set when a text was longer than textLen and was cut.
QString ReadCellByFormat(const QString &cell, const QString &format, qint16 textLen, bool *cut = nullptr);

} // namespace lirvane
