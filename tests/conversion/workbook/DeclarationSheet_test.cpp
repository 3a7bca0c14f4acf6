#include "conversion/workbook/DeclarationSheet.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/SheetReaders.h"
#include "conversion/workbook/TableSheetFrame.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "tests/conversion/workbook/project_fixture.h"
#include "tests/platform/xlscrt/xlrd_dump.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace lirvane;
using fixture::Col;

namespace {


// xlrd's horizontal positions and line style.
constexpr int kLeft = 1, kCentre = 2, kRight = 3, kAcross = 6;
constexpr int kXlrdHair = 7;

class DeclarationSheet : public fixture::ProjectTest {
protected:
    static inline const QString kCode = QStringLiteral("Table03-02");
    // The export writes job k on sheet k + 5, which the import reads with table k + 2.
    static constexpr qint16 kSheet = 5;
    static constexpr qint16 kDeclarationType = 1;

    void SetUp() override
    {
        ProjectTest::SetUp();
        // Key text (two caption lines), totalled amount, date (three lines),
        // and a column after the one that ends a declaration layout.
        auto cols = fixture::columns(kCode, {Col{"资产\\名称", "8", "20", "", "", "F1", "6"},
                                             Col{"账面价值", "5", "", "2", "2", "F2", ""},
                                             Col{"购置\\日期\\(年月日)", "7", "", "", "", "F3", "1"},
                                             Col{"备用", "8", "4", "", "", "F4", ""}});
        const char *widths[] = {"300", "200", "150", "100"};
        const char *aligns[] = {"0", "2", "1", "0"};
        for (size_t i = 0; i < cols.size(); ++i) {
            cols[i].printWidth = QString::fromLatin1(widths[i]);
            cols[i].printPosition = QString::fromLatin1(aligns[i]);
        }
        dao::Database db = fixture::makeProject(dir + "P.mdb", cols);
        fixture::createDetailTable(db, kCode);
        db.close();
        job.TableName = kCode;
        job.Title = QStringLiteral("固定资产清查评估申报表");
        job.SheetName = QStringLiteral("表3-2");
        job.TableType = kDeclarationType;
        G_Tables.resize(kSheet - 3 + 1);
        G_Tables[kSheet - 3] = std::make_unique<clsTable>();
        G_Tables[kSheet - 3]->SetTableName(kCode);
        G_Tables[kSheet - 3]->SetTableType(kDeclarationType);
        path = dir + "book.xls";
    }
    void TearDown() override
    {
        XlsCloseBook(XLS_CURRENT_BOOK);
        G_Tables.clear();
        ProjectTest::TearDown();
    }
    // Writes the sheet of cols into a fresh book of five sheets before it.
    bool write(std::vector<ColumnDef> &cols, QString *fault = nullptr)
    {
        int32_t h = 0;
        EXPECT_EQ(1, XlsOpenBook(path, 1, h));
        XlsAddSheet(5);
        const bool ok = WriteDeclarationSheet(h, job, cols, kSheet, nullptr, fault);
        EXPECT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
        return ok;
    }
    ColumnLayout exportLayout()
    {
        ColumnLayout l;
        EXPECT_EQ(4, ReadColumnLayout(kCode, "P.mdb", l, kDeclarationType, kDeclarationRun));
        return l;
    }
    QJsonObject cell(const QString &ref) { return xlstest::cell(dumped, kSheet, ref); }

