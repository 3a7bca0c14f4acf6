#include "platform/xlscrt/biff.h"
#include "platform/xlscrt/workbook.h"
#include "platform/xlscrt/xlscrt.h"
#include "tests/platform/xlscrt/biff_builder.h"
#include "tests/platform/xlscrt/xlrd_dump.h"
#include "tests/support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace xlscrt;
using namespace xlstest;

namespace {

const int kHair = 7 << 24;

// A fresh folder and a new book in it, opened for changing; closed (and the
// library's state cleared) afterwards.
class XlsBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        path = dir + "/book.xls";
        ASSERT_EQ(1, XlsOpenBook(path, 1, handle));
    }
    void TearDown() override
    {
        while (openBookCount() > 0 && XlsCloseBook(-1) == 1) {
        }
        // Books left by a failing test: select and close each.
        for (int h = 1; h < 10000 && openBookCount() > 0; ++h)
            if (XlsSelectBook(h))
                XlsCloseBook(h);
    }
    QString text(const QString &ref)
    {
        QString s;
        EXPECT_EQ(1, XlsGetStr(s, 256, ref)) << ref.toStdString();
        return s;
    }
    QString dir, path;
    int32_t handle = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// References and formulas

TEST(XlsReferences, ParseAndMove)
{
    struct Case {
        const char *text;
        bool ok;
        int r1, c1, r2, c2;
    } cases[] = {
        {"A1", true, 0, 0, 0, 0},        {"b7", true, 6, 1, 6, 1},       {"IV65536", true, 65535, 255, 65535, 255},
        {"A3:L3", true, 2, 0, 2, 11},    {"C27:C8", true, 7, 2, 26, 2},  {"IW1", false, 0, 0, 0, 0},
        {"A0", false, 0, 0, 0, 0},       {"A65537", false, 0, 0, 0, 0},  {"", false, 0, 0, 0, 0},
        {"A", false, 0, 0, 0, 0},        {"1", false, 0, 0, 0, 0},       {"A1:", false, 0, 0, 0, 0},
        {" A1", false, 0, 0, 0, 0},      {"$A$1", false, 0, 0, 0, 0},    {"ABC1", false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        xls::CellRange r;
        ASSERT_EQ(c.ok, xls::parseReference(QString::fromLatin1(c.text), &r)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.r1, r.first.row) << c.text;
            EXPECT_EQ(c.c1, r.first.col) << c.text;
            EXPECT_EQ(c.r2, r.last.row) << c.text;
            EXPECT_EQ(c.c2, r.last.col) << c.text;
        }
    }
    EXPECT_EQ("a3", CELL("a3", 0, 0)); // handed back unchanged
    EXPECT_EQ("C5", CELL("A3", 2, 2));
    EXPECT_EQ("B2:D4", CELL("A1:C3", 1, 1));
    EXPECT_EQ("", CELL("A1", -1, 0));
    EXPECT_EQ("AA1", xls::cellName(0, 26));
}

TEST(XlsFormulas, AcceptsTheWrittenShapesAndRefusesOthers)
{
    struct Case {
        const char *text;
        const char *canonical; // nullptr: refused
    } cases[] = {
        {"=SUM(C8:C27)", "=SUM(C8:C27)"},
        {"=SUM(X28)", "=SUM(X28)"},
        {"=SUM(X29,X57)", "=SUM(X29,X57)"},
        {"=sum( b8:b10 , D3 )", "=SUM(B8:B10,D3)"},
        {"=A6", "=A6"},
        {"=MID(A6,6,100)", "=MID(A6,6,100)"},
        {"=SUM(C27:C8)", "=SUM(C8:C27)"},
        {"=AVERAGE(A1:A2)", nullptr},
        {"=A1+A2", nullptr},
        {"=SUM(Sheet1!A1)", nullptr},
        {"=SUM($A$1)", nullptr},
        {"=SUM()", nullptr},
        {"=SUM(A1", nullptr},
        {"SUM(A1)", nullptr},
        {"=MID(A6,0,3)", nullptr},
        {"=SUM(A1:A70000)", nullptr},
        {"=", nullptr},
    };
    for (const auto &c : cases) {
        xls::Formula f;
        const bool ok = xls::parseFormula(QString::fromLatin1(c.text), &f);
        ASSERT_EQ(c.canonical != nullptr, ok) << c.text;
        if (!ok)
            continue;
        EXPECT_EQ(QString::fromLatin1(c.canonical), xls::formulaText(f)) << c.text;
        // The compiled tokens read back to the same formula.
        const QByteArray tokens = xls::compileFormula(f);
        xls::Formula back;
        ASSERT_TRUE(xls::decompileFormula(reinterpret_cast<const uint8_t *>(tokens.constData()), size_t(tokens.size()), 8, &back)) << c.text;
        EXPECT_EQ(xls::formulaText(f), xls::formulaText(back));
    }
}

// ---------------------------------------------------------------------------
// Writing, read back by xlrd

TEST_F(XlsBook, ValuesSheetsAndFormulaResultsAsXlrdReadsThem)
{
    ASSERT_EQ(1, XlsPutSheetName("封面"));
    EXPECT_EQ(1, XlsPutStr("项目名称:甲公司", "A6"));
    EXPECT_EQ(1, XlsPutFunc("=MID(A6,6,100)", 0, "C6"));
    EXPECT_EQ(1, XlsPutFunc("=A6", 0, "C7"));
    EXPECT_EQ(1, XlsPutFunc("=A99", 0, "C8")); // an empty cell: 0
    ASSERT_EQ(1, XlsAddSheet(1));
    ASSERT_EQ(1, XlsSheetNo(1));
    ASSERT_EQ(1, XlsPutSheetName("表1"));
    for (int r = 8; r <= 27; ++r)
        ASSERT_EQ(1, XlsPutDouble(r * 1.5, QString("C%1").arg(r)));
    EXPECT_EQ(1, XlsPutStr("not a number", "C9")); // text is left out of sums
    EXPECT_EQ(1, XlsPutFunc("=SUM(C8:C27)", 0, "C28"));
    EXPECT_EQ(1, XlsPutFunc("=SUM(C28)", 0, "C29"));
    EXPECT_EQ(1, XlsPutFunc("=SUM(C28,C29,C8:C9)", 0, "C30"));
    EXPECT_EQ(1, XlsPutFunc("=SUM(D30)", 0, "D31")); // chained formula, computed first
    EXPECT_EQ(1, XlsPutFunc("=SUM(C8)", 0, "D30"));
    EXPECT_EQ(1, XlsPutValue("36525.5", "E8"));
    EXPECT_EQ(1, XlsPutValue("12abc", "E9"));
    EXPECT_EQ(1, XlsPutValue("=SUM(E8)", "E10"));
    EXPECT_EQ(0, XlsPutFunc("=AVERAGE(C8:C27)", 0, "C31"));
    QString msg;
    XlsGetErrorMessage(msg, 100);
    EXPECT_TRUE(msg.contains("formula")) << msg.toStdString();
    ASSERT_EQ(1, XlsCloseBook(-1));

    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(0, d.value("datemode").toInt());
    EXPECT_EQ("封面", sheet(d, 0).value("name").toString());
    EXPECT_EQ("表1", sheet(d, 1).value("name").toString());
    EXPECT_EQ("甲公司", cell(d, 0, "C6").value("v").toString());
    EXPECT_EQ("项目名称:甲公司", cell(d, 0, "C7").value("v").toString());
    EXPECT_EQ("number", cell(d, 0, "C8").value("t").toString());
    EXPECT_EQ(0, cell(d, 0, "C8").value("v").toDouble());
    EXPECT_EQ("=MID(A6,6,100)", sheet(d, 0).value("formulas").toObject().value("C6").toString());

    double sum = 0;
    for (int r = 8; r <= 27; ++r)
        sum += r == 9 ? 0 : r * 1.5;
    EXPECT_DOUBLE_EQ(sum, cell(d, 1, "C28").value("v").toDouble());
    EXPECT_DOUBLE_EQ(sum, cell(d, 1, "C29").value("v").toDouble());
    EXPECT_DOUBLE_EQ(2 * sum + 12, cell(d, 1, "C30").value("v").toDouble());
    EXPECT_DOUBLE_EQ(12, cell(d, 1, "D31").value("v").toDouble());
    EXPECT_EQ("text", cell(d, 1, "C9").value("t").toString());
    EXPECT_EQ("number", cell(d, 1, "E8").value("t").toString());
    EXPECT_DOUBLE_EQ(36525.5, cell(d, 1, "E8").value("v").toDouble());
    EXPECT_EQ("12abc", cell(d, 1, "E9").value("v").toString());
    EXPECT_DOUBLE_EQ(36525.5, cell(d, 1, "E10").value("v").toDouble());
    const QJsonObject f = sheet(d, 1).value("formulas").toObject();
    EXPECT_EQ("=SUM(C8:C27)", f.value("C28").toString());
    EXPECT_EQ("=SUM(C28)", f.value("C29").toString());
    EXPECT_EQ("=SUM(C28,C29,C8:C9)", f.value("C30").toString());
    EXPECT_FALSE(f.contains("C31"));
}

