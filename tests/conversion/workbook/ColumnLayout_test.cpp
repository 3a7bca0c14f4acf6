/*
 * Builds small project databases and checks how ReadColumnLayout turns stored column rows into a
 * sheet layout: entries, formats, key letter and first sheet column. A test writes its rows
 * through the fixture, reads them back by table code, then compares the returned count with the
 * filled ColumnLayout. The first sheet column travels outside the layout, in the global
 * G_FirstColumn, so the fixture resets it before each test. The closing test needs no database and
 * checks how caption marks are turned into line breaks.
 */
#include "conversion/workbook/ColumnLayout.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "platform/win/prompter.h"
#include "tests/conversion/workbook/project_fixture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lirvane;
using fixture::Col;

namespace {

// Run value that takes in the columns after the last declaration column too, in contrast to
// kDeclarationRun.
constexpr qint16 kDetailRun = 1;

// Values stand in the order caption, type, text length, decimals, total mark, field name, role.
// Role "6" makes a column the key; type "8" is read as text, "5" as a number and "7" as a date.
const Col kKey{"名称", "8", "20", "", "", "F1", "6"};
const Col kText{"备注", "8", "2", "", "", "F4", ""};
const Col kAmount{"账面\\价值", "5", "", "2", "2", "F2", ""};
const Col kDate{"日期", "7", "", "", "", "F3", ""};

class ColumnLayoutTest : public fixture::ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The global outlives a single test, so a "B" left by an earlier read would otherwise
        // carry over.
        G_FirstColumn = QStringLiteral("A");
    }
    void make(const std::vector<catalogue::TableColInfRow> &cols) { fixture::makeProject(dir + "P.mdb", cols); }
};

QStringList captions(const ColumnLayout &l)
{
    QStringList c;
    for (const ColumnDef &d : l.Columns)
        c << d.Caption;
    return c;
}

} // namespace

TEST_F(ColumnLayoutTest, LeadingNumberColumnKeyLetterAndFirstColumnByTableType)
{
    // The returned count covers the table's own columns only: a layout with a number column has 4
    // entries but still returns 3. Leaving that column out for an import drops the entry, yet the
    // sheet still starts in B and the key stays in C.
    struct Case {
        const char *code;
        qint16 type;
        bool report;
        bool noLeading;
        int columns;          // layout entries
        const char *first;    // caption of entry 0
        const char *firstColumn;
        const char *key;      // the key is the second own column
    };
    const Case cases[] = {
        {"Table03-02", 1, false, false, 4, "序号", "B", "C"},
        {"Table03-02", 1, false, true, 3, "名称0", "B", "C"},
        {"Table03-02", 0, false, false, 4, "序号", "B", "C"},
        {"Table03-02", 2, false, false, 4, "编号", "B", "C"},
        {"Table02", 4, false, false, 4, "序号", "B", "C"},
        {"Table03", 3, false, false, 3, "名称0", "A", "B"},
        {"Table01", 9, false, false, 3, "名称0", "A", "B"},
        {"Table01", 9, true, false, 4, "编号", "B", "C"},
        {"Table03", 3, true, false, 3, "名称0", "A", "B"},
    };
    // All four tables share one database, so the code has to match exactly: taking "Table03" as a
    // prefix would also pick up "Table03-02" and return 6 instead of 3.
    std::vector<catalogue::TableColInfRow> rows;
    for (const char *code : {"Table03-02", "Table02", "Table03", "Table01"}) {
        Col a = kText, b = kKey, c = kAmount;
        a.caption = "名称0";
        a.role = "";
        auto t = fixture::columns(QString::fromLatin1(code), {a, b, c});
        rows.insert(rows.end(), t.begin(), t.end());
    }
    make(rows);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " type " + std::to_string(c.type) + (c.report ? " report" : "") +
                     (c.noLeading ? " import" : ""));
        ColumnLayout l;
        const int n = c.report
                          ? ReadColumnLayoutReport(QString::fromLatin1(c.code), "P.mdb", l, c.type, kDetailRun, c.noLeading)
                          : ReadColumnLayout(QString::fromLatin1(c.code), "P.mdb", l, c.type, kDetailRun, c.noLeading);
        EXPECT_EQ(3, n);
        ASSERT_EQ(size_t(c.columns), l.Columns.size());
        EXPECT_EQ(QString::fromUtf8(c.first), l.Columns[0].Caption);
        // Cases run without a reset in between, so an "A" after a "B" case shows that the read
        // writes the global in both directions.
        EXPECT_EQ(QString::fromLatin1(c.firstColumn), G_FirstColumn);
        EXPECT_EQ(QString::fromLatin1(c.key), l.KeyColumn);
        EXPECT_EQ(QString::fromLatin1(c.code), l.TableName);
    }
}

