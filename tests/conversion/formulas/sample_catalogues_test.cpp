// The full sample projects of both charts of accounts against the summary
// layouts and the formula sheet: every table the layouts and formulas reach
// stands where they look for it, every layout row shows a title, and every
// formula cell refers to a totalled column within the rows of the table it
// names.
#include "conversion/formulas/formula_sheet.h"
#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/ColumnLayout.h"
#include "platform/win/prompter.h"
#include "platform/xlscrt/xlscrt.h"
#include "tests/conversion/formulas/caption_fillers_fixture.h"
#include "tests/platform/xlscrt/xlrd_dump.h"
#include "tests/support/test_env.h"
#include "tools/projects/project_maker.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

using namespace lirvane;

namespace {

struct Sample {
    const char *description;
    int chart;
    int catalogueRows;                       // TableInf rows; the array reaches this position
    std::map<QString, int> summaryPositions; // every summary table of the catalogue
    int formulaRows;                         // rows of the formula sheet
    const char *lastFormulaRow[3];           // its last row: sheet, cell, formula
};

const Sample kSamples[] = {
    {"g-full.txt", 0, 77,
     {{"Table02", 2}, {"Table03", 3}, {"Table03-02", 7}, {"Table03-10", 17}, {"Table04", 33}, {"Table05", 37},
      {"Table09", 55}, {"Table10", 70}, {"Table11", 77}},
     154, {"11", "D15", "\"SUM(D8,D9,D10,D12,D14)\""}},
    {"s-full.txt", 1, 89,
     {{"Table02", 2}, {"Table03", 3}, {"Table03-03", 6}, {"Table04", 26}, {"Table06", 31}, {"Table08-03", 46},
      {"Table10", 54}, {"Table11", 77}, {"Table11-08", 85}, {"Table12", 89}},
     190, {"12", "D17", "\"SUM(D15:D16)+SUM(D8:D11)+D13\""}},
};

void PrintTo(const Sample &s, std::ostream *os) { *os << s.description; }

class SampleCatalogueTest : public CaptionFillersTest, public ::testing::WithParamInterface<Sample> {
protected:
    void SetUp() override
    {
        CaptionFillersTest::SetUp();
        prompter = std::make_unique<win::ScriptedPrompter>();
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = testenv::freshDir(QString::fromStdString(test).replace(u'/', u'_')) + u'/';
        const QString folder = dir;
        SetDataFolderSource([folder] { return folder; });
    }
    void TearDown() override
    {
        SetDataFolderSource(nullptr);
        CaptionFillersTest::TearDown();
    }

    // Makes the sample (as written or with titles naming their places) and
    // loads it as a declaration run does: the array without "Table01", the
    // chart code, and each table prepared with its declaration layout.
    QString make(tools::Titles titles = tools::Titles::AsWritten)
    {
        const QString file = titles == tools::Titles::AsWritten ? QStringLiteral("S.mdb") : QStringLiteral("T.mdb");
        const QString description = testenv::sourceDir() + QStringLiteral("/tools/projects/") + QLatin1String(GetParam().description);
        EXPECT_EQ(tools::makeProject(description, dir + file, false, titles), QString());
        return file;
    }
    void load(const QString &file)
    {
        ASSERT_EQ(LoadTables(file), GetParam().catalogueRows - 1);
        G_ChartCode = ReadChartCode(dir, file);
        ASSERT_EQ(G_ChartCode, GetParam().chart);
        layouts.assign(G_Tables.size(), ColumnLayout{});
        for (size_t p = 2; p < G_Tables.size(); ++p) {
            clsTable &t = TableAt(int(p));
            ASSERT_GT(ReadColumnLayout(t.TableName(), file, layouts[p], t.TableType(), kDeclarationRun), 0)
                << t.TableName().toStdString();
            t.InitTableCaption(qint16(layouts[p].Columns.size() - 1));
        }
    }
    int positionOfSheet(const QString &sheet) const
    {
        for (size_t p = 2; p < G_Tables.size(); ++p)
            if (G_Tables[p] && G_Tables[p]->szCaption(0) == sheet)
                return int(p);
        return 0;
    }
    // Whether sheet column index (0 = A) of the table at p is one its sheets
    // total.
    bool totalled(int p, int index) const
    {
        const auto &columns = layouts[size_t(p)].Columns;
        return index >= 0 && index < int(columns.size()) && columns[size_t(index)].Totalled;
    }
    // Whether sheet row of the table at p lies on a row of its layout, or,
    // for a table with free rows, on its total row.
    static bool onRow(int p, int sheetRow)
    {
        const clsTable &t = TableAt(p);
        if (t.TableType() <= 2)
            return sheetRow == t.SumRow() + 7;
        return sheetRow >= 8 && sheetRow <= t.TableRow() + 7;
    }

