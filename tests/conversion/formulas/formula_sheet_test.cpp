// The formula cells of the summary tables and the formula sheet written
// from them.
#include "conversion/formulas/formula_sheet.h"
#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "platform/xlscrt/xlscrt.h"
#include "tests/conversion/formulas/caption_fillers_fixture.h"
#include "tests/platform/xlscrt/xlrd_dump.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>

using namespace lirvane;

namespace {

constexpr int kGeneral = 0;
constexpr int kSecond = 1;
constexpr int kOwn = 2;        // the position of the table being built
constexpr int kOwnMaxCol = 5;  // its last amount column: F (E the first)

// A summary table of code at position p, laid out under the current chart.
std::unique_ptr<clsTable> summary(const QString &code, const QString &sheet, int maxCol, qint16 calcMode = 0)
{
    auto t = std::make_unique<clsTable>();
    t->SetTableName(code);
    t->SetTableType(3);
    t->SetCalcMode(calcMode);
    t->SetSzCaption(0, sheet);
    t->InitTableCaption(qint16(maxCol));
    return t;
}

// A table array 1..last of tables of the chart's largest layout (sheet "Sp",
// amount columns C and D), with the table of code at position 2.
void fillArray(int chart, const QString &code, int last = 120)
{
    G_ChartCode = chart;
    G_Tables.clear();
    G_Tables.resize(size_t(last) + 1);
    for (int p = 1; p <= last; ++p)
        G_Tables[size_t(p)] = summary(QStringLiteral("Table02"), QStringLiteral("S%1").arg(p), 3, 3);
    G_Tables[kOwn] = summary(code, QStringLiteral("Own"), kOwnMaxCol);
}

// Formula rows (entries with a formula) per code, chart by chart.
const std::map<QString, int> kGeneralRows = {{"Table02", 63}, {"Table03", 16},    {"Table05", 30},
                                             {"Table11", 1},  {"Table03-02", 4}, {"Table03-10", 13},
                                             {"Table04", 5},  {"Table09", 15},    {"Table10", 7}};
const std::map<QString, int> kSecondRows = {{"Table02", 88},    {"Table03", 22}, {"Table03-03", 4}, {"Table04", 3},
                                            {"Table06", 28},    {"Table08-03", 7}, {"Table10", 23}, {"Table11", 11},
                                            {"Table11-08", 3}, {"Table12", 1}};

int written(const std::vector<FormulaCell> &cells)
{
    return int(std::count_if(cells.begin(), cells.end(), [](const FormulaCell &c) { return !c.Formula.isEmpty(); }));
}

class FormulaSheetTest : public CaptionFillersTest {};

} // namespace

// The rows each table writes, in all 154 for the general chart and 190 for
// the second; no typed-in row gets a formula, and every entry lies in the
// table's layout, in one of its amount columns.
TEST_F(FormulaSheetTest, RowsWrittenPerTable)
{
    for (int chart : {kGeneral, kSecond}) {
        const auto &expected = chart == kSecond ? kSecondRows : kGeneralRows;
        int total = 0;
        for (const auto &[code, rows] : expected) {
            SCOPED_TRACE(code.toStdString() + " chart " + std::to_string(chart));
            fillArray(chart, code);
            const clsTable &own = *G_Tables[kOwn];
            const auto cells = BuildFormulaCells(chart, kOwn);
            EXPECT_EQ(rows, written(cells));
            total += written(cells);
            for (const FormulaCell &c : cells) {
                EXPECT_GE(c.Row, 1);
                EXPECT_LE(c.Row, own.TableRow());
                EXPECT_TRUE(c.Col == own.SumCol(2) || (c.Col == own.SumCol(1) && own.SumCol(1) > 0));
                if (own.InputRow() > 0 && c.Row == own.InputRow()) {
                    EXPECT_TRUE(c.Formula.isEmpty()) << c.Row;
                }
            }
        }
        EXPECT_EQ(chart == kSecond ? 190 : 154, total);
    }
}

