// The workbook library at the record level: limits the format sets on what
// we write, and records of files from elsewhere that sit at an edge.
#include "platform/xlscrt/biff.h"
#include "platform/xlscrt/workbook.h"
#include "platform/xlscrt/xlscrt.h"
#include "tests/platform/xlscrt/biff_builder.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace xlscrt;
using namespace xlstest;

namespace {

QByteArray globalsBof() { return record(0x0809, le16(0x0600) + le16(0x0005) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206)); }
QByteArray sheetBof() { return record(0x0809, le16(0x0600) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206)); }

// A BIFF8 stream: globals holding extra (an SST, say), one sheet "S" with
// the given records, the sheet's offset filled in.
QByteArray oneSheetStream(const QByteArray &globalsExtra, const QByteArray &sheetRecords)
{
    QByteArray g = globalsBof();
    const qsizetype sheetAt = g.size() + 4;
    g += record(0x85, le32(0) + u8(0) + u8(0) + u8(1) + u8(0) + QByteArray("S"));
    g += globalsExtra;
    g += record(0x0A, QByteArray());
    QByteArray all = g + sheetBof() + sheetRecords;
    all.replace(sheetAt, 4, le32(uint32_t(g.size())));
    return all;
}

// Calls f(id, data) for each record of a stream; false when a header or body
// runs past its end.
bool forEachRecord(const QByteArray &stream, const std::function<void(unsigned, const QByteArray &)> &f)
{
    qsizetype at = 0;
    while (at < stream.size()) {
        if (at + 4 > stream.size())
            return false;
        const unsigned id = uchar(stream[at]) | (uchar(stream[at + 1]) << 8);
        const unsigned len = uchar(stream[at + 2]) | (uchar(stream[at + 3]) << 8);
        if (at + 4 + len > stream.size())
            return false;
        f(id, stream.mid(at + 4, len));
        at += 4 + len;
    }
    return true;
}

unsigned get16(const QByteArray &b, int at) { return uchar(b[at]) | (uchar(b[at + 1]) << 8); }
uint32_t get32(const QByteArray &b, int at) { return get16(b, at) | (uint32_t(get16(b, at + 2)) << 16); }

} // namespace