TEST_F(XlsBook, FormatsPageSetUpWidthsAndHeightsAsXlrdReadsThem)
{
    EXPECT_EQ(1, XlsPutDefFontName("宋体"));
    EXPECT_EQ(1, XlsPutDefFontPoint(10));
    EXPECT_EQ(1, XlsPageMode(9, -1, 0, -1, -1));
    EXPECT_EQ(1, XlsSetMargin(15, 15, 20, 5));
    EXPECT_EQ(1, XlsPutRowHeight(1, "A1"));
    EXPECT_EQ(1, XlsPutRowHeight(27, "A3"));
    EXPECT_EQ(1, XlsPutColWidth(10, "A1"));
    EXPECT_EQ(1, XlsPutColWidth(0, "B1"));
    EXPECT_EQ(1, XlsPutColWidth(40, "C1:D1"));

    // Title: 18 pt bold, centred across A3:L3, text into A3.
    EXPECT_EQ(1, XlsPutFontPoint(18, "A3:L3"));
    EXPECT_EQ(1, XlsPutFontStyle(1, "A3:L3"));
    EXPECT_EQ(1, XlsPutPosVert(1, "A3:L3"));
    EXPECT_EQ(1, XlsPutPosHorz(26, "A3:L3"));
    EXPECT_EQ(1, XlsPutFormat("@", "A3:L3"));
    EXPECT_EQ(1, XlsPutFit(-1, "A3:L3"));
    EXPECT_EQ(1, XlsPutStr("标题", "A3:L3"));

    // A bordered amount cell with wrap, right alignment and the three-section format.
    const QString amount = "###,###,###,##0.00;-###,###,###,##0.00;\"\"";
    for (const char *ref : {"C8", "c8"}) { // same reference, case aside: one set
        EXPECT_EQ(1, XlsPutLineTop(kHair, ref));
        EXPECT_EQ(1, XlsPutLineBottom(kHair, ref));
    }
    EXPECT_EQ(1, XlsPutLineLeft(kHair, "C8"));
    EXPECT_EQ(1, XlsPutLineRight(kHair, "C8"));
    EXPECT_EQ(1, XlsPutPosHorz(23, "C8"));
    EXPECT_EQ(1, XlsPutOverReturn(-1, "C8"));
    EXPECT_EQ(1, XlsPutFormat(amount, "C8"));
    EXPECT_EQ(1, XlsPutDouble(1234.5, "C8"));
    EXPECT_EQ(1, XlsPutFormat("yyyy-mm-dd", "D8"));
    EXPECT_EQ(1, XlsPutValue("36525", "D8"));

    // Footer font: name, colour, underline, size, style.
    EXPECT_EQ(1, XlsPutFontName("黑体", "A30"));
    EXPECT_EQ(1, XlsPutFontColor(8, "A30"));
    EXPECT_EQ(1, XlsPutFontULine(1, "A30"));
    EXPECT_EQ(1, XlsPutFontPoint(12, "A30"));
    EXPECT_EQ(1, XlsPutFontStyle(0, "A30"));
    EXPECT_EQ(1, XlsPutPosHorz(20, "A30"));
    EXPECT_EQ(1, XlsPutStr("填表人", "A30"));
    ASSERT_EQ(1, XlsCloseBook(-1));

    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    const QJsonObject s = sheet(d, 0);
    EXPECT_EQ("宋体", d.value("default_font").toObject().value("name").toString());
    EXPECT_EQ(10, d.value("default_font").toObject().value("size").toDouble());
    const QJsonObject page = s.value("page").toObject();
    EXPECT_EQ(9, page.value("paper").toInt());
    EXPECT_EQ(100, page.value("scale").toInt());
    EXPECT_FALSE(page.value("portrait").toBool());
    EXPECT_TRUE(page.value("valid").toBool());
    EXPECT_DOUBLE_EQ(15, page.value("left").toDouble());
    EXPECT_DOUBLE_EQ(15, page.value("right").toDouble());
    EXPECT_DOUBLE_EQ(20, page.value("top").toDouble());
    EXPECT_DOUBLE_EQ(5, page.value("bottom").toDouble());
    const QJsonObject rows = s.value("rows").toObject();
    EXPECT_EQ(20, rows.value("1").toInt());
    EXPECT_EQ(540, rows.value("3").toInt());
    EXPECT_FALSE(rows.contains("2"));
    const QJsonObject cols = s.value("cols").toObject();
    EXPECT_EQ(10 * 256, cols.value("A").toObject().value("width").toInt());
    EXPECT_EQ(1, cols.value("B").toObject().value("hidden").toInt());
    EXPECT_EQ(40 * 256, cols.value("D").toObject().value("width").toInt());

    for (const char *ref : {"A3", "F3", "L3"}) {
        const QJsonObject c = cell(d, 0, ref);
        EXPECT_EQ(18, c.value("size").toDouble()) << ref;
        EXPECT_TRUE(c.value("bold").toBool()) << ref;
        EXPECT_EQ(6, c.value("h").toInt()) << ref;
        EXPECT_EQ(1, c.value("va").toInt()) << ref;
        EXPECT_EQ("@", c.value("fmt").toString()) << ref;
        EXPECT_EQ(1, c.value("shrink").toInt()) << ref;
        EXPECT_EQ("宋体", c.value("font").toString()) << ref;
    }
    EXPECT_EQ("标题", cell(d, 0, "A3").value("v").toString());
    EXPECT_EQ("blank", cell(d, 0, "B3").value("t").toString());
    EXPECT_TRUE(cell(d, 0, "M3").isEmpty());

    const QJsonObject c8 = cell(d, 0, "C8");
    EXPECT_EQ(QJsonArray({7, 7, 7, 7}), c8.value("border").toArray());
    EXPECT_EQ(QJsonArray({8, 8, 8, 8}), c8.value("bcolour").toArray());
    EXPECT_EQ(3, c8.value("h").toInt());
    EXPECT_EQ(1, c8.value("wrap").toInt());
    EXPECT_EQ(amount, c8.value("fmt").toString());
    EXPECT_DOUBLE_EQ(1234.5, c8.value("v").toDouble());
    EXPECT_FALSE(c8.value("bold").toBool());
    EXPECT_EQ("date", cell(d, 0, "D8").value("t").toString()); // xlrd sees the date format
    EXPECT_EQ("yyyy-mm-dd", cell(d, 0, "D8").value("fmt").toString());
    EXPECT_DOUBLE_EQ(36525, cell(d, 0, "D8").value("v").toDouble());

    const QJsonObject a30 = cell(d, 0, "A30");
    EXPECT_EQ("黑体", a30.value("font").toString());
    EXPECT_EQ(8, a30.value("colour").toInt());
    EXPECT_EQ(1, a30.value("ul").toInt());
    EXPECT_EQ(12, a30.value("size").toDouble());
    EXPECT_EQ(0, a30.value("h").toInt());
}

