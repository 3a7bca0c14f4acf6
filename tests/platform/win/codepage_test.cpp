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
