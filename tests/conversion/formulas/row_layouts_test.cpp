// The fixed row layouts of the summary tables of both charts of accounts,
// filled through the table model.
#include "conversion/formulas/layout_lines.h"
#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"

#include <QStringList>

#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/conversion/formulas/caption_fillers_fixture.h"

#include <gtest/gtest.h>

// Texts in failure messages as readable UTF-8.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace lirvane;

namespace {

// These values go straight into G_ChartCode. Zero is also what the fixture's SetUp and TearDown
// leave there, so code that picks no chart runs under the general one.
constexpr int kGeneral = 0;
constexpr int kSecond = 1;

// Any value other than kSecond falls to the general chart's layouts.
const std::vector<RowLayout> &layoutsOf(int chart) { return chart == kSecond ? SecondChartLayouts() : GeneralChartLayouts(); }

// A table array of summary tables at positions 1..last whose titles name
// their position: first part "甲p", second part "乙p", separator "--".
void fillArray(int last)
{
    // Dropping the old tables first keeps titles of an earlier fill from surviving into this one,
    // since resize alone would leave existing entries in place.
    G_Tables.clear();
    // Slot 0 and the slot after the last position stay null. With last = 20 the array has 22
    // entries, so a layout asking for position 21 meets a null entry and one asking for 56 is past
    // the end.
    G_Tables.resize(size_t(last) + 2);
    for (int p = 1; p <= last; ++p) {
        auto t = std::make_unique<clsTable>();
        // "Child1", "Child2" and so on match no layout code, so these tables serve purely as
        // sources of titles for the table being laid out.
        t->SetTableName(QStringLiteral("Child%1").arg(p));
        t->SetTableType(2);
        // Caption slot 0 is the sheet name; slots 1, 2 and 3 are first part, separator and second
        // part. The two parts carry different characters, so a row shows by its text which part
        // the layout took and from which position.
        t->SetSzCaption(0, QString::number(p));
        t->SetSzCaption(1, QStringLiteral("甲%1").arg(p));
        t->SetSzCaption(2, QStringLiteral("--"));
        t->SetSzCaption(3, QStringLiteral("乙%1").arg(p));
        G_Tables[size_t(p)] = std::move(t);
    }
}

// The fixed rows of a table, as the sheet writers see them.
struct Filled {
    // Rows are counted from 1 but the two lists from 0: row 7 of the table is codes[6] and
    // items[6]. Both lists have exactly rows entries.
    int rows = 0;
    QStringList codes, items;
};

// Lays out a fresh table outside G_Tables, so the array supplies titles without being changed. The
// default type 3 matters: for type 2 TableRow does not follow the layout. The chart stays set in
// G_ChartCode after the call, and some tests below build on that.
Filled layOut(int chart, const QString &code, qint16 type = 3)
{
    G_ChartCode = chart;
    clsTable t;
    t.SetTableName(code);
    t.SetTableType(type);
    // The chart, the code and the type have to be in place before this call, because it fills the
    // rows from them through the fillers installed in SetUp. Without those fillers there would be
    // no layout rows to read.
    t.InitTableCaption(6);
    Filled f;
    f.rows = t.TableRow();
    for (int r = 1; r <= f.rows; ++r) {
        // szCaptionData takes the column first and then the row, both from 1: column 1 holds the
        // code, column 2 the item text.
        f.codes << t.szCaptionData(1, r);
        f.items << t.szCaptionData(2, r);
    }
    return f;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class RowLayoutsTest : public CaptionFillersTest {};

} // namespace

// Each chart knows exactly its eleven codes, with their row counts, and the
// lines of every layout cover its rows once each, in order.
TEST_F(RowLayoutsTest, LinesCoverEveryRowOnce)
{
    // The counts are written out by hand rather than taken from the lines, so a row lost or added
    // in a layout shows up as a difference. Whoever changes a layout's length has to change its
    // count here as well.
    const std::map<std::string, int> general = {
        {"Table01", 14}, {"Table02", 63}, {"Table03", 17}, {"Table03-02", 5}, {"Table03-10", 14}, {"Table04", 6},
        {"Table05", 15}, {"Table09", 15},  {"Table10", 7},  {"Table11", 8},     {"Table07-01", 8}};
    const std::map<std::string, int> second = {
        {"Table01", 12}, {"Table02", 96},    {"Table03", 24}, {"Table03-03", 4}, {"Table04", 4}, {"Table06", 14},
        {"Table08-03", 7}, {"Table10", 23}, {"Table11", 11}, {"Table11-08", 3}, {"Table12", 10}};
    for (int chart : {kGeneral, kSecond}) {
        const auto &expected = chart == kSecond ? second : general;
        std::map<std::string, int> found;
        for (const RowLayout &layout : layoutsOf(chart)) {
            SCOPED_TRACE(std::string(layout.tableCode) + " chart " + std::to_string(chart));
            // emplace reports false for a code that is already there. The map comparison at the
            // end could not notice this, because the second layout's count would simply be
            // dropped.
            EXPECT_TRUE(found.emplace(layout.tableCode, layout.rows).second) << "listed twice";
            // Holds the row at which the following line has to start. Lines for rows 1, 2-4 and 5
            // move it from 1 to 2, 5 and 6, and 6 is then rows + 1 for a layout of five rows.
            int next = 1;
            for (const LayoutLine &line : layout.lines) {
                EXPECT_EQ(line.first, next) << "gap or overlap before row " << line.first;
                EXPECT_LE(line.first, line.last);
                next = line.last + 1;
            }
            EXPECT_EQ(next, layout.rows + 1) << "the lines end at row " << next - 1;

            // An earlier-row item names a row before its own.
            for (const LayoutLine &line : layout.lines) {
                // The comparison is with the first row of the line, not with each row it covers,
                // so the source must lie above the whole range. A line for rows 5-8 that repeats
                // row 6 fails, although row 6 stands before rows 7 and 8.
                if (line.item.source == ItemRule::EarlierRow) {
                    EXPECT_TRUE(line.item.row >= 1 && line.item.row < line.first);
                }
            }
        }
        // Comparing the maps whole catches a missing code, an unexpected one and a wrong row count
        // in one step.
        EXPECT_EQ(found, expected);
    }

    // Every written line belongs to one of the two charts.
    size_t read = 0;
    // A written line whose first field names neither chart would be in neither sum, leaving the
    // total short of the number of lines written.
    for (int chart : {kGeneral, kSecond})
        for (const RowLayout &layout : layoutsOf(chart))
            read += layout.lines.size();
    EXPECT_EQ(read, LayoutLines().size());
}

// The notation of the written lines: a line that does not read as it is
// refused, not filled in some other way.
TEST_F(RowLayoutsTest, WrittenLines)
{
    // The fields are chart, table code, row or row range, code rule and item rule. Together the
    // three lines cover rows 1 to 5 of one table and use each of the three code kinds: plain row
    // number, running code and none.
    const char *const good[] = {"general | T | 1 | {r} | 8 + 「其中：」 + cap3(49) + 「净额」",
                                "general | T | 2-4 | 5-1-{r-1}x | child(r+36)",
                                "general | T | 5 | none | row(2) + 「 」"};
    const std::vector<RowLayout> read = ReadLayoutLines(good, QStringLiteral("general"));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].lines.size(), 3u);
    // No line states the size of the table; the 5 follows from the row of the last line.
    EXPECT_EQ(read[0].rows, 5);
    const LayoutLine &a = read[0].lines[0];
    // A code field that is just {r} is a kind of its own, apart from a running code with text
    // around the number. The difference reaches the grid, where plain row numbers are stored as
    // integers and other codes as text.
    EXPECT_EQ(a.code.kind, RowCodeRule::RowNumber);
    EXPECT_EQ(a.item.indent, 8);
    EXPECT_EQ(a.item.prefix, QStringLiteral("其中："));
    EXPECT_EQ(a.item.source, ItemRule::SecondPart);
    // A position without r is fixed, so the row passed to At plays no part in the 49.
    EXPECT_EQ(a.item.position.At(1), 49);
    EXPECT_EQ(a.item.suffix, QStringLiteral("净额"));
    const LayoutLine &b = read[0].lines[1];
    EXPECT_EQ(b.first, 2);
    EXPECT_EQ(b.last, 4);
    EXPECT_EQ(b.code.kind, RowCodeRule::Running);
    EXPECT_EQ(b.code.head, QStringLiteral("5-1-"));
    // The offset is added to the row number: row 2 gets the code "5-1-1x" and row 4 gets "5-1-3x".
    EXPECT_EQ(b.code.offset, -1);
    EXPECT_EQ(b.code.tail, QStringLiteral("x"));
    // The position runs with the row: r+36 gives 38 for row 2 and would give 40 for row 4.
    EXPECT_EQ(b.item.position.At(2), 38);
    const LayoutLine &c = read[0].lines[2];
    EXPECT_EQ(c.code.kind, RowCodeRule::None);
    EXPECT_EQ(c.item.source, ItemRule::EarlierRow);
    EXPECT_EQ(c.item.row, 2);
    // Blanks between the text brackets belong to the text and must survive the trimming of the
    // fields around them.
    EXPECT_EQ(c.item.suffix, QStringLiteral(" "));
    // Lines of another chart are passed over, not refused, so both charts can share one list of
    // lines.
    EXPECT_TRUE(ReadLayoutLines(good, QStringLiteral("second")).empty());

    // Every entry breaks a single rule of the notation, named beside it, and is otherwise close to
    // a good line. A new rule of the reader should get its own entry here.
    const char *const bad[] = {
        "general | T | 1 | {r}",                         // four fields
        "general | T | 1-2-3 | {r} | 「a」",              // three row numbers
        "general | T | x | {r} | 「a」",                  // no row number
        "general | T | 1 | 3-{r | 「a」",                 // unclosed code number
        "general | T | 1 | 3-{4} | 「a」",                // fixed number in a code
        "general | T | 1 | {r} | 「a",                    // unclosed text
        "general | T | 1 | {r} | 「a」 「b」",            // no +
        "general | T | 1 | {r} | 「a」 + 「b」",          // two texts before a title
        "general | T | 1 | {r} | 「a」 + 8",              // blanks not first
        "general | T | 1 | {r} | cap2(4)",               // unknown title
        "general | T | 1 | {r} | cap1(4) + child(5)",    // two titles
        "general | T | 1 | {r} | cap1(q+4)",             // bad position
        "general | T | 1 | {r} | cap1(4) +",             // dangling +
        "general | T | 1 | {r} | ",                      // no item
    };
    for (const char *line : bad) {
        // Each line is read alone. In one array the first bad line would throw and the ones after
        // it would never be tried.
        const char *const one[] = {line};
        // EXPECT_THROW also accepts types derived from std::logic_error, such as
        // std::invalid_argument.
        EXPECT_THROW(ReadLayoutLines(one, QStringLiteral("general")), std::logic_error) << line;
    }
}