// Records a spreadsheet program checks when it opens the book: only the first
// sheet is selected (several selected sheets open grouped, and an entry then
// goes into every one of them), and a hidden row or a very low one still has
// a row height the file format allows (2 twips or more).
TEST_F(XlsBook, OneSelectedSheetAndRowHeightsTheFormatAllows)
{
    ASSERT_EQ(1, XlsAddSheet(2));
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(1, XlsSheetNo(n));
        ASSERT_EQ(1, XlsPutStr("x", "A1"));
    }
    ASSERT_EQ(1, XlsSheetNo(1));
    EXPECT_EQ(1, XlsPutRowHeight(0, "A5"));
    EXPECT_EQ(1, XlsPutRowHeight(0.05, "A6"));
    EXPECT_EQ(1, XlsPutRowHeight(1, "A7"));
    ASSERT_EQ(1, XlsCloseBook(-1));

    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_TRUE(sheet(d, 0).value("selected").toBool());
    EXPECT_FALSE(sheet(d, 1).value("selected").toBool());
    EXPECT_FALSE(sheet(d, 2).value("selected").toBool());
    const QJsonObject hidden = sheet(d, 1).value("hidden_rows").toObject();
    ASSERT_TRUE(hidden.contains("5"));
    EXPECT_GE(hidden.value("5").toInt(), 2);
    EXPECT_FALSE(hidden.contains("6"));
    const QJsonObject rows = sheet(d, 1).value("rows").toObject();
    EXPECT_GE(rows.value("6").toInt(), 2);
    EXPECT_EQ(20, rows.value("7").toInt());

    // Read back by the library: row 5 stays hidden.
    int32_t h;
    ASSERT_EQ(1, XlsReadBook(path, h));
    xls::Sheet *s = currentBook()->sheet(1);
    ASSERT_NE(nullptr, s);
    ASSERT_TRUE(s->rowInfo.count(4));
    EXPECT_TRUE(s->rowInfo.at(4).hidden);
    ASSERT_EQ(1, XlsCloseBook(h));
}

// The pending set: attributes on one reference accumulate; a new reference
// starts afresh but never clears what earlier calls set on other cells; a
// value keeps the cell's format.
TEST_F(XlsBook, AttributeCallsAccumulatePerReference)
{
    XlsPutFontStyle(1, "B2");
    XlsPutPosHorz(23, "B2");
    XlsPutFormat("0.00", "A1:B2"); // a new reference: only the format goes to A1:B2
    XlsPutStr("x", "B2");
    XlsPutDouble(2, "A1");
    XlsPutFit(-1, "A1:B2");       // same reference as before: format and shrink
    // The same attribute after the default font changed starts from the new default.
    XlsPutDefFontName("Arial");
    XlsPutFontPoint(18, "C1");
    XlsPutDefFontName("宋体");
    XlsPutFontPoint(18, "C2");
    ASSERT_EQ(1, XlsCloseBook(-1));
    const QJsonObject d = dump(path);
    const QJsonObject b2 = cell(d, 0, "B2"), a1 = cell(d, 0, "A1");
    EXPECT_TRUE(b2.value("bold").toBool());
    EXPECT_EQ(3, b2.value("h").toInt());
    EXPECT_EQ("0.00", b2.value("fmt").toString());
    EXPECT_EQ(1, b2.value("shrink").toInt());
    EXPECT_EQ("x", b2.value("v").toString());
    EXPECT_FALSE(a1.value("bold").toBool());
    EXPECT_EQ(0, a1.value("h").toInt());
    EXPECT_EQ("0.00", a1.value("fmt").toString());
    EXPECT_EQ(1, a1.value("shrink").toInt());
    EXPECT_EQ("Arial", cell(d, 0, "C1").value("font").toString());
    EXPECT_EQ("宋体", cell(d, 0, "C2").value("font").toString());
    EXPECT_EQ(18, cell(d, 0, "C2").value("size").toDouble());
}

TEST_F(XlsBook, RefusedArgumentsFailAndLeaveTheCellAlone)
{
    struct Call {
        const char *what;
        std::function<int()> call;
    } calls[] = {
        {"bad reference", [] { return XlsPutStr("x", "A0"); }},
        {"bad style", [] { return XlsPutFontStyle(7, "A1"); }},
        {"bad colour", [] { return XlsPutFontColor(1000, "A1"); }},
        {"bad border", [] { return XlsPutLineTop(99 << 24, "A1"); }},
        {"bad horizontal", [] { return XlsPutPosHorz(99, "A1"); }},
        {"bad width", [] { return XlsPutColWidth(-1, "A1"); }},
        {"bad height", [] { return XlsPutRowHeight(500, "A1"); }},
        {"bad page", [] { return XlsPageMode(0, -1, 0, -1, -1); }},
        {"nan", [] { return XlsPutDouble(std::nan(""), "A1"); }},
        {"too long", [] { return XlsPutStr(QString(40000, 'x'), "A1"); }},
    };
    for (const auto &c : calls)
        EXPECT_EQ(0, c.call()) << c.what;
    EXPECT_EQ("", text("A1"));
}