    TableJob job;
    QString path;
    QJsonObject dumped;
};

// The layout of the fixture: number column, key, amount, date; the remarks
// column is E.
TEST_F(DeclarationSheet, FormOfAFixtureTable)
{
    ColumnLayout layout = exportLayout();
    ASSERT_EQ(4u, layout.Columns.size());
    ASSERT_TRUE(write(layout.Columns));
    // The captions got their line feeds.
    EXPECT_EQ(QStringLiteral("资产\n名称"), layout.Columns[1].Caption);
    dumped = xlstest::dump(path);
    const QJsonObject sh = xlstest::sheet(dumped, kSheet);
    EXPECT_EQ(job.SheetName, sh["name"].toString());

    struct Case {
        const char *ref;
        const char *type;   // xlrd's cell type
        QString value;      // text, or the number as text
        int h;              // horizontal position
        const char *fmt;
    };
    const QByteArray amountFormat = "###,###,###,##0.00;-###,###,###,##0.00;\"\"";
    const Case cases[] = {
        {"A1", "text", kCode, kCentre, "@"},
        {"B1", "text", "1", kCentre, "@"},
        {"C1", "text", "1", kCentre, "@"},   // over the totalled column
        {"A2", "text", "A", kCentre, "@"},
        {"E2", "text", "E", kCentre, "@"},
        {"A3", "text", job.Title, kAcross, "@"},
        {"E4", "text", job.SheetName, kRight, "@"},
        {"E5", "text", QStringLiteral("共1页第1页"), kRight, "@"},
        {"A6", "text", QStringLiteral("资产占有单位(公章)"), kLeft, "@"},
        {"E6", "text", QStringLiteral("金额单位: 人民币元"), kRight, "@"},
        {"A7", "text", QStringLiteral("序号"), kCentre, "@"},
        {"B7", "text", QStringLiteral("资产\n名称"), kCentre, "@"},
        {"C7", "text", QStringLiteral("账面价值"), kCentre, amountFormat.constData()},
        {"D7", "text", QStringLiteral("购置\n日期\n(年月日)"), kCentre, "yyyy-mm-dd"},
        {"E7", "text", QStringLiteral("备注"), kCentre, "@"},
        {"B8", "blank", "", kLeft, "@"},
        {"C27", "blank", "", kRight, amountFormat.constData()},
        {"D15", "blank", "", kCentre, "yyyy-mm-dd"},
        {"E27", "blank", "", kLeft, "@"},
        {"A28", "text", QStringLiteral("小 计"), kCentre, "@"},
        {"A29", "text", QStringLiteral("合 计"), kCentre, "@"},
        {"C28", "number", "0", kRight, amountFormat.constData()},
        {"C29", "number", "0", kRight, amountFormat.constData()},
        {"B29", "blank", "", kLeft, "@"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        const QJsonObject x = cell(QString::fromLatin1(c.ref));
        EXPECT_EQ(QString::fromLatin1(c.type), x["t"].toString());
        if (x["t"].toString() == "number")
            EXPECT_EQ(c.value.toDouble(), x["v"].toDouble());
        else
            EXPECT_EQ(c.value, x["v"].toString());
        EXPECT_EQ(c.h, x["h"].toInt());
        EXPECT_EQ(QString::fromUtf8(c.fmt), x["fmt"].toString());
        EXPECT_EQ(1, x["va"].toInt());
        EXPECT_EQ(1, x["shrink"].toInt());
        const int row = QString::fromLatin1(c.ref).mid(1).toInt();
        const int line = row >= 7 ? kXlrdHair : 0;
        EXPECT_EQ(QJsonArray({line, line, line, line}), x["border"].toArray());
        EXPECT_EQ(row == 7 ? 1 : 0, x["wrap"].toInt());
    }
    // No marks over columns that are not totalled, no sums under them.
    for (const char *ref : {"D1", "E1", "B28", "D28", "E28", "D29"})
        EXPECT_NE("text", cell(QString::fromLatin1(ref))["t"].toString()) << ref;
    EXPECT_EQ(QStringLiteral("=SUM(C8:C27)"), sh["formulas"].toObject()["C28"].toString());
    EXPECT_EQ(QStringLiteral("=SUM(C28)"), sh["formulas"].toObject()["C29"].toString());

    // Fonts: title 18 pt bold, footer 10 pt black in the book's font.
    EXPECT_EQ(18.0, cell("A3")["size"].toDouble());
    EXPECT_TRUE(cell("A3")["bold"].toBool());
    EXPECT_FALSE(cell("A1")["bold"].toBool());
    for (const char *ref : {"A30", "A31"}) {
        const QJsonObject x = cell(QString::fromLatin1(ref));
        EXPECT_EQ(QStringLiteral("宋体"), x["font"].toString()) << ref;
        EXPECT_EQ(10.0, x["size"].toDouble()) << ref;
        EXPECT_EQ(8, x["colour"].toInt()) << ref;
        EXPECT_EQ(0, x["ul"].toInt()) << ref;
        EXPECT_EQ(0, x["h"].toInt()) << ref;
        EXPECT_EQ(QJsonArray({0, 0, 0, 0}), x["border"].toArray()) << ref;
    }
    EXPECT_EQ(QStringLiteral("资产占有单位填表人:"), cell("A30")["v"].toString());
    EXPECT_EQ(QStringLiteral("填表日期:           年      月      日"), cell("A31")["v"].toString());
    EXPECT_TRUE(cell("A32").isEmpty());

    // Heights in twips: marks 1 pt, title 27 pt, captions three lines of 15 pt.
    const QJsonObject rows = sh["rows"].toObject();
    EXPECT_EQ(20, rows["1"].toInt());
    EXPECT_EQ(20, rows["2"].toInt());
    EXPECT_EQ(540, rows["3"].toInt());
    EXPECT_EQ(900, rows["7"].toInt());
    EXPECT_FALSE(rows.contains("8"));

    // Widths 10, 30, 20, 15 and 40 characters (in 1/256 of a character).
    const QJsonObject cols = sh["cols"].toObject();
    const int widths[] = {10, 30, 20, 15, 40};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(widths[i] * 256, cols[ColumnLetter(i)].toObject()["width"].toInt()) << i;

    // A4 landscape at 100 %, margins 15, 15, 20 and 5 mm.
    const QJsonObject page = sh["page"].toObject();
    EXPECT_EQ(9, page["paper"].toInt());
    EXPECT_EQ(100, page["scale"].toInt());
    EXPECT_FALSE(page["portrait"].toBool());
    EXPECT_DOUBLE_EQ(15, page["left"].toDouble());
    EXPECT_DOUBLE_EQ(15, page["right"].toDouble());
    EXPECT_DOUBLE_EQ(20, page["top"].toDouble());
    EXPECT_DOUBLE_EQ(5, page["bottom"].toDouble());
}

// The form, filled in as the asset holder would, reads back through the
// declaration import into the table's rows.
TEST_F(DeclarationSheet, FilledFormReadsBackIntoTheTable)
{
    ColumnLayout layout = exportLayout();
    ASSERT_TRUE(write(layout.Columns));
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 0, h));
    XlsSheetNo(kSheet);
    XlsPutStr("1", "A8");
    XlsPutStr(QStringLiteral("车床"), "B8");
    XlsPutDouble(1234.5, "C8");
    XlsPutStr("2", "A27");
    XlsPutStr(QStringLiteral("铣床"), "B27");
    XlsPutDouble(-20, "C27");
    XlsPutStr(QStringLiteral("不读"), "B28"); // the subtotal row is no input row
    ASSERT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));

    ColumnLayout import;
    ASSERT_EQ(4, ReadColumnLayout(kCode, "P.mdb", import, kDeclarationType, kDeclarationRun, true));
    ASSERT_EQ(1, XlsReadBook(path, h));
    SheetReadOutcome outcome;
    ASSERT_TRUE(ReadDeclarationSheet(h, import, kSheet, dir, "P.mdb", &outcome));
    EXPECT_EQ(2, outcome.rowsWritten);
    EXPECT_EQ(QStringLiteral("车床|1234.5|/铣床|-20|"),
              fixture::tableText(dir, "P.mdb", kCode, {"F1", "F2", "F3"}));
}

