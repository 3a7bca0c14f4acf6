/*
 * Checks how cell values, day numbers and cell references turn into text and numbers, and that the
 * locale changes none of it. The cell tests share a fixture that opens a book and fills it; the
 * readers take just a cell name, because they act on whichever book and sheet the library holds as
 * current. The locale check has two halves: a parameterised test starts this same executable again
 * with a locale in its environment, and the child does the real checks, including a round trip
 * through a database. Without that environment variable the child's half skips itself.
 */
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/basReadWrite.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/dao/dao.h"
#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstring>
#include <locale.h>

using namespace lirvane;

namespace {

// A book with one sheet of test cells, current for the readers.
class CellReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = testenv::freshDir("cells");
        // A fatal failure in SetUp keeps the test body from running, so no reader is tried without
        // a book.
        ASSERT_EQ(1, XlsOpenBook(dir + "/cells.xls", 1, handle));
        XlsPutStr(" abc ", "A1");
        XlsPutStr(QStringLiteral("  表一  "), "A2");
        // The NUL is joined on as a QChar because a C string literal would end at it, leaving just
        // "a".
        XlsPutStr(QString("a") + QChar(0) + "b", "A3");
        XlsPutDouble(3.99, "B1");
        XlsPutDouble(-3.99, "B2");
        XlsPutDouble(1e12, "B3");
        XlsPutStr("12.5", "B4");
        XlsPutStr("abc", "B5");
        XlsPutDouble(1234.50, "B6");
    }
    // Closes by "current" and not by handle, since one test closes the fixture's book and opens
    // another in its place.
    void TearDown() override { XlsCloseBook(XLS_CURRENT_BOOK); }
    int32_t handle = 0;
};

} // namespace

TEST_F(CellReaders, TextsTrimmedAndCut)
{
    EXPECT_EQ("abc", GetCellStr("A1"));
    // Trimming comes before cutting: " abc " cut to 2 first would give " a".
    EXPECT_EQ("ab", GetCellStrLen("A1", 2));
    EXPECT_EQ("", GetCellStrLen("A1", 0));
    EXPECT_EQ("", GetCellStrLen("A1", -1));
    EXPECT_EQ("abc", GetCellStrLen("A1", 10));
    EXPECT_EQ(QStringLiteral("表一"), GetCellStr("A2"));
    EXPECT_EQ("ab", GetCellStr("A3")); // NUL characters removed
    EXPECT_EQ("1234.5", GetCellStr("B6")); // a number without trailing zeros
    // An unwritten cell and a malformed cell name both read as empty text, so a caller cannot tell
    // them apart.
    EXPECT_EQ("", GetCellStr("Z100"));
    EXPECT_EQ("", GetCellStr("not a cell"));
}

TEST_F(CellReaders, NumbersAndFailuresAsZero)
{
    // The long reader drops the fraction towards zero, so -3.99 gives -3 and not -4. Text that
    // holds a number is converted, so "12.5" gives 12.5 and 12. 1e12 exceeds 2147483647 and
    // becomes 0 rather than the nearest limit, while the double reader still returns it whole.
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
    // Selecting a sheet succeeds even though the book has just one, so the return value does not
    // prove that the sheet exists.
    ASSERT_EQ(1, XlsSheetNo(3));
    EXPECT_EQ("", GetCellStr("A1"));
    EXPECT_EQ("", GetCellStrLen("A1", 2));
    EXPECT_EQ(0, GetCellDouble("B1"));
    EXPECT_EQ(0, GetCellLong("B1"));
    XlsCloseBook(XLS_CURRENT_BOOK);
    EXPECT_EQ("", GetCellStr("A1")); // no book at all
    // Opens another book so that TearDown again has a current one to close.
    ASSERT_EQ(1, XlsOpenBook(testenv::freshDir("again") + "/x.xls", 1, handle));
}

