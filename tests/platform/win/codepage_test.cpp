#include "platform/win/codepage.h"

#include <gtest/gtest.h>

using namespace win;

TEST(CodePage, RoundTripAndWidths)
{
    const QString text = QString::fromUtf8("评估A1");
    const QByteArray b = toGbk(text);
    EXPECT_EQ(b, QByteArray("\xc6\xc0\xb9\xc0" "A1"));
    EXPECT_EQ(fromGbk(b), text);
    EXPECT_EQ(gbkByteLength(text), 6);
    // A character GBK cannot hold counts one byte.
    EXPECT_EQ(gbkByteLength(QString::fromUtf8("a\U0001F600b")), 3);
    EXPECT_FALSE(gbkCanEncode(QString::fromUtf8("\U0001F600")));
    EXPECT_TRUE(gbkCanEncode(QString::fromUtf8("宋体")));
}

TEST(CodePage, CutNeverSplitsACharacter)
{
    struct Case { const char *text; int limit; const char *expected; } cases[] = {
        {"中文abc", 3, "中"},
        {"中文abc", 4, "中文"},
        {"中文abc", 5, "中文a"},
        {"ab中", 3, "ab"},
        {"abc", 0, ""},
        {"abc", 10, "abc"},
        {"a\U0001F600b", 2, "a\U0001F600"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutToGbkBytes(QString::fromUtf8(c.text), c.limit), QString::fromUtf8(c.expected))
            << c.text << " limit " << c.limit;
}

// A byte that cannot start a GBK character, or a lead byte whose partner is
// no trail byte, becomes U+FFFD; the ASCII byte after it is a character of
// its own and is never taken into the broken pair.
TEST(CodePage, BrokenPairsKeepTheFollowingAsciiByte)
{
    const QChar bad = QChar::ReplacementCharacter;
    struct Case { QByteArray bytes; QString expected; } cases[] = {
        {QByteArray("\x81 A"), QString(bad) + " A"},
        {QByteArray("\xa1\nX"), QString(bad) + "\nX"},
        {QByteArray("\x81\x7f" "B"), QString(bad) + "\x7f" "B"},
        {QByteArray("\xfe" "9AB"), QString(bad) + "9AB"},
        {QByteArray("\x81\x30\x81\x30"), QString(bad) + "0" + QString(bad) + "0"},
        // a valid pair whose trail byte is in the ASCII range stays one character
        {QByteArray("\x81\x40" "Z"), QString(QChar(0x4E02)) + "Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fromGbk(c.bytes), c.expected) << c.bytes.toHex().constData();
}
