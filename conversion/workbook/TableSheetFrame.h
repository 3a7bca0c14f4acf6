// The frame that every table sheet shares: one lettered column per layout
// entry (A to Z), rows 1 and 2 one point high with the machine marks (A1 the
// table code, B1 the sheet's mark, row 2 each column's letter), the title in
// row 3, the sheet name in row 4, the page counter in row 5, the captions in
// row 7 and the data from row 8.
#pragma once

#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/run_context.h"

#include <cstdint>
#include <vector>

namespace lirvane {

// The caption row; the data follow it.
constexpr int kFrameCaptionRow = 7;

// The cell reference of column index col (0 = A) and sheet row row.
QString FrameRef(int col, int row);

// Column widths in characters: the print widths of cols, plus a column of
// print width extraShare when it is above 0 (the remarks column), share out
// about 115 characters in proportion; a negative print width leaves its
// column alone (FrameWidthCharacters). False, with a message in *fault, when
// a print width is no number or the widths do not add up to a usable sum.
bool FrameColumnWidths(const std::vector<ColumnDef> &cols, int extraShare, std::vector<int> &widths,
                       QString *fault);

// A column width in characters from its share of the print widths: the
// nearest whole number, halves to the even neighbour; -1 when it is below 0
// or past what a column takes (the library refuses it and the column keeps
// its default width, as for a negative print width).
int FrameWidthCharacters(double share);

// False, with a message in *fault, when a sheet of columns sheet columns
// cannot be lettered (more than A to Z, or none).
bool FrameColumnsFit(int columns, QString *fault);

// Selects the book and sheet, names the sheet and sets the book's default
// font ("宋体", 10 points).
void FrameSetUp(int32_t book, qint16 sheetNo, const QString &sheetName);

// What the header rows of one sheet hold besides the job's texts.
struct FrameHeader {
    int columns = 0;       // sheet columns, A to the last
    QString b1;            // the sheet's mark in B1
    QString c1;            // C1, when not empty
    bool pointTen = false; // cells outside row 3 also get 10 points
};

// Rows 1 to 6 of every column: heights, fonts, alignments, text format,
// shrink to fit, and the table code, marks, title, sheet name, page counter
// and the two header texts.
void WriteFrameHeader(const TableJob &job, const FrameHeader &header);

// The caption row's part for one cell that every sheet shares: wrap, the
// caption's line breaks made line feeds (in place), and row 7 raised to 15
// points per line when the caption has more lines than any before it
// (*largest, starting at 0).
void FrameCaptionLines(QString &caption, const QString &ref, int *largest);

// Hair borders on all four sides and vertical centre.
void FrameBorders(const QString &ref);

// Horizontal position by a column's print position: "0" left, "1" centre,
// "2" right; any other value sets nothing.
void FrameAlign(const QString &align, const QString &ref);

// The formats of one cell of a form column (declaration and summary sheets):
// the column's width, hair borders and vertical centre, the horizontal
// position (captions centred, the remarks column left, other columns by
// their print position), the number format ("@" for the remarks column, the
// column's own when it has one) and shrink to fit. entry is nullptr for the
// remarks column.
void FrameFormCell(const ColumnDef *entry, int width, bool captionRow, const QString &ref);

// A figure of a number column: the number it reads as ("1,234.50" as
// 1234.5), or, when it is no number, its text as it stands (a 0 would put a
// wrong figure on the form). An empty value leaves the cell empty.
void FramePutFigure(const QString &value, const QString &ref);

} // namespace lirvane
