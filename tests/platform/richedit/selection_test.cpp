// Selection: one position space, the format of an empty and of a mixed
// selection, setting the selection text, margin, base font and events.
#include "platform/richedit/rich_document.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using richedit::Alignment;
using richedit::CharColor;
using richedit::RichDocument;

namespace {

// "plain\nBOLD\n宋体" with the second paragraph bold, italic, 14 pt, red,
// centred; the third in another font.
class Selection : public ::testing::Test {
protected:
    // Runs before each test on a new document. Positions: "plain" 0-4, its end 5, "BOLD" 6-9, its
    // end 10, 宋体 11-12. The selections leave out both paragraph ends, which therefore keep the
    // base format; several tests rely on that.
    void SetUp() override
    {
        QFont base(u"Noto Sans"_qs);
        base.setPointSize(10);
        d.setBaseFont(base);
        d.setText(u"plain\nBOLD\n宋体"_qs);
        d.select(6, 4);
        d.setSelBold(true);
        d.setSelItalic(true);
        d.setSelFontSize(14);
        d.setSelColor(CharColor::of(255, 0, 0));
        d.setSelAlignment(Alignment::Center);
        d.select(11, 2);
        d.setSelFontName(u"宋体"_qs);
        d.setSelUnderline(true);
    }
    RichDocument d;
};

TEST_F(Selection, ParagraphEndCountsOneCharacter)
{
    // 5 + 1 + 4 + 1 + 2: two paragraph ends, and none after the last paragraph.
    EXPECT_EQ(d.length(), 13);
    d.select(6, 4);
    EXPECT_EQ(d.selText(), u"BOLD"_qs);
    d.select(4, 3);
    EXPECT_EQ(d.selText(), u"n\nB"_qs);
    // A start past the end is pulled back to the end, which leaves nothing to select.
    d.select(100, 5);
    EXPECT_EQ(d.selStart(), 13);
    EXPECT_EQ(d.selLength(), 0);
}

TEST_F(Selection, EmptySelectionReportsTheCharacterBeforeTheCaret)
{
    d.setSelStart(6); // start of "BOLD": the character before is the paragraph end
    EXPECT_EQ(d.selBold(), false);
    EXPECT_EQ(d.selFontSize(), 10.0);
    d.setSelStart(7);
    EXPECT_EQ(d.selBold(), true);
    EXPECT_EQ(d.selColor(), CharColor::of(255, 0, 0));
    d.setSelStart(10); // end of "BOLD"
    EXPECT_EQ(d.selItalic(), true);
    d.setSelStart(0); // at 0: the first character
    EXPECT_EQ(d.selBold(), false);
    EXPECT_EQ(d.selColor(), CharColor::autoColor());
}

TEST_F(Selection, TypingAtTheCaretTakesTheFormatBeforeIt)
{
    d.setSelStart(10);
    ASSERT_TRUE(d.setSelText(u"!"_qs));
    d.select(10, 1);
    EXPECT_EQ(d.selBold(), true);
    EXPECT_EQ(d.selFontSize(), 14.0);
    // The "!" went in behind "BOLD", so position 6 is still the start of that paragraph.
    d.setSelStart(6);
    ASSERT_TRUE(d.setSelText(u"?"_qs));
    d.select(6, 1);
    EXPECT_EQ(d.selBold(), false); // like the paragraph end before it, not like "B"
}

TEST_F(Selection, ReplacingTakesTheFormatOfTheFirstSelectedCharacter)
{
    d.select(5, 3); // paragraph end, "BO"
    d.select(6, 4);
    ASSERT_TRUE(d.setSelText(u"x\ny"_qs));
    EXPECT_EQ(d.text(), u"plain\nx\ny\n宋体"_qs);
    // The caret ends up behind the new text: 6 + 3 = 9.
    EXPECT_EQ(d.selStart(), 9);
    EXPECT_EQ(d.selLength(), 0);
    // Position 8 is "y", in the paragraph the line break created. It has both the character format
    // and the centring of the text it replaced.
    d.select(8, 1);
    EXPECT_EQ(d.selBold(), true);
    EXPECT_EQ(d.selAlignment(), Alignment::Center);
}

// A true flag means the getter must return no value. Italic has no flag of its own because the
// fixture sets it together with bold, so boldMixed serves for both.
struct MixCase {
    const char *name;
    int start;
    int length;
    bool boldMixed, sizeMixed, fontMixed, colorMixed, underlineMixed, alignMixed;
};

// The parameter comes through WithParamInterface because Selection already derives from Test;
// TestWithParam would bring in a second Test base.
class MixedSelection : public Selection, public ::testing::WithParamInterface<MixCase> {};

TEST_P(MixedSelection, ReportsNoValueWhereMixed)
{
    const MixCase &c = GetParam();
    d.select(c.start, c.length);
    EXPECT_EQ(!d.selBold().has_value(), c.boldMixed);
    EXPECT_EQ(!d.selItalic().has_value(), c.boldMixed);
    EXPECT_EQ(!d.selFontSize().has_value(), c.sizeMixed);
    EXPECT_EQ(!d.selFontName().has_value(), c.fontMixed);
    EXPECT_EQ(!d.selColor().has_value(), c.colorMixed);
    EXPECT_EQ(!d.selUnderline().has_value(), c.underlineMixed);
    EXPECT_EQ(!d.selAlignment().has_value(), c.alignMixed);
    // Nothing in the fixture is protected, so this has a value in every case, mixed formats or
    // not.
    EXPECT_EQ(d.selProtected(), false);
}

// "paragraph_end_not_counted" takes "BOLD" and the plain end at 10 and still reports one format.
// "plain_and_bold" covers 3-7, "in", the end and "BO", which share font and underline but not
// size, colour or alignment. "bold_and_other_font" covers 8-11, "LD", the end and 宋, which differ
// in everything. The lambda names each run after its case.
INSTANTIATE_TEST_SUITE_P(
    Formats, MixedSelection,
    ::testing::Values(
        MixCase{"one_format", 1, 3, false, false, false, false, false, false},
        MixCase{"paragraph_end_not_counted", 6, 5, false, false, false, false, false, false},
        MixCase{"plain_and_bold", 3, 5, true, true, false, true, false, true},
        MixCase{"bold_and_other_font", 8, 4, true, true, true, true, true, true},
        MixCase{"everything", 0, 13, true, true, true, true, true, true},
        MixCase{"caret", 8, 0, false, false, false, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Selection, FormatChangesAtTheCaretSetTheTypingFormat)
{
    d.setSelStart(5);
    // With nothing selected the format is held for the next insertion; the five characters before
    // the caret must stay plain.
    EXPECT_TRUE(d.setSelBold(true));
    EXPECT_EQ(d.text(), u"plain\nBOLD\n宋体"_qs); // nothing changed in the text
    d.setSelText(u"B"_qs);
    d.select(5, 1);
    EXPECT_EQ(d.selBold(), true);
    d.select(0, 5);
    EXPECT_EQ(d.selBold(), false);
}

TEST_F(Selection, SignalsChangesAndSelectionMoves)
{
    int changes = 0;
    int moves = 0;
    QObject::connect(&d, &RichDocument::changed, [&] { ++changes; });
    QObject::connect(&d, &RichDocument::selChanged, [&] { ++moves; });
    d.select(0, 2);
    EXPECT_EQ(changes, 0);
    // One call may signal more than once, so the counts are checked as lower bounds.
    EXPECT_GE(moves, 1);
    d.setSelItalic(true); // a format change is a change
    EXPECT_GE(changes, 1);
    const int before = changes;
    d.setSelText(u"x"_qs);
    EXPECT_GT(changes, before);
}

TEST(SelectionSettings, RightMarginAndBaseFont)
{
    RichDocument d;
    d.setRightMargin(14400);
    EXPECT_EQ(d.rightMargin(), 14400);
    // The margin reads back as it was set, but the layout gets it divided by 15: 14400 / 15 = 960.
    EXPECT_DOUBLE_EQ(d.document()->textWidth(), 960.0);
    QFont f(u"宋体"_qs);
    f.setPointSizeF(9);
    f.setBold(true);
    d.setBaseFont(f);
    // The document is still empty, so the getters have no character to look at and must report the
    // base font.
    EXPECT_EQ(d.selFontName(), u"宋体"_qs);
    EXPECT_EQ(d.selFontSize(), 9.0);
    EXPECT_EQ(d.selBold(), true);
    d.setSelText(u"abc"_qs);
    d.select(0, 3);
    EXPECT_EQ(d.selFontName(), u"宋体"_qs);
    EXPECT_EQ(d.selBold(), true);
}

} // namespace

namespace {

TEST(SelectionText, ReadsBackInsideAnEditBlock)
{
    RichDocument d;
    d.setText(u"ab"_qs);
    d.beginEditBlock();
    d.setSelStart(1);
    ASSERT_TRUE(d.setSelText(u"XY"_qs));
    d.select(1, 2);
    // The text is now "aXYb". Reading and searching must see the insertion although the block is
    // still open; "Yb" is found at 2.
    EXPECT_EQ(d.selText(), u"XY"_qs);
    EXPECT_EQ(d.find(u"Yb"_qs, 0, -1, richedit::FindNoHighlight), 2);
    d.endEditBlock();
    // One undo takes back the whole block but not the setText made before it.
    EXPECT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"ab"_qs);
}

TEST(SelectionText, ControlCharactersAreNoTextSoSavingIsAFixedPoint)
{
    RichDocument d;
    d.setSelText(u"a\u0001b\tc\r\nd\u2029e"_qs);
    // U+0001 is dropped and the tab kept, while the CR LF pair and U+2029 each become one
    // paragraph end. Without this the text could change on loading and the second save would
    // differ.
    EXPECT_EQ(d.text(), u"ab\tc\nd\ne"_qs);
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(d.textRtf()));
    EXPECT_EQ(again.textRtf(), d.textRtf());
}

} // namespace
