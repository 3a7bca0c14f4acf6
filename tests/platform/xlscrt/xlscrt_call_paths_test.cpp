// The library's calls as writers and readers make them cell after cell: one
// reference text reused for the next cell, the same attributes in another
// order or with another value, a format change down a column whose rows were
// made out of order, and the cell lookup of the sheet model.
#include "platform/xlscrt/workbook.h"
#include "platform/xlscrt/xlscrt.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace xlscrt;

namespace {

const int kHair = 7 << 24;

class XlsCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString dir =
            testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_EQ(1, XlsOpenBook(dir + "/book.xls", 1, handle));
    }
    void TearDown() override
    {
        while (openBookCount() > 0 && XlsCloseBook(-1) == 1) {
        }
    }
    QString text(const QString &ref)
    {
        QString s;
        EXPECT_EQ(1, XlsGetStr(s, 256, ref)) << ref.toStdString();
        return s;
    }
    // The format of a cell of sheet 0 (row and column from 0).
    const xls::Format &format(int row, int col)
    {
        xls::Workbook *book = currentBook();
        const xls::Cell *c = book->sheet(0)->cell(row, col);
        EXPECT_NE(nullptr, c) << row << "," << col;
        return book->formats()[c ? c->format : 0];
    }
    bool bold(int row, int col)
    {
        return currentBook()->fonts()[format(row, col).font].bold;
    }
    int32_t handle = 0;
};

} // namespace

// A caller may change its reference text in place for the next cell: every
// call goes to the cell its text names at the time of the call.
TEST_F(XlsCalls, AReferenceTextChangedInPlaceNamesItsNewCell)
{
    QString ref = QStringLiteral("A1");
    ASSERT_EQ(1, XlsPutStr("a", ref));
    ref[0] = u'B';
    ASSERT_EQ(1, XlsPutStr("b", ref));
    ref.truncate(0);
    ref += u'C';
    ref += QStringLiteral("12");
    ASSERT_EQ(1, XlsPutDouble(3, ref));
    EXPECT_EQ("a", text("A1"));
    EXPECT_EQ("b", text("B1"));
    EXPECT_EQ("3", text("C12"));
    EXPECT_EQ("", text("C1"));

    // Attributes: the changed text is a new reference, whose set starts empty.
    ref = QStringLiteral("D1");
    ASSERT_EQ(1, XlsPutFontStyle(1, ref));
    ref[1] = u'2';
    ASSERT_EQ(1, XlsPutLineTop(kHair, ref));
    EXPECT_TRUE(bold(0, 3));
    EXPECT_EQ(0, format(0, 3).top.style);
    EXPECT_FALSE(bold(1, 3));
    EXPECT_EQ(7, format(1, 3).top.style);

    // A reference in small letters names the same cells; a long text that is
    // no reference fails, and the last reference still works after it.
    ASSERT_EQ(1, XlsPutFit(-1, QStringLiteral("e3:e4")));
    EXPECT_TRUE(format(3, 4).shrink);
    EXPECT_EQ(0, XlsPutStr("x", QStringLiteral("A1:A2 is no reference at all, however long")));
    ASSERT_EQ(1, XlsPutStr("y", QStringLiteral("e3:e4")));
    EXPECT_EQ("y", text("E3"));
}

// The same attributes given in another order make the same format; the same
// attribute with another value makes another.
TEST_F(XlsCalls, AttributeSetsFollowTheirValuesNotTheirOrder)
{
    const struct {
        const char *ref;
        bool topFirst;
        const char *numberFormat; // nullptr: none
        int horizontal;           // 0: none
    } cases[] = {
        {"A1", true, nullptr, 0},   {"A2", false, nullptr, 0},  {"A3", true, "0.00", 0},
        {"A4", true, "0.000", 0},   {"A5", false, "0.00", 0},   {"A6", true, "0.00", 21},
        {"A7", true, "0.00", 23},
    };
    for (const auto &c : cases) {
        const QString ref = QString::fromLatin1(c.ref);
        if (c.topFirst) {
            XlsPutLineTop(kHair, ref);
            XlsPutFontStyle(1, ref);
        } else {
            XlsPutFontStyle(1, ref);
            XlsPutLineTop(kHair, ref);
        }
        if (c.numberFormat)
            XlsPutFormat(QString::fromLatin1(c.numberFormat), ref);
        if (c.horizontal)
            XlsPutPosHorz(c.horizontal, ref);
    }
    auto index = [&](int row) { return currentBook()->sheet(0)->cell(row, 0)->format; };
    EXPECT_EQ(index(0), index(1));
    EXPECT_EQ(index(2), index(4));
    EXPECT_NE(index(2), index(3));
    EXPECT_NE(index(5), index(6));
    EXPECT_EQ("0.00", format(2, 0).numberFormat);
    EXPECT_EQ("0.000", format(3, 0).numberFormat);
    EXPECT_EQ(xls::HAlign::Left, format(5, 0).horizontal);
    EXPECT_EQ(xls::HAlign::Right, format(6, 0).horizontal);
    for (int row = 0; row < 7; ++row) {
        EXPECT_TRUE(bold(row, 0)) << row;
        EXPECT_EQ(7, format(row, 0).top.style) << row;
    }
}

// Rows made out of order, then one format change down the column: every
// cell gets it on top of its own format and keeps its value.
TEST_F(XlsCalls, AChangeDownAColumnKeepsEachCellsOwnFormatAndValue)
{
    XlsPutFontStyle(1, "B5");
    XlsPutStr("x", "B5");
    XlsPutDouble(7, "B3");
    XlsPutFormat("@", "B9");
    ASSERT_EQ(1, XlsPutLineBottom(kHair, "B1:B10"));
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(7, format(row, 1).bottom.style) << row;
        EXPECT_EQ(row == 4, bold(row, 1)) << row;
        EXPECT_EQ(row == 8 ? "@" : "General", format(row, 1).numberFormat) << row;
    }
    EXPECT_EQ("x", text("B5"));
    EXPECT_EQ("7", text("B3"));
    EXPECT_EQ("", text("B4"));
}

// A row outside the sheet holds no cell, whatever row was looked at last.
TEST(XlsSheetModel, RowsOutsideTheSheetHoldNoCell)
{
    xls::Sheet sheet;
    EXPECT_EQ(nullptr, sheet.cell(-1, 0));
    EXPECT_EQ(nullptr, sheet.cell(0, 0));
    sheet.touch(0, 2).number = 5;
    sheet.touch(3, 0).number = 6;
    EXPECT_EQ(nullptr, sheet.cell(-1, 0));
    ASSERT_NE(nullptr, sheet.cell(0, 2));
    EXPECT_EQ(5, sheet.cell(0, 2)->number);
    EXPECT_EQ(nullptr, sheet.cell(1, 0));
    EXPECT_EQ(nullptr, sheet.cell(0, 3));
    ASSERT_NE(nullptr, sheet.cell(3, 0));
    EXPECT_EQ(6, sheet.cell(3, 0)->number);
    // A copy finds the same cells in its own rows.
    const xls::Sheet copy = sheet;
    sheet.touch(0, 2).number = 9;
    ASSERT_NE(nullptr, copy.cell(0, 2));
    EXPECT_EQ(5, copy.cell(0, 2)->number);
}
