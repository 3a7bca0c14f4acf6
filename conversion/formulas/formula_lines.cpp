// The formula cells of the summary tables of both charts of accounts: the
// general chart (every chart code but 1) and the second chart (chart code 1).
// One line a range of layout rows:
//
//   chart | table | column | rows | formula
//
// chart    general or second.
// column   X, the table's last amount column, or Y, its first amount column
//          (tables with two amount columns); the lines are taken in order,
//          so the Y lines of a table come before its X lines.
// rows     one row, or the first and last row joined by "-".
// formula  the text of the formula, in which
//          total(P)    the total cell of the table at position P of G_Tables
//                      (its last amount column), total1(P) the same in its
//                      first amount column;
//          cell(P,N)   sheet row N of the last amount column of the table at
//                      P, cell1(P,N) the same in its first amount column;
//          X<n>, Y<n>  sheet row n of the table's own last / first amount
//                      column;
//          and every other character stands for itself. P is a number (a
//          fixed position), or q, q+k, q-k, q+r, q+r+k, q+r-k (q the
//          table's own position, r the layout row); N is a number, r+k or
//          r-k. Layout row r is sheet row r + 7.
//
// Rows that no line names get no formula.
#include "conversion/formulas/formula_lines.h"

namespace lirvane {

namespace {

const char *const kLines[] = {
    // The balance sheet.
    "general | Table02 | X | 1 | total(3)",
    "general | Table02 | X | 2-17 | cell(3,r+6)",
    "general | Table02 | X | 18 | total(33)",
    "general | Table02 | X | 19 | total(37)",
    "general | Table02 | X | 20 | SUM(X28,X29)",
    "general | Table02 | X | 21 | cell1(37,12)",
    "general | Table02 | X | 22 | cell1(37,8)",
    "general | Table02 | X | 23 | X27-X31",
    "general | Table02 | X | 24 | SUM(X32,X33)",
    "general | Table02 | X | 25 | cell(37,12)",
    "general | Table02 | X | 26 | cell(37,8)",
    "general | Table02 | X | 27 | cell(37,16)",
    "general | Table02 | X | 28 | cell(37,17)",
    "general | Table02 | X | 29 | cell(37,20)",
    "general | Table02 | X | 30 | cell(37,21)",
    "general | Table02 | X | 31 | SUM(X39,X40)",
    "general | Table02 | X | 32 | total(49)",
    "general | Table02 | X | 33 | total(50)",
    "general | Table02 | X | 34 | SUM(X42,X43)",
    "general | Table02 | X | 35-38 | total(r+16)",
    "general | Table02 | X | 39 | SUM(X8,X25,X26,X38,X41,X44,X45)",
    "general | Table02 | X | 40 | total(55)",
    "general | Table02 | X | 41-54 | cell(55,r-33)",
    "general | Table02 | X | 55 | total(70)",
    "general | Table02 | X | 56-61 | cell(70,r-48)",
    "general | Table02 | X | 62 | SUM(X47,X62)",
    "general | Table02 | X | 63 | total(77)",
    // Current assets; row 5 is typed in.
    "general | Table03 | X | 1 | SUM(total(q+1),total(q+2),total(q+3))",
    "general | Table03 | X | 2 | total(q+4)",
    "general | Table03 | X | 3 | total(q+7)",
    "general | Table03 | X | 4 | total(q+8)",
    "general | Table03 | X | 6 | X11-X12",
    "general | Table03 | X | 7-12 | total(q+r+2)",
    "general | Table03 | X | 13-16 | total(q+r+13)",
    "general | Table03 | X | 17 | SUM(X8,X9,X10,X13,X14,X15,X16,X17,X18,X19,X20,X21,X22,X23)",
    // Fixed assets, both amount columns; rows 9 and 11 to 14 refer to tables
    // of one amount column.
    "general | Table05 | Y | 1 | SUM(Y9:Y11)",
    "general | Table05 | Y | 2-4 | total1(q+r-1)",
    "general | Table05 | Y | 5 | SUM(Y13:Y15)",
    "general | Table05 | Y | 6-8 | total1(q+r-2)",
    "general | Table05 | Y | 9 | total(q+7)",
    "general | Table05 | Y | 10 | SUM(Y18:Y19)",
    "general | Table05 | Y | 11-14 | total(q+r-3)",
    "general | Table05 | Y | 15 | SUM(Y8,Y12,Y16,Y17,Y20,Y21)",
    "general | Table05 | X | 1 | SUM(X9:X11)",
    "general | Table05 | X | 2-4 | total(q+r-1)",
    "general | Table05 | X | 5 | SUM(X13:X15)",
    "general | Table05 | X | 6-8 | total(q+r-2)",
    "general | Table05 | X | 9 | total(q+7)",
    "general | Table05 | X | 10 | SUM(X18:X19)",
    "general | Table05 | X | 11-14 | total(q+r-3)",
    "general | Table05 | X | 15 | SUM(X8,X12,X16,X17,X20,X21)",
    // Owners' equity.
    "general | Table11 | X | 8 | SUM(X8,X9,X10,X12,X14)",
    // The tables whose rows are the totals of the tables right behind them,
    // then their sum and, for three of them, a typed-in row and a net row.
    "general | Table03-02 | X | 1-2 | total(q+r)",
    "general | Table03-02 | X | 3 | SUM(X8:X9)",
    "general | Table03-02 | X | 5 | X10-X11",
    "general | Table03-10 | X | 1-11 | total(q+r)",
    "general | Table03-10 | X | 12 | SUM(X8:X18)",
    "general | Table03-10 | X | 14 | X19-X20",
    "general | Table04 | X | 1-3 | total(q+r)",
    "general | Table04 | X | 4 | SUM(X8:X10)",
    "general | Table04 | X | 6 | X11-X12",
    "general | Table09 | X | 1-14 | total(q+r)",
    "general | Table09 | X | 15 | SUM(X8:X21)",
    "general | Table10 | X | 1-6 | total(q+r)",
    "general | Table10 | X | 7 | SUM(X8:X13)",

    // The balance sheet; rows 1, 26, 30, 33, 41, 49, 73 and 86 are headings.
    "second | Table02 | X | 2-25 | cell(3,r+6)",
    "second | Table02 | X | 27-29 | cell(26,r-19)",
    "second | Table02 | X | 31 | total(29)",
    "second | Table02 | X | 32 | total(30)",
    "second | Table02 | X | 34 | SUM(cell1(31,8),cell1(31,12))",
    "second | Table02 | X | 35 | X41-X43",
    "second | Table02 | X | 36 | SUM(cell(31,8),cell(31,12))",
    "second | Table02 | X | 37 | cell(31,16)",
    "second | Table02 | X | 38-40 | cell(31,r-19)",
    "second | Table02 | X | 42 | SUM(total(42),total(43))",
    "second | Table02 | X | 43 | total(44)",
    "second | Table02 | X | 44 | total(45)",
    "second | Table02 | X | 45 | cell(46,14)",
    "second | Table02 | X | 46 | total(53)",
    "second | Table02 | X | 47 | SUM(X49:X53)",
    "second | Table02 | X | 48 | SUM(X32,X34,X35,X38,X47,X54)-X36-X39",
    "second | Table02 | X | 50-72 | cell(54,r-42)",
    "second | Table02 | X | 74-84 | cell(77,r-66)",
    "second | Table02 | X | 85 | SUM(X79,X91)",
    "second | Table02 | X | 87-90 | cell(89,r-79)",
    "second | Table02 | X | 91-95 | cell(89,r-78)",
    "second | Table02 | X | 96 | SUM(X92,X102)",
    // Current assets; row 11 is typed in.
    "second | Table03 | X | 1-2 | total(q+r)",
    "second | Table03 | X | 3 | cell(q+3,11)",
    "second | Table03 | X | 5-9 | total(q+r+2)",
    "second | Table03 | X | 10 | SUM(X14,X15,X16)",
    "second | Table03 | X | 12 | X17-X18",
    "second | Table03 | X | 13-23 | total(q+r-1)",
    "second | Table03 | X | 24 | SUM(X8:X10)-X11+SUM(X12:X13)+SUM(X19:X30)",
    "second | Table03-03 | X | 1-3 | total(q+r)",
    "second | Table03-03 | X | 4 | SUM(X8,X9,X10)",
    // Row 3 is typed in.
    "second | Table04 | X | 1-2 | total(q+r)",
    "second | Table04 | X | 4 | SUM(X8,X9)-X10",
    // Fixed assets, both amount columns; rows 10 to 13 refer to tables of
    // one amount column.
    "second | Table06 | Y | 1 | SUM(Y9,Y10,Y11)",
    "second | Table06 | Y | 2-4 | total1(q+r-1)",
    "second | Table06 | Y | 5 | SUM(Y13,Y14,Y15)",
    "second | Table06 | Y | 6-8 | total1(q+r-2)",
    "second | Table06 | Y | 9 | SUM(Y17,Y18)",
    "second | Table06 | Y | 10-13 | total(q+r-3)",
    "second | Table06 | Y | 14 | SUM(Y8,Y12,Y16,Y19,Y20)",
    "second | Table06 | X | 1 | SUM(X9,X10,X11)",
    "second | Table06 | X | 2-4 | total(q+r-1)",
    "second | Table06 | X | 5 | SUM(X13,X14,X15)",
    "second | Table06 | X | 6-8 | total(q+r-2)",
    "second | Table06 | X | 9 | SUM(X17,X18)",
    "second | Table06 | X | 10-13 | total(q+r-3)",
    "second | Table06 | X | 14 | SUM(X8,X12,X16,X19,X20)",
    "second | Table08-03 | X | 1-6 | total(q+r)",
    "second | Table08-03 | X | 7 | SUM(X8:X13)",
    "second | Table10 | X | 1-22 | total(q+r)",
    "second | Table10 | X | 23 | SUM(X8:X29)",
    "second | Table11 | X | 1-7 | total(q+r)",
    "second | Table11 | X | 8 | cell(q+8,10)",
    "second | Table11 | X | 9 | cell(q+8,8)",
    "second | Table11 | X | 10 | total(q+11)",
    "second | Table11 | X | 11 | SUM(X8:X15)+X17",
    "second | Table11-08 | X | 1-2 | total(q+r)",
    "second | Table11-08 | X | 3 | SUM(X8:X9)",
    // Owners' equity: rows 1 to 9 have none.
    "second | Table12 | X | 10 | SUM(X15:X16)+SUM(X8:X11)+X13",
};

} // namespace

std::span<const char *const> FormulaLines() { return kLines; }

} // namespace lirvane