// Every reference of every formula lands on a row of the referenced table:
// another table's sheet in one of its amount columns within its rows, the
// table's own sheet within its own layout rows.
TEST_F(FormulaSheetTest, ReferencesLandOnRowsOfTheirTables)
{
    static const QRegularExpression other(QStringLiteral("'([^']*)'!([A-Z])([0-9]+)"));
    static const QRegularExpression own(QStringLiteral("(?<![!A-Z0-9])([A-Z])([0-9]+)"));
    for (int chart : {kGeneral, kSecond}) {
        const auto &expected = chart == kSecond ? kSecondRows : kGeneralRows;
        for (const auto &[code, rows] : expected) {
            fillArray(chart, code);
            const clsTable &t = *G_Tables[kOwn];
            const QString ownX(QChar(u'A' + t.SumCol(2))), ownY(QChar(u'A' + t.SumCol(1)));
            for (const FormulaCell &c : BuildFormulaCells(chart, kOwn)) {
                SCOPED_TRACE((code + " row " + QString::number(c.Row) + ": " + c.Formula).toStdString());
                QString rest = c.Formula;
                for (auto m = other.globalMatch(c.Formula); m.hasNext();) {
                    const auto hit = m.next();
                    const int p = hit.captured(1).mid(1).toInt();
                    ASSERT_TRUE(hit.captured(1).startsWith(u'S') && p >= 1 && p < int(G_Tables.size()));
                    const clsTable &ref = *G_Tables[size_t(p)];
                    const int row = hit.captured(3).toInt();
                    EXPECT_TRUE(hit.captured(2) == QChar(u'A' + ref.SumCol(2)) ||
                                hit.captured(2) == QChar(u'A' + ref.SumCol(1)));
                    EXPECT_GE(row, 8);
                    EXPECT_LE(row, ref.SumRow() + 7);
                    rest.replace(hit.captured(0), QStringLiteral("#"));
                }
                for (auto m = own.globalMatch(rest); m.hasNext();) {
                    const auto hit = m.next();
                    if (hit.captured(1) == u"M") // SUM
                        continue;
                    EXPECT_TRUE(hit.captured(1) == ownX || hit.captured(1) == ownY) << hit.captured(0).toStdString();
                    EXPECT_GE(hit.captured(2).toInt(), 8);
                    EXPECT_LE(hit.captured(2).toInt(), t.TableRow() + 7);
                }
            }
        }
    }
}

// The written lines name only rows of their table's layout, and only codes
// with a layout.
TEST_F(FormulaSheetTest, LinesNameRowsOfTheLayouts)
{
    for (int chart : {kGeneral, kSecond}) {
        const auto &layouts = chart == kSecond ? SecondChartLayouts() : GeneralChartLayouts();
        ASSERT_FALSE(FormulaLinesOf(chart).empty());
        for (const FormulaLine &l : FormulaLinesOf(chart)) {
            const RowLayout *layout = FindLayout(layouts, QString::fromStdString(l.tableCode));
            ASSERT_NE(nullptr, layout) << l.tableCode;
            EXPECT_LE(l.last, layout->rows) << l.tableCode << " " << l.formula.toStdString();
        }
    }
}