TEST_F(ColumnLayoutTest, ColumnsByTypeInColumnNumberOrder)
{
    // Column numbers 9 and 10 are stored out of order: 10 follows 9.
    std::vector<catalogue::TableColInfRow> rows = {
        fixture::colRow("T", 10, kDate), fixture::colRow("T", 9, kAmount), fixture::colRow("T", 1, kKey),
        fixture::colRow("T", 2, Col{"x", "8", "abc", "", "", "F5", ""}),
        fixture::colRow("T", 3, Col{"n", "5", "", "", "", "F6", ""}),
        fixture::colRow("T", 4, Col{"m", "5", "", "-1", "", "F7", ""}),
        fixture::colRow("T", 5, Col{"z", "5", "", "0", "", "F8", ""}),
        fixture::colRow("T", 6, Col{"i", "2", "", "2", "2", "F9", ""}),
        fixture::colRow("Other", 1, kText)};
    make(rows);
    ColumnLayout l;
    // Eight of the nine rows belong to "T"; the row of "Other" must not be counted, although it
    // also has column number 1.
    ASSERT_EQ(8, ReadColumnLayout("T", "P.mdb", l, 3, kDetailRun));
    QStringList fields, formats, lens, totals;
    for (const ColumnDef &d : l.Columns) {
        fields << d.FieldName;
        formats << d.Format;
        lens << QString::number(d.TextLen);
        totals << (d.Totalled ? "1" : "0");
    }
    // Only type "5" with decimals of 0 or more gets a number format. Empty decimals and "-1" both
    // leave it blank, as does type "2" even with 2 decimals.
    const QString amount2 = QStringLiteral("###,###,###,##0.00;-###,###,###,##0.00;\"\"");
    const QString amount0 = QStringLiteral("###,###,###,##0.;-###,###,###,##0.;\"\"");
    EXPECT_EQ(QStringList({"F1", "F5", "F6", "F7", "F8", "F9", "F2", "F3"}), fields);
    EXPECT_EQ(QStringList({"@", "@", "", "", amount0, "", amount2, "yyyy-mm-dd"}), formats);
    // The unreadable length "abc" of F5 becomes 0 and does not fail the read, unlike unreadable
    // decimals.
    EXPECT_EQ(QStringList({"20", "0", "0", "0", "0", "0", "0", "0"}), lens);
    EXPECT_EQ(QStringList({"0", "0", "0", "0", "0", "1", "1", "0"}), totals);
    EXPECT_EQ("300", l.Columns[0].Width);
    EXPECT_EQ("0", l.Columns[0].Align);
}

TEST_F(ColumnLayoutTest, DeclarationRunStopsAtTheLastDeclarationColumn)
{
    Col last = kAmount;
    last.role = "1";
    make(fixture::columns("T", {kKey, kText, last, kDate}));
    ColumnLayout l;
    // The run ends at the third column, which has role "1", so the date is left out of the layout.
    // The result is still 4 because it counts the table's columns, not those laid out.
    EXPECT_EQ(4, ReadColumnLayout("T", "P.mdb", l, 1, kDeclarationRun));
    EXPECT_EQ(QStringList({"序号", "名称", "备注", "账面\\价值"}), captions(l));
    EXPECT_EQ(4, ReadColumnLayout("T", "P.mdb", l, 1, kDetailRun));
    // The same layout object is read into twice; 5 entries and not 9 means the second read
    // replaces the first.
    EXPECT_EQ(5u, l.Columns.size());
}

