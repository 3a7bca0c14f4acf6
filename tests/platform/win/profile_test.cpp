/*
 * Tests getProfileString and writeProfileString on settings files in GBK. The fixture puts a
 * sample file into a fresh folder; the reading tests query it, while the writing tests make their
 * own files beside it and compare raw bytes, since an edit must leave the other lines alone.
 * Returned lengths count GBK bytes, not characters, so a Chinese character counts as two.
 */
#include "platform/win/profile.h"

#include "platform/win/codepage.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

// A settings file as the product writes it: GBK, CR LF, blanks and quotes.
const char *const kIni =
    "; comment line\r\n"
    "[Other]\r\n"
    "评估机构=wrong section\r\n"
    "  [ Welb ]  \r\n"
    "评估机构 =  华东资产评估公司  \r\n"
    "APPPATH=\"C:\\Welb\\\"\r\n"
    "Single='quoted'\r\n"
    "Mixed=\"half'\r\n"
    "Empty=\r\n"
    "Blank =   \r\n"
    "Dup=first\r\n"
    "DUP=second\r\n"
    "Inner=a=b\r\n"
    "NoEquals\r\n"
    "Long=一二三四五六七八九十abc\r\n"
    "[welb]\r\n"
    "Late=only in the second section of that name\r\n";

// GoogleTest makes a new fixture and calls SetUp before each test, so no test sees files changed
// by another.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::freshDir("profile");
        file = dir + "/nusk.dat";
        // kIni is UTF-8 in the source; toGbk gives the file the encoding that the reader expects.
        ASSERT_TRUE(testenv::writeFile(file, toGbk(QString::fromUtf8(kIni))));
    }
    QString dir;
    QString file;
};

} // namespace

TEST_F(ProfileTest, ReadsLikeTheWindowsProfileCalls)
{
    // The buffer size includes a closing zero, so at most buffer - 1 bytes come back. With 6, five
    // bytes are allowed: 一二 takes four, and 三 would need a sixth, so it is dropped. With 22, ten
    // characters take 20 bytes and "a" makes 21.
    struct Case {
        const char *section;
        const char *key;
        const char *def;
        int buffer;
        const char *expected;
        int bytes;
    } cases[] = {
        {"Welb", "评估机构", "", 255, "华东资产评估公司", 16},
        {"WELB", "apppath", "", 255, "C:\\Welb\\", 8},          // quotes removed
        {"welb", "Single", "", 255, "quoted", 6},
        {"welb", "Mixed", "", 255, "\"half'", 6},                // no matching pair
        {"welb", "Empty", "dflt", 255, "", 0},                  // present but empty: not the default
        {"welb", "Blank", "", 255, "", 0},
        {"welb", "dup", "", 255, "first", 5},                   // the first match wins
        {"welb", "Inner", "", 255, "a=b", 3},
        {"welb", "NoEquals", "x  ", 255, "x", 1},               // no key: the default, trailing blanks gone
        {"welb", "Late", "", 255, "", 0},                       // only the first section of a name is read
        {"Nowhere", "评估机构", "", 255, "", 0},
        {"Welb", "Missing", "默认", 255, "默认", 4},
        {"Welb", "Long", "", 255, "一二三四五六七八九十abc", 23},
        {"Welb", "Long", "", 6, "一二", 4},                     // 5 bytes allowed: never half a character
        {"Welb", "Long", "", 7, "一二三", 6},
        {"Welb", "Long", "", 22, "一二三四五六七八九十a", 21},
        {"Welb", "Long", "", 1, "", 0},
        {"Welb", "Long", "", 0, "", 0},
    };
    for (const auto &c : cases) {
        // Shows that out is overwritten even where the result is empty.
        QString out = "untouched";
        const qsizetype n = getProfileString(file, QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                             QString::fromUtf8(c.def), c.buffer, &out);
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.section << "/" << c.key << " buffer " << c.buffer;
        EXPECT_EQ(n, c.bytes) << c.section << "/" << c.key << " buffer " << c.buffer;
    }
}