// The kind of a cell's value (a formula's stored result) and the last row
// that holds a value: cells of formats alone and texts of blanks hold none.
TEST_F(XlsBook, KindOfValueAndLastFilledRow)
{
    int32_t row = -1;
    ASSERT_EQ(1, XlsGetLastRow(row));
    EXPECT_EQ(0, row);
    XlsPutStr("text", "A1");
    XlsPutDouble(0, "B1");
    ASSERT_EQ(1, XlsPutFunc("=A1", 0, "C1"));
    ASSERT_EQ(1, XlsPutFunc("=SUM(B1)", 0, "D1"));
    XlsPutStr("   ", "A9");
    XlsPutFormat("@", "Z20");
    XlsPutStr("x", "IV7");
    // Formula results as the saved book holds them.
    ASSERT_EQ(1, XlsCloseBook(-1));
    ASSERT_EQ(1, XlsReadBook(path, handle));
    const struct {
        const char *ref;
        int32_t type;
    } cases[] = {{"A1", 2}, {"B1", 1}, {"C1", 2}, {"D1", 1}, {"E1", 0}, {"Z20", 0}};
    for (const auto &c : cases) {
        int32_t type = -1;
        EXPECT_EQ(1, XlsGetType(type, c.ref)) << c.ref;
        EXPECT_EQ(c.type, type) << c.ref;
    }
    ASSERT_EQ(1, XlsGetLastRow(row));
    EXPECT_EQ(7, row);
    int32_t type = 0;
    EXPECT_EQ(0, XlsGetType(type, "A0"));
}

TEST_F(XlsBook, SheetNamesAreCheckedAndSheetsAppended)
{
    ASSERT_EQ(1, XlsAddSheet(1));
    ASSERT_EQ(1, XlsSheetNo(1));
    EXPECT_EQ(1, XlsPutSheetName("资产负债表"));
    ASSERT_EQ(1, XlsSheetNo(0));
    struct Case {
        QString name;
        int ok;
    } cases[] = {
        {"", 0},
        {QString(32, 'a'), 0},
        {QString(31, 'a'), 1},
        {"资产负债表", 0},
        {"SHEET2", 1}, // no other sheet has it
        {"a/b", 0},
        {"a[1]", 0},
        {"计算公式", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.ok, XlsPutSheetName(c.name)) << c.name.toStdString();
    ASSERT_EQ(1, XlsAddSheet(2));
    ASSERT_EQ(1, XlsCloseBook(-1));
    const QJsonObject d = dump(path);
    const QJsonArray sheets = d.value("sheets").toArray();
    ASSERT_EQ(4, sheets.size());
    EXPECT_EQ("计算公式", sheets[0].toObject().value("name").toString());
    EXPECT_EQ("资产负债表", sheets[1].toObject().value("name").toString());
    EXPECT_EQ("Sheet3", sheets[2].toObject().value("name").toString());
    EXPECT_EQ("Sheet4", sheets[3].toObject().value("name").toString());
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(XlsBook, ReadsWhatItWroteAndMissingCellsAsEmpty)
{
    XlsPutStr("  abc  ", "A1");
    XlsPutDouble(1234.50, "B1");
    XlsPutDouble(-3.99, "C1");
    XlsPutStr("42", "D1");
    XlsPutFunc("=SUM(B1:C1)", 0, "E1");
    XlsPutStr(QString(300, QChar(0x4E2D)), "F1");
    ASSERT_EQ(1, XlsCloseBook(-1));

    int32_t h;
    ASSERT_EQ(1, XlsReadBook(path, h));
    EXPECT_EQ("  abc  ", text("A1"));
    EXPECT_EQ("1234.5", text("B1")); // trailing zeros dropped
    EXPECT_EQ("1230.51", text("E1"));
    EXPECT_EQ("", text("Z99"));
    EXPECT_EQ(127, text("F1").size()); // 255 bytes of GBK at most, no half character
    double v = -1;
    EXPECT_EQ(1, XlsGetDouble(v, "Z99"));
    EXPECT_EQ(0, v);
    EXPECT_EQ(1, XlsGetDouble(v, "D1"));
    EXPECT_EQ(42, v);
    EXPECT_EQ(0, XlsGetDouble(v, "A1"));
    int32_t n = -1;
    EXPECT_EQ(1, XlsGetLong(n, "C1"));
    EXPECT_EQ(-3, n); // fraction dropped
    EXPECT_EQ(1, XlsGetLong(n, "B1"));
    EXPECT_EQ(1234, n);
    EXPECT_FALSE(XlsDate1904());

    // A read-only book takes no change.
    EXPECT_EQ(0, XlsPutStr("x", "A2"));
    // Past the last sheet: selecting works, the next read fails.
    EXPECT_EQ(1, XlsSheetNo(5));
    QString s = "unchanged";
    EXPECT_EQ(0, XlsGetStr(s, 256, "A1"));
    EXPECT_EQ(0, XlsGetDouble(v, "A1"));
    EXPECT_EQ(0, XlsSheetNo(-1));
    const QByteArray before = testenv::readFile(path);
    ASSERT_EQ(1, XlsCloseBook(-1));
    EXPECT_EQ(before, testenv::readFile(path)); // never written
    EXPECT_EQ(0, XlsSheetNo(0));                // no book current
}

TEST(XlsReader, Biff5BookInItsCodePage)
{
    const QString dir = testenv::freshDir("biff5");
    QByteArray file;
    QString error;
    ASSERT_TRUE(xls::writeCompoundFile(biff5Stream(), &file, &error, "Book")) << error.toStdString();
    const QString path = dir + "/old.xls";
    ASSERT_TRUE(testenv::writeFile(path, file));

    // xlrd agrees that the hand-made file holds what the test expects.
    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ("数据", sheet(d, 0).value("name").toString());
    EXPECT_EQ("项目名称:测试", cell(d, 0, "A1").value("v").toString());
    EXPECT_DOUBLE_EQ(1.23, cell(d, 0, "A2").value("v").toDouble());

    int32_t h;
    ASSERT_EQ(1, XlsReadBook(path, h));
    EXPECT_TRUE(XlsDate1904());
    struct Case {
        const char *ref;
        const char *text;
    } cases[] = {
        {"A1", "项目名称:测试"}, {"B1", "12.5"}, {"C1", "100"}, {"D1", "TRUE"}, {"E1", "#DIV/0!"},
        {"A2", "1.23"},          {"B2", "-7"},   {"C2", "0.5"}, {"A3", "cached"}, {"B3", "112.5"},
        {"D3", ""},
    };
    for (const auto &c : cases) {
        QString s;
        EXPECT_EQ(1, XlsGetStr(s, 256, c.ref));
        EXPECT_EQ(QString::fromUtf8(c.text), s) << c.ref;
    }
    ASSERT_EQ(1, XlsSheetNo(1));
    QString s;
    EXPECT_EQ(1, XlsGetStr(s, 256, "A1"));
    EXPECT_EQ("x", s);
    ASSERT_EQ(1, XlsCloseBook(-1));

    // Opened for changing, it is written back as BIFF8 with its formats
    // and formulas, recomputed.
    ASSERT_EQ(1, XlsOpenBook(path, 0, h));
    EXPECT_EQ(1, XlsPutDouble(7.5, "C1"));
    EXPECT_EQ(1, XlsPutStr("项目名称:改", "A1"));
    ASSERT_EQ(1, XlsCloseBook(-1));
    const QJsonObject e = dump(path);
    ASSERT_FALSE(e.isEmpty());
    EXPECT_EQ(1, e.value("datemode").toInt());
    EXPECT_EQ("数据", sheet(e, 0).value("name").toString());
    const QJsonObject a1 = cell(e, 0, "A1");
    EXPECT_EQ("宋体", a1.value("font").toString());
    EXPECT_TRUE(a1.value("bold").toBool());
    EXPECT_EQ(18, a1.value("size").toDouble());
    EXPECT_EQ(2, a1.value("h").toInt());
    EXPECT_EQ(1, a1.value("wrap").toInt());
    EXPECT_EQ(7, a1.value("border").toArray().at(0).toInt());
    EXPECT_EQ("0.000", cell(e, 0, "D3").value("fmt").toString());
    EXPECT_EQ("项目名称:改", cell(e, 0, "A3").value("v").toString());
    EXPECT_DOUBLE_EQ(20, cell(e, 0, "B3").value("v").toDouble());
    EXPECT_EQ("=SUM(B1:C1)", sheet(e, 0).value("formulas").toObject().value("B3").toString());
    EXPECT_EQ(20 * 256, sheet(e, 0).value("cols").toObject().value("A").toObject().value("width").toInt());
    EXPECT_EQ(600, sheet(e, 0).value("rows").toObject().value("1").toInt());
    EXPECT_DOUBLE_EQ(25.4, sheet(e, 0).value("page").toObject().value("left").toDouble());
    EXPECT_EQ("error", cell(e, 0, "E1").value("t").toString());
}

namespace {

// A BIFF8 stream with one sheet whose labels come from a shared-string table
// split over CONTINUE records: inside a string (the rest in 16-bit
// characters), inside rich-text runs, and with phonetic data.
QByteArray sstStream(QStringList *expected)
{
    QByteArray g;
    g += record(0x0809, le16(0x0600) + le16(0x0005) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206));
    const qsizetype sheetAt = g.size() + 4;
    g += record(0x85, le32(0) + u8(0) + u8(0) + u8(5) + u8(0) + QByteArray("Daten"));
    QByteArray sst = le32(5) + le32(4);
    sst += le16(5) + u8(0) + QByteArray("Hello");
    // "ABCDE" + "中文字": 5 compressed characters here, the rest wide in the next record.
    sst += le16(8) + u8(0) + QByteArray("ABCDE");
    QByteArray c1 = u8(1);
    for (char16_t ch : std::u16string(u"中文字"))
        c1 += le16(ch);
    // Rich text: 2 runs whose bytes run on into the next record.
    c1 += le16(3) + u8(0x08) + le16(2) + QByteArray("xyz") + QByteArray(4, '\1');
    QByteArray c2 = QByteArray(4, '\2');
    // Phonetic data after the characters.
    c2 += le16(2) + u8(0x04) + le32(6) + QByteArray("pq") + QByteArray(6, '\3');
    g += record(0xFC, sst) + record(0x3C, c1) + record(0x3C, c2);
    g += record(0x0A, QByteArray());
    QByteArray s;
    s += record(0x0809, le16(0x0600) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206));
    for (unsigned i = 0; i < 5; ++i) // the fifth index lies past the table
        s += record(0xFD, cellHead(i, 0, 0) + le32(i));
    s += record(0x0A, QByteArray());
    QByteArray all = g + s;
    all.replace(sheetAt, 4, le32(uint32_t(g.size())));
    *expected = {"Hello", "ABCDE中文字", "xyz", "pq", ""};
    return all;
}

} // namespace