    std::unique_ptr<win::ScriptedPrompter> prompter;
    QString dir;
    std::vector<ColumnLayout> layouts;
};

const std::vector<RowLayout> &layoutsOf(int chart) { return chart == 1 ? SecondChartLayouts() : GeneralChartLayouts(); }

} // namespace

// The array reaches the last position the formulas read, and every summary
// table stands at the position the layouts and formulas expect; every code
// with a layout of the chart is one of them ("Table01" is left out of these
// runs; "Table07-01" is a table with free rows).
TEST_P(SampleCatalogueTest, SummaryTablesStandWhereTheLayoutsLookForThem)
{
    const Sample &s = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(make()));
    EXPECT_EQ(G_Tables.size(), size_t(s.catalogueRows) + 1);
    std::map<QString, int> summaries;
    for (size_t p = 2; p < G_Tables.size(); ++p) {
        if (TableAt(int(p)).TableType() > 2)
            summaries[TableAt(int(p)).TableName()] = int(p);
    }
    EXPECT_EQ(summaries, s.summaryPositions);
    for (const RowLayout &layout : layoutsOf(s.chart)) {
        const QString code = QString::fromStdString(layout.tableCode);
        if (code != u"Table01" && code != u"Table07-01") {
            EXPECT_TRUE(summaries.count(code)) << layout.tableCode;
        }
    }
    if (s.chart == 0) {
        EXPECT_EQ(TableAt(51).TableName(), QStringLiteral("Table07-01"));
    }

    // The places the titles of the traceable flavour name are those the
    // database gives the tables, in the full load with "Table01" too.
    ASSERT_EQ(LoadTablesAll(make(tools::Titles::NamingPositions)), s.catalogueRows);
    for (int p = 1; p <= s.catalogueRows; ++p)
        EXPECT_EQ(TableAt(p).szCaption(1), QStringLiteral("表位置%1").arg(p));
}

// Every layout's lines cover its rows once each; once laid out, the table
// has those rows, and each row that shows a child table's title shows the
// title of the table at the position the line names (titles naming their
// places), and a title that is there (titles as written).
TEST_P(SampleCatalogueTest, LayoutRowsShowTheTablesAtTheirPositions)
{
    const Sample &s = GetParam();
    for (tools::Titles titles : {tools::Titles::NamingPositions, tools::Titles::AsWritten}) {
        SCOPED_TRACE(titles == tools::Titles::AsWritten ? "titles as written" : "titles naming places");
        ASSERT_NO_FATAL_FAILURE(load(make(titles)));
        for (const auto &[code, q] : s.summaryPositions) {
            SCOPED_TRACE(code.toStdString());
            const RowLayout *layout = FindLayout(layoutsOf(s.chart), code);
            ASSERT_NE(layout, nullptr);
            std::vector<int> covered(size_t(layout->rows) + 1, 0);
            for (const LayoutLine &line : layout->lines)
                for (int r = line.first; r <= line.last; ++r)
                    if (r >= 1 && r <= layout->rows)
                        ++covered[size_t(r)];
            for (int r = 1; r <= layout->rows; ++r)
                EXPECT_EQ(covered[size_t(r)], 1) << "row " << r;

            const clsTable &t = TableAt(q);
            ASSERT_EQ(t.TableRow(), layout->rows);
            for (const LayoutLine &line : layout->lines) {
                for (int r = line.first; r <= line.last; ++r) {
                    const QString item = t.szCaptionData(2, r);
                    EXPECT_FALSE(item.trimmed().isEmpty()) << "row " << r;
                    const ItemRule &rule = line.item;
                    if (rule.source == ItemRule::Plain || rule.source == ItemRule::EarlierRow)
                        continue;
                    const int p = rule.position.At(r);
                    const QString first = TableAt(p).szCaption(1);
                    const QString second = TableAt(p).szCaption(3);
                    if (titles == tools::Titles::NamingPositions) {
                        const QString named = rule.source == ItemRule::SecondPart ? QStringLiteral("细目%1").arg(p)
                                                                                  : QStringLiteral("表位置%1").arg(p);
                        EXPECT_TRUE(item.contains(named)) << "row " << r << ": " << item.toStdString();
                    } else {
                        EXPECT_FALSE((rule.source == ItemRule::SecondPart ? second : first).isEmpty())
                            << "row " << r << " position " << p;
                    }
                }
            }
        }
    }
}

