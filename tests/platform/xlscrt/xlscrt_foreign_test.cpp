// Workbooks other programs wrote, and hostile ones: paths as the programs
// write them, sheets that are no worksheets, old books in their code pages,
// records the library does not model carried through a change, and files
// made to exhaust memory.
#include "platform/xlscrt/biff.h"
#include "platform/xlscrt/workbook.h"
#include "platform/xlscrt/xlscrt.h"
#include "tests/platform/xlscrt/biff_builder.h"
#include "tests/platform/xlscrt/xlrd_dump.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace xlscrt;
using namespace xlstest;

namespace {

QString lastError()
{
    QString msg;
    XlsGetErrorMessage(msg, 200);
    return msg;
}

QString cellText(const QString &ref)
{
    QString s;
    EXPECT_EQ(1, XlsGetStr(s, 256, ref)) << ref.toStdString() << ": " << lastError().toStdString();
    return s;
}

void closeAll()
{
    for (int h = 1; h < 10000 && openBookCount() > 0; ++h)
        if (XlsSelectBook(h))
            XlsCloseBook(h);
}

bool writeXls(const QString &path, const QByteArray &stream, const char *name = "Workbook")
{
    QByteArray file;
    QString error;
    return xls::writeCompoundFile(stream, &file, &error, name) && testenv::writeFile(path, file);
}

// Runs a python3-xlwt script that writes the workbook named by sys.argv[1].
bool writeWithXlwt(const QString &script, const QString &path)
{
    QByteArray out, err;
    const int rc = testenv::runPython("import sys, xlwt\n" + script, {path}, &out, &err);
    EXPECT_EQ(0, rc) << err.toStdString();
    return rc == 0;
}

// The records of a part of the file, as (id, data).
std::vector<std::pair<unsigned, QByteArray>> recordsOf(const QByteArray &part)
{
    std::vector<std::pair<unsigned, QByteArray>> out;
    for (qsizetype at = 0; at + 4 <= part.size();) {
        const unsigned id = uint8_t(part[at]) | (uint8_t(part[at + 1]) << 8);
        const unsigned len = uint8_t(part[at + 2]) | (uint8_t(part[at + 3]) << 8);
        out.emplace_back(id, part.mid(at + 4, len));
        at += 4 + len;
    }
    return out;
}

unsigned le16Of(const QByteArray &b, int at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }

QByteArray formula8(unsigned row, unsigned col, double result, const QByteArray &tokens)
{
    return record(0x06, cellHead(row, col, 15) + f64(result) + le16(0) + le32(0) + le16(unsigned(tokens.size())) + tokens);
}

// A BIFF5 book of one sheet with one label, names and label in the code page's bytes.
QByteArray biff5Book(int codePage, const QByteArray &sheetName, const QByteArray &label, const QByteArray &moreGlobals = {},
                     const QByteArray &moreCells = {})
{
    QByteArray g = record(0x0809, le16(0x0500) + le16(0x0005) + le16(0x0DBB) + le16(0x07CC));
    g += record(0x42, le16(unsigned(codePage)));
    for (int i = 0; i < 4; ++i)
        g += record(0x31, le16(200) + le16(0) + le16(0x7FFF) + le16(400) + le16(0) + u8(0) + u8(0) + u8(0) + u8(0) + u8(5)
                              + QByteArray("Arial"));
    for (int i = 0; i < 16; ++i)
        g += record(0xE0, le16(0) + le16(0) + le16(i < 15 ? 0xFFF5 : 1) + u8(0x20) + u8(0) + le32(64 | (65 << 7)) + le32(0));
    const qsizetype at = g.size() + 4;
    g += record(0x85, le32(0) + u8(0) + u8(0) + u8(unsigned(sheetName.size())) + sheetName);
    g += moreGlobals + record(0x0A, QByteArray());
    QByteArray s = record(0x0809, le16(0x0500) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC));
    s += record(0x204, cellHead(0, 0, 15) + le16(unsigned(label.size())) + label);
    s += moreCells + record(0x0A, QByteArray());
    QByteArray all = g + s;
    all.replace(at, 4, le32(uint32_t(g.size())));
    return all;
}

} // namespace

// ---------------------------------------------------------------------------
// Paths