TEST(XlsReader, SharedStringsAcrossContinueRecords)
{
    QStringList expected;
    QString error;
    auto book = xls::Workbook::fromStream(sstStream(&expected), &error);
    ASSERT_TRUE(book) << error.toStdString();
    xls::Sheet *s = book->sheet(0);
    ASSERT_TRUE(s);
    EXPECT_EQ("Daten", s->name);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], book->value(*s, i, 0).text) << i;
}

TEST(XlsReader, RefusesEncryptedAndNonWorkbookFiles)
{
    const QString dir = testenv::freshDir("refuse");
    QByteArray stream = biff5Stream();
    // FILEPASS right after the BOF of the global part.
    const QByteArray encrypted = stream.left(12) + record(0x2F, le16(0) + le16(0x1234) + le16(0x5678)) + stream.mid(12);
    QByteArray file;
    QString error;
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"encrypted.xls", QByteArray()},
        {"renamed.xls", QByteArray("PK\x03\x04", 4) + QByteArray(2000, 'z')},
        {"text.xls", QByteArray("项目,金额\n甲,1\n").repeated(100)},
        {"empty.xls", QByteArray()},
        {"nostream.xls", QByteArray()},
        {"biff4.xls", QByteArray()},
    };
    ASSERT_TRUE(xls::writeCompoundFile(encrypted, &cases[0].bytes, &error, "Book"));
    ASSERT_TRUE(xls::writeCompoundFile(stream, &cases[4].bytes, &error, "Other"));
    ASSERT_TRUE(xls::writeCompoundFile(record(0x0409, le16(0) + le16(0x10) + le16(0)) + stream.mid(12), &cases[5].bytes, &error));
    for (const auto &c : cases) {
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(testenv::writeFile(path, c.bytes));
        int32_t h = 0;
        EXPECT_EQ(0, XlsReadBook(path, h)) << c.name;
        EXPECT_EQ(0, XlsOpenBook(path, 0, h)) << c.name;
        EXPECT_EQ(c.bytes, testenv::readFile(path)) << c.name;
    }
    QString msg;
    XlsGetErrorMessage(msg, 100);
    EXPECT_FALSE(msg.isEmpty());
    int32_t h = 0;
    EXPECT_EQ(0, XlsReadBook(dir + "/missing.xls", h));
    EXPECT_EQ(0, openBookCount());
}

// Sheets are parsed when first used: a broken later sheet does not keep the
// first ones from being read, and a book with a sheet that cannot be read is
// not written back.
TEST(XlsReader, SheetsParsedWhenFirstUsed)
{
    QByteArray stream = biff5Stream();
    // Point the second sheet at garbage.
    const qsizetype at = stream.indexOf(QByteArray("\x06Sheet2", 7)) - 6;
    ASSERT_GT(at, 0);
    stream.replace(at, 4, le32(uint32_t(stream.size() + 100)));
    QString error;
    auto book = xls::Workbook::fromStream(stream, &error);
    ASSERT_TRUE(book);
    ASSERT_EQ(2, book->sheetCount());
    ASSERT_TRUE(book->sheet(0));
    EXPECT_EQ(nullptr, book->sheet(1));
    EXPECT_TRUE(book->toFileBytes(&error).isEmpty());
}

