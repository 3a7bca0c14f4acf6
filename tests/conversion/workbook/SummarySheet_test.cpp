#include "conversion/workbook/SummarySheet.h"

#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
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
constexpr qint16 kSummaryType = 3;

// The sheet row of a cell name ("B12" -> 12).
int rowOf(const QString &name)
{
    qsizetype i = 0;
    while (i < name.size() && name.at(i).isLetter())
        ++i;
    return name.mid(i).toInt();
}

// Summary sheets of a project whose summary tables all have the same four
// columns (item, book value over two caption lines, appraised value,
// change), "Table02" with its number column in front, written the way a
// declaration step writes them: layout read from the project, the table's
// rows laid out by the chart's real layouts, one sheet appended after the
// template's five.
class SummarySheet : public fixture::ProjectTest {
protected:
    static constexpr qint16 kSheet = 5;
    // Print widths of the own columns.
    static constexpr const char *kWidths[] = {"300", "200", "100", "50"};

    void SetUp() override
    {
        ProjectTest::SetUp();
        InstallCaptionFillers();
        chart = G_ChartCode;
        // Tables at every position the layouts look up, each with a title of
        // its own, so that the items built from child titles are not empty.
        G_Tables.resize(100);
        for (int p = 1; p < 100; ++p) {
            G_Tables[size_t(p)] = std::make_unique<clsTable>();
            G_Tables[size_t(p)]->SetTableName(QStringLiteral("Child%1").arg(p));
            G_Tables[size_t(p)]->SetSzCaption(1, QStringLiteral("子表%1").arg(p));
            G_Tables[size_t(p)]->SetSzCaption(3, QStringLiteral("明细%1").arg(p));
        }
        std::vector<catalogue::TableColInfRow> rows;
        for (const char *code : {"Table02", "Table03", "Table04", "Table11", "Table12", "Table99"}) {
            auto cols = fixture::columns(QString::fromLatin1(code),
                                         {Col{"项  目", "8", "40", "", "", "F1", ""},
                                          Col{"账面\\价值", "5", "", "2", "2", "F2", ""},
                                          Col{"评估价值", "5", "", "2", "2", "F3", ""},
                                          Col{"增减值", "5", "", "0", "", "F4", "1"}});
            const char *aligns[] = {"0", "2", "2", "9"};
            for (size_t i = 0; i < cols.size(); ++i) {
                cols[i].printWidth = QString::fromLatin1(kWidths[i]);
                cols[i].printPosition = QString::fromLatin1(aligns[i]);
            }
            rows.insert(rows.end(), cols.begin(), cols.end());
        }
        fixture::makeProject(dir + "P.mdb", rows).close();
        path = dir + "book.xls";
    }
    void TearDown() override
    {
        XlsCloseBook(XLS_CURRENT_BOOK);
        G_Tables.clear();
        G_ChartCode = chart;
        SetCaptionFillers(nullptr, nullptr);
        ProjectTest::TearDown();
    }

    // The export layout of code and its table laid out under chart.
    void prepare(qint32 chartCode, const QString &code)
    {
        G_ChartCode = chartCode;
        layout = ColumnLayout{};
        ASSERT_GT(ReadColumnLayout(code, "P.mdb", layout, kSummaryType, kDeclarationRun), 0);
        table = clsTable{};
        table.SetTableName(code);
        table.SetTableType(kSummaryType);
        table.InitTableCaption(qint16(layout.Columns.size() - 1));
        job = TableJob{code, QStringLiteral("%1 汇总表").arg(code), QStringLiteral("表%1").arg(code.mid(5)),
                       kSummaryType, 0, 0};
    }
    // Writes cols on sheet 5 of a fresh book and reads the book back.
    bool write(std::vector<ColumnDef> &cols, QString *fault = nullptr)
    {
        int32_t h = 0;
        EXPECT_EQ(1, XlsOpenBook(path, 1, h));
        XlsAddSheet(5);
        const bool ok = WriteSummarySheet(h, job, cols, kSheet, table, fault);
        EXPECT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
        dumped = xlstest::dump(path);
        return ok;
    }
    QJsonObject sheet() const { return xlstest::sheet(dumped, kSheet); }
    QJsonObject cell(const QString &ref) const { return xlstest::cell(dumped, kSheet, ref); }

