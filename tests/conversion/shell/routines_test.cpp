/*
 * Checks the shell's small helper routines against fixed inputs: registry strings, lenient number
 * conversion, byte-wide padding, path and NUL handling, window centring, the configuration folder,
 * INI reading and file lookup. Conversions, padding and slashes run from tables of cases, so a new
 * rule is usually one more row. The registry and configuration tests work on files under the test
 * user's configuration, which outlive a single test, so they clear what they depend on. The
 * centring test needs a running GUI application with a primary screen.
 */
#include "conversion/shell/basMisc.h"
#include "conversion/shell/basReadIni.h"
#include "conversion/shell/basRegister.h"

#include "platform/win/codepage.h"
#include "platform/win/registry.h"
#include "tests/support/test_env.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace lirvane;

namespace {

const QString kParameter = QStringLiteral("SoftWare\\Nusk\\Welb\\Lirvane\\Parameter");

class RegStringTest : public ::testing::Test {
protected:
    // The store is a file shared by the tests of this fixture, so it is dropped before each one;
    // otherwise a "SourceData" left by one test would defeat the missing-value checks of another.
    // The result is ignored because the file may not exist yet.
    void SetUp() override { QFile::remove(win::userStoreFile()); }
};

} // namespace

TEST_F(RegStringTest, MissingKeyOrValueGivesTheDefault)
{
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kParameter, "SourceData", "dflt"), QString("dflt"));
    // Writing another value creates the key, so the next read meets an existing key without the
    // value, where the read above met no key.
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kParameter, "Other", "x"));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kParameter, "SourceData", "dflt"), QString("dflt"));
    // A stored empty string is a value, not a missing one.
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kParameter, "Empty", ""));
    // QString() compares equal to any empty string, so this rules out "dflt" without telling null
    // from empty.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kParameter, "Empty", "dflt"), QString());
}

TEST_F(RegStringTest, ValuesEndInTheirNulAndOnlyThoseAreTrimmed)
{
    const QString path = QString::fromUtf8("D:\\评估数据\\项目 2026\\");
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kParameter, "SourceData", path));
    // The raw value shows that SetRegString stores a closing NUL, which GetRegString takes off
    // again.
    EXPECT_EQ(win::regQueryValue(HKEY_CURRENT_USER, kParameter, "SourceData")->text, path + QChar(0));
    // Key and value names are matched without regard to case, while the stored text keeps its own.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "software\\nusk\\welb\\lirvane\\parameter", "sourcedata", ""), path);

    // The low-level setter stores exactly what it is given, so the NUL is added by hand here and
    // left out for "NoNul". With the NUL the blanks on both sides go; without it the text comes
    // back untouched.
    ASSERT_TRUE(win::regSetString(HKEY_CURRENT_USER, kParameter, "Padded", QString(" C:\\Data\\ ") + QChar(0)));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kParameter, "Padded", ""), QString("C:\\Data\\"));
    ASSERT_TRUE(win::regSetString(HKEY_CURRENT_USER, kParameter, "NoNul", " C:\\Data\\ "));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kParameter, "NoNul", ""), QString(" C:\\Data\\ "));
    ASSERT_TRUE(win::regSetNumber(HKEY_CURRENT_USER, kParameter, "Number", 42));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kParameter, "Number", ""), QString("42"));
    // A write under the machine-wide root is reported as failed.
    EXPECT_FALSE(SetRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "v", "1"));
}