// The programs write folders with "\" (and a trailing "\" before the name)
// and names in another case than the file on disk: the book opens, and a
// change is saved to that file rather than to a new one beside it.
TEST(XlsPaths, BackslashesAndCaseResolveToTheFileOnDisk)
{
    const QString dir = testenv::freshDir("paths");
    ASSERT_TRUE(QDir().mkpath(dir + "/Sub Dir"));
    const QString onDisk = dir + "/Sub Dir/UP.XLS";
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(onDisk, 1, h));
    ASSERT_EQ(1, XlsPutStr("first", "A1"));
    ASSERT_EQ(1, XlsCloseBook(-1));

    QString windowsDir = dir + "\\sub dir\\";
    windowsDir.replace('/', '\\');
    const QString asked = windowsDir + "up.xls";
    ASSERT_EQ(1, XlsReadBook(asked, h)) << lastError().toStdString();
    EXPECT_EQ("first", cellText("A1"));
    ASSERT_EQ(1, XlsCloseBook(-1));

    ASSERT_EQ(1, XlsOpenBook(asked, 0, h)) << lastError().toStdString();
    ASSERT_EQ(1, XlsPutStr("second", "A1"));
    ASSERT_EQ(1, XlsCloseBook(-1));
    // A new book under a name that exists in another case replaces that file.
    ASSERT_EQ(1, XlsOpenBook(dir + "/SUB DIR/Up.xls", 1, h));
    ASSERT_EQ(1, XlsPutStr("third", "B1"));
    ASSERT_EQ(1, XlsCloseBook(-1));

    EXPECT_EQ(QStringList{"UP.XLS"}, QDir(dir + "/Sub Dir").entryList(QDir::Files | QDir::Hidden));
    EXPECT_EQ(QStringList{"Sub Dir"}, QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
    const QJsonObject d = dump(onDisk);
    EXPECT_EQ("third", cell(d, 0, "B1").value("v").toString());
    closeAll();
}

// ---------------------------------------------------------------------------
// Sheets that are no worksheets

namespace {

// A book of a worksheet, a chart sheet (whose part holds the cached series
// values as number records, a font and a number format of the book) and a
// dialog sheet.
QByteArray chartBook()
{
    Biff8Book b;
    b.sheets.push_back({"Data", 0, bof8(0x10) + record(0x203, cellHead(0, 0, 15) + f64(1)) + eof()});
    QByteArray chart = bof8(0x20);
    chart += record(0x1060, le16(0x1D28) + le16(0x1104) + le16(200) + le16(0) + le16(6)); // font basis: Courier
    chart += record(0x1002, QByteArray(16, '\0'));
    chart += record(0x1033, QByteArray());
    chart += record(0x1065, le16(2));
    chart += record(0x203, cellHead(0, 0, 15) + f64(7.5));
    chart += record(0x203, cellHead(1, 0, 15) + f64(8.5));
    chart += record(0x1026, le16(6));   // text font: Courier
    chart += record(0x104E, le16(164)); // number format "0.0%"
    chart += record(0x1034, QByteArray());
    chart += eof();
    b.sheets.push_back({"Chart1", 2, chart});
    b.sheets.push_back({"Dialog1", 0, bof8(0x10) + record(0x81, le16(0x0411 | 0x0010)) + record(0x203, cellHead(0, 0, 15) + f64(3)) + eof()});
    return b.stream();
}

} // namespace