TEST_F(ProfileTest, FileNameResolvesIgnoringCaseAndMissingFileGivesDefault)
{
    QString out;
    EXPECT_EQ(getProfileString(dir + "\\NUSK.DAT", "Welb", "评估机构", "", 255, &out), 16);
    EXPECT_EQ(out, QString("华东资产评估公司"));
    // A missing file is no error to the caller: it gets the default, here one byte long.
    EXPECT_EQ(getProfileString(dir + "/none.ini", "Welb", "评估机构", "d", 255, &out), 1);
    EXPECT_EQ(out, QString("d"));
}

TEST_F(ProfileTest, WritingKeepsTheRestOfTheFile)
{
    const QString ini = dir + "/Quarno.INI";
    // A new file gets the section and the key.
    ASSERT_TRUE(writeProfileString(ini, "PreviousPath", "Path", "D:\\项目\\a.mdb"));
    // A new file is written in GBK with CR LF line ends.
    EXPECT_EQ(testenv::readFile(ini), toGbk("[PreviousPath]\r\nPath=D:\\项目\\a.mdb\r\n"));

    // Replacing keeps other lines, comments and the key's spelling.
    ASSERT_TRUE(testenv::writeFile(ini, "; mine\n[Other]\nPath=keep\n\n[previouspath]\nPATH = old\nX=1\n\n[Last]\nY=2\n"));
    ASSERT_TRUE(writeProfileString(ini, "PreviousPath", "Path", "new"));
    // The section is found in spite of its case, Path in [Other] stays as it was, and the blanks
    // around "=" go. The file's bare LF line ends are kept.
    EXPECT_EQ(testenv::readFile(ini), QByteArray("; mine\n[Other]\nPath=keep\n\n[previouspath]\nPATH=new\nX=1\n\n[Last]\nY=2\n"));

    // A missing key goes after the section's last entry, before the blank line.
    ASSERT_TRUE(writeProfileString(ini, "PreviousPath", "Added", "v"));
    EXPECT_EQ(testenv::readFile(ini),
              QByteArray("; mine\n[Other]\nPath=keep\n\n[previouspath]\nPATH=new\nX=1\nAdded=v\n\n[Last]\nY=2\n"));

    // A missing section is appended.
    ASSERT_TRUE(writeProfileString(ini, "New", "K", "'quoted'"));
    QString out;
    getProfileString(ini, "new", "k", "", 255, &out);
    // Reading takes a matching pair of quotes off, so a value written with them comes back
    // without.
    EXPECT_EQ(out, QString("quoted"));
    getProfileString(ini, "Last", "Y", "", 255, &out);
    EXPECT_EQ(out, QString("2"));
}

TEST_F(ProfileTest, WritingRefusesTextsThatWouldChangeOtherEntries)
{
    const QString ini = dir + "/w.ini";
    ASSERT_TRUE(writeProfileString(ini, "S", "Path", "a"));
    // The refused writes below are compared with these bytes: a refusal must leave the file
    // untouched.
    const QByteArray before = testenv::readFile(ini);
    // Written as it stands, this value would end its line and open a section of its own.
    EXPECT_FALSE(writeProfileString(ini, "S", "Path", "x\r\n[Other]\r\nEvil=1"));
    EXPECT_FALSE(writeProfileString(ini, "S", "Path", "x\ny"));
    EXPECT_FALSE(writeProfileString(ini, "S]\n[T", "Path", "x"));
    // A line is split at its first "=", so this key would read back as "a" with the value "b=x".
    EXPECT_FALSE(writeProfileString(ini, "S", "a=b", "x"));
    EXPECT_FALSE(writeProfileString(ini, "S", "", "x"));
    // GBK has no code for this character, so the write is refused instead of storing something
    // else.
    EXPECT_FALSE(writeProfileString(ini, "S", "Path", QString::fromUtf8("\U0001F600")));
    EXPECT_EQ(testenv::readFile(ini), before);
    // Missing folders are not created on the way; the write fails.
    EXPECT_FALSE(writeProfileString(dir + "/no/such/folder/x.ini", "S", "K", "v"));
}