// Which positions of the table array each layout shows, found by giving one
// position at a time a title and seeing whether the rows change.
TEST_F(RowLayoutsTest, LayoutsReadTheirPositions)
{
    auto parse = [](const char *list) {
        std::set<int> out;
        // Skipping empty parts makes the empty list an empty set. Otherwise the empty text would
        // convert to 0 and position 0 would be expected for tables that read nothing.
        for (const QString &part : QString::fromLatin1(list).split(u',', Qt::SkipEmptyParts)) {
            const QStringList ends = part.trimmed().split(u'-');
            // For a single number such as "4" the first and the last end are the same string, so
            // the loop runs once; "9-17" inserts nine positions.
            for (int p = ends[0].toInt(); p <= ends.back().toInt(); ++p)
                out.insert(p);
        }
        return out;
    };
    struct Case {
        int chart;
        const char *code;
        const char *positions;
    };
    // A position may stand in the lists of several tables: 56-69 are read by both "Table02" and
    // "Table09" of the general chart, and 55-76 by "Table02" and "Table10" of the second. A shift
    // in the catalogue therefore has to be followed in each of those layouts.
    const Case cases[] = {
        {kGeneral, "Table01", ""},
        {kGeneral, "Table02", "4, 9-17, 29-32, 44, 45, 47-52, 56-69, 71-76"},
        {kGeneral, "Table03", "4, 7, 10-17, 29-32"},
        {kGeneral, "Table03-02", "7-9"},
        {kGeneral, "Table03-10", "17-28"},
        {kGeneral, "Table04", "33-36"},
        {kGeneral, "Table05", "38-48"},
        {kGeneral, "Table09", "56-69"},
        {kGeneral, "Table10", "71-76"},
        {kGeneral, "Table11", ""},
        {kGeneral, "Table07-01", ""},
        {kSecond, "Table01", ""},
        {kSecond, "Table02", "4-6, 10-25, 27-30, 39-41, 43-46, 53, 55-76, 78-86, 88"},
        {kSecond, "Table03", "4-6, 10-25"},
        {kSecond, "Table03-03", "6-9"},
        {kSecond, "Table04", "27, 28"},
        {kSecond, "Table06", "32-41"},
        {kSecond, "Table08-03", "47-52"},
        {kSecond, "Table10", "55-76"},
        {kSecond, "Table11", "78-86, 88"},
        {kSecond, "Table11-08", "86, 87"},
        {kSecond, "Table12", ""},
    };
    // The highest position listed is 88, so there is some room in which a layout reading too far
    // is noticed. Raise this if a layout comes to read beyond 95, as such a position would not be
    // probed.
    constexpr int last = 95;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " chart " + std::to_string(c.chart));
        G_Tables.clear();
        G_Tables.resize(last + 1);
        // The tables exist but have no titles, so each probe below changes a title from empty to
        // filled and nothing else.
        for (int p = 1; p <= last; ++p)
            G_Tables[size_t(p)] = std::make_unique<clsTable>();
        // The rows with all titles empty are the yardstick; fixed texts such as totals are in it
        // too and so cancel out in the comparison.
        const Filled bare = layOut(c.chart, QString::fromLatin1(c.code));
        std::set<int> read;
        // Starting at 0 costs nothing, because that slot is null and is skipped below.
        for (int p = 0; p <= last; ++p) {
            if (!G_Tables[size_t(p)])
                continue;
            // Both parts are filled because layouts differ in what they show: the first part, the
            // second part or the full title. With only one of them set, rows that take the other
            // would seem not to read the position.
            G_Tables[size_t(p)]->SetSzCaption(1, QStringLiteral("一"));
            G_Tables[size_t(p)]->SetSzCaption(3, QStringLiteral("二"));
            if (layOut(c.chart, QString::fromLatin1(c.code)).items != bare.items)
                read.insert(p);
            // The titles are cleared again so that the next probe differs from the yardstick by
            // one position. Left in place, they would make every later position look as if it were
            // read.
            G_Tables[size_t(p)]->SetSzCaption(1, QString());
            G_Tables[size_t(p)]->SetSzCaption(3, QString());
        }
        // Set equality works both ways: a position read but not listed fails, and so does one
        // listed but not read.
        EXPECT_EQ(read, parse(c.positions));
    }
}