// Rows of every builder, with the tables at their positions named "Sp", their
// totals in sheet row 70 (general) or 103 (second), amount columns C and D;
// the table being built at position 2 with amount columns E and F.
TEST_F(FormulaSheetTest, SpotRowsOfEveryTable)
{
    struct Case {
        int chart;
        const char *code;
        int index;   // the entry's index in the table's list
        int row;
        int col;
        const char *formula;
    };
    const Case cases[] = {
        {kGeneral, "Table02", 0, 1, 5, "'S3'!D70"},
        {kGeneral, "Table02", 16, 17, 5, "'S3'!D23"},
        {kGeneral, "Table02", 20, 21, 5, "'S37'!C12"},
        {kGeneral, "Table02", 22, 23, 5, "F27-F31"},
        {kGeneral, "Table02", 37, 38, 5, "'S54'!D70"},
        {kGeneral, "Table02", 38, 39, 5, "SUM(F8,F25,F26,F38,F41,F44,F45)"},
        {kGeneral, "Table02", 53, 54, 5, "'S55'!D21"},
        {kGeneral, "Table02", 60, 61, 5, "'S70'!D13"},
        {kGeneral, "Table02", 62, 63, 5, "'S77'!D70"},
        {kGeneral, "Table03", 0, 1, 5, "SUM('S3'!D70,'S4'!D70,'S5'!D70)"},
        {kGeneral, "Table03", 4, 6, 5, "F11-F12"},
        {kGeneral, "Table03", 5, 7, 5, "'S11'!D70"},
        {kGeneral, "Table03", 14, 16, 5, "'S31'!D70"},
        {kGeneral, "Table05", 0, 1, 4, "SUM(E9:E11)"},
        {kGeneral, "Table05", 1, 2, 4, "'S3'!C70"},
        {kGeneral, "Table05", 8, 9, 4, "'S9'!D70"},
        {kGeneral, "Table05", 14, 15, 4, "SUM(E8,E12,E16,E17,E20,E21)"},
        {kGeneral, "Table05", 15, 1, 5, "SUM(F9:F11)"},
        {kGeneral, "Table05", 20, 6, 5, "'S6'!D70"},
        {kGeneral, "Table05", 29, 15, 5, "SUM(F8,F12,F16,F17,F20,F21)"},
        {kGeneral, "Table11", 0, 8, 5, "SUM(F8,F9,F10,F12,F14)"},
        {kGeneral, "Table03-02", 2, 3, 5, "SUM(F8:F9)"},
        {kGeneral, "Table03-02", 3, 5, 5, "F10-F11"},
        {kGeneral, "Table03-10", 10, 11, 5, "'S13'!D70"},
        {kGeneral, "Table03-10", 12, 14, 5, "F19-F20"},
        {kGeneral, "Table04", 4, 6, 5, "F11-F12"},
        {kGeneral, "Table09", 14, 15, 5, "SUM(F8:F21)"},
        {kGeneral, "Table10", 5, 6, 5, "'S8'!D70"},
        {kSecond, "Table02", 0, 2, 5, "'S3'!D8"},
        {kSecond, "Table02", 23, 25, 5, "'S3'!D31"},
        {kSecond, "Table02", 24, 27, 5, "'S26'!D8"},
        {kSecond, "Table02", 29, 34, 5, "SUM('S31'!C8,'S31'!C12)"},
        {kSecond, "Table02", 30, 35, 5, "F41-F43"},
        {kSecond, "Table02", 36, 42, 5, "SUM('S42'!D103,'S43'!D103)"},
        {kSecond, "Table02", 39, 45, 5, "'S46'!D14"},
        {kSecond, "Table02", 42, 48, 5, "SUM(F32,F34,F35,F38,F47,F54)-F36-F39"},
        {kSecond, "Table02", 65, 72, 5, "'S54'!D30"},
        {kSecond, "Table02", 77, 85, 5, "SUM(F79,F91)"},
        {kSecond, "Table02", 81, 90, 5, "'S89'!D11"},
        {kSecond, "Table02", 82, 91, 5, "'S89'!D13"},
        {kSecond, "Table02", 87, 96, 5, "SUM(F92,F102)"},
        {kSecond, "Table03", 2, 3, 5, "'S5'!D11"},
        {kSecond, "Table03", 3, 5, 5, "'S9'!D103"},
        {kSecond, "Table03", 8, 10, 5, "SUM(F14,F15,F16)"},
        {kSecond, "Table03", 10, 13, 5, "'S14'!D103"},
        {kSecond, "Table03", 21, 24, 5, "SUM(F8:F10)-F11+SUM(F12:F13)+SUM(F19:F30)"},
        {kSecond, "Table03-03", 3, 4, 5, "SUM(F8,F9,F10)"},
        {kSecond, "Table04", 1, 2, 5, "'S4'!D103"},
        {kSecond, "Table04", 2, 4, 5, "SUM(F8,F9)-F10"},
        {kSecond, "Table06", 0, 1, 4, "SUM(E9,E10,E11)"},
        {kSecond, "Table06", 4, 5, 4, "SUM(E13,E14,E15)"},
        {kSecond, "Table06", 5, 6, 4, "'S6'!C103"},
        {kSecond, "Table06", 9, 10, 4, "'S9'!D103"},
        {kSecond, "Table06", 27, 14, 5, "SUM(F8,F12,F16,F19,F20)"},
        {kSecond, "Table08-03", 6, 7, 5, "SUM(F8:F13)"},
        {kSecond, "Table10", 21, 22, 5, "'S24'!D103"},
        {kSecond, "Table10", 22, 23, 5, "SUM(F8:F29)"},
        {kSecond, "Table11", 7, 8, 5, "'S10'!D10"},
        {kSecond, "Table11", 9, 10, 5, "'S13'!D103"},
        {kSecond, "Table11", 10, 11, 5, "SUM(F8:F15)+F17"},
        {kSecond, "Table11-08", 2, 3, 5, "SUM(F8:F9)"},
        {kSecond, "Table12", 0, 10, 5, "SUM(F15:F16)+SUM(F8:F11)+F13"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " row " + std::to_string(c.row) + " chart " + std::to_string(c.chart));
        fillArray(c.chart, QString::fromUtf8(c.code));
        const auto cells = BuildFormulaCells(c.chart, kOwn);
        const auto formulas = [&] {
            std::vector<FormulaCell> f;
            std::copy_if(cells.begin(), cells.end(), std::back_inserter(f),
                         [](const FormulaCell &x) { return !x.Formula.isEmpty(); });
            return f;
        }();
        ASSERT_LT(size_t(c.index), formulas.size());
        EXPECT_EQ(c.row, formulas[size_t(c.index)].Row);
        EXPECT_EQ(c.col, formulas[size_t(c.index)].Col);
        EXPECT_EQ(QString::fromUtf8(c.formula), formulas[size_t(c.index)].Formula);
    }
}

