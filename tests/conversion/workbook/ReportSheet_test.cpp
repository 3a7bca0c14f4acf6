#include "conversion/workbook/ReportSheet.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "tests/conversion/workbook/project_fixture.h"
#include "tests/platform/xlscrt/xlrd_dump.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>

#include <array>

#include <gtest/gtest.h>

using namespace lirvane;
using fixture::Col;

namespace {

constexpr int kXlrdHair = 7;
constexpr int kLeft = 1, kCentre = 2, kRight = 3;

// The layout rows the tests' fillers hand out: codes "1".."N", items "项目1"...
int g_layoutRows = 0;
void numberedLayout(const QString &, CaptionGrid &grid)
{
    grid.Redim(g_layoutRows);
    for (int r = 0; r < g_layoutRows; ++r) {
        grid.SetCell(r, 1, QString::number(r + 1));
        grid.SetCell(r, 2, QStringLiteral("项目%1").arg(r + 1));
    }
}

class ReportSheet : public fixture::ProjectTest {
protected:
    static inline const QString kTable = QStringLiteral("Table04-01");
    static constexpr qint16 kSheet = 5;
    static constexpr qint16 kReportRun = 2;
    static constexpr qint16 kFreeRows = 1;
    static constexpr qint16 kSummaryType = 3;

    void SetUp() override
    {
        ProjectTest::SetUp();
        chart = G_ChartCode;
        G_ChartCode = 0;
        SetCaptionFillers(numberedLayout, numberedLayout);
    }
    void TearDown() override
    {
        XlsCloseBook(XLS_CURRENT_BOOK);
        SetCaptionFillers(nullptr, nullptr);
        G_ChartCode = chart;
        ProjectTest::TearDown();
    }

    // A table with free rows: key text (two caption lines), totalled amount,
    // date and short text, whose fields are texts so that any value can
    // stand in them; records amounts 1, 2, 3, ... unless given.
    void project(const QString &code, int records, const char *lastCaption = "说明",
                 const std::vector<std::array<const char *, 4>> &given = {}, const char *firstCaption = "资产\\名称")
    {
        auto cols = fixture::columns(code, {Col{firstCaption, "8", "20", "", "", "F1", "6"},
                                            Col{"金额", "5", "", "2", "2", "F2", ""},
                                            Col{"日期", "7", "", "", "", "F3", ""},
                                            Col{lastCaption, "8", "4", "", "", "F4", ""}});
        QFile::remove(dir + "P.mdb");
        dao::Database db = fixture::makeProject(dir + "P.mdb", cols);
        dao::TableDef t;
        t.name = code;
        for (const char *f : {"F1", "F2", "F3", "F4"})
            t.fields.push_back(fixture::field(f, dao::FieldType::Text, 40));
        db.createTable(t);
        dao::defaultWorkspace().beginTrans();
        dao::Recordset rs = db.openRecordset(code, 2);
        for (int i = 0; i < records; ++i) {
            rs.addNew();
            if (size_t(i) < given.size()) {
                const char *const *v = given[size_t(i)].data();
                for (int f = 0; f < 4; ++f)
                    if (*v[f])
                        rs.setValue(QStringLiteral("F%1").arg(f + 1), QString::fromUtf8(v[f]));
            } else {
                rs.setValue("F1", QStringLiteral("资产%1").arg(i + 1));
                rs.setValue("F2", QString::number(i + 1));
                rs.setValue("F3", QStringLiteral("2001-05-31"));
            }
            rs.update();
        }
        rs.close();
        dao::defaultWorkspace().commitTrans();
        db.close();
    }