// Rows of every layout against their written form: code and item (indent
// blanks, then the text). Titles name their position: "甲p" the first part,
// "乙p" the second, "甲p--乙p" the full title.
TEST_F(RowLayoutsTest, RowsReadAsWritten)
{
    // The row counts from 1. The indent is kept apart from the text so that the number of leading
    // blanks can be read off instead of counted.
    struct Case {
        int chart;
        const char *table;
        int row;
        const char *code;
        int indent;
        const char *item;
    };
    // Runs of rows are often checked at their ends. In general "Table03", rows 7 to 12 show
    // positions 12 to 17 with codes 3-5 to 3-10; the code lags two behind the row because rows 4
    // to 6 share 3-4. Blanks inside or after a text count, and so does the choice between ":" and
    // "：", so copy texts exactly.
    const Case cases[] = {
        {kGeneral, "Table01", 1, "1", 0, "流动资产"},
        {kGeneral, "Table01", 4, "4", 0, "其中: 在建工程 "},
        {kGeneral, "Table01", 5, "5", 8, "建 筑 物 "},
        {kGeneral, "Table01", 6, "6", 8, "设    备 "},
        {kGeneral, "Table01", 8, "8", 0, "其中：土地使用权"},
        {kGeneral, "Table01", 14, "14", 8, "净 资 产"},
        {kGeneral, "Table02", 1, "1", 0, "一、流动资产合计"},
        {kGeneral, "Table02", 2, "2", 8, "甲4"},
        {kGeneral, "Table02", 5, "5", 8, "甲11"},
        {kGeneral, "Table02", 6, "6", 10, "减：坏帐准备"},
        {kGeneral, "Table02", 7, "7", 8, "甲11净额"},
        {kGeneral, "Table02", 8, "8", 8, "甲12"},
        {kGeneral, "Table02", 13, "13", 8, "甲17"},
        {kGeneral, "Table02", 14, "14", 8, "甲29"},
        {kGeneral, "Table02", 17, "17", 8, "甲32"},
        {kGeneral, "Table02", 20, "20", 8, "固定资产原价(设备及建筑物类)"},
        {kGeneral, "Table02", 22, "22", 14, "建筑物类"},
        {kGeneral, "Table02", 26, "26", 14, "建筑物类"},
        {kGeneral, "Table02", 28, "28", 8, "甲45"},
        {kGeneral, "Table02", 29, "29", 8, "甲47"},
        {kGeneral, "Table02", 32, "32", 8, "其中：乙49"},
        {kGeneral, "Table02", 33, "33", 14, "乙50"},
        {kGeneral, "Table02", 35, "35", 8, "甲51"},
        {kGeneral, "Table02", 36, "36", 8, "甲52"},
        {kGeneral, "Table02", 41, "41", 8, "甲56"},
        {kGeneral, "Table02", 54, "54", 8, "甲69"},
        {kGeneral, "Table02", 55, "55", 0, "十、长期负债合计"},
        {kGeneral, "Table02", 56, "56", 8, "甲71"},
        {kGeneral, "Table02", 61, "61", 8, "甲76"},
        {kGeneral, "Table02", 63, "63", 0, "十二、净资产"},
        {kGeneral, "Table03", 1, "3-1", 0, "甲4"},
        {kGeneral, "Table03", 2, "3-2", 0, "甲7"},
        {kGeneral, "Table03", 3, "3-3", 0, "甲10"},
        {kGeneral, "Table03", 4, "3-4", 0, "甲11"},
        {kGeneral, "Table03", 5, "3-4", 2, "减：坏帐准备"},
        {kGeneral, "Table03", 6, "3-4", 0, "甲11净额"},
        {kGeneral, "Table03", 7, "3-5", 0, "甲12"},
        {kGeneral, "Table03", 12, "3-10", 0, "甲17"},
        {kGeneral, "Table03", 13, "3-11", 0, "甲29"},
        {kGeneral, "Table03", 16, "3-14", 0, "甲32"},
        {kGeneral, "Table03", 17, "3", 0, "流动资产合计"},
        {kGeneral, "Table03-02", 1, "3-2-1", 0, "甲8--乙8"},
        {kGeneral, "Table03-02", 2, "3-2-2", 0, "甲9--乙9"},
        {kGeneral, "Table03-02", 3, "", 0, "甲7合计"},
        {kGeneral, "Table03-02", 4, "", 0, "减：短期投资跌价准备"},
        {kGeneral, "Table03-02", 5, "3-2", 0, "甲7净额"},
        {kGeneral, "Table03-10", 1, "3-10-1", 0, "甲18--乙18"},
        {kGeneral, "Table03-10", 11, "3-10-11", 0, "甲28--乙28"},
        {kGeneral, "Table03-10", 12, "", 0, "甲17合计"},
        {kGeneral, "Table03-10", 13, "", 0, "减：存货跌价准备"},
        {kGeneral, "Table03-10", 14, "3-10", 0, "甲17净额"},
        {kGeneral, "Table04", 1, "4-1", 0, "甲34--乙34"},
        {kGeneral, "Table04", 3, "4-3", 0, "甲36--乙36"},
        {kGeneral, "Table04", 4, "", 0, "甲33合计"},
        {kGeneral, "Table04", 5, "", 0, "减：长期投资减值准备"},
        {kGeneral, "Table04", 6, "4", 0, "甲33净额"},
        {kGeneral, "Table05", 1, "5-1", 0, "房屋建筑物类合计"},
        {kGeneral, "Table05", 2, "5-1-1", 0, "甲38--乙38"},
        {kGeneral, "Table05", 4, "5-1-3", 0, "甲40--乙40"},
        {kGeneral, "Table05", 5, "5-2", 0, "设备类合计"},
        {kGeneral, "Table05", 6, "5-2-1", 0, "甲41--乙41"},
        {kGeneral, "Table05", 8, "5-2-3", 0, "甲43--乙43"},
        {kGeneral, "Table05", 9, "5-3", 0, "甲44--乙44"},
        {kGeneral, "Table05", 10, "5-4", 0, "在建工程合计"},
        {kGeneral, "Table05", 11, "5-4-1", 0, "甲45--乙45"},
        {kGeneral, "Table05", 12, "5-4-2", 0, "甲46--乙46"},
        {kGeneral, "Table05", 13, "5-5", 0, "甲47--乙47"},
        {kGeneral, "Table05", 14, "5-6", 0, "甲48--乙48"},
        {kGeneral, "Table05", 15, "5", 0, "固定资产合计"},
        {kGeneral, "Table09", 1, "9-1", 0, "甲56--乙56"},
        {kGeneral, "Table09", 14, "9-14", 0, "甲69--乙69"},
        {kGeneral, "Table09", 15, "9", 0, "流动负债合计"},
        {kGeneral, "Table10", 1, "10-1", 0, "甲71--乙71"},
        {kGeneral, "Table10", 6, "10-6", 0, "甲76--乙76"},
        {kGeneral, "Table10", 7, "10", 0, "长期负债合计"},
        {kGeneral, "Table11", 1, "11-1", 0, "实收资本"},
        {kGeneral, "Table11", 3, "11-3", 0, "资本公积"},
        {kGeneral, "Table11", 4, "", 4, "其中：评估增值"},
        {kGeneral, "Table11", 5, "11-4", 0, "盈余公积"},
        {kGeneral, "Table11", 6, "", 4, "其中：公益金"},
        {kGeneral, "Table11", 7, "11-5", 0, "未分配利润(未弥补亏损以\"-\"号表示)"},
        {kGeneral, "Table11", 8, "11", 0, "所有者权益(净资产)"},
        {kGeneral, "Table07-01", 1, "1", 0, "人员工资"},
        {kGeneral, "Table07-01", 7, "7", 0, "不记入固定资产的利息"},
        {kGeneral, "Table07-01", 8, "8", 0, "其他"},

        {kSecond, "Table01", 1, "1", 0, "流动资产"},
        {kSecond, "Table01", 3, "3", 0, "贷款"},
        {kSecond, "Table01", 5, "5", 0, "其中: 在建工程 "},
        {kSecond, "Table01", 7, "7", 0, "其中：无形资产"},
        {kSecond, "Table01", 8, "8", 8, "资产总计"},
        {kSecond, "Table01", 12, "12", 8, "净 资 产"},
        {kSecond, "Table02", 1, "1", 0, "一：流动资产"},
        {kSecond, "Table02", 2, "2", 6, "甲4"},
        {kSecond, "Table02", 4, "4", 6, "甲6"},
        {kSecond, "Table02", 5, "5", 6, "减：短期投资跌价准备"},
        {kSecond, "Table02", 6, "6", 6, "甲10"},
        {kSecond, "Table02", 10, "10", 6, "甲14"},
        {kSecond, "Table02", 11, "11", 6, "应收款项小计"},
        {kSecond, "Table02", 14, "14", 6, "甲15"},
        {kSecond, "Table02", 24, "24", 6, "甲25"},
        {kSecond, "Table02", 25, "25", 6, "流动资产合计"},
        {kSecond, "Table02", 26, "26", 0, "二：长期投资"},
        {kSecond, "Table02", 27, "27", 6, "乙27"},
        {kSecond, "Table02", 28, "28", 6, "乙28"},
        {kSecond, "Table02", 29, "29", 6, "减:投资风险准备"},
        {kSecond, "Table02", 31, "31", 6, "甲29"},
        {kSecond, "Table02", 32, "32", 6, "减：甲30"},
        {kSecond, "Table02", 37, "37", 6, "甲39"},
        {kSecond, "Table02", 39, "39", 6, "甲41"},
        {kSecond, "Table02", 42, "42", 6, "甲43"},
        {kSecond, "Table02", 45, "45", 6, "甲46"},
        {kSecond, "Table02", 46, "46", 6, "甲53"},
        {kSecond, "Table02", 47, "47", 6, "无形资产及其他资产合计"},
        {kSecond, "Table02", 50, "50", 6, "甲55"},
        {kSecond, "Table02", 71, "71", 6, "甲76"},
        {kSecond, "Table02", 74, "74", 6, "甲78"},
        {kSecond, "Table02", 81, "81", 6, "甲85"},
        {kSecond, "Table02", 82, "82", 6, "其中：乙86"},
        {kSecond, "Table02", 83, "83", 6, "甲88"},
        {kSecond, "Table02", 92, "92", 6, "其中:公益金"},
        {kSecond, "Table02", 96, "96", 0, "十一：负债及所有者权益合计"},
        {kSecond, "Table03", 1, "3-1", 0, "甲4"},
        {kSecond, "Table03", 3, "3-3", 0, "甲6"},
        {kSecond, "Table03", 4, "", 0, "减:短期投资跌价准备"},
        {kSecond, "Table03", 5, "3-4", 0, "甲10"},
        {kSecond, "Table03", 9, "3-8", 0, "甲14"},
        {kSecond, "Table03", 10, "", 0, "应收款项小计"},
        {kSecond, "Table03", 11, "", 0, "减：坏帐准备"},
        {kSecond, "Table03", 12, "", 0, "应收款项净额"},
        {kSecond, "Table03", 13, "3-9", 0, "甲15"},
        {kSecond, "Table03", 23, "3-19", 0, "甲25"},
        {kSecond, "Table03", 24, "3", 0, "流动资产合计"},
        {kSecond, "Table03-03", 1, "3-3-1", 0, "甲7--乙7"},
        {kSecond, "Table03-03", 3, "3-3-3", 0, "甲9--乙9"},
        {kSecond, "Table03-03", 4, "3-3", 0, "甲6原值"},
        {kSecond, "Table04", 1, "4-1", 0, "甲27--乙27"},
        {kSecond, "Table04", 2, "4-2", 0, "甲28--乙28"},
        {kSecond, "Table04", 3, "", 0, "减：投资风险准备"},
        {kSecond, "Table04", 4, "4", 0, "长期投资净额"},
        {kSecond, "Table06", 1, "6-1", 0, "房屋建筑物类合计"},
        {kSecond, "Table06", 2, "6-1-1", 0, "甲32--乙32"},
        {kSecond, "Table06", 4, "6-1-3", 0, "甲34--乙34"},
        {kSecond, "Table06", 5, "6-2", 0, "设备类合计"},
        {kSecond, "Table06", 6, "6-2-1", 0, "甲35--乙35"},
        {kSecond, "Table06", 8, "6-2-3", 0, "甲37--乙37"},
        {kSecond, "Table06", 9, "6-4", 0, "甲38合计"},
        {kSecond, "Table06", 10, "6-4-1", 0, "甲38--乙38"},
        {kSecond, "Table06", 11, "6-4-2", 0, "甲39--乙39"},
        {kSecond, "Table06", 12, "6-5", 0, "甲40--乙40"},
        {kSecond, "Table06", 13, "6-6", 0, "甲41--乙41"},
        {kSecond, "Table06", 14, "6", 0, "固定资产合计"},
        {kSecond, "Table08-03", 1, "8-3-1", 0, "甲47--乙47"},
        {kSecond, "Table08-03", 6, "8-3-6", 0, "甲52--乙52"},
        {kSecond, "Table08-03", 7, "8-3", 0, "抵债物质合计"},
        {kSecond, "Table10", 1, "10-1", 0, "甲55--乙55"},
        {kSecond, "Table10", 22, "10-22", 0, "甲76--乙76"},
        {kSecond, "Table10", 23, "10", 0, "流动负债合计"},
        {kSecond, "Table11", 1, "11-1", 0, "甲78--乙78"},
        {kSecond, "Table11", 8, "11-8", 0, "甲85--乙85"},
        {kSecond, "Table11", 9, "", 0, "其中:乙86"},
        {kSecond, "Table11", 10, "11-9", 0, "甲88--乙88"},
        {kSecond, "Table11", 11, "11", 0, "长期负债合计"},
        {kSecond, "Table11-08", 1, "11-8-1", 0, "甲86--乙86"},
        {kSecond, "Table11-08", 2, "11-8-2", 0, "甲87--乙87"},
        {kSecond, "Table11-08", 3, "11-8", 0, "住房基金合计"},
        {kSecond, "Table12", 1, "12-1", 0, "实收资本"},
        {kSecond, "Table12", 5, "", 0, "其中:评估增值"},
        {kSecond, "Table12", 7, "", 0, "其中:公益金"},
        {kSecond, "Table12", 9, "12-7", 0, "未分配利润"},
        {kSecond, "Table12", 10, "12", 0, "所有者权益(净资产)"},
    };
    // No layout reads beyond position 88, so with 90 tables every title in the cases is present.
    fillArray(90);
    // Each table is laid out once and kept under its chart and code. The chart belongs in the key
    // because both charts have codes such as "Table02" with different rows.
    std::map<std::pair<int, std::string>, Filled> filled;
    // Collects the tables that have at least one case, so that a layout added later without any
    // case fails at the end of the test.
    std::set<std::pair<int, std::string>> checked;
    for (const Case &c : cases) {
        const auto key = std::make_pair(c.chart, std::string(c.table));
        checked.insert(key);
        if (!filled.count(key))
            filled[key] = layOut(c.chart, QString::fromUtf8(c.table));
        const Filled &f = filled[key];
        SCOPED_TRACE(c.table + std::string(" chart ") + std::to_string(c.chart) + " row " + std::to_string(c.row));
        // A fatal assertion, since the lines below index the lists by this row and must not run
        // past their end.
        ASSERT_LE(c.row, f.rows);
        EXPECT_EQ(f.codes[c.row - 1], QString::fromUtf8(c.code));
        // The expected text is built from blanks plus item: for general "Table02" row 2 that is
        // eight blanks followed by "甲4". An indent of 0 adds nothing.
        EXPECT_EQ(f.items[c.row - 1], QString(c.indent, u' ') + QString::fromUtf8(c.item));
    }
    // Every layout of both charts is checked above.
    for (int chart : {kGeneral, kSecond})
        for (const RowLayout &layout : layoutsOf(chart))
            EXPECT_TRUE(checked.count({chart, layout.tableCode})) << layout.tableCode << " chart " << chart;
}

