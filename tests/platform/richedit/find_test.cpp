// Find: literal text from a start to an end, match case and whole words in
// Latin and Chinese text, never wrapping.
#include "platform/richedit/rich_document.h"

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

// One search and its answer. A start counts from 0, end is the position just behind the last
// character a hit may use, -1 as end means the end of the text, and -1 as expected means no hit.
struct FindCase {
    const char *name;
    const char16_t *text;
    const char16_t *what;
    int start;
    int end;
    int options;
    int expected;
};

class Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Find, FindsTheHitOrNone)
{
    const FindCase &c = GetParam();
    RichDocument d;
    d.setText(QString::fromUtf16(c.text));
    // The caret is parked at 1 so that a miss which moved the selection to the start would be
    // noticed.
    d.select(1, 0);
    const int hit = d.find(QString::fromUtf16(c.what), c.start, c.end, c.options);
    EXPECT_EQ(hit, c.expected);
    if (hit >= 0) {
        EXPECT_EQ(d.selStart(), hit);
        EXPECT_EQ(d.selLength(), int(QString::fromUtf16(c.what).size()));
    } else {
        EXPECT_EQ(d.selStart(), 1); // a miss leaves the selection
    }
}

// In the Latin text "cat" occurs at 4, inside "scattered" at 9, inside "cats" at 18 and as "CAT"
// at 24. In the Chinese text 评估 is at 2, 8 and 13, and "ab" at 15 and 18.
constexpr const char16_t *kLatin = u"The cat scattered cats. CAT";
constexpr const char16_t *kChinese = u"资产评估报告中的评估方法，评估ab和abc";

// Option 2 asks for whole words, 4 for matching case, 6 for both. The hit at 4 covers 4-6, so an
// end of 6 is too short and 7 just fits. Chinese neighbours do not stop a hit from being a whole
// word, but Latin letters do: "ab" at 15 counts, "ab" at 18 runs on into "c".
INSTANTIATE_TEST_SUITE_P(
    Options, Find,
    ::testing::Values(
        FindCase{"first", kLatin, u"cat", 0, -1, 0, 4},
        FindCase{"inside_a_word", kLatin, u"cat", 5, -1, 0, 9},
        FindCase{"whole_word", kLatin, u"cat", 5, -1, 2, 24},
        FindCase{"whole_word_match_case", kLatin, u"cat", 5, -1, 6, -1},
        FindCase{"match_case", kLatin, u"cat", 5, -1, 4, 9},
        FindCase{"upper_match_case", kLatin, u"CAT", 0, -1, 4, 24},
        FindCase{"hit_must_end_before_end", kLatin, u"cat", 0, 6, 0, -1},
        FindCase{"hit_ending_at_end", kLatin, u"cat", 0, 7, 0, 4},
        FindCase{"never_wraps", kLatin, u"The", 1, -1, 0, -1},
        FindCase{"start_beyond_text", kLatin, u"T", 99, -1, 0, -1},
        FindCase{"empty_text", kLatin, u"", 0, -1, 0, -1},
        FindCase{"chinese", kChinese, u"评估", 3, -1, 0, 8},
        FindCase{"chinese_whole_word", kChinese, u"评估", 0, -1, 2, 2},
        FindCase{"latin_in_chinese_whole_word", kChinese, u"ab", 0, -1, 2, 15},
        FindCase{"latin_in_chinese_not_whole", kChinese, u"ab", 16, -1, 2, -1},
        FindCase{"latin_in_chinese_part", kChinese, u"ab", 16, -1, 0, 18},
        FindCase{"across_paragraph_end", u"ab\ncd", u"b\nc", 0, -1, 0, 1},
        FindCase{"after_paragraph_end", u"ab\ncd", u"cd", 0, -1, 0, 3},
        FindCase{"marker", u"x {_name_} y {_name_} ", u" {_name_} ", 2, -1, 4, 12}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FindOptions, NoHighlightLeavesTheSelection)
{
    RichDocument d;
    d.setText(u"abc abc"_qs);
    d.select(0, 1);
    EXPECT_EQ(d.find(u"abc"_qs, 1, -1, richedit::FindNoHighlight), 4);
    EXPECT_EQ(d.selStart(), 0);
    EXPECT_EQ(d.selLength(), 1);
}

TEST(FindOptions, SeesEditsMadeSinceTheLastSearch)
{
    RichDocument d;
    d.setText(u"one two"_qs);
    EXPECT_EQ(d.find(u"two"_qs), 4);
    // Moving the caret also drops the selection the search made, so "zero " is inserted and
    // replaces nothing; "two" moves from 4 to 9.
    d.setSelStart(0);
    d.setSelText(u"zero "_qs);
    EXPECT_EQ(d.find(u"two"_qs), 9);
}

} // namespace
