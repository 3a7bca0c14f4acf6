// The workbook library's calls: one current book and one current sheet per
// process, cells addressed by reference texts such as "A1" or "A3:L3".
// Every call returns 1 on success and 0 on failure; XlsGetErrorMessage gives
// the text of the last failure.
#pragma once

#include <QString>

#include <cstdint>

namespace xls {
class Workbook;
}

namespace xlscrt {

// Opens a workbook file for changing and makes it current (sheet 0). mode 0
// opens an existing file; mode 1 starts a new book of one sheet that is
// written to the file when closed.
int XlsOpenBook(const QString &file, int mode, int32_t &handle);
// Opens a workbook file read-only and makes it current (sheet 0). The book
// last closed of those opened read-only is kept: reading the same file
// again while it holds the very bytes that were parsed (same size, time of
// change and content) takes that book instead of parsing the file anew.
// Opening any book for changing lets the kept one go.
int XlsReadBook(const QString &file, int32_t &handle);
int XlsSelectBook(int32_t handle);
// Closes the book (-1: the current one). A book opened for changing is
// written back (to a temporary file beside it, then renamed over it); a
// failed write gives 0.
int XlsCloseBook(int32_t handle);

// Makes sheet n (from 0) current. Fails only without a current book (or for
// a negative n); past the last sheet the next read or write fails.
int XlsSheetNo(int n);
// Appends count sheets at the end; the current sheet stays.
int XlsAddSheet(int count);
// Names the current sheet: 1 to 31 characters, none of : \ / ? * [ ],
// not used by another sheet (case aside).
int XlsPutSheetName(const QString &name);

// Values; the cell's format is kept.
int XlsPutStr(const QString &text, const QString &ref);
int XlsPutDouble(double value, const QString &ref);
// A formula when the text starts with "=", else a number when it reads as
// one, else text.
int XlsPutValue(const QString &value, const QString &ref);
// A formula cell; fails when the formula is not one the library computes.
int XlsPutFunc(const QString &formula, int option, const QString &ref);

// A missing or empty cell reads as the empty text or 0, with success.
// XlsGetStr gives at most size - 1 bytes of the system code page; a number
// is given without trailing zeros.
int XlsGetStr(QString &buffer, int size, const QString &ref);
int XlsGetDouble(double &value, const QString &ref);
// The number without its fraction; fails outside the 32-bit range.
int XlsGetLong(int32_t &value, const QString &ref);

// The kind of the cell's value (a formula's: its result as last computed):
// 0 none, 1 number, 2 text, 3 truth value, 4 error.
int XlsGetType(int32_t &type, const QString &ref);
// The number (from 1) of the last row of the current sheet with a cell that
// holds a value (a text of blanks aside); 0 when no cell does.
int XlsGetLastRow(int32_t &row);

// The book's default font.
int XlsPutDefFontName(const QString &name);
int XlsPutDefFontPoint(double points);
// Page set-up of the current sheet: paper (9 = A4), scale in per cent (-1:
// 100), orientation (0 landscape, 1 portrait), header and footer margins in
// mm (-1: the defaults).
int XlsPageMode(int paper, int scale, int orientation, double header, double footer);
// Margins of the current sheet in mm; a negative value gives the default (20
// left and right, 25 top and bottom).
int XlsSetMargin(double left, double right, double top, double bottom);
// Width in characters (0 hides the column) of every column the reference
// spans; height in points of every row it spans.
int XlsPutColWidth(int characters, const QString &ref);
int XlsPutRowHeight(double points, const QString &ref);

// Cell attributes. Each call adds to a pending set, which is applied whole
// to every cell of the reference; a reference unlike the last one (case
// aside) empties the set first. Attributes never set keep the cell's own.
int XlsPutFormat(const QString &format, const QString &ref);
int XlsPutFontName(const QString &name, const QString &ref);
int XlsPutFontPoint(double points, const QString &ref);
int XlsPutFontColor(int colour, const QString &ref);     // palette index (8 black)
int XlsPutFontStyle(int style, const QString &ref);      // 0 normal, 1 bold, 2 italic, 3 both
int XlsPutFontULine(int underline, const QString &ref);  // 0 none, 1 single, 2 double
// Border: line style shifted left 24 bits, plus the colour (0 black).
int XlsPutLineTop(int line, const QString &ref);
int XlsPutLineBottom(int line, const QString &ref);
int XlsPutLineLeft(int line, const QString &ref);
int XlsPutLineRight(int line, const QString &ref);
// 20 general, 21 left, 22 centre, 23 right, 26 centre across selection.
int XlsPutPosHorz(int position, const QString &ref);
// 0 top, 1 centre, 2 bottom.
int XlsPutPosVert(int position, const QString &ref);
int XlsPutOverReturn(int wrap, const QString &ref); // -1 on, 0 off
int XlsPutFit(int shrink, const QString &ref);       // -1 on, 0 off

// The text of the last failure, at most size - 1 bytes of the system code page.
int XlsGetErrorMessage(QString &buffer, int size);

// The reference text moved by the offsets (0, 0: unchanged).
QString CELL(const QString &ref, int rowOffset, int colOffset);

// For tests and tools: the current book (nullptr when none), its 1904 date
// mode, and the number of books open.
xls::Workbook *currentBook();
bool XlsDate1904();
int openBookCount();

} // namespace xlscrt