// The balance sheet's third row names position 9 (the third of the items
// of current assets in the layout), while its formula takes the second row
// of the current-assets sheet, which shows position 7. The layout keeps
// position 9.
TEST_F(RowLayoutsTest, BalanceSheetRowThreeNamesPositionNine)
{
    // The general chart's layouts read no position above 76, so 80 tables are enough for both
    // sheets compared here.
    fillArray(80);
    const Filled f = layOut(kGeneral, QStringLiteral("Table02"));
    ASSERT_EQ(f.rows, 63);
    EXPECT_EQ(f.items[2], QStringLiteral("        甲9"));
    const Filled assets = layOut(kGeneral, QStringLiteral("Table03"));
    EXPECT_EQ(assets.items[1], QStringLiteral("甲7"));
}

// Row numbers are stored as numbers, other codes as texts, rows without a
// code as the empty text; columns 3 and 4 stay empty and slot N is empty.
TEST_F(RowLayoutsTest, GridCells)
{
    // Twenty tables are too few for the titles of "Table02", but the grid must still get all its
    // rows; this test looks at how cells are stored, not at their texts.
    fillArray(20);
    CaptionGrid grid;
    // Fills a grid directly, without a table and without consulting G_ChartCode: the chart is
    // settled by the list handed to FindLayout.
    FillLayout(*FindLayout(GeneralChartLayouts(), QStringLiteral("Table02")), grid);
    // The grid has one slot more than the layout has rows. Rows 1 to 63 lie in slots 0 to 62, and
    // slot 63 is the empty one.
    ASSERT_EQ(grid.UpperBound(), 63);
    EXPECT_EQ(grid.Cell(0, 1).metaType().id(), QMetaType::Int);
    // Cell takes the row slot first, from 0, and then the column, from 1, the reverse of
    // szCaptionData. Row 63 is therefore found in slot 62.
    EXPECT_EQ(grid.Cell(62, 1).toInt(), 63);
    EXPECT_FALSE(grid.Cell(63, 1).isValid());
    EXPECT_FALSE(grid.Cell(63, 2).isValid());
    EXPECT_FALSE(grid.Cell(0, 3).isValid());
    EXPECT_FALSE(grid.Cell(0, 4).isValid());

    // The same grid is used again on purpose: the shorter layout has to bring it down from 63 to
    // 5, leaving no rows of the first table behind.
    FillLayout(*FindLayout(GeneralChartLayouts(), QStringLiteral("Table03-02")), grid);
    ASSERT_EQ(grid.UpperBound(), 5);
    EXPECT_EQ(grid.Cell(0, 1).metaType().id(), QMetaType::QString);
    EXPECT_EQ(grid.Cell(2, 1).toString(), QString());
}