TEST_F(ColumnLayoutTest, FailuresAndTablesWithoutRows)
{
    make(fixture::columns("T", {kKey, Col{"a", "5", "", "x", "", "F2", ""}}));
    ColumnLayout l;
    // Decimals of "x" cannot be converted, which gives -1. A table without rows or an absent
    // database gives 0 instead, so callers can tell the two apart.
    EXPECT_EQ(-1, ReadColumnLayout("T", "P.mdb", l, 1, kDetailRun));
    // Type 3 sets "A" when the table has rows; starting from "B" shows that a read finding none
    // leaves the global alone.
    G_FirstColumn = QStringLiteral("B");
    EXPECT_EQ(0, ReadColumnLayout("Missing", "P.mdb", l, 3, kDetailRun));
    EXPECT_EQ("B", G_FirstColumn);
    EXPECT_EQ(0, ReadColumnLayout("T", "Absent.mdb", l, 1, kDetailRun));
    // The code reaches the statement as a value: quotes in it select nothing.
    EXPECT_EQ(0, ReadColumnLayout("x\" OR [Field1] <> \"", "P.mdb", l, 1, kDetailRun));
    EXPECT_EQ(0, ReadColumnLayout("x' OR 1=1 --", "P.mdb", l, 1, kDetailRun));
}

TEST_F(ColumnLayoutTest, NegativeDecimalsOtherThanMinusOneFail)
{
    make(fixture::columns("T", {kKey, Col{"a", "5", "", "-2", "", "F2", ""}}));
    ColumnLayout l;
    // Only "-1" is accepted as a negative value, where it means no format; "-2" fails the whole
    // read.
    EXPECT_EQ(-1, ReadColumnLayout("T", "P.mdb", l, 1, kDetailRun));
}

TEST_F(ColumnLayoutTest, SheetColumnsPastZAreRefused)
{
    struct Case {
        qint16 type;
        int own;
        bool noLeading;
        int result;
    };
    // With the number column in A a table has room for 25 columns of its
    // own, without it for 26; import layouts start in B all the same.
    const Case cases[] = {{1, 25, false, 25}, {1, 26, false, kLayoutTooWide}, {1, 25, true, 25},
                          {1, 26, true, kLayoutTooWide}, {3, 26, false, 26}, {3, 27, false, kLayoutTooWide}};
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.own) + " columns");
        // Type, column count and the "i" or "e" suffix together give each case a folder of its
        // own, so no database is reused.
        const QString d = dir + QString::number(c.type) + "-" + QString::number(c.own) + (c.noLeading ? "i" : "e");
        testenv::writeFile(d + "/.keep", QByteArray());
        std::vector<Col> cols(size_t(c.own), kText);
        // With the key last, its letter shows where the layout ends: 25 own columns from B, or 26
        // from A, both reach Z.
        cols.back() = kKey;   // the key is the last column
        fixture::makeProject(d + "/P.mdb", fixture::columns("T", cols));
        const QString folder = d + u'/';
        // The read gets only the bare file name, so the folder source must point at this case's
        // folder first. The lambda holds its own copy of the path because it is called after this
        // statement.
        SetDataFolderSource([folder] { return folder; });
        ColumnLayout l;
        EXPECT_EQ(c.result, ReadColumnLayout("T", "P.mdb", l, c.type, kDetailRun, c.noLeading));
        if (c.result > 0) {
            EXPECT_EQ(QStringLiteral("Z"), l.KeyColumn);
        } else {
            // A refused layout is left empty rather than cut off at Z.
            EXPECT_TRUE(l.Columns.empty());
            EXPECT_TRUE(l.KeyColumn.isEmpty());
        }
    }
}

// The caption is changed in place and the result is its line count, marks found plus one, so an
// empty caption still counts as 1.
TEST(SplitCaptionLines, MarksBecomeLineFeeds)
{
    struct Case {
        const char *caption, *mark, *replacement, *after;
        int lines;
    };
    const Case cases[] = {
        {"账面\\价值\\元", "\\", "\n", "账面\n价值\n元", 3},
        {"价值", "\\", "\n", "价值", 1},
        {"a\\b", "\\\\", "\n", "a\\b", 1},   // a longer mark never matches
        {"a\\b", "\\", "xy", "axb", 2},
        {"", "\\", "\n", "", 1},
    };
    for (const Case &c : cases) {
        QString caption = QString::fromUtf8(c.caption);
        EXPECT_EQ(c.lines, SplitCaptionLines(caption, QString::fromUtf8(c.mark), QString::fromUtf8(c.replacement)))
            << c.caption;
        EXPECT_EQ(QString::fromUtf8(c.after), caption);
    }
}