    // Writes the sheet of code (of type) into a fresh book of five sheets
    // before it, and reads it back.
    bool write(const QString &code, qint16 type, QString *fault = nullptr, ColumnLayout *given = nullptr)
    {
        ColumnLayout layout;
        if (given)
            layout = *given;
        else
            EXPECT_LT(0, ReadColumnLayoutReport(code, "P.mdb", layout, type, kReportRun));
        clsTable table;
        table.SetTableName(code);
        table.SetTableType(type);
        table.InitTableCaption(qint16(layout.Columns.size() - 1));
        TableJob job{code, QStringLiteral("资产评估明细表"), QStringLiteral("表4-1"), type, 0, 0};
        int32_t h = 0;
        EXPECT_EQ(1, XlsOpenBook(dir + "book.xls", 1, h));
        XlsAddSheet(5);
        const bool ok = WriteReportSheet(h, job, layout, kSheet, "P.mdb", table, fault);
        EXPECT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
        dumped = xlstest::dump(dir + "book.xls");
        captions.clear();
        for (const ColumnDef &c : layout.Columns)
            captions << c.Caption;
        return ok;
    }
    QJsonObject cell(const QString &ref) { return xlstest::cell(dumped, kSheet, ref); }
    QJsonObject cell(const char *col, int row) { return cell(QString::fromLatin1(col) + QString::number(row)); }
    QJsonObject sheet() { return xlstest::sheet(dumped, kSheet); }
    QString formula(const char *col, int row)
    {
        return sheet()["formulas"].toObject()[QString::fromLatin1(col) + QString::number(row)].toString();
    }

