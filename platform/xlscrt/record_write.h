// The BIFF8 records the workbook library writes, one function per record
// kind, and the buffer they write into. Not for use outside platform/xlscrt
// (and its tests).
#pragma once

#include "platform/xlscrt/records.h"
#include "platform/xlscrt/workbook.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

namespace xls {

constexpr int kMaxRecordData = 8224;
constexpr uint16_t kFirstCellXf = 15; // cell formats follow the 15 style formats

// A growing stream of records in little-endian byte order.
class BiffOut {
public:
    std::string buf;

    qsizetype pos() const { return static_cast<qsizetype>(buf.size()); }
    void u8(unsigned v) { buf.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v)
    {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        buf.append(b, 2);
    }
    void u32(uint32_t v)
    {
        const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
        buf.append(b, 4);
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void bytes(const QByteArray &b) { buf.append(b.constData(), static_cast<size_t>(b.size())); }

    // Starts a record; end() fills in its length.
    void begin(uint16_t id)
    {
        u16(id);
        start_ = pos();
        u16(0);
    }
    void end()
    {
        const qsizetype len = pos() - start_ - 2;
        buf[size_t(start_)] = static_cast<char>(len & 0xFF);
        buf[size_t(start_) + 1] = static_cast<char>((len >> 8) & 0xFF);
    }
    void patch32(qsizetype at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            buf[size_t(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // A whole record of n data bytes in one step: writes its header and
    // gives where its data go, for the caller to fill in with put16 and the like.
    char *fixed(uint16_t id, size_t n)
    {
        const size_t at = buf.size();
        buf.resize(at + 4 + n);
        char *p = &buf[at];
        put16(p, id);
        put16(p + 2, static_cast<unsigned>(n));
        return p + 4;
    }
    // A cell record of n data bytes: row, column and cell format filled in;
    // gives where the n - 6 bytes after them go.
    char *cell(uint16_t id, size_t n, int row, int col, unsigned xf)
    {
        char *d = fixed(id, n);
        put16(d, static_cast<unsigned>(row));
        put16(d + 2, static_cast<unsigned>(col));
        put16(d + 4, xf);
        return d + 6;
    }
    static void put16(char *p, unsigned v)
    {
        p[0] = static_cast<char>(v & 0xFF);
        p[1] = static_cast<char>((v >> 8) & 0xFF);
    }
    static void put32(char *p, uint32_t v)
    {
        put16(p, v & 0xFFFF);
        put16(p + 2, v >> 16);
    }
    static void put64(char *p, double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        put32(p, static_cast<uint32_t>(bits));
        put32(p + 4, static_cast<uint32_t>(bits >> 32));
    }

    static bool compressible(const QString &s)
    {
        for (QChar c : s)
            if (c.unicode() > 0xFF)
                return false;
        return true;
    }
    void chars(const QString &s, qsizetype from, qsizetype n, bool compressed)
    {
        const QChar *d = s.constData() + from;
        if (compressed) {
            for (qsizetype i = 0; i < n; ++i)
                buf.push_back(static_cast<char>(d[i].unicode()));
        } else {
            for (qsizetype i = 0; i < n; ++i)
                u16(d[i].unicode());
        }
    }
    // A string with a 16-bit (or 8-bit) length and the option byte.
    void xlString(const QString &s, bool longLength)
    {
        const bool c = compressible(s);
        if (longLength)
            u16(static_cast<unsigned>(s.size()));
        else
            u8(static_cast<unsigned>(s.size()));
        u8(c ? 0 : 1);
        chars(s, 0, s.size(), c);
    }

private:
    qsizetype start_ = 0;
};

// The cells a sheet uses, for DIMENSIONS; firstRow < 0 when none.
struct UsedRange {
    int firstRow = -1, lastRow = -1, firstCol = kMaxColumns, lastCol = -1;
};

// A cell format index as the file numbers it.
inline unsigned fileXf(uint16_t modelFormat) { return kFirstCellXf + modelFormat; }
// A font index as the file numbers it: the file has no index 4.
inline uint16_t fileFontIndex(uint16_t modelIndex) { return modelIndex == 0 ? 0 : static_cast<uint16_t>(modelIndex + 4); }

// Globals.
void writeBof(BiffOut &o, uint16_t kind);                      // BOF of the globals or a worksheet
void writeEof(BiffOut &o);                                     // EOF: end of a part
void writeCodePage(BiffOut &o);                                // CODEPAGE: texts are Unicode
void writeWindow1(BiffOut &o);                                 // WINDOW1: the book's window, first sheet shown
void writeDate1904(BiffOut &o, bool date1904);                 // DATE1904: the date mode
void writeFont(BiffOut &o, const Font &f);                     // FONT
void writeFormat(BiffOut &o, int id, const QString &format);   // FORMAT: a number format of the book
void writeXf(BiffOut &o, const Format &f, uint16_t numberFormat, bool style); // XF: a cell or style format
void writeStyle(BiffOut &o);                                   // STYLE: the Normal style
// BOUNDSHEET; gives where its offset goes, filled in when the sheet is written.
qsizetype writeBoundSheet(BiffOut &o, uint8_t visibility, uint8_t type, const QString &name);
// SST and its CONTINUE records with the strings in order, then EXTSST.
void writeSst(BiffOut &o, const Workbook &book, const std::vector<uint32_t> &order, uint32_t total);

// Sheet settings.
void writeDefaultRowHeight(BiffOut &o);                        // DEFAULTROWHEIGHT: standard height
void writeWsBool(BiffOut &o, uint16_t options);                // WSBOOL: sheet options, never a dialog
void writeHeaderFooter(BiffOut &o, uint16_t id, const QString &text); // HEADER or FOOTER
void writeMargin(BiffOut &o, uint16_t id, double inches);      // LEFTMARGIN .. BOTTOMMARGIN
void writeSetup(BiffOut &o, const PageSetup &page);            // SETUP: paper, scale, fitting, header margins
void writeDefColWidth(BiffOut &o, uint16_t characters);        // DEFCOLWIDTH
void writeColInfo(BiffOut &o, int col, const ColumnInfo &info, uint16_t defaultWidth); // COLINFO of one column
void writeDimensions(BiffOut &o, const UsedRange &used);       // DIMENSIONS: the used range
// ROW: cells c1..c2 (c1 < 0: none), height, hidden, outline level.
void writeRow(BiffOut &o, int row, int c1, int c2, const RowInfo *info);
void writeWindow2(BiffOut &o, bool selected);                  // WINDOW2: the default sheet window

// Cells.
void writeBlank(BiffOut &o, int row, int col, unsigned xf);                       // BLANK: a formatted empty cell
void writeNumber(BiffOut &o, int row, int col, unsigned xf, double v);            // NUMBER
void writeLabelSst(BiffOut &o, int row, int col, unsigned xf, uint32_t sstIndex); // LABELSST: text by shared string
void writeBoolErr(BiffOut &o, int row, int col, unsigned xf, uint8_t value, bool error); // BOOLERR
void writeFormula(BiffOut &o, int row, int col, unsigned xf, const FormulaCell &fc); // FORMULA (+ STRING)
void writeString(BiffOut &o, const QString &text);                                // STRING: a formula's text result

} // namespace xls