// Codes match whole and exact; a chart without a layout for a code leaves
// the grid empty; the expense rows come only with the general chart.
TEST_F(RowLayoutsTest, CodesWithoutLayout)
{
    fillArray(90);
    struct Case {
        int chart;
        const char *code;
        qint16 type;
        int rows;
    };
    // A count of 0 means no layout was found. Among these are codes that only the other chart
    // knows, a different letter case, a missing zero and a trailing blank; none of them may match
    // loosely.
    const Case cases[] = {
        {kGeneral, "Table06", 3, 0},    {kGeneral, "Table12", 3, 0},    {kGeneral, "Table08", 3, 0},
        {kGeneral, "table02", 3, 0},    {kGeneral, "Table2", 3, 0},     {kGeneral, "Table02 ", 3, 0},
        {kGeneral, "Table03-03", 3, 0}, {kSecond, "Table05", 3, 0},     {kSecond, "Table09", 3, 0},
        {kSecond, "Table03-02", 3, 0},  {kSecond, "Table07-01", 3, 0},  {kGeneral, "Table07-01", 2, 8},
        {kGeneral, "Table07-01", 3, 8}, {kSecond, "Table12", 3, 10},    {kGeneral, "Table11", 3, 8},
    };
    for (const Case &c : cases) {
        G_ChartCode = c.chart;
        clsTable t;
        t.SetTableName(QString::fromLatin1(c.code));
        t.SetTableType(c.type);
        t.InitTableCaption(6);
        // Read the layout size whatever the type: a detail table reports 20 rows.
        int rows = 0;
        // Counts rows up to the first empty item, which works because the 90 titled tables leave
        // no layout row without text. Reading one row past the layout gives an empty text and ends
        // the loop.
        while (!t.szCaptionData(2, rows + 1).isEmpty())
            ++rows;
        EXPECT_EQ(rows, c.rows) << c.code << " chart " << c.chart;
        // For a summary table the reported row count must agree with the rows actually filled,
        // including 0 for a code without a layout.
        if (c.type > 2) {
            EXPECT_EQ(t.TableRow(), c.rows) << c.code << " chart " << c.chart;
        }
    }
}