    qint32 chart = 0;
    QJsonObject dumped;
    QStringList captions;
};

// 0, 20, 21, 40, 45 and 60 records: pages of twenty rows, each with its counter,
// subtotal, running total and footer lines; ordinals on across pages; the
// formulas and the totals they came to when the book was saved.
TEST_F(ReportSheet, PagesOfTwentyRecordsWithSubtotalsAndRunningTotals)
{
    struct Case {
        int records;
        int pages;
    };
    const Case cases[] = {{0, 1}, {20, 1}, {21, 2}, {40, 2}, {45, 3}, {60, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        project(kTable, c.records);
        ASSERT_TRUE(write(kTable, kFreeRows));
        EXPECT_EQ(kTable, cell("A1")["v"].toString());
        EXPECT_EQ(QString::number(c.pages), cell("B1")["v"].toString());
        EXPECT_EQ("E", cell("E2")["v"].toString());
        double running = 0;
        for (int p = 0; p < c.pages; ++p) {
            SCOPED_TRACE(p);
            const int base = 29 * p;
            const bool last = p == c.pages - 1;
            // Header and captions on every page; nothing in column F.
            EXPECT_EQ(QStringLiteral("资产评估明细表"), cell("A", base + 3)["v"].toString());
            EXPECT_EQ(QStringLiteral("表4-1"), cell("E", base + 4)["v"].toString());
            EXPECT_EQ(QStringLiteral("共 %1页第 %2页").arg(c.pages).arg(p + 1), cell("E", base + 5)["v"].toString());
            EXPECT_EQ(QStringLiteral("资产占有单位(公章)"), cell("A", base + 6)["v"].toString());
            EXPECT_EQ(QStringLiteral("金额单位: 人民币元"), cell("E", base + 6)["v"].toString());
            EXPECT_EQ(QStringLiteral("序号"), cell("A", base + 7)["v"].toString());
            EXPECT_EQ(QStringLiteral("资产\n名称"), cell("B", base + 7)["v"].toString());
            EXPECT_TRUE(cell("F", base + 7).isEmpty());
            // The page's records, numbered on from the pages before it.
            double subtotal = 0;
            for (int k = 20 * p; k < 20 * p + 20; ++k) {
                const int row = base + 8 + k - 20 * p;
                const QJsonObject a = cell("A", row);
                EXPECT_EQ(QJsonArray({kXlrdHair, kXlrdHair, kXlrdHair, kXlrdHair}), cell("C", row)["border"].toArray())
                    << row;
                if (k < c.records) {
                    EXPECT_EQ(QString::number(k + 1), a["v"].toString()) << row;
                    EXPECT_EQ(QStringLiteral("资产%1").arg(k + 1), cell("B", row)["v"].toString()) << row;
                    EXPECT_EQ(k + 1, cell("C", row)["v"].toDouble()) << row;
                    subtotal += k + 1;
                } else {
                    EXPECT_NE("text", a["t"].toString()) << row;
                    EXPECT_NE("number", cell("C", row)["t"].toString()) << row;
                }
            }
            running += subtotal;
            // Subtotal and running total.
            const int sub = base + 28;
            EXPECT_EQ(QStringLiteral("小计"), cell("A", sub)["v"].toString());
            EXPECT_EQ(last ? QStringLiteral("合计") : QStringLiteral("#sum###"), cell("A", sub + 1)["v"].toString());
            EXPECT_EQ(QStringLiteral("=SUM(C%1:C%2)").arg(base + 8).arg(base + 27), formula("C", sub));
            EXPECT_EQ(p == 0 ? QStringLiteral("=SUM(C28)") : QStringLiteral("=SUM(C%1,C%2)").arg(base).arg(sub),
                      formula("C", sub + 1));
            EXPECT_EQ(subtotal, cell("C", sub)["v"].toDouble());
            EXPECT_EQ(running, cell("C", sub + 1)["v"].toDouble());
            EXPECT_EQ(QString(), formula("B", sub));
            EXPECT_EQ(QString(), formula("D", sub + 1));
            // The footer lines after the page.
            EXPECT_EQ(QStringLiteral("资产占有单位填表人:"), cell("A", base + 30)["v"].toString());
            EXPECT_EQ(QStringLiteral("填表日期:           年      月      日"), cell("A", base + 31)["v"].toString());
        }
        // Nothing after the last page's footer lines.
        EXPECT_TRUE(cell("A", 29 * c.pages + 3).isEmpty());
        EXPECT_TRUE(cell("E", 29 * c.pages + 5).isEmpty());
        EXPECT_EQ(2 * c.pages, sheet()["formulas"].toObject().size());
        // The labels are centred; the one-page totals stand right, the last
        // page's subtotal of several takes its column's position (left).
        const int lastSub = 29 * (c.pages - 1) + 28;
        EXPECT_EQ(c.pages == 1 ? kRight : kLeft, cell("C", lastSub)["h"].toInt());
        EXPECT_EQ(kCentre, cell("A", lastSub)["h"].toInt());
        EXPECT_EQ(kCentre, cell("A", lastSub + 1)["h"].toInt());
    }
}

// Each figure by its column's format: "1,234.50" as the number 1234.5, a
// date as its serial number (with the time of day as the fraction), a date
// that is no date leaves its cell empty and the rest of the sheet is
// written; a figure that is no number keeps its text.
TEST_F(ReportSheet, FiguresByTheirColumnsFormat)
{
    project(kTable, 3, "说明",
            {{"资产1", "1,234.50", "2001-05-31", "甲"},
             {"资产2", "", "去年", "乙"},
             {"资产3", "待定", "2001-05-31 12:00", ""}});
    ASSERT_TRUE(write(kTable, kFreeRows));
    const double may31 = double(QDate(1899, 12, 30).daysTo(QDate(2001, 5, 31)));
    const QByteArray amountFormat = "###,###,###,##0.00;-###,###,###,##0.00;\"\"";
    struct Case {
        const char *ref;
        const char *type;
        QString value;
        const char *fmt;
        int shrink;
    };
    const Case cases[] = {
        {"A8", "text", "1", "@", 0},
        {"B8", "text", QStringLiteral("资产1"), "@", 1},
        {"C8", "number", "1234.5", amountFormat.constData(), 1},
        {"D8", "date", QString::number(may31), "yyyy-mm-dd", 0},
        {"E8", "text", QStringLiteral("甲"), "@", 1},
        {"C9", "blank", "", amountFormat.constData(), 0},
        {"D9", "blank", "", "yyyy-mm-dd", 0},
        {"E9", "text", QStringLiteral("乙"), "@", 1},
        {"A10", "text", "3", "@", 0},
        {"C10", "text", QStringLiteral("待定"), amountFormat.constData(), 1},
        {"D10", "date", QString::number(may31 + 0.5), "yyyy-mm-dd", 0},
        {"C28", "number", "1234.5", amountFormat.constData(), 0},
        {"A30", "text", QStringLiteral("资产占有单位填表人:"), "@", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        const QJsonObject x = cell(QString::fromLatin1(c.ref));
        EXPECT_EQ(QString::fromLatin1(c.type), x["t"].toString());
        if (x["t"].toString() == "number" || x["t"].toString() == "date")
            EXPECT_EQ(c.value.toDouble(), x["v"].toDouble());
        else
            EXPECT_EQ(c.value, x["v"].toString());
        EXPECT_EQ(QString::fromUtf8(c.fmt), x["fmt"].toString());
        EXPECT_EQ(c.shrink, x["shrink"].toInt());
    }
}

// Widths share out 3000 print units and a remarks share of 400, also when
// there is no remarks column; the page is A4 landscape with the margins of
// "Table02" or of every other table.
TEST_F(ReportSheet, WidthsAndPageSetUp)
{
    struct Case {
        const char *code;
        qint16 type;
        double top, bottom;
        std::vector<int> widths;
    };
    // A negative print width leaves its column at the default width (-1
    // here) and counts in the sum: the sheet is written.
    const Case cases[] = {
        {"Table04-01", kFreeRows, 20, 50, {12, 36, 24, 18}},
        {"Table02", kSummaryType, 10, 5, {12, 36, 24, 18, 47}},
        {"Table03", kSummaryType, 20, 50, {18, 55, -1, 27, 73}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The table's data table, without records.
        project(QString::fromLatin1(c.code), 0);
        g_layoutRows = 3;
        ColumnLayout layout;
        layout.TableName = QString::fromLatin1(c.code);
        const char *widths[] = {"100", "300", "200", "150"};
        int i = 0;
        for (const char *w : widths) {
            ColumnDef d;
            d.Caption = QStringLiteral("列");
            d.Width = c.widths[size_t(i++)] < 0 ? QStringLiteral("-200") : QString::fromLatin1(w);
            d.Align = QStringLiteral("1");
            d.Format = QStringLiteral("@");
            d.FieldName = QStringLiteral("F1");
            layout.Columns.push_back(d);
        }
        ASSERT_TRUE(write(layout.TableName, c.type, nullptr, &layout));
        const QJsonObject cols = sheet()["cols"].toObject();
        for (size_t i = 0; i < c.widths.size(); ++i) {
            if (c.widths[i] < 0)
                EXPECT_FALSE(cols.contains(ColumnLetter(int(i)))) << i;
            else
                EXPECT_EQ(c.widths[i] * 256, cols[ColumnLetter(int(i))].toObject()["width"].toInt()) << i;
        }
        EXPECT_FALSE(cols.contains(ColumnLetter(int(c.widths.size()))));
        const QJsonObject page = sheet()["page"].toObject();
        EXPECT_EQ(9, page["paper"].toInt());
        EXPECT_EQ(100, page["scale"].toInt());
        EXPECT_FALSE(page["portrait"].toBool());
        EXPECT_DOUBLE_EQ(5, page["left"].toDouble());
        EXPECT_DOUBLE_EQ(25, page["right"].toDouble());
        EXPECT_DOUBLE_EQ(c.top, page["top"].toDouble());
        EXPECT_DOUBLE_EQ(c.bottom, page["bottom"].toDouble());
        // Marks 1 pt and title 27 pt high.
        const QJsonObject rows = sheet()["rows"].toObject();
        EXPECT_EQ(20, rows["1"].toInt());
        EXPECT_EQ(20, rows["2"].toInt());
        EXPECT_EQ(540, rows["3"].toInt());
    }
}

// The caption row of every page is as high as the tallest caption needs:
// 30 points for one line, 15 points a line for more; a shorter caption after
// a taller one does not cut it off.
TEST_F(ReportSheet, CaptionRowIsAsHighAsItsTallestCaption)
{
    struct Case {
        const char *firstCaption;
        const char *lastCaption;
        int twips;
        bool twoColumns; // the number column and the first caption alone
    };
    const Case cases[] = {
        {"资产\\名称\\规格", "说明", 900, false},     // a shorter caption after three lines
        {"资产\\名称", "使用\\状况\\说明", 900, false}, // three lines last
        {"资产", "说明", 600, false},                  // no line breaks at all
        {"资产", "", 600, true},                       // exactly two captions of one line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastCaption);
        project(kTable, 21, c.lastCaption, {}, c.firstCaption);
        ColumnLayout layout;
        ASSERT_LT(0, ReadColumnLayoutReport(kTable, "P.mdb", layout, kFreeRows, kReportRun));
        if (c.twoColumns)
            layout.Columns.resize(2);
        ASSERT_TRUE(write(kTable, kFreeRows, nullptr, &layout));
        const QJsonObject rows = sheet()["rows"].toObject();
        EXPECT_EQ(c.twips, rows["7"].toInt());
        EXPECT_EQ(c.twips, rows["36"].toInt());
        EXPECT_EQ(540, rows["32"].toInt());
        const QString last = ColumnLetter(int(layout.Columns.size()) - 1) + "36";
        EXPECT_EQ(1, cell(last)["wrap"].toInt());
        EXPECT_EQ(captions.back(), cell(last)["v"].toString());
    }
}

// A summary table: one page of its N layout rows, the first min(R, N)
// showing the record's ordinal and figures, the others the row code and
// item name; no formula, no totals or footer; B1 "1"; C1 by the chart.
TEST_F(ReportSheet, SummaryTableFixedRowsWithFigures)
{
    struct Case {
        qint32 chart;
        const char *code;
        int layoutRows;
        int records;
        const char *c1;
    };
    const Case cases[] = {
        {0, "Table11", 8, 3, "B8:C14"},
        {0, "Table11", 8, 10, "B8:C14"},
        {1, "Table12", 10, 4, "C8:D16"},
        {0, "Table12", 10, 4, nullptr},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE((code + QString::number(c.records)).toStdString());
        G_ChartCode = c.chart;
        g_layoutRows = c.layoutRows;
        project(code, c.records);
        ASSERT_TRUE(write(code, kSummaryType));
        EXPECT_EQ(code, cell("A1")["v"].toString());
        EXPECT_EQ("1", cell("B1")["v"].toString());
        if (c.c1)
            EXPECT_EQ(QString::fromLatin1(c.c1), cell("C1")["v"].toString());
        else
            EXPECT_TRUE(cell("C1")["v"].toString().isEmpty());
        EXPECT_EQ(QStringLiteral("共 1页第 1页"), cell("E5")["v"].toString());
        EXPECT_EQ(QStringLiteral("备注"), cell("E7")["v"].toString());
        const int shown = std::min(c.records, c.layoutRows);
        for (int r = 1; r <= c.layoutRows; ++r) {
            const int row = 7 + r;
            EXPECT_EQ(QJsonArray({kXlrdHair, kXlrdHair, kXlrdHair, kXlrdHair}), cell("E", row)["border"].toArray())
                << row;
            EXPECT_EQ(QString::number(r), cell("A", row)["v"].toString()) << row; // ordinal or code alike
            // Column A is the table's first own column, whose field is
            // not read: B and C hold the record's amount and date.
            if (r <= shown) {
                EXPECT_EQ(r, cell("B", row)["v"].toDouble()) << row;
                EXPECT_EQ("date", cell("C", row)["t"].toString()) << row;
            } else {
                EXPECT_EQ(QStringLiteral("项目%1").arg(r), cell("B", row)["v"].toString()) << row;
                EXPECT_NE("date", cell("C", row)["t"].toString()) << row;
            }
        }
        const int after = 8 + c.layoutRows;
        for (const char *col : {"A", "B", "C", "E"})
            EXPECT_TRUE(cell(col, after).isEmpty()) << col;
        EXPECT_TRUE(sheet()["formulas"].toObject().isEmpty());
        EXPECT_EQ(kLeft, cell("A", 8)["h"].toInt()); // its own column's position
    }
}

// The rows of a summary table that no record takes keep their layout's
// code in column A; those with a record show its ordinal (codes that are no
// ordinals tell the two apart).
TEST_F(ReportSheet, SummaryRowsBeyondTheRecordsKeepTheirCodes)
{
    SetCaptionFillers(
        [](const QString &, CaptionGrid &grid) {
            grid.Redim(4);
            const char *codes[] = {"一", "二", "三", "四"};
            for (int r = 0; r < 4; ++r) {
                grid.SetCell(r, 1, QString::fromUtf8(codes[r]));
                grid.SetCell(r, 2, QStringLiteral("项目%1").arg(r + 1));
            }
        },
        nullptr);
    project(QStringLiteral("Table05"), 2);
    ASSERT_TRUE(write(QStringLiteral("Table05"), kSummaryType));
    const char *expectedA[] = {"1", "2", "三", "四"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(QString::fromUtf8(expectedA[r]), cell("A", 8 + r)["v"].toString()) << r;
    EXPECT_TRUE(cell("A", 12).isEmpty());
}

// Under the general chart the layout of "Table07-01" fills columns A and B
// of every page's rows that no record takes; under chart 1 nothing does.
TEST_F(ReportSheet, Table0701LayoutRepeatsOnEveryPage)
{
    const QString code = QStringLiteral("Table07-01");
    g_layoutRows = 3;
    for (qint32 chartCode : {0, 1}) {
        SCOPED_TRACE(chartCode);
        G_ChartCode = chartCode;
        project(code, 21);
        ASSERT_TRUE(write(code, kFreeRows));
        EXPECT_EQ("1", cell("A8")["v"].toString());
        EXPECT_EQ(QStringLiteral("资产1"), cell("B8")["v"].toString());
        EXPECT_EQ("21", cell("A37")["v"].toString());
        if (chartCode == 0) {
            EXPECT_EQ("2", cell("A38")["v"].toString());
            EXPECT_EQ(QStringLiteral("项目3"), cell("B39")["v"].toString());
        } else {
            EXPECT_NE("text", cell("A38")["t"].toString());
            EXPECT_NE("text", cell("B39")["t"].toString());
        }
        EXPECT_NE("text", cell("A40")["t"].toString());
        EXPECT_EQ(QStringLiteral("小计"), cell("A57")["v"].toString());
    }
}

// Sheets that cannot be written whole are refused before anything is
// written: columns past Z, a print width that is no number, more rows than
// a sheet holds.
TEST_F(ReportSheet, SheetsThatCannotBeWrittenWholeAreRefused)
{
    project(kTable, 0);
    auto wideLayout = [](int entries) {
        ColumnLayout l;
        l.TableName = QStringLiteral("Table04-01");
        l.Columns.resize(size_t(entries));
        for (ColumnDef &d : l.Columns) {
            d.Width = QStringLiteral("100");
            d.FieldName = QStringLiteral("F1");
        }
        return l;
    };
    struct Case {
        const char *name;
        int entries;
        qint16 type;
        const char *badWidth;
    };
    const Case cases[] = {
        {"27 entries of a table with free rows", 27, kFreeRows, nullptr},
        {"26 entries and the remarks column of a summary table", 26, kSummaryType, nullptr},
        {"a print width that is no number", 4, kFreeRows, "宽"},
        {"print widths past the 16-bit sum", 4, kFreeRows, "32500"},
    };
    g_layoutRows = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ColumnLayout l = wideLayout(c.entries);
        if (c.badWidth)
            l.Columns[2].Width = QString::fromUtf8(c.badWidth);
        QString fault;
        EXPECT_FALSE(write(kTable, c.type, &fault, &l));
        EXPECT_FALSE(fault.isEmpty());
        EXPECT_TRUE(cell("A1").isEmpty());
        EXPECT_NE(QStringLiteral("表4-1"), sheet()["name"].toString());
    }
    // 26 entries of a table with free rows, and 25 with a summary table's
    // remarks column, fill A to Z.
    for (qint16 type : {kFreeRows, kSummaryType}) {
        ColumnLayout l = wideLayout(type == kFreeRows ? 26 : 25);
        ASSERT_TRUE(write(kTable, type, nullptr, &l));
        EXPECT_EQ("Z", cell("Z2")["v"].toString());
    }
}

// So many records that their pages pass the sheet's last row: refused, and
// the sheet is left as it was appended.
TEST_F(ReportSheet, RecordsPastTheLastSheetRowAreRefused)
{
    // 2,260 pages of 29 rows end past row 65,536.
    project(kTable, 20 * 2259 + 1);
    QString fault;
    EXPECT_FALSE(write(kTable, kFreeRows, &fault));
    EXPECT_TRUE(fault.contains("45181")) << fault.toStdString();
    EXPECT_TRUE(cell("A1").isEmpty());
    EXPECT_TRUE(cell("A8").isEmpty());
    EXPECT_NE(QStringLiteral("表4-1"), sheet()["name"].toString());
}

} // namespace