// Input that is no number, or is out of the target's range, gives 0 and is not clamped: 40000 is 0
// as a 16-bit value but 40000 as a 32-bit one. Halves go to the even neighbour, so 2.5 gives 2 and
// 3.5 gives 4. True is -1, and dates count days from 30 December 1899, which makes 1 January 1900
// day 2.
TEST(Conversions, NeverFailAndRoundHalfToEven)
{
    struct Case { QVariant v; qint16 i; qint32 l; float s; double d; } cases[] = {
        {QVariant(), 0, 0, 0.0f, 0.0},
        {QVariant(2.5), 2, 2, 2.5f, 2.5},
        {QVariant(3.5), 4, 4, 3.5f, 3.5},
        {QVariant(-2.5), -2, -2, -2.5f, -2.5},
        {QVariant("2.5"), 2, 2, 2.5f, 2.5},
        {QVariant(40000), 0, 40000, 40000.0f, 40000.0},
        {QVariant("40000"), 0, 40000, 40000.0f, 40000.0},
        {QVariant(32767.5), 0, 32768, 32767.5f, 32767.5},        // rounds out of the 16-bit range
        {QVariant(-32768.4), -32768, -32768, -32768.4f, -32768.4},
        {QVariant(3e9), 0, 0, 3e9f, 3e9},
        {QVariant(1e300), 0, 0, 0.0f, 1e300},                      // beyond single precision
        {QVariant("  12  "), 12, 12, 12.0f, 12.0},
        {QVariant("1,234"), 1234, 1234, 1234.0f, 1234.0},          // group separators are read
        {QVariant("1,234.5"), 1234, 1234, 1234.5f, 1234.5},        // a half to the even neighbour
        {QVariant(" 1,234.50 "), 1234, 1234, 1234.5f, 1234.5},
        {QVariant("-12,345"), -12345, -12345, -12345.0f, -12345.0},
        {QVariant("40,000"), 0, 40000, 40000.0f, 40000.0},
        {QVariant("3,000,000,000"), 0, 0, 3e9f, 3e9},
        {QVariant("1,,234"), 0, 0, 0.0f, 1234.0},                  // only SafeCDbl drops every ","
        {QVariant("1,234,"), 0, 0, 0.0f, 1234.0},
        {QVariant("1e400"), 0, 0, 0.0f, 0.0},                      // no finite number
        {QVariant("abc"), 0, 0, 0.0f, 0.0},
        {QVariant(""), 0, 0, 0.0f, 0.0},
        {QVariant("1e3"), 1000, 1000, 1000.0f, 1000.0},
        {QVariant("-.5"), 0, 0, -0.5f, -0.5},
        {QVariant("12abc"), 0, 0, 0.0f, 0.0},
        {QVariant("inf"), 0, 0, 0.0f, 0.0},
        {QVariant(true), -1, -1, -1.0f, -1.0},
        {QVariant(qlonglong(5)), 5, 5, 5.0f, 5.0},
        {QVariant(QDate(1900, 1, 1)), 2, 2, 2.0f, 2.0},
    };
    for (const auto &c : cases) {
        // Labels a failure with the value's text; the number 40000 and the string "40000"
        // therefore print alike.
        const std::string what = c.v.toString().toStdString();
        EXPECT_EQ(SafeCInt(c.v), c.i) << what;
        EXPECT_EQ(SafeCLng(c.v), c.l) << what;
        EXPECT_FLOAT_EQ(SafeCSng(c.v), c.s) << what;
        EXPECT_DOUBLE_EQ(SafeCDbl(c.v), c.d) << what;
    }
}

// Width is measured in GBK bytes, two for a Chinese character. Alignment 0 pads on the right, 1 on
// the left and 2 on both sides: "abcd" in 10 leaves 6 blanks, 3 per side, while "abc" leaves 7,
// which cannot be split evenly.
TEST(TextRoutines, PadToByteWidthCountsGbkBytes)
{
    struct Case { const char *text; int width; int align; const char *expected; } cases[] = {
        {"评", 10, 0, "评        "},
        {"abcd", 10, 2, "   abcd   "},
        {"abc", 10, 2, "abc"},                 // odd remainder: unchanged
        {"评估", 10, 1, "      评估"},
        {"评估机构评估机", 10, 0, "评估机构评估机"},  // 14 bytes: never cut
        {"abcdefghij", 10, 0, "abcdefghij"},
        {"ab", 10, 7, "ab"},                   // unknown alignment
    };
    for (const auto &c : cases)
        EXPECT_EQ(PadToByteWidth(QString::fromUtf8(c.text), c.width, c.align), QString::fromUtf8(c.expected))
            << c.text << " " << c.width << " " << c.align;
    EXPECT_EQ(AnsiByteLen(QString::fromUtf8("评A")), 3);
    EXPECT_EQ(AnsiByteLen(QString()), 0);
}

// Trailing blanks are dropped before a backslash is added, leading ones stay, and a forward slash
// also counts as a closing separator.
TEST(TextRoutines, EnsureTrailingSlashAndRemoveChars)
{
    struct Case { const char *in; const char *out; } cases[] = {
        {"C:\\Data\\", "C:\\Data\\"},
        {"/home/data/", "/home/data/"},
        {"C:\\Data  ", "C:\\Data\\"},
        {"  C:\\Data", "  C:\\Data\\"},
        {"C:\\Data\\  ", "C:\\Data\\  "},      // already ends in a separator once trimmed: unchanged
        {"", "\\"},
        {"   ", "\\"},
    };
    for (const auto &c : cases) {
        QString p = QString::fromUtf8(c.in);
        EnsureTrailingSlash(p);
        EXPECT_EQ(p, QString::fromUtf8(c.out)) << "[" << c.in << "]";
    }
    const QString nul(QChar(0));
    // NUL is removed wherever it stands, at the ends and in runs, not just as a terminator.
    EXPECT_EQ(RemoveChars(nul + "a" + nul + nul + "b" + nul, nul), QString("ab"));
    EXPECT_EQ(RemoveChars("1,234,5", ","), QString("12345"));
    EXPECT_EQ(RemoveChars("Abc", "a"), QString("Abc"));
    EXPECT_EQ(RemoveChars("abc", ""), QString("abc"));
    EXPECT_EQ(CutAtNul(QString("ab") + QChar(0) + "cd"), QString("ab"));
    EXPECT_EQ(CutAtNul("abc"), QString("abc"));
}