// The row the user types in is the layout's one provision row ("减：" after
// any blanks); the balance sheet has such rows but no typed-in row.
TEST_F(RowLayoutsTest, InputRowIsTheProvisionRow)
{
    fillArray(90);
    for (int chart : {kGeneral, kSecond}) {
        for (const RowLayout &layout : layoutsOf(chart)) {
            const QString code = QString::fromUtf8(layout.tableCode);
            SCOPED_TRACE(std::string(layout.tableCode) + " chart " + std::to_string(chart));
            // Besides returning the rows this sets G_ChartCode, and InputRow below depends on it:
            // "Table03" answers 5 under the general chart and 11 under the second.
            const Filled f = layOut(chart, code);
            // Given a name but never laid out, which shows that the typed-in row is known from
            // code and chart alone.
            clsTable t;
            t.SetTableName(code);
            const int input = t.InputRow();
            // The full-width colon decides. In the second chart's "Table03", row 4 begins with
            // "减:" and is left out, while row 11 begins with "减：", so the set is {11}. Trimming is
            // needed because general "Table03" indents its row 5 by two blanks.
            std::set<int> provisions;
            for (int r = 1; r <= f.rows; ++r)
                if (f.items[r - 1].trimmed().startsWith(QStringLiteral("减：")))
                    provisions.insert(r);
            // Three outcomes are told apart: the balance sheet must answer 0 whatever rows it has,
            // a table answering 0 must have no provision row, and any other answer must be the
            // single such row.
            if (code == u"Table02")
                EXPECT_EQ(input, 0);
            else if (input == 0)
                EXPECT_TRUE(provisions.empty());
            else
                EXPECT_EQ(provisions, std::set<int>{input});
        }
    }
    struct Case {
        int chart;
        const char *code;
        int row;
    };
    // The loop above compares InputRow with the layouts and would still pass if both moved
    // together; these fixed numbers hold the rows in place.
    const Case listed[] = {{kSecond, "Table03", 11}, {kSecond, "Table04", 3},     {kGeneral, "Table03", 5},
                           {kGeneral, "Table03-02", 4}, {kGeneral, "Table03-10", 13}, {kGeneral, "Table04", 5}};
    for (const Case &c : listed) {
        G_ChartCode = c.chart;
        clsTable t;
        t.SetTableName(QString::fromLatin1(c.code));
        EXPECT_EQ(t.InputRow(), c.row) << c.code << " chart " << c.chart;
    }
}

