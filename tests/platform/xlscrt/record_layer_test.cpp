// Single records on their own: what the writer functions put into the
// stream, byte for byte, and what the reader functions take from records
// that are whole or cut short.
#include "platform/xlscrt/record_read.h"
#include "platform/xlscrt/record_write.h"
#include "tests/platform/xlscrt/biff_builder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xls;
using namespace xlstest;

namespace {

// Runs one writer on an empty BiffOut and returns a copy of its bytes, which stays valid after the
// buffer is gone.
QByteArray written(const std::function<void(BiffOut &)> &write)
{
    BiffOut o;
    write(o);
    return QByteArray(o.buf.data(), qsizetype(o.buf.size()));
}

// The height is in twentieths of a point, so 540 means 27 points. An absent height stands for the
// standard one, which writeRow puts out as 0x00FF.
RowInfo rowInfo(std::optional<uint16_t> height, bool hidden, uint8_t level, bool collapsed)
{
    RowInfo info;
    info.height = height;
    info.hidden = hidden;
    info.outlineLevel = level;
    info.collapsed = collapsed;
    return info;
}

// The width is in 1/256 of a character, so 2560 means ten characters. Without a width,
// writeColInfo falls back on the default width passed to it.
ColumnInfo columnInfo(std::optional<uint16_t> width, uint16_t format, bool hidden, uint8_t level, bool collapsed)
{
    ColumnInfo info;
    info.width = width;
    info.format = format;
    info.hidden = hidden;
    info.outlineLevel = level;
    info.collapsed = collapsed;
    return info;
}

TEST(RecordWriters, WriteTheDocumentedBytes)
{
    // writeRow takes a pointer to the row info and the lambdas capture these four by reference, so
    // they have to live until the loop at the end has run.
    const RowInfo tall = rowInfo(540, false, 0, false);
    const RowInfo hiddenByZero = rowInfo(0, true, 0, false);
    const RowInfo tooLow = rowInfo(1, false, 0, false);
    const RowInfo grouped = rowInfo(std::nullopt, false, 2, true);
    // Ranges go in with an inclusive end and come out with the end one higher: rows 2 to 9 are
    // written as 2 and 10, and cells 0 to 11 as 0 and 12. A row without cells passes -1 and -1 and
    // gets 0 and 0. In the ROW options 0x0100 is constant, 0x40 marks an explicit height, 0x20
    // hidden, 0x10 collapsed, and the low bits hold the outline level, so level 2 collapsed gives
    // 0x0112.
    const struct {
        const char *what;
        std::function<void(BiffOut &)> write;
        // The expected bytes are built with record(), which puts the id and the size before the
        // data. Formats are counted from 15, so column format 3 becomes 18. COLINFO options 0x1103
        // combine hidden (1), an explicit width (2), level 1 (0x0100) and collapsed (0x1000). A
        // column without a width gets 8 * 256 + 183 = 2231 and no explicit-width bit.
        QByteArray bytes;
    } cases[] = {
        {"DIMENSIONS of rows 3-10, columns B-D",
         [](BiffOut &o) { writeDimensions(o, UsedRange{2, 9, 1, 3}); },
         record(0x0200, le32(2) + le32(10) + le16(1) + le16(4) + le16(0))},
        {"DIMENSIONS of an empty sheet", [](BiffOut &o) { writeDimensions(o, UsedRange{}); },
         record(0x0200, le32(0) + le32(0) + le16(0) + le16(0) + le16(0))},
        {"ROW of cells A-L at the standard height", [](BiffOut &o) { writeRow(o, 5, 0, 11, nullptr); },
         record(0x0208, le16(5) + le16(0) + le16(12) + le16(0x00FF) + le16(0) + le16(0) + le16(0x0100) + le16(15))},
        {"ROW 27 points high", [&](BiffOut &o) { writeRow(o, 0, 2, 2, &tall); },
         record(0x0208, le16(0) + le16(2) + le16(3) + le16(540) + le16(0) + le16(0) + le16(0x0140) + le16(15))},
        {"ROW hidden by a height of 0 keeps the standard height", [&](BiffOut &o) { writeRow(o, 65535, -1, -1, &hiddenByZero); },
         record(0x0208, le16(65535) + le16(0) + le16(0) + le16(0x00FF) + le16(0) + le16(0) + le16(0x0160) + le16(15))},
        {"ROW under 2 twips is written 2 twips high", [&](BiffOut &o) { writeRow(o, 1, -1, -1, &tooLow); },
         record(0x0208, le16(1) + le16(0) + le16(0) + le16(2) + le16(0) + le16(0) + le16(0x0140) + le16(15))},
        {"ROW at outline level 2, collapsed", [&](BiffOut &o) { writeRow(o, 7, -1, -1, &grouped); },
         record(0x0208, le16(7) + le16(0) + le16(0) + le16(0x00FF) + le16(0) + le16(0) + le16(0x0112) + le16(15))},
        {"COLINFO 10 characters wide, format 3",
         [](BiffOut &o) { writeColInfo(o, 3, columnInfo(2560, 3, false, 0, false), 8); },
         record(0x007D, le16(3) + le16(3) + le16(2560) + le16(18) + le16(0x0002) + le16(0))},
        {"COLINFO without a width takes the default",
         [](BiffOut &o) { writeColInfo(o, 255, columnInfo(std::nullopt, 0, false, 0, false), 8); },
         record(0x007D, le16(255) + le16(255) + le16(8 * 256 + 183) + le16(15) + le16(0) + le16(0))},
        {"COLINFO hidden, outline level 1, collapsed",
         [](BiffOut &o) { writeColInfo(o, 0, columnInfo(0, 0, true, 1, true), 8); },
         record(0x007D, le16(0) + le16(0) + le16(0) + le16(15) + le16(0x1103) + le16(0))},
        {"DEFCOLWIDTH", [](BiffOut &o) { writeDefColWidth(o, 12); }, record(0x0055, le16(12))},
        {"WSBOOL never marks a dialog sheet", [](BiffOut &o) { writeWsBool(o, 0x04D1); }, record(0x0081, le16(0x04C1))},
        {"LABELSST", [](BiffOut &o) { writeLabelSst(o, 2, 1, 16, 70000); }, record(0x00FD, cellHead(2, 1, 16) + le32(70000))},
        {"NUMBER", [](BiffOut &o) { writeNumber(o, 0, 0, 15, -2.5); }, record(0x0203, cellHead(0, 0, 15) + f64(-2.5))},
        {"BOOLERR of #DIV/0!", [](BiffOut &o) { writeBoolErr(o, 4, 3, 15, 0x07, true); },
         record(0x0205, cellHead(4, 3, 15) + u8(0x07) + u8(1))},
        {"BLANK", [](BiffOut &o) { writeBlank(o, 9, 8, 17); }, record(0x0201, cellHead(9, 8, 17))},
        {"HEADER empty", [](BiffOut &o) { writeHeaderFooter(o, rec::HEADER, QString()); }, record(0x0014, QByteArray())},
        {"FOOTER", [](BiffOut &o) { writeHeaderFooter(o, rec::FOOTER, QStringLiteral("&P")); },
         record(0x0015, le16(2) + u8(0) + QByteArray("&P"))},
        {"EOF", [](BiffOut &o) { writeEof(o); }, record(0x000A, QByteArray())},
    };
    // Both sides are compared as spaced hex, so a failure prints the differing bytes in readable
    // form.
    for (const auto &c : cases)
        EXPECT_EQ(c.bytes.toHex(' '), written(c.write).toHex(' ')) << c.what;
}

// Whether reading left any trace in the sheet.
bool anythingRead(const Sheet &s)
{
    // The default column width has a value even in an untouched sheet, so it is compared with that
    // of a new one. The 12 in the DEFCOLWIDTH case must therefore differ from that default, or the
    // whole record would seem unread.
    const Sheet fresh;
    return !s.rows.empty() || !s.rowInfo.empty() || !s.columns.empty() || s.page.present || s.page.left || s.page.right
           || s.page.top || s.page.bottom || s.page.header || s.page.footer || s.options
           || s.defaultColumnWidth != fresh.defaultColumnWidth || !s.keepProblem.isEmpty();
}

// A record whole reads; every length below its fixed part reads nothing
// (and reads nothing past its end: the data are copied to exactly that
// length, so that a sanitizer catches an overread).
TEST(RecordReaders, ARecordShorterThanItsFieldsReadsNothing)
{
    // An RK number with bit 1 set holds an integer in its upper 30 bits, so 3 is stored as 14.
    const uint32_t rk3 = (3u << 2) | 2;
    const struct {
        const char *what;
        QByteArray whole; // a record as a file holds it
        // For records of fixed size this equals the whole body, as with the 14 bytes of NUMBER. It
        // is smaller where text or formula tokens follow: LABEL needs 9 bytes, and its one letter
        // makes the body 10.
        int fixed;        // bytes read before anything is taken
    } cases[] = {
        {"NUMBER", record(0x0203, cellHead(1, 2, 0) + f64(2.5)), 14},
        {"RK", record(0x027E, cellHead(1, 2, 0) + le32(rk3)), 10},
        {"MULRK", record(0x00BD, le16(1) + le16(2) + le16(0) + le32(rk3) + le16(2)), 12},
        {"LABELSST", record(0x00FD, cellHead(1, 2, 0) + le32(0)), 10},
        {"LABEL", record(0x0204, cellHead(1, 2, 0) + le16(1) + u8(0) + QByteArray("x")), 9},
        {"RSTRING", record(0x00D6, cellHead(1, 2, 0) + le16(1) + u8(0) + QByteArray("x") + le16(0)), 9},
        {"BLANK", record(0x0201, cellHead(1, 2, 0)), 6},
        {"MULBLANK", record(0x00BE, le16(1) + le16(2) + le16(0) + le16(2)), 8},
        {"BOOLERR", record(0x0205, cellHead(1, 2, 0) + u8(1) + u8(0)), 8},
        {"FORMULA", record(0x0006, cellHead(1, 2, 0) + f64(4) + le16(0) + le32(0) + le16(3) + u8(0x1E) + le16(4)), 22},
        {"ROW", record(0x0208, le16(4) + le16(0) + le16(0) + le16(540) + le16(0) + le16(0) + le16(0x0140) + le16(15)), 16},
        {"COLINFO", record(0x007D, le16(3) + le16(3) + le16(2560) + le16(15) + le16(2) + le16(0)), 10},
        {"DEFCOLWIDTH", record(0x0055, le16(12)), 2},
        {"WSBOOL", record(0x0081, le16(0x04C1)), 2},
        {"LEFTMARGIN", record(0x0026, f64(0.75)), 8},
        {"BOTTOMMARGIN", record(0x0029, f64(0.75)), 8},
        {"SETUP", record(0x00A1, le16(9) + le16(100) + le16(1) + le16(1) + le16(1) + le16(0) + le16(600) + le16(600)
                                      + f64(0.5) + f64(0.5) + le16(1)),
         34},
    };
    for (const auto &c : cases) {
        const QByteArray body = c.whole.mid(4);
        // The casts to uchar matter where char is signed: the first byte of MULRK, 0xBD, would
        // otherwise extend to a negative number and give the id 0xFFBD.
        const uint16_t id = static_cast<uint16_t>(uchar(c.whole[0]) | (uchar(c.whole[1]) << 8));
        for (int len = 0; len <= body.size(); ++len) {
            // For FORMULA, with 22 fixed bytes and a body of 25, this skips the lengths 22 to 24
            // and tests 0 to 21 and 25.
            if (len >= c.fixed && len < body.size())
                continue; // a cut string or a shorter list is read as far as it goes
            // Book, source and sheet are new for every length, so anything found in the sheet
            // comes from this one record.
            Workbook book;
            BookSource src;
            // LABELSST refers to string 0, so the table needs one entry for the whole record to
            // have something to refer to.
            src.sst.push_back(book.internString(QStringLiteral("shared")));
            Sheet sheet;
            SheetReader reader(book, src, sheet);
            std::vector<uint8_t> data(body.begin(), body.begin() + len); // exactly len bytes
            Record r;
            r.id = id;
            r.data = data.data();
            r.len = uint32_t(len);
            // A cut record must not end the reading: the reader asks for more in the short cases
            // just as in the whole one.
            EXPECT_EQ(SheetReader::Step::More, reader.read(r)) << c.what << " of " << len << " bytes";
            reader.finish();
            EXPECT_EQ(len == body.size(), anythingRead(sheet)) << c.what << " of " << len << " bytes";
        }
    }
}

// A STRING record belongs only to a formula just before it with a text result.
TEST(RecordReaders, StringRecordGoesToTheFormulaBeforeIt)
{
    // The eight result bytes end in 0xFFFF, which marks a result that is not a number, and begin
    // with 0, which says that it is text held in a STRING record. The three token bytes are the
    // integer 4, so the formula itself yields no text and "ok" can only come from that record.
    const QByteArray textFormula =
        cellHead(0, 0, 0) + u8(0) + u8(0) + le32(0) + le16(0xFFFF) + le16(0) + le32(0) + le16(3) + u8(0x1E) + le16(4);
    const QByteArray str = le16(2) + u8(0) + QByteArray("ok");
    const struct {
        const char *what;
        std::vector<std::pair<uint16_t, QByteArray>> records;
        // The refused cases differ in what came before: a BLANK cell at another position ends the
        // wait for the text, and with no formula at all there is no cell to give it to.
        bool taken;
    } cases[] = {
        {"right after the formula", {{rec::FORMULA, textFormula}, {rec::STRING, str}}, true},
        {"after a shared formula record", {{rec::FORMULA, textFormula}, {rec::SHRFMLA, QByteArray(10, '\0')}, {rec::STRING, str}}, true},
        {"after another cell", {{rec::FORMULA, textFormula}, {rec::BLANK, cellHead(5, 5, 0)}, {rec::STRING, str}}, false},
        {"without a formula", {{rec::STRING, str}}, false},
    };
    for (const auto &c : cases) {
        Workbook book;
        BookSource src;
        Sheet sheet;
        SheetReader reader(book, src, sheet);
        // Record holds a bare pointer, so the bytes are kept here until finish() has run. Growth
        // of the vector moves the QByteArray objects but not the bytes they point to.
        std::vector<QByteArray> keep;
        for (const auto &[id, data] : c.records) {
            keep.push_back(data);
            Record r;
            r.id = id;
            r.data = reinterpret_cast<const uint8_t *>(keep.back().constData());
            r.len = uint32_t(keep.back().size());
            reader.read(r);
        }
        reader.finish();
        // Where the text is not taken, the cell at row 0, column 0 has to read as empty text,
        // including the last case, where the sheet never received a cell.
        EXPECT_EQ(c.taken ? QStringLiteral("ok") : QString(), book.value(sheet, 0, 0).text) << c.what;
    }
}

} // namespace