// A table without totals or caption breaks: row 1 holds only A1 and B1,
// rows 28 and 29 only their labels, row 7 keeps the default height.
TEST_F(DeclarationSheet, TableWithoutTotalsOrLineBreaks)
{
    std::vector<ColumnDef> cols(3);
    const char *widths[] = {"100", "250.7", "0"};
    for (size_t i = 0; i < cols.size(); ++i) {
        cols[i].Caption = QStringLiteral("列") + QString::number(i);
        cols[i].Width = QString::fromLatin1(widths[i]);
        cols[i].Align = QStringLiteral("9"); // sets no position
        cols[i].Format = QStringLiteral("@");
    }
    ASSERT_TRUE(write(cols));
    dumped = xlstest::dump(path);
    const QJsonObject sh = xlstest::sheet(dumped, kSheet);
    for (const char *ref : {"C1", "D1", "B28", "C28", "B29", "C29"})
        EXPECT_NE("text", cell(QString::fromLatin1(ref))["t"].toString()) << ref;
    EXPECT_TRUE(sh["formulas"].toObject().isEmpty());
    EXPECT_EQ(QStringLiteral("小 计"), cell("A28")["v"].toString());
    EXPECT_FALSE(sh["rows"].toObject().contains("7"));
    EXPECT_EQ(0, cell("B8")["h"].toInt());     // unset by "9"
    EXPECT_EQ(kLeft, cell("D8")["h"].toInt()); // the remarks column
    // S = 100 + 250 + 0 + 400 = 750: widths 15.4 -> 15, 38.6 -> 39, 0 (hidden), 61.6 -> 62.
    const QJsonObject w = sh["cols"].toObject();
    EXPECT_EQ(15 * 256, w["A"].toObject()["width"].toInt());
    EXPECT_EQ(39 * 256, w["B"].toObject()["width"].toInt());
    EXPECT_TRUE(w["C"].toObject()["hidden"].toBool() || w["C"].toObject()["width"].toInt() == 0);
    EXPECT_EQ(62 * 256, w["D"].toObject()["width"].toInt());
}