    qint32 chart = 0;
    ColumnLayout layout;
    clsTable table;
    TableJob job;
    QString path;
    QJsonObject dumped;
};

// Every layout row of the real layouts lands on its sheet row with its code
// in A and its item in B, bordered like the captions, with nothing else in
// it and nothing at all below the last layout row.
TEST_F(SummarySheet, EveryLayoutRowWithItsCodeAndItem)
{
    struct Case {
        qint32 chart;
        const char *code;
        int rows; // of the chart's layout
        // One row spelt out, so that the layout is the real one.
        int row;
        const char *rowCode;
        const char *item;
    };
    const Case cases[] = {
        {0, "Table11", 8, 8, "11", "所有者权益(净资产)"},
        {0, "Table11", 8, 4, "", "    其中：评估增值"},
        {1, "Table12", 10, 3, "12-3", "外汇营运资本"},
        {1, "Table03", 24, 1, "3-1", "子表4"},
        {0, "Table02", 63, 6, "6", "          减：坏帐准备"},
        {0, "Table99", 0, 0, "", ""}, // a summary table without a layout
    };
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE((code + QStringLiteral(" chart ") + QString::number(c.chart)).toStdString());
        prepare(c.chart, code);
        ASSERT_EQ(c.rows, table.TableRow());
        ASSERT_TRUE(write(layout.Columns));
        const int last = 7 + c.rows;
        // "Table02" carries its number column "序号" in A.
        const int columns = int(layout.Columns.size()) + 1;
        EXPECT_EQ(code == "Table02" ? 6 : 5, columns);
        EXPECT_EQ(code == "Table02" ? QStringLiteral("序号") : QStringLiteral("项  目"), cell("A7")["v"].toString());
        if (c.rows > 0) {
            EXPECT_EQ(QString::fromUtf8(c.rowCode), cell(QStringLiteral("A%1").arg(7 + c.row))["v"].toString());
            EXPECT_EQ(QString::fromUtf8(c.item), cell(QStringLiteral("B%1").arg(7 + c.row))["v"].toString());
        }
        for (int r = 1; r <= c.rows; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(table.szCaptionData(1, r), cell(QStringLiteral("A%1").arg(7 + r))["v"].toString());
            EXPECT_EQ(table.szCaptionData(2, r), cell(QStringLiteral("B%1").arg(7 + r))["v"].toString());
            if (!table.szCaptionData(2, r).isEmpty()) {
                EXPECT_EQ("text", cell(QStringLiteral("B%1").arg(7 + r))["t"].toString());
            }
        }
        // Borders on every column from the captions down to the last layout
        // row; the amount cells empty.
        for (int col = 0; col < columns; ++col) {
            for (int r = 7; r <= last; ++r) {
                const QString ref = ColumnLetter(col) + QString::number(r);
                SCOPED_TRACE(ref.toStdString());
                const QJsonObject x = cell(ref);
                EXPECT_EQ(QJsonArray({kXlrdHair, kXlrdHair, kXlrdHair, kXlrdHair}), x["border"].toArray());
                if (col >= 2 && r > 7) {
                    EXPECT_EQ("blank", x["t"].toString());
                }
            }
        }
        // Nothing after the last layout row: no total, no footer.
        const QJsonObject cells = sheet()["cells"].toObject();
        int lowest = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it)
            lowest = qMax(lowest, rowOf(it.key()));
        EXPECT_EQ(last, lowest);
        EXPECT_TRUE(sheet()["formulas"].toObject().isEmpty());
    }
}

