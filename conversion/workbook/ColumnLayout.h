// The column layout of one appraisal table on its sheets, read from the
// column catalogue TableColInf of the project database, and the line breaks
// of a column caption.
#pragma once

#include <QString>

#include <vector>

namespace lirvane {

// One sheet column.
struct ColumnDef {
    QString FieldName;   // field of the data table; empty for the number column
    QString Caption;     // printed caption; "\" marks a line break
    QString Format;      // "@" text, "yyyy-mm-dd" date, an amount format or ""
    QString Width;       // print width, a number as text
    QString Align;       // "0" left, "1" centre, "2" right
    qint16 TextLen = 0;  // characters kept of a text cell read back; 0 otherwise
    bool Totalled = false;
};

struct ColumnLayout {
    QString TableName;
    // From left to right: an export layout starts in sheet column A, an
    // import layout (without the number column) in G_FirstColumn.
    std::vector<ColumnDef> Columns;
    // Letter of the key column on the table's sheets; empty without one.
    QString KeyColumn;
};

// "B" when the sheets of the last table whose layout was read carry the
// leading number column in column A, else "A".
extern QString G_FirstColumn;

// Sheets name their columns by one letter, A to Z.
constexpr int kSheetColumns = 26;

// The run kind of frmMain (SaveExcelType) for which a column with role "1"
// ends the layout.
constexpr qint16 kDeclarationRun = 0;

// ReadColumnLayout's result for a table that needs more sheet columns than
// A to Z: nothing is laid out for it (the layout is left empty).
constexpr int kLayoutTooWide = -2;

// Reads the layout of the table code from the project database dbFile in
// the data folder. tableType is the table's type; runKind the run's kind
// (kDeclarationRun stops the layout at the column with role "1");
// noLeadingColumn leaves the leading number column out (import layouts).
// Returns the number of TableColInf rows of the table; 0 when the database
// does not open or the table has none; -1 on an error (such as an amount
// column whose decimals are no whole number of 0 or more); kLayoutTooWide
// when the sheet columns would pass Z.
int ReadColumnLayout(const QString &code, const QString &dbFile, ColumnLayout &layout, qint16 tableType,
                     qint16 runKind, bool noLeadingColumn = false);
// As ReadColumnLayout for report sheets, on which "Table01" also carries the
// leading number column.
int ReadColumnLayoutReport(const QString &code, const QString &dbFile, ColumnLayout &layout, qint16 tableType,
                           qint16 runKind, bool noLeadingColumn = false);

// Overwrites every character of caption equal to mark (one character; a
// longer mark never matches) with the first character of replacement; the
// caption keeps its length. Returns the number of lines: marks found + 1.
int SplitCaptionLines(QString &caption, const QString &mark, const QString &replacement);

// The letter of sheet column index (0 = "A"); empty outside A to Z.
QString ColumnLetter(int index);

} // namespace lirvane