TEST(XlsSheetKinds, ChartAndDialogSheetsReadEmptyAndComeBackAsTheyWere)
{
    const QString dir = testenv::freshDir("charts");
    const QString path = dir + "/chart.xls";
    ASSERT_TRUE(writeXls(path, chartBook()));

    int32_t h = 0;
    ASSERT_EQ(1, XlsReadBook(path, h)) << lastError().toStdString();
    EXPECT_EQ("1", cellText("A1"));
    for (int sheet : {1, 2}) {
        ASSERT_EQ(1, XlsSheetNo(sheet));
        EXPECT_EQ("", cellText("A1")) << sheet;
        EXPECT_EQ("", cellText("A2")) << sheet;
    }
    ASSERT_EQ(1, XlsCloseBook(-1));

    ASSERT_EQ(1, XlsOpenBook(path, 0, h)) << lastError().toStdString();
    ASSERT_EQ(1, XlsSheetNo(1));
    EXPECT_EQ(0, XlsPutStr("x", "A1"));
    EXPECT_EQ(0, XlsPutDouble(1, "A1"));
    EXPECT_EQ(1, XlsPutSheetName("图表"));
    ASSERT_EQ(1, XlsSheetNo(0));
    ASSERT_EQ(1, XlsPutDouble(2, "A1"));
    ASSERT_EQ(1, XlsCloseBook(-1)) << lastError().toStdString();

    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    const QJsonArray list = d.value("sheet_list").toArray();
    ASSERT_EQ(3, list.size());
    const int types[] = {0, 2, 0}, bofs[] = {0x10, 0x20, 0x10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(types[i], list[i].toObject().value("type").toInt()) << i << QJsonDocument(list).toJson().toStdString();
        EXPECT_EQ(bofs[i], list[i].toObject().value("bof").toInt()) << i;
    }
    EXPECT_EQ(2, cell(d, 0, "A1").value("v").toDouble());

    // The chart's part is the one read, its font and number format still
    // naming "Courier" and "0.0%" in the new file.
    QString error;
    auto book = xls::Workbook::load(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ("图表", book->sheetName(1));
    xls::Sheet *chart = book->sheet(1);
    ASSERT_TRUE(chart);
    EXPECT_EQ(xls::SheetKind::Chart, chart->kind);
    EXPECT_EQ(nullptr, chart->cell(0, 0));
    const QJsonArray fonts = d.value("fonts").toArray();
    const QJsonObject formats = d.value("formats").toObject();
    int numbers = 0;
    for (const auto &[id, data] : recordsOf(chart->substream)) {
        if (id == 0x1060) {
            EXPECT_EQ("Courier", fonts.at(int(le16Of(data, 8))).toString());
        } else if (id == 0x1026) {
            EXPECT_EQ("Courier", fonts.at(int(le16Of(data, 0))).toString());
        } else if (id == 0x104E) {
            EXPECT_EQ("0.0%", formats.value(QString::number(le16Of(data, 0))).toString());
        }
        numbers += id == 0x203;
    }
    EXPECT_EQ(2, numbers);
    ASSERT_TRUE(book->sheet(2));
    EXPECT_EQ(xls::SheetKind::Dialog, book->sheet(2)->kind);
}

// ---------------------------------------------------------------------------
// Code pages of old books

TEST(XlsCodePages, OldBooksReadInTheirCodePageAndKeepTheirTexts)
{
    struct Case {
        int codePage;
        QByteArray name, label;
        QString expectedName, expectedLabel;
    } cases[] = {
        {1252, "Caf\xe9", QByteArray::fromHex("80203520936f6b94"), "Café", "€ 5 “ok”"},
        {32769, "Caf\xe9", QByteArray::fromHex("80203520936f6b94"), "Café", "€ 5 “ok”"},
        {932, QByteArray::fromHex("8ca990cf"), QByteArray::fromHex("8ca990cf8f91"), "見積", "見積書"},
        {10000, QByteArray::fromHex("4361668e"), "x", "Café", "x"},
        {1251, QByteArray::fromHex("cff0e8"), QByteArray::fromHex("cff0e8"), "При", "При"},
        {367, "plain", "text", "plain", "text"},
    };
    const QString dir = testenv::freshDir("codepages");
    for (const Case &c : cases) {
        const QString path = dir + QStringLiteral("/cp%1.xls").arg(c.codePage);
        ASSERT_TRUE(writeXls(path, biff5Book(c.codePage, c.name, c.label), "Book"));
        int32_t h = 0;
        ASSERT_EQ(1, XlsReadBook(path, h)) << c.codePage << ": " << lastError().toStdString();
        EXPECT_EQ(c.expectedName, currentBook()->sheetName(0)) << c.codePage;
        EXPECT_EQ(c.expectedLabel, currentBook()->value(*currentBook()->sheet(0), 0, 0).text) << c.codePage;
        ASSERT_EQ(1, XlsCloseBook(-1));

        // Changed and saved, the texts stay as they were.
        ASSERT_EQ(1, XlsOpenBook(path, 0, h)) << c.codePage << ": " << lastError().toStdString();
        ASSERT_EQ(1, XlsPutDouble(1, "B1"));
        ASSERT_EQ(1, XlsCloseBook(-1));
        const QJsonObject d = dump(path);
        EXPECT_EQ(c.expectedName, sheet(d, 0).value("name").toString()) << c.codePage;
        EXPECT_EQ(c.expectedLabel, cell(d, 0, "A1").value("v").toString()) << c.codePage;
    }

    // A code page no converter knows: refused, with a message.
    const QString unknown = dir + "/cp12345.xls";
    ASSERT_TRUE(writeXls(unknown, biff5Book(12345, "S", "x"), "Book"));
    int32_t h = 0;
    EXPECT_EQ(0, XlsReadBook(unknown, h));
    EXPECT_TRUE(lastError().contains("12345")) << lastError().toStdString();
    EXPECT_EQ(0, openBookCount());
}

// ---------------------------------------------------------------------------
// Records the library does not model

namespace {

// A sheet "Data" with formulas of shapes the library does not compile
// (E3*F3, a reference to the other sheet, a defined name, a shared formula
// over H3:H4), a header and footer, a comment on E3 whose text names the
// book's font 6, row 4 and columns E:F grouped in an outline, fitting to one
// page wide, centring on the page, panes frozen above row 3 and merged cells
// A1:C1; a sheet
// "Other"; a self-reference, the sheet list of formulas and the name "Rate"
// (Other!A1).
Biff8Book keptRecordsBook()
{
    Biff8Book b;
    b.afterSheetList += record(0x1AE, le16(2) + le16(0x0401));
    b.afterSheetList += record(0x17, le16(1) + le16(0) + le16(1) + le16(1));
    b.afterSheetList += record(0x18, le16(0) + u8(0) + u8(4) + le16(7) + le16(0) + le16(0) + QByteArray(4, '\0') + u8(0)
                                         + QByteArray("Rate") + u8(0x3A) + le16(0) + le16(0) + le16(0));
    QByteArray s = bof8(0x10);
    s += record(0x14, wide16("&C估价表"));
    s += record(0x15, wide16("&RPage &P"));
    s += record(0x81, le16(0x04C1 | 0x0100)); // fitted to pages
    s += record(0x83, le16(1));
    s += record(0xA1, le16(9) + le16(100) + le16(1) + le16(1) + le16(0) + le16(0) + le16(600) + le16(600) + f64(0.5)
                          + f64(0.5) + le16(1));       // one page wide, as many down as needed
    s += record(0x7D, le16(4) + le16(5) + le16(12 * 256) + le16(15) + le16(0x0100) + le16(0)); // E:F grouped
    s += record(0x208, le16(3) + le16(4) + le16(8) + le16(255) + le16(0) + le16(0) + le16(0x0101) + le16(15)); // row 4 grouped
    s += record(0x204, cellHead(0, 0, 15) + wide16("Title"));
    s += record(0x203, cellHead(2, 4, 15) + f64(2.5));
    s += record(0x203, cellHead(2, 5, 15) + f64(4));
    s += record(0x203, cellHead(3, 4, 15) + f64(3));
    s += record(0x203, cellHead(3, 5, 15) + f64(5));
    s += formula8(2, 6, 10, QByteArray::fromHex("44020004c0440200" "05c005"));     // G3 =E3*F3
    s += formula8(3, 6, 42, QByteArray::fromHex("5a0000000000001e020005"));       // G4 =Other!A1*2
    s += formula8(4, 6, 42, QByteArray::fromHex("43010000001e020005"));           // G5 =Rate*2
    s += formula8(2, 7, 6.5, QByteArray::fromHex("0102000700"));                  // H3:H4 =E+F, shared
    s += record(0x4BC, le16(2) + le16(3) + u8(7) + u8(7) + u8(0) + u8(2) + le16(11)
                           + QByteArray::fromHex("4c0000fdc04c0000fec003"));
    s += formula8(3, 7, 8, QByteArray::fromHex("0102000700"));
    // The comment: its object, its text ("Check this" in font 5), the note.
    s += record(0x5D, le16(0x15) + le16(0x12) + le16(0x19) + le16(1) + le16(0x4011) + QByteArray(12, '\0') + le16(0x0D)
                          + le16(0x16) + QByteArray(22, '\0') + le32(0));
    s += record(0x1B6, le16(0x0212) + le16(0) + QByteArray(6, '\0') + le16(10) + le16(16) + le16(0) + le16(0));
    s += record(0x3C, u8(0) + QByteArray("Check this"));
    s += record(0x3C, le16(0) + le16(6) + le32(0) + le16(10) + le16(0) + le32(0));
    s += record(0x1C, le16(2) + le16(4) + le16(0) + le16(1) + le16(6) + u8(0) + QByteArray("Tester") + u8(0));
    // The window: frozen above row 3, selected.
    s += record(0x23E, le16(0x06B6 | 0x0008 | 0x0100) + le16(0) + le16(0) + le16(0x40) + le16(0) + le16(0) + le16(0) + le32(0));
    s += record(0x41, le16(0) + le16(2) + le16(2) + le16(0) + u8(2) + u8(0));
    s += record(0xE5, le16(1) + le16(0) + le16(0) + le16(0) + le16(2));
    s += eof();
    b.sheets.push_back({"Data", 0, s});
    // Selected too in the file: written back not selected, so that the book
    // does not open with its sheets grouped.
    b.sheets.push_back({"Other", 0, bof8(0x10) + record(0x203, cellHead(0, 0, 15) + f64(21))
                                        + record(0x23E, le16(0x06B6) + QByteArray(16, '\0')) + eof()});
    return b;
}

} // namespace

TEST(XlsKeptRecords, FormulasNamesMergedCellsCommentsAndHeadersSurviveAChange)
{
    const QString dir = testenv::freshDir("kept");
    const QString path = dir + "/kept.xls";
    ASSERT_TRUE(writeXls(path, keptRecordsBook().stream()));
    const QJsonObject before = dump(path);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ("Check this", sheet(before, 0).value("notes").toObject().value("E3").toString());

    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 0, h)) << lastError().toStdString();
    EXPECT_EQ("10", cellText("G3")); // the stored result
    EXPECT_EQ("8", cellText("H4"));
    ASSERT_EQ(1, XlsPutStr("changed", "A5"));
    ASSERT_EQ(1, XlsPutFunc("=SUM(E3:F4)", 0, "E6"));
    ASSERT_EQ(1, XlsAddSheet(1));
    ASSERT_EQ(1, XlsCloseBook(-1)) << lastError().toStdString();

    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    const QJsonObject data = sheet(d, 0);
    const QJsonObject tokens = data.value("tokens").toObject();
    EXPECT_EQ("44020004c044020005c005", tokens.value("G3").toString());
    EXPECT_EQ("5a0000000000001e020005", tokens.value("G4").toString());
    EXPECT_EQ("43010000001e020005", tokens.value("G5").toString());
    // The shared formula, as each of its cells holds it.
    EXPECT_EQ("44020004c044020005c003", tokens.value("H3").toString());
    EXPECT_EQ("44030004c044030005c003", tokens.value("H4").toString());
    const struct {
        const char *ref;
        double value;
    } values[] = {{"G3", 10}, {"G4", 42}, {"G5", 42}, {"H3", 6.5}, {"H4", 8}, {"E6", 14.5}};
    for (const auto &v : values)
        EXPECT_EQ(v.value, cell(d, 0, v.ref).value("v").toDouble()) << v.ref;
    EXPECT_EQ("changed", cell(d, 0, "A5").value("v").toString());
    EXPECT_EQ("Title", cell(d, 0, "A1").value("v").toString());

    EXPECT_EQ(QJsonArray({QJsonArray({0, 1, 0, 3})}), data.value("merged").toArray());
    EXPECT_TRUE(data.value("frozen").toBool());
    EXPECT_EQ(QJsonArray({2, 0}), data.value("split").toArray());
    EXPECT_TRUE(data.value("selected").toBool());
    EXPECT_FALSE(sheet(d, 1).value("selected").toBool());
    EXPECT_EQ("&C估价表", data.value("page").toObject().value("header").toString());
    EXPECT_EQ(0x04C1 | 0x0100, data.value("page").toObject().value("options").toInt());
    EXPECT_EQ(QJsonArray({1, 0}), data.value("page").toObject().value("fit").toArray());
    EXPECT_EQ(1, data.value("outline_rows").toObject().value("4").toInt());
    EXPECT_EQ(1, data.value("cols").toObject().value("F").toObject().value("outline").toInt());
    EXPECT_EQ("&RPage &P", data.value("page").toObject().value("footer").toString());
    EXPECT_EQ("Check this", data.value("notes").toObject().value("E3").toString());
    EXPECT_EQ(QJsonArray({"Courier"}), data.value("note_fonts").toObject().value("E3").toArray());

    // The name and the sheet reference still land on Other!A1.
    const QJsonArray names = d.value("names").toArray();
    ASSERT_EQ(1, names.size());
    EXPECT_EQ("Rate", names[0].toObject().value("name").toString());
    EXPECT_EQ(QJsonArray({1, 0, 1, 0, 1}), names[0].toObject().value("area").toArray());
    const QJsonArray ext = d.value("externsheets").toArray();
    ASSERT_EQ(1, ext.size());
    EXPECT_EQ(QJsonArray({0, 1, 1}), ext[0].toArray());
    EXPECT_EQ(3, d.value("sheets").toArray().size());
}