// C1 by chart code and table; B1 "0"; nothing else in row 1.
TEST_F(SummarySheet, ReferenceCellByChartAndTable)
{
    struct Case {
        qint32 chart;
        const char *code;
        const char *c1;
    };
    const Case cases[] = {
        {0, "Table11", "B8:C14"},  // 8 rows, the total in row 8
        {1, "Table12", "C8:D16"},  // 10 rows
        {1, "Table03", "D11,D18"}, // the last column is entry 3
        {0, "Table03", "C12"},     // input row 5
        {1, "Table04", "C10"},     // input row 3
        {0, "Table04", "C12"},     // input row 5
        {1, "Table11", ""},        // the range is the general chart's
        {0, "Table12", ""},        // and this one the second chart's
        {0, "Table99", ""},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE((code + QStringLiteral(" chart ") + QString::number(c.chart)).toStdString());
        prepare(c.chart, code);
        EXPECT_EQ(QString::fromLatin1(c.c1), SummaryReferenceText(c.chart, table));
        ASSERT_TRUE(write(layout.Columns));
        EXPECT_EQ(code, cell("A1")["v"].toString());
        EXPECT_EQ("text", cell("B1")["t"].toString());
        EXPECT_EQ("0", cell("B1")["v"].toString());
        if (*c.c1) {
            EXPECT_EQ("text", cell("C1")["t"].toString());
            EXPECT_EQ(QString::fromLatin1(c.c1), cell("C1")["v"].toString());
        } else {
            EXPECT_NE("text", cell("C1")["t"].toString());
        }
        const QJsonObject cells = sheet()["cells"].toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            if (rowOf(it.key()) == 1 && it.key() != "A1" && it.key() != "B1" && it.key() != "C1") {
                EXPECT_EQ("blank", it.value().toObject()["t"].toString()) << it.key().toStdString();
            }
        }
    }
    // A last column past Z has no letter to refer to.
    G_ChartCode = 1;
    clsTable wide;
    wide.SetTableName(QStringLiteral("Table03"));
    wide.SetTableType(kSummaryType);
    wide.InitTableCaption(26);
    EXPECT_EQ(QString(), SummaryReferenceText(1, wide));
}