// A table without a sheet name: the general chart keeps the quotes, the
// second refers to the bare cell.
TEST_F(FormulaSheetTest, EmptySheetNames)
{
    fillArray(kGeneral, QStringLiteral("Table10"));
    G_Tables[3]->SetSzCaption(0, QString());
    EXPECT_EQ(QStringLiteral("''!D70"), BuildFormulaCells(kGeneral, kOwn).at(0).Formula);
    fillArray(kSecond, QStringLiteral("Table10"));
    G_Tables[3]->SetSzCaption(0, QString());
    EXPECT_EQ(QStringLiteral("D103"), BuildFormulaCells(kSecond, kOwn).at(0).Formula);
}

// References the table array cannot resolve leave their row without a
// formula, and the other rows are built as usual.
TEST_F(FormulaSheetTest, UnresolvedReferencesGiveNoFormula)
{
    struct Case {
        const char *what;
        int chart;
        const char *code;
        std::function<void()> change;
        int row;          // the row left without a formula
        int stillRow;     // a row still with its formula
    };
    const Case cases[] = {
        {"position past the array", kGeneral, "Table02", [] { G_Tables.resize(40); }, 32, 19},
        {"empty position", kGeneral, "Table03", [] { G_Tables[4].reset(); }, 1, 2},
        {"child table left with no rows", kGeneral, "Table10",
         [] { G_Tables[5] = summary(QStringLiteral("Skipped"), QStringLiteral("S5"), 3); }, 3, 4},
        {"sheet row below the child's rows", kSecond, "Table02",
         [] { G_Tables[3] = summary(QStringLiteral("Table04"), QStringLiteral("S3"), 3); }, 20, 2},
        {"column past Z", kSecond, "Table08-03",
         [] { G_Tables[3] = summary(QStringLiteral("Table02"), QStringLiteral("S3"), 30); }, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fillArray(c.chart, QString::fromUtf8(c.code));
        c.change();
        std::vector<FormulaCell> cells;
        ASSERT_NO_THROW(cells = BuildFormulaCells(c.chart, kOwn));
        const auto at = [&](int row) {
            for (const FormulaCell &f : cells)
                if (f.Row == row)
                    return f.Formula;
            return QStringLiteral("(no entry)");
        };
        EXPECT_EQ(QString(), at(c.row));
        EXPECT_FALSE(at(c.stillRow).isEmpty());
        EXPECT_NE(QStringLiteral("(no entry)"), at(c.stillRow));
    }
}

// A table with no rows (its layout was never made) or no table at all gets
// no entries; so does a code its chart does not know.
TEST_F(FormulaSheetTest, TablesWithoutRowsOrCodes)
{
    fillArray(kGeneral, QStringLiteral("Table02"));
    auto bare = std::make_unique<clsTable>();
    bare->SetTableName(QStringLiteral("Table02"));
    bare->SetTableType(3);
    G_Tables[kOwn] = std::move(bare);
    EXPECT_TRUE(BuildFormulaCells(kGeneral, kOwn).empty());
    EXPECT_TRUE(BuildFormulaCells(kGeneral, 500).empty());
    EXPECT_TRUE(BuildFormulaCells(kGeneral, -1).empty());
    fillArray(kSecond, QStringLiteral("Table05"));
    EXPECT_TRUE(BuildFormulaCells(kSecond, kOwn).empty());
    fillArray(kGeneral, QStringLiteral("Table12"));
    EXPECT_TRUE(BuildFormulaCells(kGeneral, kOwn).empty());
}

// The sheet as another program reads it: appended behind the template's
// five sheets and the run's table sheets, named "计算公式", one row per
// formula, tables in the order of their positions, detail tables never.
TEST_F(FormulaSheetTest, SheetReadBackByXlrd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    G_ChartCode = kGeneral;
    G_Tables.clear();
    G_Tables.resize(12);
    G_Tables[2] = summary(QStringLiteral("Table11"), QStringLiteral("权益"), 5);
    G_Tables[3] = summary(QStringLiteral("Table10"), QStringLiteral("长期"), 3);
    for (int p = 4; p <= 9; ++p) {
        auto child = std::make_unique<clsTable>();
        child->SetTableName(QStringLiteral("Table10-%1").arg(p));
        child->SetTableType(2);
        child->SetSzCaption(0, QStringLiteral("子%1").arg(p));
        child->InitTableCaption(4);
        G_Tables[size_t(p)] = std::move(child);
    }
    G_Tables[10] = summary(QStringLiteral("Table09"), QStringLiteral("明细"), 3);
    G_Tables[10]->SetTableType(2);   // a detail table, whatever its code
    const int tableCount = 3;

    const QString path = dir.filePath(QStringLiteral("book.xls"));
    int32_t h = 0;
    ASSERT_EQ(1, xlscrt::XlsOpenBook(path, 1, h));
    ASSERT_EQ(1, xlscrt::XlsAddSheet(5 + tableCount - 1));
    WriteFormulaSheet(h, tableCount);
    EXPECT_EQ(9, G_FormulaRow);   // one row of "Table11", seven of "Table10"
    ASSERT_EQ(1, xlscrt::XlsCloseBook(h));

    const QJsonObject d = xlstest::dump(path);
    const int sheet = 5 + tableCount;
    EXPECT_EQ(QStringLiteral("计算公式"), xlstest::sheet(d, sheet).value("name").toString());
    EXPECT_EQ(QStringLiteral("权益"), xlstest::cell(d, sheet, "A1").value("v").toString());
    EXPECT_EQ(QStringLiteral("F15"), xlstest::cell(d, sheet, "B1").value("v").toString());
    EXPECT_EQ(QStringLiteral("\"SUM(F8,F9,F10,F12,F14)\""), xlstest::cell(d, sheet, "C1").value("v").toString());
    EXPECT_EQ(QStringLiteral("长期"), xlstest::cell(d, sheet, "A2").value("v").toString());
    EXPECT_EQ(QStringLiteral("D8"), xlstest::cell(d, sheet, "B2").value("v").toString());
    EXPECT_EQ(QStringLiteral("\"'子4'!E29\""), xlstest::cell(d, sheet, "C2").value("v").toString());
    EXPECT_EQ(QStringLiteral("D14"), xlstest::cell(d, sheet, "B8").value("v").toString());
    EXPECT_EQ(QStringLiteral("\"SUM(D8:D13)\""), xlstest::cell(d, sheet, "C8").value("v").toString());
    EXPECT_TRUE(xlstest::cell(d, sheet, "A9").isEmpty());
    EXPECT_EQ(QStringLiteral("text"), xlstest::cell(d, sheet, "C8").value("t").toString());
}

// A run without summary tables still gets the sheet, empty.
TEST_F(FormulaSheetTest, SheetWithoutSummaryTables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    G_Tables.clear();
    G_Tables.resize(4);
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    int32_t h = 0;
    ASSERT_EQ(1, xlscrt::XlsOpenBook(path, 1, h));
    ASSERT_EQ(1, xlscrt::XlsAddSheet(4));
    WriteFormulaSheet(h, 0);
    EXPECT_EQ(1, G_FormulaRow);
    ASSERT_EQ(1, xlscrt::XlsCloseBook(h));
    const QJsonObject d = xlstest::dump(path);
    EXPECT_EQ(QStringLiteral("计算公式"), xlstest::sheet(d, 5).value("name").toString());
    EXPECT_TRUE(xlstest::cell(d, 5, "A1").isEmpty());
}

// A template that already has a sheet "计算公式": the appended sheet keeps
// the name the library gave it, and the rows are written into it all the
// same; the template's sheet is left as it was.
TEST_F(FormulaSheetTest, NameTakenByTheTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    G_Tables.clear();
    G_Tables.resize(3);
    G_Tables[2] = summary(QStringLiteral("Table11"), QStringLiteral("权益"), 5);
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    int32_t h = 0;
    ASSERT_EQ(1, xlscrt::XlsOpenBook(path, 1, h));
    ASSERT_EQ(1, xlscrt::XlsPutSheetName(QStringLiteral("计算公式")));
    ASSERT_EQ(1, xlscrt::XlsAddSheet(4));
    WriteFormulaSheet(h, 0);
    ASSERT_EQ(1, xlscrt::XlsCloseBook(h));
    const QJsonObject d = xlstest::dump(path);
    EXPECT_EQ(QStringLiteral("计算公式"), xlstest::sheet(d, 0).value("name").toString());
    EXPECT_TRUE(xlstest::cell(d, 0, "A1").isEmpty());
    EXPECT_NE(QStringLiteral("计算公式"), xlstest::sheet(d, 5).value("name").toString());
    EXPECT_EQ(QStringLiteral("权益"), xlstest::cell(d, 5, "A1").value("v").toString());
    EXPECT_EQ(QStringLiteral("\"SUM(F8,F9,F10,F12,F14)\""), xlstest::cell(d, 5, "C1").value("v").toString());
}