// A catalogue that does not reach the positions a layout shows: every row
// is still filled, the missing titles are empty texts.
TEST_F(RowLayoutsTest, ShortCatalogueGivesEmptyTitles)
{
    // A flat list with nine fields to a table: code, first and second title part, an empty field,
    // the position, and then four further fields. Only the first title part is filled, so no
    // separator is expected.
    QStringList values;
    for (int i = 0; i < 3; ++i)   // positions 2, 3, 4
        values << QStringLiteral("Table0%1").arg(i + 2) << QStringLiteral("标题%1").arg(i + 2) << QString() << QString()
               << QString::number(i + 2) << QStringLiteral("3") << QStringLiteral("Table01") << QStringLiteral("1")
               << QStringLiteral("0");
    // The arguments are the number of tables and of fields per table, which must match the 27
    // values in the list.
    CreateTableList(3, 9, values);
    // Position 4 is the last one, and together with slot 0 that makes five entries. Every position
    // from 5 on is past the end of the array.
    ASSERT_EQ(G_Tables.size(), 5u);

    for (int chart : {kGeneral, kSecond})
        for (const RowLayout &layout : layoutsOf(chart)) {
            // The row count comes from the layout, so a catalogue that is too short must not
            // shorten the table.
            const Filled f = layOut(chart, QString::fromUtf8(layout.tableCode));
            EXPECT_EQ(f.rows, layout.rows) << layout.tableCode;
        }

    const Filled balance = layOut(kGeneral, QStringLiteral("Table02"));
    EXPECT_EQ(balance.items[1], QStringLiteral("        标题4"));
    // Row 3 shows position 9, which is missing, so just its indent of eight blanks remains. Rows 7
    // and 32 below likewise keep their fixed "净额" and "其中：" around the missing title.
    EXPECT_EQ(balance.items[2], QStringLiteral("        "));
    EXPECT_EQ(balance.items[6], QStringLiteral("        净额"));
    EXPECT_EQ(balance.items[31], QStringLiteral("        其中："));
    const Filled money = layOut(kGeneral, QStringLiteral("Table03-02"));
    // The first two rows show full titles and come out quite empty: a missing table must not leave
    // a lone "--" behind. Rows 3 and 5 lose the title of position 7 and keep their suffix.
    EXPECT_EQ(money.items, (QStringList{QString(), QString(), QStringLiteral("合计"), QStringLiteral("减：短期投资跌价准备"),
                                        QStringLiteral("净额")}));
    // Codes are made from the row number, not from titles, so a missing table does not affect
    // them.
    EXPECT_EQ(money.codes[0], QStringLiteral("3-2-1"));
    const Filled second = layOut(kSecond, QStringLiteral("Table02"));
    EXPECT_EQ(second.items[1], QStringLiteral("      标题4"));
    EXPECT_EQ(second.items[81], QStringLiteral("      其中："));

    // No table array at all.
    G_Tables.clear();
    // With the array empty not even slot 0 exists, yet the layout still yields its rows, fixed
    // texts included.
    const Filled bare = layOut(kSecond, QStringLiteral("Table11"));
    EXPECT_EQ(bare.rows, 11);
    EXPECT_EQ(bare.items[8], QStringLiteral("其中:"));
    EXPECT_EQ(bare.items[10], QStringLiteral("长期负债合计"));
}