// Every formula cell of the sample lies on a totalled column within its own
// table's rows, and every cell its formula names lies on a totalled column
// of the table it names, on a row of that table's layout (a table with free
// rows: on its total row). No reference goes unresolved: each table writes
// the rows its formula lines name, and no typed-in row gets a formula.
TEST_P(SampleCatalogueTest, FormulaReferencesLandOnTotalledRows)
{
    const Sample &s = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(make()));
    static const QRegularExpression reference(QStringLiteral("'([^']*)'!([A-Z])(\\d+)|\\b([A-Z])(\\d+)"));
    int written = 0;
    for (const auto &[code, q] : s.summaryPositions) {
        SCOPED_TRACE(code.toStdString());
        const clsTable &own = TableAt(q);
        int named = 0;
        for (const FormulaLine &line : FormulaLinesOf(s.chart))
            if (QString::fromStdString(line.tableCode) == code)
                named += line.last - line.first + 1;
        const std::vector<FormulaCell> cells = BuildFormulaCells(s.chart, q);
        ASSERT_EQ(int(cells.size()), named);
        for (const FormulaCell &c : cells) {
            SCOPED_TRACE("row " + std::to_string(c.Row) + ": " + c.Formula.toStdString());
            ASSERT_FALSE(c.Formula.isEmpty());
            ++written;
            EXPECT_NE(c.Row, own.InputRow());
            EXPECT_TRUE(onRow(q, c.Row + 7));
            EXPECT_TRUE(totalled(q, c.Col));
            int refs = 0;
            for (auto m = reference.globalMatch(c.Formula); m.hasNext();) {
                const auto ref = m.next();
                ++refs;
                const bool other = ref.hasCaptured(1);
                const int p = other ? positionOfSheet(ref.captured(1)) : q;
                ASSERT_GT(p, 0) << ref.captured(0).toStdString();
                const int column = ref.captured(other ? 2 : 4).at(0).unicode() - u'A';
                const int row = ref.captured(other ? 3 : 5).toInt();
                EXPECT_TRUE(totalled(p, column)) << ref.captured(0).toStdString();
                EXPECT_TRUE(onRow(p, row)) << ref.captured(0).toStdString();
            }
            EXPECT_GT(refs, 0);
        }
        if (own.InputRow() > 0) {
            EXPECT_TRUE(own.szCaptionData(2, own.InputRow()).trimmed().startsWith(QStringLiteral("减：")));
            for (const FormulaCell &c : cells)
                EXPECT_NE(c.Row, own.InputRow());
        }
    }
    EXPECT_EQ(written, s.formulaRows);
}

// The formula sheet of a declaration workbook of the sample, as another
// program reads it: one row per formula cell, the last that of the last
// summary table.
TEST_P(SampleCatalogueTest, FormulaSheetOfTheSample)
{
    const Sample &s = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(make()));
    const int tableCount = s.catalogueRows - 1;
    const QString path = dir + QStringLiteral("book.xls");
    int32_t h = 0;
    ASSERT_EQ(1, xlscrt::XlsOpenBook(path, 1, h));
    ASSERT_EQ(1, xlscrt::XlsAddSheet(5 + tableCount - 1));
    WriteFormulaSheet(h, tableCount);
    EXPECT_EQ(G_FormulaRow - 1, s.formulaRows);
    ASSERT_EQ(1, xlscrt::XlsCloseBook(h));

    const QJsonObject d = xlstest::dump(path);
    const int sheet = 5 + tableCount;
    EXPECT_EQ(xlstest::sheet(d, sheet).value("name").toString(), QStringLiteral("计算公式"));
    const QString last = QString::number(s.formulaRows);
    EXPECT_EQ(xlstest::cell(d, sheet, "A" + last).value("v").toString(), QLatin1String(s.lastFormulaRow[0]));
    EXPECT_EQ(xlstest::cell(d, sheet, "B" + last).value("v").toString(), QLatin1String(s.lastFormulaRow[1]));
    EXPECT_EQ(xlstest::cell(d, sheet, "C" + last).value("v").toString(), QLatin1String(s.lastFormulaRow[2]));
    EXPECT_TRUE(xlstest::cell(d, sheet, "A" + QString::number(s.formulaRows + 1)).isEmpty());
}

// A report run loads "Table01" too; the tables keep the titles of the
// declaration run, separator included.
TEST_P(SampleCatalogueTest, TitlesAlikeInBothLoads)
{
    const Sample &s = GetParam();
    const QString file = make();
    ASSERT_EQ(LoadTables(file), s.catalogueRows - 1);
    std::vector<QString> titles(size_t(s.catalogueRows) + 1);
    for (int p = 2; p <= s.catalogueRows; ++p)
        for (int part = 0; part <= 4; ++part)
            titles[size_t(p)] += TableAt(p).szCaption(part) + u'|';
    ASSERT_EQ(LoadTablesAll(file), s.catalogueRows);
    for (int p = 2; p <= s.catalogueRows; ++p) {
        QString all;
        for (int part = 0; part <= 4; ++part)
            all += TableAt(p).szCaption(part) + u'|';
        EXPECT_EQ(all, titles[size_t(p)]) << "position " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Charts, SampleCatalogueTest, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample> &info) { return info.param.chart == 1 ? "Second" : "General"; });