// A book python3-xlwt wrote: formulas it compiled itself (a product, a
// reference to another sheet, a sum), merged cells, a header and footer.
TEST(XlsKeptRecords, BookWrittenByAnotherProgramSurvivesAChange)
{
    const QString dir = testenv::freshDir("xlwt");
    const QString path = dir + "/other.xls";
    ASSERT_TRUE(writeWithXlwt("wb = xlwt.Workbook(encoding='utf-8')\n"
                              "ws = wb.add_sheet('Data')\n"
                              "other = wb.add_sheet('Other')\n"
                              "ws.write_merge(0, 0, 0, 2, 'Title across')\n"
                              "ws.write(2, 4, 2.5)\n"
                              "ws.write(2, 5, 4)\n"
                              "ws.write(2, 6, xlwt.Formula('E3*F3'))\n"
                              "ws.write(3, 6, xlwt.Formula('Other!A1*2'))\n"
                              "ws.write(4, 6, xlwt.Formula('SUM(E3:F3)'))\n"
                              "ws.header_str = b'&CAppraisal &P'\n"
                              "ws.footer_str = b'Page &P of &N'\n"
                              "other.write(0, 0, 21)\n"
                              "wb.save(sys.argv[1])\n",
                              path));
    const QJsonObject before = dump(path);
    ASSERT_FALSE(before.isEmpty());
    const QJsonObject tokensBefore = sheet(before, 0).value("tokens").toObject();
    ASSERT_FALSE(tokensBefore.value("G3").toString().isEmpty());

    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 0, h)) << lastError().toStdString();
    ASSERT_EQ(1, XlsPutStr("changed", "A5"));
    ASSERT_EQ(1, XlsCloseBook(-1)) << lastError().toStdString();

    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    const QJsonObject data = sheet(d, 0);
    const QJsonObject tokens = data.value("tokens").toObject();
    EXPECT_EQ(tokensBefore.value("G3"), tokens.value("G3"));
    EXPECT_EQ(tokensBefore.value("G4"), tokens.value("G4"));
    EXPECT_EQ("=SUM(E3:F3)", data.value("formulas").toObject().value("G5").toString());
    EXPECT_EQ(6.5, cell(d, 0, "G5").value("v").toDouble());
    EXPECT_EQ("changed", cell(d, 0, "A5").value("v").toString());
    EXPECT_EQ("Title across", cell(d, 0, "A1").value("v").toString());
    EXPECT_EQ(QJsonArray({QJsonArray({0, 1, 0, 3})}), data.value("merged").toArray());
    EXPECT_EQ("&CAppraisal &P", data.value("page").toObject().value("header").toString());
    EXPECT_EQ("Page &P of &N", data.value("page").toObject().value("footer").toString());
    // The reference to the other sheet goes through the carried sheet list.
    const QString g4 = tokens.value("G4").toString();
    ASSERT_TRUE(g4.startsWith("3a") || g4.startsWith("5a") || g4.startsWith("7a")) << g4.toStdString();
    const int ixti = QByteArray::fromHex(g4.mid(2, 4).toLatin1()).at(0);
    const QJsonArray ext = d.value("externsheets").toArray().at(ixti).toArray();
    EXPECT_EQ(1, ext.at(1).toInt());
    EXPECT_EQ(1, ext.at(2).toInt());
}