TEST(XlsSave, FailedSaveIsReportedAndTargetKept)
{
    const QString dir = testenv::freshDir("save");
    int32_t h;
    ASSERT_EQ(1, XlsOpenBook(dir + "/no/such/folder/book.xls", 1, h));
    XlsPutStr("x", "A1");
    EXPECT_EQ(0, XlsCloseBook(-1));
    EXPECT_EQ(0, openBookCount());

    // A target that cannot be replaced (a folder of that name): failure, and
    // no temporary file left behind.
    const QString blocked = dir + "/blocked.xls";
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    ASSERT_EQ(1, XlsOpenBook(blocked, 1, h));
    XlsPutStr("x", "A1");
    EXPECT_EQ(0, XlsCloseBook(-1));
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());
    EXPECT_EQ(QStringList{"blocked.xls"}, QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Saving replaces the file whole and leaves no temporary file behind.
    const QString path = dir + "/book.xls";
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    XlsPutStr("first", "A1");
    ASSERT_EQ(1, XlsCloseBook(-1));
    ASSERT_EQ(1, XlsOpenBook(path, 0, h));
    XlsPutStr("second", "A1");
    ASSERT_EQ(1, XlsCloseBook(-1));
    EXPECT_EQ((QStringList{"blocked.xls", "book.xls"}), QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ASSERT_EQ(1, XlsReadBook(path, h));
    QString s;
    XlsGetStr(s, 256, "A1");
    EXPECT_EQ("second", s);
    XlsCloseBook(-1);
}

// A file read twice in a row is parsed once, but only while it holds the
// very bytes parsed: a file changed since, even to the same size and with
// its time of change put back, is read anew, and so is one written through
// the library.
TEST(XlsReader, AReadBookIsKeptOnlyForTheSameBytes)
{
    const QString dir = testenv::freshDir("kept");
    const QString path = dir + "/book.xls";
    const QString other = dir + "/other.xls";
    int32_t h = 0;
    for (const auto &[file, value] : {std::pair{path, "first"}, std::pair{other, "third"}}) {
        ASSERT_EQ(1, XlsOpenBook(file, 1, h));
        XlsPutStr(QString::fromLatin1(value), "A1");
        ASSERT_EQ(1, XlsCloseBook(-1));
    }
    const QByteArray firstBytes = testenv::readFile(path);
    const QByteArray thirdBytes = testenv::readFile(other);
    ASSERT_EQ(firstBytes.size(), thirdBytes.size());
    ASSERT_NE(firstBytes, thirdBytes);
    const QDateTime firstTime = QFileInfo(path).lastModified();

    auto readA1 = [&](xls::Workbook **book = nullptr) {
        QString s;
        EXPECT_EQ(1, XlsReadBook(path, h));
        if (book)
            *book = currentBook();
        EXPECT_EQ(1, XlsGetStr(s, 256, "A1"));
        EXPECT_EQ(1, XlsCloseBook(-1));
        return s;
    };
    // Rewrites the file with other bytes of the same size and puts its time
    // of change back.
    auto replaceKeepingTime = [&](const QByteArray &bytes) {
        ASSERT_TRUE(testenv::writeFile(path, bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(firstTime, QFileDevice::FileModificationTime));
        f.close();
        ASSERT_EQ(firstTime, QFileInfo(path).lastModified());
    };

    xls::Workbook *parsed = nullptr;
    xls::Workbook *again = nullptr;
    EXPECT_EQ("first", readA1(&parsed));
    EXPECT_EQ("first", readA1(&again));
    EXPECT_EQ(parsed, again); // unchanged: not parsed again

    replaceKeepingTime(thirdBytes);
    EXPECT_EQ("third", readA1());
    // The same bytes as before again: parsed anew, never an older book.
    replaceKeepingTime(firstBytes);
    EXPECT_EQ("first", readA1());

    // Written through the library between the reads.
    ASSERT_EQ(1, XlsOpenBook(path, 0, h));
    XlsPutStr("second", "A1");
    ASSERT_EQ(1, XlsCloseBook(-1));
    EXPECT_EQ("second", readA1());

    // Another file read in between: each read gives its own file.
    ASSERT_EQ(1, XlsReadBook(other, h));
    QString s;
    XlsGetStr(s, 256, "A1");
    EXPECT_EQ("third", s);
    XlsCloseBook(-1);
    EXPECT_EQ("second", readA1());
    // A file gone since is not read at all.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(0, XlsReadBook(path, h));
    EXPECT_EQ(0, openBookCount());
}

// Several books open at once, each with its own current sheet.
TEST(XlsBooks, SelectSwitchesBetweenBooks)
{
    const QString dir = testenv::freshDir("two");
    int32_t a, b;
    ASSERT_EQ(1, XlsOpenBook(dir + "/a.xls", 1, a));
    XlsPutStr("in a", "A1");
    ASSERT_EQ(1, XlsOpenBook(dir + "/b.xls", 1, b));
    XlsPutStr("in b", "A1");
    ASSERT_EQ(1, XlsSelectBook(a));
    QString s;
    XlsGetStr(s, 256, "A1");
    EXPECT_EQ("in a", s);
    EXPECT_EQ(0, XlsSelectBook(12345));
    EXPECT_EQ(1, XlsCloseBook(b));
    EXPECT_EQ(1, XlsCloseBook(-1));
    EXPECT_EQ(0, XlsCloseBook(-1));
}

// A large shared-string table is split over CONTINUE records by the writer;
// xlrd and our reader both get every string back.
TEST(XlsWriter, LongStringsSplitOverContinueRecords)
{
    const QString dir = testenv::freshDir("long");
    const QString path = dir + "/long.xls";
    int32_t h;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    QStringList texts;
    for (int i = 0; i < 300; ++i) {
        QString t = QString("行%1 ").arg(i) + QString(i * 7 % 400, i % 2 ? QChar(0x6587) : QChar('a'));
        texts << t;
        XlsPutStr(t, xls::cellName(i, 0));
    }
    texts << QString(20000, QChar(0x5B57));
    XlsPutStr(texts.last(), "B1");
    ASSERT_EQ(1, XlsCloseBook(-1));
    const QJsonObject d = dump(path);
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(texts[i], cell(d, 0, xls::cellName(i, 0)).value("v").toString()) << i;
    EXPECT_EQ(texts.last(), cell(d, 0, "B1").value("v").toString());
    QString error;
    auto book = xls::Workbook::load(path, &error);
    ASSERT_TRUE(book);
    xls::Sheet *s = book->sheet(0);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(texts[i], book->value(*s, i, 0).text) << i;
    EXPECT_EQ(texts.last(), book->value(*s, 0, 1).text);
}

// Writes the fuzz target's seed corpus when NUSK_WRITE_XLS_CORPUS names a folder.
TEST(XlsCorpus, WriteSeeds)
{
    const QString out = qEnvironmentVariable("NUSK_WRITE_XLS_CORPUS");
    if (out.isEmpty())
        GTEST_SKIP() << "set NUSK_WRITE_XLS_CORPUS to write the seeds";
    QDir().mkpath(out);
    QStringList unused;
    QByteArray file;
    QString error;
    ASSERT_TRUE(testenv::writeFile(out + "/biff5.stream", biff5Stream()));
    ASSERT_TRUE(testenv::writeFile(out + "/sst_continue.stream", sstStream(&unused)));
    ASSERT_TRUE(xls::writeCompoundFile(biff5Stream(), &file, &error, "Book"));
    ASSERT_TRUE(testenv::writeFile(out + "/biff5.xls", file));
    const QString path = out + "/written.xls";
    int32_t h;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    XlsPutDefFontName("宋体");
    XlsPageMode(9, -1, 0, -1, -1);
    XlsSetMargin(15, 15, 20, 5);
    XlsPutColWidth(12, "A1:C1");
    XlsPutRowHeight(27, "A3");
    XlsPutFontPoint(18, "A3:C3");
    XlsPutPosHorz(26, "A3:C3");
    XlsPutStr("标题", "A3:C3");
    XlsPutLineTop(kHair, "B8");
    XlsPutFormat("###,###,###,##0.00;-###,###,###,##0.00;\"\"", "B8");
    XlsPutDouble(12.25, "B8");
    XlsPutStr("项目名称:甲", "A6");
    XlsPutFunc("=MID(A6,6,100)", 0, "C6");
    XlsPutFunc("=SUM(B8:B27)", 0, "B28");
    XlsPutFunc("=SUM(B28,B8)", 0, "B29");
    XlsAddSheet(1);
    XlsSheetNo(1);
    XlsPutSheetName("计算公式");
    XlsPutStr("\"=SUM(C8:C10)\"", "C1");
    ASSERT_EQ(1, XlsCloseBook(-1));
    auto book = xls::Workbook::load(path, &error);
    ASSERT_TRUE(book);
    ASSERT_TRUE(testenv::writeFile(out + "/written.stream", book->toStream()));
}

// BIFF8 cell records the writer itself does not use: LABEL with 16-bit
// characters, MULBLANK, a sum written as an attribute token, a formula of a
// kind the library does not compute (its tokens carried through with its
// last value), boolean results.
TEST(XlsReader, Biff8CellRecords)
{
    QByteArray g = record(0x0809, le16(0x0600) + le16(0x0005) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206));
    const qsizetype sheetAt = g.size() + 4;
    g += record(0x85, le32(0) + u8(0) + u8(0) + u8(2) + u8(1) + le16(0x8868) + le16(0x4E00)); // "表一"
    g += record(0x0A, QByteArray());
    QByteArray s = record(0x0809, le16(0x0600) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206));
    s += record(0x204, cellHead(0, 0, 0) + le16(2) + u8(1) + le16(0x4E2D) + le16(0x6587)); // "中文"
    s += record(0xBE, cellHead(1, 0, 0) + le16(0) + le16(0) + le16(0) + le16(3));         // A2:D2 blank
    s += record(0x203, cellHead(2, 0, 0) + f64(4));
    s += record(0x203, cellHead(3, 0, 0) + f64(6));
    // A5 =SUM(A3:A4) as area + attribute-sum tokens, old result 1
    s += record(0x06, cellHead(4, 0, 0) + f64(1) + le16(0) + le32(0) + le16(13) + u8(0x25) + le16(2) + le16(3)
                          + le16(0xC000) + le16(0xC000) + u8(0x19) + u8(0x10) + le16(0));
    // A6 =A3+A4 (not computed here): carried with its last value 10
    s += record(0x06, cellHead(5, 0, 0) + f64(10) + le16(0) + le32(0) + le16(11) + u8(0x44) + le16(2) + le16(0xC000)
                          + u8(0x44) + le16(3) + le16(0xC000) + u8(0x03));
    // A7 a boolean result
    s += record(0x06, cellHead(6, 0, 0) + u8(1) + u8(0) + u8(1) + u8(0) + le16(0) + le16(0xFFFF) + le16(0) + le32(0)
                          + le16(1) + u8(0x1D));
    s += record(0x0A, QByteArray());
    QByteArray stream = g + s;
    stream.replace(sheetAt, 4, le32(uint32_t(g.size())));

    QString error;
    auto book = xls::Workbook::fromStream(stream, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ("表一", book->sheetName(0));
    xls::Sheet *sh = book->sheet(0);
    ASSERT_TRUE(sh);
    EXPECT_EQ("中文", book->value(*sh, 0, 0).text);
    ASSERT_TRUE(sh->cell(1, 3));
    EXPECT_EQ(xls::CellType::Empty, sh->cell(1, 3)->type);
    EXPECT_EQ(1, book->value(*sh, 4, 0).number); // read as stored, not recomputed
    EXPECT_EQ(xls::CellType::Formula, sh->cell(4, 0)->type);
    EXPECT_EQ(xls::CellType::Formula, sh->cell(5, 0)->type);
    EXPECT_EQ(10, book->value(*sh, 5, 0).number);
    EXPECT_EQ(xls::CellType::Bool, book->value(*sh, 6, 0).type);

    // Written again: the sum is computed, the other formula keeps its tokens
    // and its last value.
    auto again = xls::Workbook::fromStream(book->toStream(), &error);
    ASSERT_TRUE(again);
    xls::Sheet *s2 = again->sheet(0);
    EXPECT_EQ(10, again->value(*s2, 4, 0).number);
    EXPECT_EQ("=SUM(A3:A4)", xls::formulaText(s2->formulas.at(s2->cell(4, 0)->index).formula));
    EXPECT_EQ(10, again->value(*s2, 5, 0).number);
    ASSERT_EQ(xls::CellType::Formula, s2->cell(5, 0)->type);
    EXPECT_EQ(QByteArray::fromHex("0b00" "440200" "00c0" "440300" "00c0" "03"),
              s2->formulas.at(s2->cell(5, 0)->index).formula.kept);
}

// Number formats met in a book being changed: one of the book's own formats,
// a built-in one kept by its number, and one the file names but does not
// hold, which is written back as General rather than as a format text no
// spreadsheet program understands.
TEST(XlsReader, NumberFormatsOfAChangedBookWrittenBackSound)
{
    auto xf8 = [](unsigned font, unsigned fmt, bool style) {
        return record(0xE0, le16(font) + le16(fmt) + le16(style ? 0xFFF5 : 0x0001) + u8(0x20) + u8(0) + u8(0)
                                + u8(style ? 0 : 0xF8) + le16(0) + le16(0) + le32(0) + le16(64 | (65 << 7)));
    };
    QByteArray g = record(0x0809, le16(0x0600) + le16(0x0005) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206));
    for (int i = 0; i < 4; ++i)
        g += record(0x31, le16(200) + le16(0) + le16(0x7FFF) + le16(400) + le16(0) + u8(0) + u8(0) + u8(0) + u8(0) + u8(5)
                              + u8(0) + QByteArray("Arial"));
    g += record(0x41E, le16(164) + le16(5) + u8(0) + QByteArray("0.000"));
    for (int i = 0; i < 15; ++i)
        g += xf8(0, 0, true);
    g += xf8(0, 0, false);   // 15
    g += xf8(0, 164, false); // 16: the book's own format
    g += xf8(0, 31, false);  // 17: built in, shown after the system's settings
    g += xf8(0, 170, false); // 18: named but not held
    const qsizetype sheetAt = g.size() + 4;
    g += record(0x85, le32(0) + u8(0) + u8(0) + u8(1) + u8(0) + QByteArray("S"));
    g += record(0x0A, QByteArray());
    QByteArray s = record(0x0809, le16(0x0600) + le16(0x0010) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(0x206));
    for (unsigned c = 0; c < 3; ++c)
        s += record(0x203, cellHead(0, c, 16 + c) + f64(1.5));
    s += record(0x0A, QByteArray());
    QByteArray stream = g + s;
    stream.replace(sheetAt, 4, le32(uint32_t(g.size())));

    QString error;
    auto book = xls::Workbook::fromStream(stream, &error);
    ASSERT_TRUE(book) << error.toStdString();
    const QString dir = testenv::freshDir("formats");
    const QString path = dir + "/again.xls";
    ASSERT_TRUE(book->save(path, &error)) << error.toStdString();

    const QJsonObject d = dump(path);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ("0.000", cell(d, 0, "A1").value("fmt").toString());
    EXPECT_EQ("General", cell(d, 0, "C1").value("fmt").toString());
    auto again = xls::Workbook::load(path, &error);
    ASSERT_TRUE(again) << error.toStdString();
    xls::Sheet *sh = again->sheet(0);
    ASSERT_TRUE(sh);
    auto numberFormat = [&](int col) { return again->formats().at(sh->cell(0, col)->format).numberFormat; };
    EXPECT_EQ("0.000", numberFormat(0));
    EXPECT_EQ(31, xls::builtinNumberFormatIndex(numberFormat(1))); // still the built-in one
    EXPECT_EQ("General", numberFormat(2));
    EXPECT_DOUBLE_EQ(1.5, again->value(*sh, 0, 2).number);
}

