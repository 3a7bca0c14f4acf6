// Lirvane's binding of the workbook library: the calls it makes and the
// attribute values it passes. Every call returns 1 on success and 0 on
// failure; one book and one sheet are current for the whole process.
#pragma once

#include "platform/xlscrt/xlscrt.h"

namespace lirvane {

using xlscrt::CELL;
using xlscrt::XlsAddSheet;
using xlscrt::XlsCloseBook;
using xlscrt::XlsDate1904;
using xlscrt::XlsGetDouble;
using xlscrt::XlsGetErrorMessage;
using xlscrt::XlsGetLong;
using xlscrt::XlsGetLastRow;
using xlscrt::XlsGetStr;
using xlscrt::XlsGetType;
using xlscrt::XlsOpenBook;
using xlscrt::XlsPageMode;
using xlscrt::XlsPutColWidth;
using xlscrt::XlsPutDefFontName;
using xlscrt::XlsPutDefFontPoint;
using xlscrt::XlsPutDouble;
using xlscrt::XlsPutFit;
using xlscrt::XlsPutFontColor;
using xlscrt::XlsPutFontName;
using xlscrt::XlsPutFontPoint;
using xlscrt::XlsPutFontStyle;
using xlscrt::XlsPutFontULine;
using xlscrt::XlsPutFormat;
using xlscrt::XlsPutFunc;
using xlscrt::XlsPutLineBottom;
using xlscrt::XlsPutLineLeft;
using xlscrt::XlsPutLineRight;
using xlscrt::XlsPutLineTop;
using xlscrt::XlsPutOverReturn;
using xlscrt::XlsPutPosHorz;
using xlscrt::XlsPutPosVert;
using xlscrt::XlsPutRowHeight;
using xlscrt::XlsPutSheetName;
using xlscrt::XlsPutStr;
using xlscrt::XlsPutValue;
using xlscrt::XlsReadBook;
using xlscrt::XlsSelectBook;
using xlscrt::XlsSetMargin;
using xlscrt::XlsSheetNo;

// XlsGetType: a cell holding a text.
constexpr int XLS_TYPE_TEXT = 2;
// XlsCloseBook: the current book.
constexpr int XLS_CURRENT_BOOK = -1;
// XlsAddSheet: one sheet appended at the end.
constexpr int XLS_ONE_SHEET = 1;
// XlsOpenBook: open an existing file for changing.
constexpr int XLS_OPEN_EXISTING = 0;

// XlsPageMode(XLS_PAPER_A4, XLS_DEFAULT, XLS_LANDSCAPE, XLS_DEFAULT, XLS_DEFAULT).
constexpr int XLS_PAPER_A4 = 9;
constexpr int XLS_DEFAULT = -1;
constexpr int XLS_LANDSCAPE = 0;

// Fonts.
constexpr int XLS_COLOR_BLACK = 8;
constexpr int XLS_STYLE_NORMAL = 0;
constexpr int XLS_STYLE_BOLD = 1;
constexpr int XLS_ULINE_NONE = 0;

// Borders: the line style shifted left 24 bits, plus the colour (0 black).
constexpr int XLS_LINE_HAIR = 7 << 24;

// Alignment.
constexpr int XLS_POS_GENERAL = 20;
constexpr int XLS_POS_LEFT = 21;
constexpr int XLS_POS_CENTER = 22;
constexpr int XLS_POS_RIGHT = 23;
constexpr int XLS_POS_CENTER_ACROSS = 26;
constexpr int XLS_VPOS_CENTER = 1;

// Wrap (XlsPutOverReturn) and shrink to fit (XlsPutFit).
constexpr int XLS_ON = -1;
constexpr int XLS_OFF = 0;

// The buffer XlsGetStr fills, in bytes of the system code page.
constexpr int XLS_CELL_BUFFER = 256;

} // namespace lirvane
