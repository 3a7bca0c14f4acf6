// The templates the build writes beside the program: read by xlrd and by the
// library, and used as an export uses them.
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "tests/platform/xlscrt/xlrd_dump.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lirvane;

namespace {

// The templates come from the build's own output folder, so the build must have written them
// before these tests run.
QString programDir() { return testenv::binaryDir() + "/bin"; }

struct Case {
    const char *file;
    const char *stamp;
};
// The stamp is the text expected in A1 of sheet 3. Two files share each stamp, so it does not
// identify a template by itself.
const Case kTemplates[] = {
    {"Template.MST", "NUSK-WELB-1.00a"},
    {"TemplatA.MST", "NUSK-WELB-1.00a_A"},
    {"TempB1.MST", "NUSK-WELB-1.00a"},
    {"TempB2.MST", "NUSK-WELB-1.00a_A"},
};

} // namespace

TEST(Templates, HoldTheStampAndFiveSheets)
{
    // An exported table sheet carries its code, such as "Table02", in A1. The contents sheet's A1
    // must not look like that, or it could be taken for a table sheet.
    const QRegularExpression tableCode("^Table\\d", QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression defaultName("^Sheet\\d+$", QRegularExpression::CaseInsensitiveOption);
    for (const auto &t : kTemplates) {
        const QString path = programDir() + "/" + t.file;
        ASSERT_TRUE(QFile::exists(path)) << t.file;
        const QJsonObject d = xlstest::dump(path);
        const QJsonArray sheets = d.value("sheets").toArray();
        // Sheets are numbered from 0, so the five are 0 to 4 and the first one an export appends
        // is 5.
        ASSERT_EQ(5, sheets.size()) << t.file;
        for (const auto &s : sheets) {
            const QString name = s.toObject().value("name").toString();
            EXPECT_FALSE(defaultName.match(name).hasMatch()) << t.file << " " << name.toStdString();
            EXPECT_NE(QStringLiteral("计算公式"), name) << t.file;
        }
        EXPECT_EQ(t.stamp, xlstest::cell(d, 3, "A1").value("v").toString()) << t.file;
        const QString contents = xlstest::cell(d, 4, "A1").value("v").toString();
        EXPECT_FALSE(contents.isEmpty()) << t.file;
        EXPECT_FALSE(tableCode.match(contents).hasMatch()) << t.file;
        const QJsonObject formulas = xlstest::sheet(d, 3).value("formulas").toObject();
        // Each start position skips the label in column A: "项目名称:" is five characters long, so the
        // particulars begin at the sixth. The labels in A9 and A15 have four and six characters,
        // hence 5 and 7. Changing a label's length means changing its formula too.
        EXPECT_EQ("=MID(A6,6,100)", formulas.value("C6").toString()) << t.file;
        EXPECT_EQ("=MID(A9,5,100)", formulas.value("C9").toString()) << t.file;
        EXPECT_EQ("=MID(A15,7,100)", formulas.value("C15").toString()) << t.file;
        EXPECT_EQ("", xlstest::cell(d, 3, "C6").value("v").toString()) << t.file;

        // The library reads the same, as the workbook list does.
        int32_t h;
        ASSERT_EQ(1, XlsReadBook(path, h)) << t.file;
        ASSERT_EQ(1, XlsSheetNo(3));
        EXPECT_EQ(t.stamp, GetCellStr("A1"));
        ASSERT_EQ(1, XlsSheetNo(4));
        EXPECT_FALSE(GetCellStr("A1").isEmpty());
        // One past the last sheet: selecting it still succeeds, and the empty A1 is what tells a
        // scan to stop.
        ASSERT_EQ(1, XlsSheetNo(5));
        EXPECT_EQ("", GetCellStr("A1")); // the scan for table sheets ends here
        XlsCloseBook(XLS_CURRENT_BOOK);
    }
}

// An export copies a template, writes the cover particulars and appends
// table sheets; the cover's C6, C9 and C15 then show the particulars.
TEST(Templates, CoverShowsTheParticularsAfterAnExport)
{
    const QString dir = testenv::freshDir("export");
    const QString path = dir + "/P1.xls";
    // QFile::copy does not overwrite an existing file, so the fresh folder matters here.
    ASSERT_TRUE(QFile::copy(programDir() + "/TemplatA.MST", path));
    int32_t h;
    // Opening as existing keeps the template's sheets and formulas, which the rest of the test
    // builds on.
    ASSERT_EQ(1, XlsOpenBook(path, XLS_OPEN_EXISTING, h));
    ASSERT_EQ(1, XlsSheetNo(3));
    const struct {
        const char *cell;
        QString text;
    } particulars[] = {
        {"A6", QStringLiteral("项目名称:甲公司整体资产评估")},
        {"A9", QStringLiteral("委托人:乙集团")},
        {"A12", QStringLiteral("资产占有单位:甲公司")},
        {"A15", QStringLiteral("评估基准日:2001-05-31")},
        {"A18", QStringLiteral("评估单位:")},
    };
    // The texts must begin with exactly the labels that the formulas skip. A18 holds its label
    // alone, as when no firm name is known.
    for (const auto &p : particulars) {
        XlsPutFontName(QStringLiteral("宋体"), p.cell);
        XlsPutFontStyle(XLS_STYLE_BOLD, p.cell);
        XlsPutFontPoint(18, p.cell);
        ASSERT_EQ(1, XlsPutStr(p.text, p.cell));
    }
    XlsPutStr("1", "B1");
    XlsPutStr("1", "C1");
    // The template has sheets 0 to 4, so the added sheet is number 5, which is selected next.
    ASSERT_EQ(1, XlsAddSheet(XLS_ONE_SHEET));
    ASSERT_EQ(1, XlsSheetNo(5));
    ASSERT_EQ(1, XlsPutSheetName(QStringLiteral("表1")));
    XlsPutStr("Table02", "A1");
    // The book must be closed before the dump, which reads the file from disk.
    ASSERT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));

    const QJsonObject d = xlstest::dump(path);
    EXPECT_EQ("NUSK-WELB-1.00a_A", xlstest::cell(d, 3, "A1").value("v").toString());
    // xlrd does not calculate formulas but returns the results stored in the file, so this also
    // shows that the library saved fresh ones. From "委托人:乙集团" in A9, MID starting at 5 leaves
    // "乙集团" in C9.
    EXPECT_EQ(QStringLiteral("甲公司整体资产评估"), xlstest::cell(d, 3, "C6").value("v").toString());
    EXPECT_EQ(QStringLiteral("乙集团"), xlstest::cell(d, 3, "C9").value("v").toString());
    EXPECT_EQ("2001-05-31", xlstest::cell(d, 3, "C15").value("v").toString());
    EXPECT_EQ(QStringLiteral("表1"), xlstest::sheet(d, 5).value("name").toString());
    EXPECT_EQ(QStringLiteral("模板说明"), xlstest::sheet(d, 0).value("name").toString()); // kept

    // What the import list reads.
    ASSERT_EQ(1, XlsReadBook(path, h));
    XlsSheetNo(3);
    EXPECT_EQ("1", GetCellStr("C1"));
    // The library's own reader must also give a formula cell's result, not its formula.
    EXPECT_EQ(QStringLiteral("乙集团"), GetCellStr("C9"));
    XlsCloseBook(XLS_CURRENT_BOOK);
}

// Opening a template for changing and closing it keeps everything xlrd sees:
// values, formulas, fonts, formats, widths, heights and page set-up.
TEST(Templates, OpenedAndSavedUnchanged)
{
    const QString dir = testenv::freshDir("resave");
    for (const auto &t : kTemplates) {
        const QString path = dir + "/" + t.file;
        ASSERT_TRUE(QFile::copy(programDir() + "/" + t.file, path));
        // Taken before the open, because closing the book writes to the same path.
        const QJsonObject before = xlstest::dump(path);
        int32_t h;
        ASSERT_EQ(1, XlsOpenBook(path, XLS_OPEN_EXISTING, h));
        // No cell is written between open and close, so a difference can come only from the
        // library's own loading and saving.
        ASSERT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
        // Compares the whole dump rather than the file's bytes, so the library may lay out the
        // file differently as long as xlrd reads the same content.
        EXPECT_EQ(before, xlstest::dump(path)) << t.file;
    }
}