// Columns that cannot be laid out are refused with a message before
// anything is written.
TEST_F(DeclarationSheet, ColumnsThatCannotBeLaidOutAreRefused)
{
    struct Case {
        const char *name;
        int entries;
        const char *badWidth; // one width of this text, or none
    };
    const Case cases[] = {
        {"26 entries and the remarks pass Z", 26, nullptr},
        {"a print width that is no number", 3, "abc"},
        {"print widths past the 16-bit sum", 3, "40000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ColumnDef> cols(size_t(c.entries));
        for (ColumnDef &d : cols)
            d.Width = QStringLiteral("100");
        if (c.badWidth)
            cols[1].Width = QString::fromLatin1(c.badWidth);
        QString fault;
        EXPECT_FALSE(write(cols, &fault));
        EXPECT_FALSE(fault.isEmpty());
        dumped = xlstest::dump(path);
        EXPECT_TRUE(cell("A1").isEmpty());
        EXPECT_NE(job.SheetName, xlstest::sheet(dumped, kSheet)["name"].toString());
    }
    // 25 entries and the remarks column fill A to Z.
    std::vector<ColumnDef> cols(25);
    for (ColumnDef &d : cols)
        d.Width = QStringLiteral("100");
    ASSERT_TRUE(write(cols));
    dumped = xlstest::dump(path);
    EXPECT_EQ(QStringLiteral("Z"), cell("Z2")["v"].toString());
    EXPECT_EQ(QStringLiteral("备注"), cell("Z7")["v"].toString());
}

// Under the general chart the sheet of "Table07-01" carries its layout's
// codes and items in columns A and B of the input rows; under chart 1 it
// carries none.
TEST_F(DeclarationSheet, Table0701PrefilledUnderTheGeneralChartOnly)
{
    SetCaptionFillers(
        [](const QString &, CaptionGrid &grid) {
            grid.Redim(3);
            for (int r = 0; r < 3; ++r) {
                grid.SetCell(r, 1, QString::number(r + 1));
                grid.SetCell(r, 2, QStringLiteral("项目%1").arg(r + 1));
            }
        },
        nullptr);
    const qint32 chart = G_ChartCode;
    for (qint32 code : {0, 1}) {
        SCOPED_TRACE(code);
        G_ChartCode = code;
        clsTable table;
        table.SetTableName(QStringLiteral("Table07-01"));
        table.SetTableType(kDeclarationType);
        table.InitTableCaption(3);
        std::vector<ColumnDef> cols(4);
        for (ColumnDef &d : cols)
            d.Width = QStringLiteral("100");
        int32_t h = 0;
        ASSERT_EQ(1, XlsOpenBook(path, 1, h));
        XlsAddSheet(5);
        ASSERT_TRUE(WriteDeclarationSheet(h, job, cols, kSheet, &table));
        ASSERT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
        dumped = xlstest::dump(path);
        if (code == 0) {
            EXPECT_EQ("3", cell("A10")["v"].toString());
            EXPECT_EQ(QStringLiteral("项目1"), cell("B8")["v"].toString());
            EXPECT_EQ(QStringLiteral("项目3"), cell("B10")["v"].toString());
        } else {
            EXPECT_NE("text", cell("A8")["t"].toString());
            EXPECT_NE("text", cell("B8")["t"].toString());
        }
        EXPECT_EQ(QString(), cell("A11")["v"].toString());
        EXPECT_NE("text", cell("C8")["t"].toString());
        EXPECT_EQ(QStringLiteral("小 计"), cell("A28")["v"].toString());
    }
    G_ChartCode = chart;
    SetCaptionFillers(nullptr, nullptr);
}

} // namespace