namespace {

// A compound file of version 4 (4096-byte sectors) holding one stream, as
// newer spreadsheet programs may write: sector 0 the allocation table, sector
// 1 the directory, the stream from sector 2 on. With otherStorage, an empty
// storage of that name beside the stream.
QByteArray compoundFileVersion4(QByteArray stream, const QString &name, const QString &otherStorage = QString())
{
    constexpr int kSector = 4096;
    constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    if (stream.size() < kSector)
        stream.append(QByteArray(kSector - stream.size(), '\0'));
    const uint32_t sectors = uint32_t((stream.size() + kSector - 1) / kSector);
    const qint64 streamSize = stream.size();
    stream.append(QByteArray(qsizetype(sectors) * kSector - stream.size(), '\0'));

    QByteArray fat;
    fat += le32(kFatSector) + le32(kEnd);
    for (uint32_t k = 2; k < sectors + 2; ++k)
        fat += le32(k + 1 == sectors + 2 ? kEnd : k + 1);
    while (fat.size() < kSector)
        fat += le32(kFree);

    auto entry = [&](const QString &entryName, unsigned type, uint32_t start, qint64 size, uint32_t child,
                     uint32_t right = 0xFFFFFFFF) {
        QByteArray e;
        for (QChar c : entryName)
            e += le16(c.unicode());
        e += le16(0);
        const unsigned nameBytes = unsigned(e.size());
        e.append(QByteArray(64 - e.size(), '\0'));
        e += le16(nameBytes) + u8(type) + u8(1) + le32(kFree) + le32(right) + le32(child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        e += le32(start) + le32(uint32_t(size)) + le32(uint32_t(size >> 32));
        return e;
    };
    QByteArray dir = entry("Root Entry", 5, kEnd, 0, 1)
                     + entry(name, 2, 2, streamSize, kFree, otherStorage.isEmpty() ? kFree : 2);
    if (!otherStorage.isEmpty())
        dir += entry(otherStorage, 1, 0, 0, kFree);
    dir.append(QByteArray(kSector - dir.size(), '\0'));

    QByteArray head = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0');
    head += le16(0x3E) + le16(4) + le16(0xFFFE) + le16(12) + le16(6) + QByteArray(6, '\0');
    head += le32(0) + le32(1) + le32(1) + le32(0) + le32(4096) + le32(kEnd) + le32(0) + le32(kEnd) + le32(0);
    head += le32(0);
    for (int i = 1; i < 109; ++i)
        head += le32(kFree);
    head.append(QByteArray(kSector - head.size(), '\0'));
    return head + fat + dir + stream;
}

} // namespace

// Compound files of version 4 are read as well as those of version 3.
TEST(XlsReader, CompoundFileOfVersion4)
{
    xls::Workbook written;
    written.addSheet(QStringLiteral("表一"));
    xls::Sheet *s = written.sheet(0);
    written.setText(*s, 0, 0, QStringLiteral("NUSK-WELB-1.00a"));
    for (int r = 1; r < 400; ++r) // a stream of several sectors
        written.setNumber(*s, r, 1, r * 0.5);
    const QByteArray file = compoundFileVersion4(written.toStream(), "Workbook");
    ASSERT_GT(file.size(), 3 * 4096);

    const QString path = testenv::freshDir("v4") + "/v4.xls";
    ASSERT_TRUE(testenv::writeFile(path, file));
    int32_t h = 0;
    ASSERT_EQ(1, XlsReadBook(path, h));
    EXPECT_EQ("表一", currentBook()->sheetName(0));
    QString text;
    ASSERT_EQ(1, XlsGetStr(text, 256, "A1"));
    EXPECT_EQ("NUSK-WELB-1.00a", text);
    double v = 0;
    ASSERT_EQ(1, XlsGetDouble(v, "B400"));
    EXPECT_DOUBLE_EQ(199.5, v);
    ASSERT_EQ(1, XlsCloseBook(h));
}

// A file holding more than the workbook stream (here a macro project's
// storage) cannot be written back whole: it is read, but refused for changing.
TEST(XlsReader, OtherPartsOfTheFileRefuseAChange)
{
    xls::Workbook written;
    written.addSheet(QStringLiteral("S"));
    written.setText(*written.sheet(0), 0, 0, QStringLiteral("kept"));
    const QString dir = testenv::freshDir("parts");
    const struct {
        const char *file;
        QString storage;
        int opens;
    } cases[] = {{"plain.xls", QString(), 1}, {"macros.xls", QStringLiteral("_VBA_PROJECT_CUR"), 0}};
    for (const auto &c : cases) {
        const QString path = dir + "/" + c.file;
        ASSERT_TRUE(testenv::writeFile(path, compoundFileVersion4(written.toStream(), "Workbook", c.storage)));
        const QByteArray before = testenv::readFile(path);
        int32_t h = 0;
        ASSERT_EQ(1, XlsReadBook(path, h)) << c.file;
        QString text;
        EXPECT_EQ(1, XlsGetStr(text, 256, "A1"));
        EXPECT_EQ("kept", text);
        ASSERT_EQ(1, XlsCloseBook(h));
        EXPECT_EQ(c.opens, XlsOpenBook(path, 0, h)) << c.file;
        if (c.opens) {
            ASSERT_EQ(1, XlsCloseBook(h));
            continue;
        }
        QString msg;
        XlsGetErrorMessage(msg, 200);
        EXPECT_TRUE(msg.contains("_VBA_PROJECT_CUR")) << msg.toStdString();
        EXPECT_EQ(before, testenv::readFile(path));
    }
}