// The frame: header texts and fonts, column widths, caption row with line
// breaks and the columns' formats, alignments of the layout rows, page
// set-up with the top margin of "Table02" and of the other tables.
TEST_F(SummarySheet, FrameAndPageOfTable02AndOthers)
{
    prepare(0, QStringLiteral("Table02"));
    ASSERT_TRUE(write(layout.Columns));
    EXPECT_EQ(QStringLiteral("账面\n价值"), layout.Columns[2].Caption);
    EXPECT_EQ(job.SheetName, sheet()["name"].toString());

    struct Case {
        const char *ref;
        QString value;
        int h;
        const char *fmt;
        int wrap;
    };
    const QByteArray amount = "###,###,###,##0.00;-###,###,###,##0.00;\"\"";
    const QByteArray whole = "###,###,###,##0.;-###,###,###,##0.;\"\"";
    const Case cases[] = {
        {"A2", "A", kCentre, "@", 0},
        {"F2", "F", kCentre, "@", 0},
        {"A3", job.Title, kAcross, "@", 0},
        {"F4", job.SheetName, kRight, "@", 0},
        {"F5", QStringLiteral("共1页第1页"), kRight, "@", 0},
        {"A6", QStringLiteral("资产占有单位(公章)"), kLeft, "@", 0},
        {"F6", QStringLiteral("金额单位: 人民币元"), kRight, "@", 0},
        {"A7", QStringLiteral("序号"), kCentre, "@", 1},
        {"B7", QStringLiteral("项  目"), kCentre, "@", 1},
        {"C7", QStringLiteral("账面\n价值"), kCentre, amount.constData(), 1},
        {"D7", QStringLiteral("评估价值"), kCentre, amount.constData(), 1},
        {"E7", QStringLiteral("增减值"), kCentre, whole.constData(), 1},
        {"F7", QStringLiteral("备注"), kCentre, "@", 1},
        {"A8", "1", kCentre, "@", 0},
        {"B8", QStringLiteral("一、流动资产合计"), kLeft, "@", 0},
        {"A70", "63", kCentre, "@", 0},
        {"C70", "", kRight, amount.constData(), 0},
        {"E70", "", 0, whole.constData(), 0}, // "9" sets no position
        {"F70", "", kLeft, "@", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        const QJsonObject x = cell(QString::fromLatin1(c.ref));
        EXPECT_EQ(c.value, x["v"].toString());
        EXPECT_EQ(c.h, x["h"].toInt());
        EXPECT_EQ(QString::fromUtf8(c.fmt), x["fmt"].toString());
        EXPECT_EQ(c.wrap, x["wrap"].toInt());
        EXPECT_EQ(1, x["va"].toInt());
        EXPECT_EQ(1, x["shrink"].toInt());
    }
    EXPECT_EQ(18.0, cell("A3")["size"].toDouble());
    EXPECT_TRUE(cell("A3")["bold"].toBool());
    for (const char *ref : {"A1", "A6", "F4"}) {
        EXPECT_EQ(10.0, cell(QString::fromLatin1(ref))["size"].toDouble()) << ref;
        EXPECT_FALSE(cell(QString::fromLatin1(ref))["bold"].toBool()) << ref;
    }
    EXPECT_EQ(QStringLiteral("宋体"), dumped["default_font"].toObject()["name"].toString());

    // Heights in twips: marks 1 pt, title 27 pt, captions two lines of 15 pt.
    const QJsonObject rows = sheet()["rows"].toObject();
    EXPECT_EQ(20, rows["1"].toInt());
    EXPECT_EQ(20, rows["2"].toInt());
    EXPECT_EQ(540, rows["3"].toInt());
    EXPECT_EQ(600, rows["7"].toInt());
    EXPECT_FALSE(rows.contains("8"));

    struct Page {
        const char *code;
        double top;
        std::vector<int> widths; // in characters, the remarks column's last
    };
    // "Table02": S = 100 + 300 + 200 + 100 + 50 + 400 = 1150; the others
    // have no number column: S = 1050, widths 32.99, 21.99, 10.99, 5.50
    // and 43.98.
    const Page pages[] = {
        {"Table02", 10, {10, 30, 20, 10, 5, 40}},
        {"Table11", 20, {33, 22, 11, 5, 44}},
        {"Table03", 20, {33, 22, 11, 5, 44}},
    };
    for (const Page &p : pages) {
        SCOPED_TRACE(p.code);
        prepare(0, QString::fromLatin1(p.code));
        ASSERT_TRUE(write(layout.Columns));
        const QJsonObject widths = sheet()["cols"].toObject();
        ASSERT_EQ(p.widths.size(), layout.Columns.size() + 1);
        for (size_t i = 0; i < p.widths.size(); ++i)
            EXPECT_EQ(p.widths[i] * 256, widths[ColumnLetter(int(i))].toObject()["width"].toInt()) << i;
        const QJsonObject page = sheet()["page"].toObject();
        EXPECT_EQ(9, page["paper"].toInt());
        EXPECT_EQ(100, page["scale"].toInt());
        EXPECT_FALSE(page["portrait"].toBool());
        EXPECT_DOUBLE_EQ(p.top, page["top"].toDouble());
        EXPECT_DOUBLE_EQ(5, page["bottom"].toDouble());
        // Left and right as the library sets them by default.
        EXPECT_DOUBLE_EQ(20, page["left"].toDouble());
        EXPECT_DOUBLE_EQ(20, page["right"].toDouble());
    }
}

// Columns that cannot be laid out are refused before anything is written.
TEST_F(SummarySheet, ColumnsThatCannotBeLaidOutAreRefused)
{
    prepare(0, QStringLiteral("Table11"));
    struct Case {
        const char *name;
        int entries;
        const char *badWidth;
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
        EXPECT_TRUE(cell("A1").isEmpty());
        EXPECT_TRUE(cell("A8").isEmpty());
        EXPECT_NE(job.SheetName, sheet()["name"].toString());
    }
    // 25 entries and the remarks column fill A to Z.
    std::vector<ColumnDef> cols(25);
    for (ColumnDef &d : cols)
        d.Width = QStringLiteral("100");
    ASSERT_TRUE(write(cols));
    EXPECT_EQ(QStringLiteral("Z"), cell("Z2")["v"].toString());
    EXPECT_EQ(QStringLiteral("备注"), cell("Z7")["v"].toString());
    EXPECT_EQ(QStringLiteral("所有者权益(净资产)"), cell("B15")["v"].toString());
}

} // namespace
