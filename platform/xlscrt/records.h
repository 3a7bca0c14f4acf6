// Record ids of BIFF5/BIFF8 workbook streams, under the names the file format
// gives them. Not for use outside platform/xlscrt (and its tests).
#pragma once

#include <cstdint>

namespace xls::rec {

// Unscoped, so that an id compares with and passes as the uint16_t of a record.
enum Id : uint16_t {
    // Book and sheet structure.
    BOF = 0x0809,               // start of the globals or of a sheet's part
    EOF_ = 0x000A,              // end of a part (EOF is a C macro)
    CONTINUE = 0x003C,          // more data of the record before
    BOUNDSHEET = 0x0085,        // a sheet: name, kind, offset of its part
    FILEPASS = 0x002F,          // the book is encrypted
    CODEPAGE = 0x0042,          // code page of 8-bit texts
    WINDOW1 = 0x003D,           // the book's window
    DATE1904 = 0x0022,          // date mode

    // Formatting.
    FONT = 0x0031,
    FORMAT = 0x041E,            // a number format of the book
    XF = 0x00E0,                // a cell or style format
    STYLE = 0x0293,
    PALETTE = 0x0092,

    // Shared strings.
    SST = 0x00FC,
    EXTSST = 0x00FF,

    // Links and names, macros and pivot tables in the globals.
    SUPBOOK = 0x01AE,           // link to this or another book
    EXTERNNAME = 0x0023,        // a name in another book
    EXTERNSHEET = 0x0017,       // sheets that formulas reference
    NAME = 0x0018,              // defined name
    MSODRAWINGGROUP = 0x00EB,   // drawing group: pictures, comments, charts
    OBPROJ = 0x00D3,            // macro project
    CODENAME = 0x01BA,          // macro code name
    SXSTREAMID = 0x00D5,        // pivot cache

    // Sheet settings.
    DEFAULTROWHEIGHT = 0x0225,
    WSBOOL = 0x0081,            // sheet options (fit to pages, outline, dialog)
    HEADER = 0x0014,
    FOOTER = 0x0015,
    LEFTMARGIN = 0x0026,
    RIGHTMARGIN = 0x0027,
    TOPMARGIN = 0x0028,
    BOTTOMMARGIN = 0x0029,
    SETUP = 0x00A1,             // page set-up
    DEFCOLWIDTH = 0x0055,
    COLINFO = 0x007D,           // widths and flags of columns
    DIMENSIONS = 0x0200,        // the used range
    ROW = 0x0208,               // height and flags of a row

    // Settings carried through as read.
    VERTICALPAGEBREAKS = 0x001A,
    HORIZONTALPAGEBREAKS = 0x001B,
    PRINTHEADERS = 0x002A,
    PRINTGRIDLINES = 0x002B,
    GRIDSET = 0x0082,
    GUTS = 0x0080,              // outline gutters
    HCENTER = 0x0083,
    VCENTER = 0x0084,
    PROTECT = 0x0012,
    WINDOWPROTECT = 0x0013,
    OBJPROTECT = 0x0063,
    SCENPROTECT = 0x00DD,
    MSODRAWING = 0x00EC,
    MSODRAWINGSELECTION = 0x00ED,
    OBJ = 0x005D,
    TXO = 0x01B6,               // text of an object
    NOTE = 0x001C,              // comment
    WINDOW2 = 0x023E,           // the sheet's window
    SCL = 0x00A0,               // zoom
    PANE = 0x0041,
    SELECTION = 0x001D,
    MERGECELLS = 0x00E5,
    CONDFMT = 0x01B0,
    CF = 0x01B1,
    HLINK = 0x01B8,
    HLINKTOOLTIP = 0x0800,
    DVAL = 0x01B2,
    DV = 0x01BE,
    LABELRANGES = 0x015F,

    // Cells.
    BLANK = 0x0201,
    MULBLANK = 0x00BE,
    NUMBER = 0x0203,
    RK = 0x027E,
    MULRK = 0x00BD,
    LABEL = 0x0204,
    RSTRING = 0x00D6,           // label with rich-text runs
    LABELSST = 0x00FD,          // label from the shared strings
    BOOLERR = 0x0205,
    FORMULA = 0x0006,
    STRING = 0x0207,            // text result of the formula before
    SHRFMLA = 0x04BC,           // shared formula
    ARRAY = 0x0221,             // array formula
    TABLE = 0x0236,             // data table
    SXVIEW = 0x00B0,            // pivot table

    // Charts (inside chart parts).
    CHARTFONTX = 0x1026,        // font of a chart text
    CHARTFBI = 0x1060,          // font basis
    CHARTFBI2 = 0x1068,
    CHARTIFMT = 0x104E,         // number format of a chart axis or label
};

// Kinds of part in BOF.
enum BofKind : uint16_t {
    kBofGlobals = 0x0005,       // the book's global part
    kBofWorksheet = 0x0010,     // a worksheet or a dialog sheet
    kBofChart = 0x0020,         // a chart sheet or an embedded chart
    kBofMacro = 0x0040,         // a macro sheet
    kBofModule = 0x0006,        // a macro module
};

// Versions in BOF.
enum BofVersion : uint16_t { kBiff8 = 0x0600, kBiff5 = 0x0500 };

} // namespace xls::rec