// Books that cannot be written back without losing part of what they hold
// are refused for changing, with the reason, and left as they were; they
// still open to be read.
TEST(XlsKeptRecords, BooksThatCannotBeKeptWholeAreRefusedForChanging)
{
    Biff8Book macro;
    macro.sheets.push_back({"Data", 0, bof8(0x10) + record(0x203, cellHead(0, 0, 15) + f64(1)) + eof()});
    macro.sheets.push_back({"Macro1", 1, bof8(0x40) + record(0x203, cellHead(0, 0, 15) + f64(2)) + eof()});
    Biff8Book array;
    array.sheets.push_back({"Data", 0, bof8(0x10) + record(0x203, cellHead(0, 0, 15) + f64(1))
                                             + formula8(0, 1, 1, QByteArray::fromHex("0100000100"))
                                             + record(0x221, le16(0) + le16(0) + u8(1) + u8(1) + le16(0) + le32(0) + le16(5)
                                                                 + QByteArray::fromHex("4400000000"))
                                             + eof()});
    struct Case {
        const char *name;
        QByteArray stream;
        const char *streamName;
        const char *why;
    } cases[] = {
        {"macro.xls", macro.stream(), "Workbook", "macro"},
        {"array.xls", array.stream(), "Workbook", "array"},
        {"names5.xls", biff5Book(1252, "S", "1", record(0x18, le16(0) + u8(0) + u8(1) + le16(0) + le16(0) + le16(0) + QByteArray(4, '\0') + QByteArray("N"))),
         "Book", "names"},
        {"formula5.xls", biff5Book(1252, "S", "1", {}, record(0x06, cellHead(1, 0, 15) + f64(3) + le16(0) + le32(0) + le16(7)
                                                                          + QByteArray::fromHex("440000c000" "1e0300") + u8(0x05))),
         "Book", "formula"},
    };
    const QString dir = testenv::freshDir("refused");
    for (const Case &c : cases) {
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(writeXls(path, c.stream, c.streamName));
        const QByteArray bytes = testenv::readFile(path);
        int32_t h = 0;
        EXPECT_EQ(0, XlsOpenBook(path, 0, h)) << c.name;
        EXPECT_TRUE(lastError().contains(c.why)) << c.name << ": " << lastError().toStdString();
        EXPECT_EQ(0, openBookCount());
        EXPECT_EQ(bytes, testenv::readFile(path)) << c.name;
        ASSERT_EQ(1, XlsReadBook(path, h)) << c.name << ": " << lastError().toStdString();
        EXPECT_EQ("1", cellText("A1")) << c.name;
        ASSERT_EQ(1, XlsCloseBook(-1));
        // The model will not write it either.
        QString error;
        auto book = xls::Workbook::load(path, &error);
        ASSERT_TRUE(book) << c.name;
        EXPECT_FALSE(book->save(dir + "/copy.xls", &error)) << c.name;
        EXPECT_TRUE(error.contains(c.why)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir + "/copy.xls")) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Hostile files

namespace {

// About 70 KB: 4096 sheets in the sheet list, all pointing at one sheet that
// holds a cell in the last row.
QByteArray sharedSheetBomb()
{
    QByteArray g = bof8(0x0005);
    std::vector<qsizetype> at;
    for (int i = 0; i < 4096; ++i) {
        at.push_back(g.size() + 4);
        const QByteArray name = QByteArray::number(i);
        g += record(0x85, le32(0) + u8(0) + u8(0) + u8(unsigned(name.size())) + u8(0) + name);
    }
    g += eof();
    const uint32_t sheetAt = uint32_t(g.size());
    for (qsizetype a : at)
        g.replace(a, 4, le32(sheetAt));
    return g + bof8(0x10) + record(0x203, cellHead(65535, 255, 0) + f64(1)) + eof();
}

} // namespace

TEST(XlsHostile, SheetListPointingAtOneSheetIsRefusedWithoutExhaustingMemory)
{
    const QByteArray stream = sharedSheetBomb();
    ASSERT_LT(stream.size(), 100 * 1024);
    const QString path = testenv::freshDir("hostile") + "/bomb.xls";
    ASSERT_TRUE(writeXls(path, stream));
    int32_t h = 0;
    EXPECT_EQ(0, XlsReadBook(path, h));
    EXPECT_FALSE(lastError().isEmpty());
    EXPECT_EQ(0, XlsOpenBook(path, 0, h));
    EXPECT_EQ(0, openBookCount());
}

// Rows are kept by what a sheet holds: many sheets each with one cell in the
// last row and column read without reserving room for the rows before.
TEST(XlsHostile, CellsInTheLastRowOfManySheets)
{
    Biff8Book b;
    for (int i = 0; i < 2000; ++i)
        b.sheets.push_back({QString::number(i), 0, bof8(0x10) + record(0x203, cellHead(65535, 255, 15) + f64(i)) + eof()});
    QString error;
    auto book = xls::Workbook::fromStream(b.stream(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    for (int i = 0; i < book->sheetCount(); i += 1) {
        xls::Sheet *s = book->sheet(i);
        ASSERT_TRUE(s) << i;
        ASSERT_EQ(1u, s->rows.size());
        EXPECT_EQ(i, book->value(*s, 65535, 255).number);
    }
}

namespace {

// 2000 sheets whose parts nest one inside the next: sheet i begins with the
// i-th of 2000 BOF records in a row, and the last holds an embedded part of
// 60 KB. Each sheet's part ends where the next one's begins, so the 60 KB
// are carried once, not 2000 times.
QByteArray nestedSheetParts()
{
    Biff8Book b;
    for (int i = 0; i < 2000; ++i)
        b.sheets.push_back({QString::number(i), 0, bof8(0x10)});
    QByteArray payload = bof8(0x20);
    for (int i = 0; i < 600; ++i)
        payload += record(0x1002, QByteArray(96, char(i)));
    payload += eof() + record(0x203, cellHead(0, 0, 15) + f64(1));
    for (int i = 0; i < 2000; ++i)
        payload += eof();
    b.sheets.back().records += payload;
    return b.stream();
}

} // namespace

TEST(XlsHostile, OverlappingSheetPartsAreReadOnce)
{
    const QByteArray stream = nestedSheetParts();
    QString error;
    auto book = xls::Workbook::fromStream(stream, &error);
    ASSERT_TRUE(book) << error.toStdString();
    qsizetype carried = 0;
    for (int i = 0; i < book->sheetCount(); ++i) {
        xls::Sheet *s = book->sheet(i);
        ASSERT_TRUE(s) << i;
        carried += s->kept.drawing.size() + s->substream.size();
    }
    EXPECT_LE(carried, stream.size());
    EXPECT_EQ(1, book->value(*book->sheet(1999), 0, 0).number);
    // Sheets cut short by the next one's part cannot be written back whole.
    EXPECT_FALSE(book->keepProblem().isEmpty());
}

// Writes these fixtures into the fuzz target's seed corpus when
// NUSK_WRITE_XLS_CORPUS names a folder.
TEST(XlsCorpus, WriteForeignSeeds)
{
    const QString out = qEnvironmentVariable("NUSK_WRITE_XLS_CORPUS");
    if (out.isEmpty())
        GTEST_SKIP() << "set NUSK_WRITE_XLS_CORPUS to write the seeds";
    QDir().mkpath(out);
    ASSERT_TRUE(testenv::writeFile(out + "/shared_sheet_bomb.stream", sharedSheetBomb()));
    ASSERT_TRUE(testenv::writeFile(out + "/chart_dialog.stream", chartBook()));
    ASSERT_TRUE(testenv::writeFile(out + "/kept_records.stream", keptRecordsBook().stream()));
    ASSERT_TRUE(testenv::writeFile(out + "/nested_sheet_parts.stream", nestedSheetParts()));
    ASSERT_TRUE(testenv::writeFile(out + "/biff5_cp932.stream",
                                   biff5Book(932, QByteArray::fromHex("8ca990cf"), QByteArray::fromHex("8ca990cf8f91"))));
}
