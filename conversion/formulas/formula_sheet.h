// The formula sheet of a declaration workbook: for every summary table of
// the run, the cells of its sheet that are computed from other cells, each
// with its formula written out as text. The formulas of each table code are
// written lines (formula_lines.cpp) that one expander turns into the
// formula cells of a table at its position in G_Tables.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lirvane {

// One formula cell of a summary table: the column on the table's own sheet
// (0 = A), the layout row (sheet row Row + 7), the formula text ("" = none).
struct FormulaCell {
    qint16 Col = 0;
    qint16 Row = 0;
    QString Formula;
};

// One written line: layout rows first..last of a table code, in the first
// (Y) or last (X) amount column, with the formula in its written notation.
struct FormulaLine {
    std::string tableCode;
    bool firstAmountColumn = false;
    int first = 0;
    int last = 0;
    QString formula;
};

// The lines of the general chart (every chart code but 1) or of the second
// chart (chart code 1), in the order written. A line that does not read as
// the notation of formula_lines.cpp throws std::logic_error.
const std::vector<FormulaLine> &FormulaLinesOf(int chartCode);

// The formula cells of the summary table at position q of G_Tables under
// the chart code, in the order they are written: one entry per layout row
// named by the lines, up to the table's row count. An entry gets no formula
// when one of its references cannot be resolved: a position without a
// table, a sheet row outside the referenced table's rows (a table left with
// no rows has none), an own row outside the table's rows, or a column past
// "Z". A position without a table, or a code the chart does not know, gives
// no entries.
std::vector<FormulaCell> BuildFormulaCells(int chartCode, int q);

// The sheet's next row (from 1).
extern qint16 G_FormulaRow;

// Writes the entries of list that have a formula for the table at q into
// the current sheet, one row each from G_FormulaRow on: A the sheet name, B
// the cell, C the formula between double quotes.
void WriteFormulaRows(int q, std::span<const FormulaCell> list);

// A formula cell the sheet leaves out because one of its references cannot
// be resolved (a short catalogue, a table left without rows): the table's
// sheet name and code and the cell on its sheet ("D29").
struct LeftOutFormula {
    QString sheetName;
    QString tableCode;
    QString cell;
};

// What WriteFormulaSheet did: whether the sheet was appended, and the
// formula cells it could not list.
struct FormulaSheetResult {
    bool written = false;
    std::vector<LeftOutFormula> leftOut;
};

// Appends the formula sheet "计算公式" to the book (sheet tableCount + 5,
// behind the template's five sheets and the run's table sheets) and writes
// the formula cells of every summary table of G_Tables (positions 2 on)
// under G_ChartCode. Nothing is written when the sheet cannot be added or
// made current.
FormulaSheetResult WriteFormulaSheet(int32_t book, int tableCount);

} // namespace lirvane