TEST(TextRoutines, CenterFormKeepsTheSpecifiedClamps)
{
    // Expected positions are taken relative to this origin, since a primary screen need not start
    // at 0,0.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int sw = screen.width();
    const int sh = screen.height();
    QWidget form;
    // Centred on the screen, a form wider than the screen starts at 0.
    form.setGeometry(0, 0, sw + 100, 100);
    CenterForm(&form, nullptr);
    EXPECT_EQ(form.x() - screen.x(), 0);
    EXPECT_EQ(form.y() - screen.y(), (sh - 100) / 2);

    // Over an owner to the right, a form wider than the screen whose centred
    // left is positive ends with a negative left (screen width - form width).
    QWidget owner;
    owner.setGeometry(screen.x() + 400, screen.y(), 200, 100);
    CenterForm(&form, &owner);
    // The owner's centre is at 500, so the centred left is 500 - (sw + 100) / 2, positive only on
    // screens narrower than 900. At 800 it is 50, the right edge would be 950, and the left
    // becomes 800 - 900 = -100.
    EXPECT_EQ(form.x() - screen.x(), -100);

    // Over an owner near the top: a negative centred top stays negative.
    owner.setGeometry(screen.x() + 100, screen.y() + 10, 200, 100);
    form.setGeometry(0, 0, 100, 300);
    CenterForm(&form, &owner);
    // Centres: 100 + 100 - 50 = 150 across, and 10 + 50 - 150 = -90 down.
    EXPECT_EQ(form.x() - screen.x(), 150);
    EXPECT_EQ(form.y() - screen.y(), -90);

    // Over an owner at the left edge: a negative left becomes 0; a bottom
    // below the screen is moved up.
    owner.setGeometry(screen.x(), screen.y() + sh - 50, 100, 50);
    form.setGeometry(0, 0, 300, 200);
    CenterForm(&form, &owner);
    // The centred left is 50 - 150 = -100. The centred top is sh - 125, which would put the bottom
    // 75 below the screen.
    EXPECT_EQ(form.x() - screen.x(), 0);
    EXPECT_EQ(form.y() - screen.y(), sh - 200);
}

TEST(WindowsFolder, KeepsItsCaseAndHoldsTheFirmName)
{
    EXPECT_EQ(GetWindowsDir(), testenv::userConfigRoot() + "/Nusk\\");
    // Must come before the file is written below.
    EXPECT_EQ(ReadFirmName(), QString()); // no settings file

    // The product's file, written in GBK, under another case of its name.
    ASSERT_TRUE(testenv::writeFile(testenv::userConfigRoot() + "/Nusk/Nusk.dat",
                                   win::toGbk(QString::fromUtf8("[WELB]\r\n评估机构 = 华东资产评估公司  \r\n"))));
    EXPECT_EQ(ReadFirmName(), QString::fromUtf8("华东资产评估公司"));
    // Removed so that a repeated run again starts without a firm name.
    QFile::remove(testenv::userConfigRoot() + "/Nusk/Nusk.dat");

    // A configuration folder with capitals is used as it is, not upper-cased.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString mixed = testenv::freshDir("Mixed") + "/Config.Home";
    QDir().mkpath(mixed);
    qputenv("XDG_CONFIG_HOME", mixed.toUtf8());
    const QString dir = GetWindowsDir();
    // Restored before the checks, so later code sees the usual folder whatever they find.
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(dir, mixed + "/Nusk\\");
    // Just the parent was made above, so GetWindowsDir itself creates the "Nusk" folder.
    EXPECT_TRUE(QDir(mixed + "/Nusk").exists());
}

TEST(IniFile, ValuesAreCutTo254BytesAndTrimmedOnTheRight)
{
    const QString file = testenv::freshDir("ini") + "/NUSK.DAT";
    const QString longValue(300, QLatin1Char('x'));
    ASSERT_TRUE(testenv::writeFile(file, win::toGbk("[Welb]\r\nLong=" + longValue + "\r\nCn=" + QString(200, QChar(0x8BC4))
                                                    + "\r\nEmpty=\r\nQuoted=\" a b  \"\r\n")));
    EXPECT_EQ(ReadIniString(file, "Welb", "Long"), QString(254, QLatin1Char('x')));
    // The limit counts GBK bytes: 254 / 2 = 127 of the 200 two-byte characters.
    EXPECT_EQ(ReadIniString(file, "Welb", "Cn"), QString(127, QChar(0x8BC4)));
    EXPECT_EQ(ReadIniString(file, "Welb", "Empty"), QString());
    // The quotes go and the leading blank survives, but blanks before the closing quote are still
    // trimmed.
    EXPECT_EQ(ReadIniString(file, "Welb", "Quoted"), QString(" a b"));
    EXPECT_EQ(ReadIniString(file, "Welb", "Missing"), QString());
    EXPECT_EQ(ReadIniString(file + ".none", "Welb", "Long"), QString());
}

TEST(Files, FileExistsNeedsAReadableFile)
{
    const QString d = testenv::freshDir("fe");
    testenv::writeFile(d + "/Template.MST", "x");
    // A backslash works as separator, and the name is found although its case differs on disk.
    EXPECT_TRUE(FileExists(d + "\\template.mst"));
    EXPECT_FALSE(FileExists(d));
    EXPECT_FALSE(FileExists(d + "\\none.mst"));
}