TEST(DateNumToStr, DaysFrom30December1899)
{
    // Day 0 is 30 December 1899, and negative days count back from it. The year has four digits
    // but month and day are not padded, as in "0100/1/1". The accepted range is -657434 to
    // 2958465; one day past either end gives empty text, as do the extremes of the integer type.
    struct Case {
        qint32 day;
        const char *text;
    } cases[] = {
        {36892, "2001/1/1"}, {36525, "1999/12/31"}, {0, "1899/12/30"}, {2958465, "9999/12/31"}, {-657434, "0100/1/1"},
        {38534, "2005/7/1"}, {2958466, ""}, {-657435, "" /* 31 December 99 */},
        {std::numeric_limits<qint32>::max(), ""}, {std::numeric_limits<qint32>::min(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, DateNumToStr(c.day).toStdString()) << c.day;
}

// The imported texts of a sheet (dates, amounts) reach the database the same
// way whatever the machine's locale: each case runs this program again under
// one locale and runs DatesAndNumbersUnderLocale.InThisProcess there.
TEST(DatesAndNumbersUnderLocale, InThisProcess)
{
    const QByteArray locale = qgetenv("NUSK_LOCALE_CHILD");
    if (locale.isEmpty())
        GTEST_SKIP() << "runs in the process DatesAndNumbersUnderLocales starts";
    win::ScriptedPrompter prompter;
    // The locale is in force, for Qt and for the C library alike.
    const QString language = QString::fromLatin1(locale).section(u'.', 0, 0);
    // Without these checks a locale that failed to take effect would let the rest pass under the
    // wrong one. "de_DE.UTF-8" is cut at the dot to match Qt's name, "de_DE".
    ASSERT_EQ(language.toStdString(), QLocale::system().name().toStdString());
    // A null second argument makes setlocale report the locale without changing it.
    ASSERT_STREQ(locale.constData(), std::setlocale(LC_ALL, nullptr));
    if (language == u"de_DE") {
        ASSERT_STREQ(",", std::localeconv()->decimal_point);
    }

    EXPECT_EQ("2001/1/1", DateNumToStr(36892).toStdString());
    EXPECT_EQ("9999/12/31", DateNumToStr(2958465).toStdString());
    // Under de_DE the comma is the decimal sign, so a parser that followed the locale would read
    // "1,234" as 1.234. The comma must count as a thousands separator everywhere.
    EXPECT_EQ(1234, SafeCInt(QStringLiteral("1,234")));
    EXPECT_EQ(2, SafeCInt(QStringLiteral("2.5")));
    EXPECT_DOUBLE_EQ(1234.5, SafeCDbl(QStringLiteral("1,234.5")));
    EXPECT_FLOAT_EQ(0.25f, SafeCSng(QStringLiteral("0.25")));

    // The rows of an imported sheet, as the sheet readers hand them over.
    const QString dir = testenv::freshDir(QStringLiteral("locale")) + u'/';
    {
        // The block ends the life of db before OpenDbFile opens the same file.
        dao::Database db = dao::defaultWorkspace().createDatabase(dir + QStringLiteral("P.mdb"));
        dao::TableDef t;
        t.name = QStringLiteral("Table03-02");
        for (auto [name, type] : {std::pair{"F1", dao::FieldType::Text}, std::pair{"F2", dao::FieldType::Date},
                                  std::pair{"F3", dao::FieldType::Double}, std::pair{"F4", dao::FieldType::Long}}) {
            dao::FieldDef f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            t.fields.append(f);
        }
        db.createTable(t);
    }
    DbHandle h;
    ASSERT_TRUE(OpenDbFile(h, dir, QStringLiteral("P.mdb")));
    const QStringList fields = {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")};
    // The values form one flat list, row after row: eight values over four fields make the two
    // rows that the write must report.
    const QStringList rows = {QStringLiteral("a"), DateNumToStr(36892), QStringLiteral("1,234.5"), QStringLiteral("1,000"),
                              QStringLiteral("b"), DateNumToStr(2958465), QStringLiteral("0.25"), QStringLiteral("-7")};
    ASSERT_EQ(2, WriteTableRows(TableRequest{h, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), fields}, rows));
    QStringList back;
    ASSERT_EQ(2, ReadTableRows(TableRequest{h, QStringLiteral("Table03-02"), QString(), fields}, back));
    // The dates come back as "2001-01-01" although "2001/1/1" went in, and the thousands commas
    // are gone, so the fields held typed values and not the original texts.
    EXPECT_EQ(back.join(u'|').toStdString(), "a|2001-01-01|1234.5|1000|b|9999-12-31|0.25|-7");
    CloseDbFile(h);
}

class DatesAndNumbersUnderLocales : public ::testing::TestWithParam<const char *> {};

TEST_P(DatesAndNumbersUnderLocales, ReachTheDatabaseUnchanged)
{
    const char *locale = GetParam();
    if (std::strcmp(locale, "C") != 0) {
        // newlocale serves as a probe: it returns null for a locale that is not installed and,
        // unlike setlocale, leaves this process's own locale alone.
        locale_t l = newlocale(LC_ALL_MASK, locale, locale_t(nullptr));
        if (!l)
            GTEST_SKIP() << "the locale " << locale << " is not installed here (scripts/deps.sh generates it)";
        freelocale(l);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited settings are cleared first, so the child sees one locale for every category.
    for (const char *name : {"LC_ALL", "LANG", "LC_TIME", "LC_NUMERIC", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    env.insert(QStringLiteral("NUSK_LOCALE_CHILD"), QString::fromLatin1(locale));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter matches the full test name, so the child runs just the one test and does not
    // start children of its own.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DatesAndNumbersUnderLocale.InThisProcess")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(QProcess::NormalExit, child.exitStatus()) << out.toStdString();
    EXPECT_EQ(0, child.exitCode()) << out.toStdString();
    // The exit code is also 0 when the test is skipped or the filter matches nothing, so the
    // summary must show one passed test.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, DatesAndNumbersUnderLocales, ::testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "en_US.UTF-8" becomes "en_US_UTF_8".
                             std::string n = info.param;
                             for (char &c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(GetLeadingNumber, RowOfAReference)
{
    // Without a digit the result is -1. With one, it is 0 unless the text from the first digit on
    // is a number that fits 16 bits: "3B" and "X1:X2" have other characters after it, and 99999
    // exceeds 32767.
    struct Case {
        const char *text;
        qint16 n;
    } cases[] = {
        {"A3", 3}, {"AB27", 27}, {"L28", 28}, {"3B", 0}, {"X1:X2", 0}, {"ABC", -1}, {"", -1}, {"A99999", 0}, {"7", 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.n, GetLeadingNumber(c.text)) << c.text;
}
