#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "tests/support/test_env.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

using namespace lirvane;

namespace {

// A book with one sheet of test cells, current for the readers.
class CellReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = testenv::freshDir("cells");
        ASSERT_EQ(1, XlsOpenBook(dir + "/cells.xls", 1, handle));
        XlsPutStr(" abc ", "A1");
        XlsPutStr(QStringLiteral("  表一  "), "A2");
        XlsPutStr(QString("a") + QChar(0) + "b", "A3");
        XlsPutDouble(3.99, "B1");
        XlsPutDouble(-3.99, "B2");
        XlsPutDouble(1e12, "B3");
        XlsPutStr("12.5", "B4");
        XlsPutStr("abc", "B5");
        XlsPutDouble(1234.50, "B6");
    }
    void TearDown() override { XlsCloseBook(XLS_CURRENT_BOOK); }
    int32_t handle = 0;
};

} // namespace

TEST_F(CellReaders, TextsTrimmedAndCut)
{
    EXPECT_EQ("abc", GetCellStr("A1"));
    EXPECT_EQ("ab", GetCellStrLen("A1", 2));
    EXPECT_EQ("", GetCellStrLen("A1", 0));
    EXPECT_EQ("", GetCellStrLen("A1", -1));
    EXPECT_EQ("abc", GetCellStrLen("A1", 10));
    EXPECT_EQ(QStringLiteral("表一"), GetCellStr("A2"));
    EXPECT_EQ("ab", GetCellStr("A3")); // NUL characters removed
    EXPECT_EQ("1234.5", GetCellStr("B6")); // a number without trailing zeros
    EXPECT_EQ("", GetCellStr("Z100"));
    EXPECT_EQ("", GetCellStr("not a cell"));
}

TEST_F(CellReaders, NumbersAndFailuresAsZero)
{
    struct Case {
        const char *cell;
        double dbl;
        qint32 lng;
    } cases[] = {
        {"B1", 3.99, 3}, {"B2", -3.99, -3}, {"B3", 1e12, 0 /* outside 32 bits */},
        {"B4", 12.5, 12}, {"B5", 0, 0}, {"A1", 0, 0}, {"Z100", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(c.dbl, GetCellDouble(c.cell)) << c.cell;
        EXPECT_EQ(c.lng, GetCellLong(c.cell)) << c.cell;
    }
}

TEST_F(CellReaders, PastTheLastSheetEverythingIsEmpty)
{
    ASSERT_EQ(1, XlsSheetNo(3));
    EXPECT_EQ("", GetCellStr("A1"));
    EXPECT_EQ("", GetCellStrLen("A1", 2));
    EXPECT_EQ(0, GetCellDouble("B1"));
    EXPECT_EQ(0, GetCellLong("B1"));
    XlsCloseBook(XLS_CURRENT_BOOK);
    EXPECT_EQ("", GetCellStr("A1")); // no book at all
    ASSERT_EQ(1, XlsOpenBook(testenv::freshDir("again") + "/x.xls", 1, handle));
}

TEST(DateNumToStr, DaysFrom30December1899)
{
    const QLocale sys = QLocale::system();
    EXPECT_EQ(sys.toString(QDate(2001, 1, 1), QLocale::ShortFormat), DateNumToStr(36892));
    EXPECT_EQ(sys.toString(QDate(1999, 12, 31), QLocale::ShortFormat), DateNumToStr(36525));
    EXPECT_EQ(sys.toString(QDate(1899, 12, 30), QLocale::ShortFormat), DateNumToStr(0));
    EXPECT_EQ(sys.toString(QDate(9999, 12, 31), QLocale::ShortFormat), DateNumToStr(2958465));
    EXPECT_EQ("", DateNumToStr(2958466));
    EXPECT_EQ("", DateNumToStr(-657435)); // 31 December 99
    EXPECT_EQ("", DateNumToStr(std::numeric_limits<qint32>::max()));
    EXPECT_EQ("", DateNumToStr(std::numeric_limits<qint32>::min()));
}

TEST(GetLeadingNumber, RowOfAReference)
{
    struct Case {
        const char *text;
        qint16 n;
    } cases[] = {
        {"A3", 3}, {"AB27", 27}, {"L28", 28}, {"3B", 0}, {"X1:X2", 0}, {"ABC", -1}, {"", -1}, {"A99999", 0}, {"7", 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.n, GetLeadingNumber(c.text)) << c.text;
}