// Both builders of the table array set the separator by the second title
// part, so a child's full title reads the same after either load: the
// separator only before a second part, kept even when the first part is
// empty.
TEST_F(RowLayoutsTest, ChildTitleAfterEitherLoad)
{
    // Builds one catalogue row of nine fields, the width passed to both loads below. The number is
    // padded to two digits, so position 7 gets the code "Table07".
    auto catalogueRow = [](int p, const QString &first, const QString &second) {
        const QString code = p == 1 ? QStringLiteral("Table01") : QStringLiteral("Table%1").arg(p, 2, 10, QChar(u'0'));
        return QStringList{code, first, second, QString(), QString::number(p), QStringLiteral("3"),
                           QStringLiteral("Table01"), QStringLiteral("1"), QStringLiteral("0")};
    };
    QStringList all;
    // Position 8 has just a first part and position 7 just a second part; the others have both.
    // These are the cases that decide whether a separator is set.
    for (int p = 1; p <= 9; ++p) {
        if (p == 8)
            all << catalogueRow(p, QStringLiteral("甲"), QString());
        else if (p == 7)
            all << catalogueRow(p, QString(), QStringLiteral("乙"));
        else
            all << catalogueRow(p, QStringLiteral("甲%1").arg(p), QStringLiteral("乙%1").arg(p));
    }
    // Dropping the first nine fields removes exactly the row of position 1 and leaves eight rows,
    // positions 2 to 9, for the load that does without the root.
    const QStringList withoutRoot = all.mid(9);

    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full load" : "load without the root");
        if (full)
            CreateTableListAll(9, 9, all);
        else
            CreateTableList(8, 9, withoutRoot);
        // Slot 2 is the separator: empty for position 8, which has no second part, and "--" for
        // position 7, which has one.
        EXPECT_EQ(TableAt(8).szCaption(2), QString());
        EXPECT_EQ(TableAt(7).szCaption(2), QStringLiteral("--"));

        // Rows 1 and 2 of this table show positions 8 and 9, so a title without a second part
        // stands beside a complete one.
        const Filled f = layOut(kGeneral, QStringLiteral("Table03-02"));
        EXPECT_EQ(f.items[0], QStringLiteral("甲"));
        EXPECT_EQ(f.items[1], QStringLiteral("甲9--乙9"));
        // The first row of this table shows position 7, the one whose first part is empty.
        const Filled second = layOut(kSecond, QStringLiteral("Table03-03"));
        // The separator of a title with an empty first part stays.
        EXPECT_EQ(second.items[0], QStringLiteral("--乙"));
    }
}

// Titles are read when the table is laid out, not kept from an earlier call.
TEST_F(RowLayoutsTest, TitlesReadAtEachLayout)
{
    fillArray(90);
    // The first layout gives a possible cache the chance to fill; the change below would go unseen
    // if titles were kept from here.
    EXPECT_EQ(layOut(kSecond, QStringLiteral("Table04")).items[0], QStringLiteral("甲27--乙27"));
    // Changes one part of the title in place. The separator and "乙27" must come through unchanged
    // in the next layout.
    G_Tables[27]->SetSzCaption(1, QStringLiteral("长期股权投资"));
    EXPECT_EQ(layOut(kSecond, QStringLiteral("Table04")).items[0], QStringLiteral("长期股权投资--乙27"));
}
