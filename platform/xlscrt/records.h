// Record ids of BIFF5/BIFF8 workbook streams, under the names the file format
// gives them. Not for use outside platform/xlscrt (and its tests).
#pragma once

#include <cstdint>

namespace xls::rec {

// Book and sheet structure.
constexpr uint16_t BOF = 0x0809;         // start of the globals or of a sheet's part
constexpr uint16_t EOF_ = 0x000A;        // end of a part (EOF is a C macro)
constexpr uint16_t CONTINUE = 0x003C;    // more data of the record before
constexpr uint16_t BOUNDSHEET = 0x0085;  // a sheet: name, kind, offset of its part
constexpr uint16_t FILEPASS = 0x002F;    // the book is encrypted
constexpr uint16_t CODEPAGE = 0x0042;    // code page of 8-bit texts
constexpr uint16_t WINDOW1 = 0x003D;     // the book's window
constexpr uint16_t DATE1904 = 0x0022;    // date mode

// Formatting.
constexpr uint16_t FONT = 0x0031;
constexpr uint16_t FORMAT = 0x041E;      // a number format of the book
constexpr uint16_t XF = 0x00E0;          // a cell or style format
constexpr uint16_t STYLE = 0x0293;
constexpr uint16_t PALETTE = 0x0092;

// Shared strings.
constexpr uint16_t SST = 0x00FC;
constexpr uint16_t EXTSST = 0x00FF;

// Links and names, macros and pivot tables in the globals.
constexpr uint16_t SUPBOOK = 0x01AE;     // link to this or another book
constexpr uint16_t EXTERNNAME = 0x0023;  // a name in another book
constexpr uint16_t EXTERNSHEET = 0x0017; // sheets that formulas reference
constexpr uint16_t NAME = 0x0018;        // defined name
constexpr uint16_t MSODRAWINGGROUP = 0x00EB; // drawing group: pictures, comments, charts
constexpr uint16_t OBPROJ = 0x00D3;      // macro project
constexpr uint16_t CODENAME = 0x01BA;    // macro code name
constexpr uint16_t SXSTREAMID = 0x00D5;  // pivot cache

// Sheet settings.
constexpr uint16_t DEFAULTROWHEIGHT = 0x0225;
constexpr uint16_t WSBOOL = 0x0081;      // sheet options (fit to pages, outline, dialog)
constexpr uint16_t HEADER = 0x0014;
constexpr uint16_t FOOTER = 0x0015;
constexpr uint16_t LEFTMARGIN = 0x0026;
constexpr uint16_t RIGHTMARGIN = 0x0027;
constexpr uint16_t TOPMARGIN = 0x0028;
constexpr uint16_t BOTTOMMARGIN = 0x0029;
constexpr uint16_t SETUP = 0x00A1;       // page set-up
constexpr uint16_t DEFCOLWIDTH = 0x0055;
constexpr uint16_t COLINFO = 0x007D;     // widths and flags of columns
constexpr uint16_t DIMENSIONS = 0x0200;  // the used range
constexpr uint16_t ROW = 0x0208;         // height and flags of a row

// Settings carried through as read.
constexpr uint16_t VERTICALPAGEBREAKS = 0x001A;
constexpr uint16_t HORIZONTALPAGEBREAKS = 0x001B;
constexpr uint16_t PRINTHEADERS = 0x002A;
constexpr uint16_t PRINTGRIDLINES = 0x002B;
constexpr uint16_t GRIDSET = 0x0082;
constexpr uint16_t GUTS = 0x0080;        // outline gutters
constexpr uint16_t HCENTER = 0x0083;
constexpr uint16_t VCENTER = 0x0084;
constexpr uint16_t PROTECT = 0x0012;
constexpr uint16_t WINDOWPROTECT = 0x0013;
constexpr uint16_t OBJPROTECT = 0x0063;
constexpr uint16_t SCENPROTECT = 0x00DD;
constexpr uint16_t MSODRAWING = 0x00EC;
constexpr uint16_t MSODRAWINGSELECTION = 0x00ED;
constexpr uint16_t OBJ = 0x005D;
constexpr uint16_t TXO = 0x01B6;         // text of an object
constexpr uint16_t NOTE = 0x001C;        // comment
constexpr uint16_t WINDOW2 = 0x023E;     // the sheet's window
constexpr uint16_t SCL = 0x00A0;         // zoom
constexpr uint16_t PANE = 0x0041;
constexpr uint16_t SELECTION = 0x001D;
constexpr uint16_t MERGECELLS = 0x00E5;
constexpr uint16_t CONDFMT = 0x01B0;
constexpr uint16_t CF = 0x01B1;
constexpr uint16_t HLINK = 0x01B8;
constexpr uint16_t HLINKTOOLTIP = 0x0800;
constexpr uint16_t DVAL = 0x01B2;
constexpr uint16_t DV = 0x01BE;
constexpr uint16_t LABELRANGES = 0x015F;

// Cells.
constexpr uint16_t BLANK = 0x0201;
constexpr uint16_t MULBLANK = 0x00BE;
constexpr uint16_t NUMBER = 0x0203;
constexpr uint16_t RK = 0x027E;
constexpr uint16_t MULRK = 0x00BD;
constexpr uint16_t LABEL = 0x0204;
constexpr uint16_t RSTRING = 0x00D6;     // label with rich-text runs
constexpr uint16_t LABELSST = 0x00FD;    // label from the shared strings
constexpr uint16_t BOOLERR = 0x0205;
constexpr uint16_t FORMULA = 0x0006;
constexpr uint16_t STRING = 0x0207;      // text result of the formula before
constexpr uint16_t SHRFMLA = 0x04BC;     // shared formula
constexpr uint16_t ARRAY = 0x0221;       // array formula
constexpr uint16_t TABLE = 0x0236;       // data table
constexpr uint16_t SXVIEW = 0x00B0;      // pivot table

// Charts (inside chart parts).
constexpr uint16_t CHARTFONTX = 0x1026;  // font of a chart text
constexpr uint16_t CHARTFBI = 0x1060;    // font basis
constexpr uint16_t CHARTFBI2 = 0x1068;
constexpr uint16_t CHARTIFMT = 0x104E;   // number format of a chart axis or label

// Kinds of part in BOF.
constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofWorksheet = 0x0010;
constexpr uint16_t kBofChart = 0x0020;
constexpr uint16_t kBofMacro = 0x0040;
constexpr uint16_t kBofModule = 0x0006;
// Versions in BOF.
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kBiff5 = 0x0500;

} // namespace xls::rec