// Phonetic data (and rich-text runs) after a string's characters are skipped
// exactly: the strings after it read whole.
TEST(XlsRecords, StringsAfterPhoneticDataReadWhole)
{
    QByteArray sst = le32(4) + le32(4);
    sst += le16(2) + u8(0x04) + le32(6) + QByteArray("pq") + QByteArray(6, '\3');
    sst += le16(3) + u8(0) + QByteArray("one");
    sst += le16(2) + u8(0x0C) + le16(1) + le32(5) + QByteArray("rs") + QByteArray(4, '\1') + QByteArray(5, '\4');
    sst += le16(1) + u8(1) + le16(0x4E8C);   // "二"
    QByteArray cells;
    for (unsigned i = 0; i < 4; ++i)
        cells += record(0xFD, cellHead(i, 0, 0) + le32(i));
    cells += record(0x0A, QByteArray());
    QString error;
    auto book = xls::Workbook::fromStream(oneSheetStream(record(0xFC, sst), cells), &error);
    ASSERT_TRUE(book) << error.toStdString();
    xls::Sheet *s = book->sheet(0);
    ASSERT_TRUE(s);
    const QStringList expected = {"pq", "one", "rs", QStringLiteral("二")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(book->value(*s, i, 0).text, expected[i]) << i;
}

// A file cut off inside its last record: the cells before it read, the cut
// record reads as nothing, and nothing is read past the end.
TEST(XlsRecords, ATruncatedLastRecordReadsAsNothing)
{
    QByteArray cells = record(0x203, cellHead(0, 0, 0) + f64(7));
    const QByteArray label = record(0x204, cellHead(1, 0, 0) + le16(5) + u8(0) + QByteArray("hello"));
    for (int cut : {1, 3, 4, 9, int(label.size()) - 1}) {
        QString error;
        auto book = xls::Workbook::fromStream(oneSheetStream(QByteArray(), cells + label.left(cut)), &error);
        ASSERT_TRUE(book) << cut << error.toStdString();
        xls::Sheet *s = book->sheet(0);
        ASSERT_TRUE(s) << cut;
        EXPECT_EQ(book->value(*s, 0, 0).number, 7) << cut;
        EXPECT_TRUE(book->value(*s, 1, 0).text.isEmpty()) << cut;
    }
}

// What we write keeps to the format: no record longer than 8,224 bytes (long
// texts and the shared-string table go on in CONTINUE records), and each
// sheet's DIMENSIONS record spans exactly the rows and columns it holds.
TEST(XlsRecords, WrittenRecordsKeepTheFormatsLimits)
{
    const QString path = testenv::freshDir("limits") + "/book.xls";
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    for (int r = 0; r < 400; ++r)
        XlsPutStr(QString("文本%1 ").arg(r) + QString(r % 90, QChar('x')), xls::cellName(r + 2, 1));
    XlsPutStr(QString(20000, QChar(0x5B57)), "C3");
    XlsPutDouble(1.5, "J3");
    ASSERT_EQ(1, XlsCloseBook(-1));

    QByteArray stream;
    QString error;
    ASSERT_TRUE(xls::readWorkbookStreamFromPath(path, &stream, &error)) << error.toStdString();
    unsigned longest = 0;
    QList<QByteArray> dimensions;
    EXPECT_TRUE(forEachRecord(stream, [&](unsigned id, const QByteArray &data) {
        longest = std::max(longest, unsigned(data.size()));
        if (id == 0x200)
            dimensions << data;
    }));
    EXPECT_LE(longest, 8224u);
    ASSERT_EQ(dimensions.size(), 1);
    const QByteArray &d = dimensions[0];
    ASSERT_GE(d.size(), 12);
    EXPECT_EQ(get32(d, 0), 2u);     // first row
    EXPECT_EQ(get32(d, 4), 402u);   // one past the last row
    EXPECT_EQ(get16(d, 8), 1u);     // first column
    EXPECT_EQ(get16(d, 10), 10u);   // one past the last column
}

// XlsGetStr gives at most size - 1 bytes of the system code page, and never
// half a character.
TEST(XlsRecords, GetStrCutsAtTheBufferSizeInGbkBytes)
{
    const QString path = testenv::freshDir("getstr") + "/book.xls";
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    XlsPutStr(QStringLiteral("中文字ab"), "A1");
    struct Case { int size; const char *expected; } cases[] = {
        {1, ""}, {2, ""}, {3, "中"}, {4, "中"}, {5, "中文"}, {6, "中文"}, {7, "中文字"}, {8, "中文字a"}, {9, "中文字ab"}, {50, "中文字ab"},
    };
    for (const Case &c : cases) {
        QString s;
        EXPECT_EQ(1, XlsGetStr(s, c.size, "A1")) << c.size;
        EXPECT_EQ(s, QString::fromUtf8(c.expected)) << c.size;
    }
    ASSERT_EQ(1, XlsCloseBook(-1));
}

// NaN and the infinities in a NUMBER, an RK (in a MULRK too) or a formula's
// last value are no number: the cell reads as empty (0, no text), and never
// as a number cast to a whole one.
TEST(XlsRecords, NanAndInfinitiesReadAsNoNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A formula "=1" (tInt) whose last value is the given one.
    auto formula = [](unsigned row, double v) {
        const QByteArray tokens = u8(0x1E) + le16(1);
        return record(0x06, cellHead(row, 0, 0) + f64(v) + le16(0) + le32(0) + le16(unsigned(tokens.size())) + tokens);
    };
    struct Case {
        const char *what;
        QByteArray record;
    };
    const std::vector<Case> cases = {
        {"NUMBER NaN", record(0x203, cellHead(0, 0, 0) + f64(nan))},
        {"NUMBER +inf", record(0x203, cellHead(1, 0, 0) + f64(inf))},
        {"NUMBER -inf", record(0x203, cellHead(2, 0, 0) + f64(-inf))},
        {"RK NaN", record(0x27E, cellHead(3, 0, 0) + le32(0x7FF80000u))},
        {"RK +inf", record(0x27E, cellHead(4, 0, 0) + le32(0x7FF00000u))},
        {"RK -inf / 100", record(0x27E, cellHead(5, 0, 0) + le32(0xFFF00001u))},
        {"MULRK NaN", record(0xBD, le16(6) + le16(0) + le16(0) + le32(0x7FF80000u) + le16(1))},
        {"FORMULA NaN", formula(7, nan)},
        {"FORMULA -inf", formula(8, -inf)},
    };
    QByteArray cells;
    for (const Case &c : cases)
        cells += c.record;
    cells += record(0x203, cellHead(9, 0, 0) + f64(42));   // a number after them reads
    cells += record(0x0A, QByteArray());
    const QString path = testenv::freshDir("xls-nan") + "/nan.xls";
    QByteArray file;
    QString error;
    ASSERT_TRUE(xls::writeCompoundFile(oneSheetStream(QByteArray(), cells), &file, &error, "Book")) << error.toStdString();
    ASSERT_TRUE(testenv::writeFile(path, file));

    int32_t h = 0;
    ASSERT_EQ(1, XlsReadBook(path, h));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString ref = QStringLiteral("A%1").arg(i + 1);
        double d = -1;
        EXPECT_EQ(1, XlsGetDouble(d, ref));
        EXPECT_EQ(d, 0);
        int32_t n = -1;
        EXPECT_EQ(1, XlsGetLong(n, ref));
        EXPECT_EQ(n, 0);
        QString s = QStringLiteral("x");
        EXPECT_EQ(1, XlsGetStr(s, 256, ref));
        EXPECT_EQ(s, QString());
    }
    double d = 0;
    EXPECT_EQ(1, XlsGetDouble(d, QStringLiteral("A10")));
    EXPECT_EQ(d, 42);
    EXPECT_EQ(1, XlsCloseBook(-1));
}
