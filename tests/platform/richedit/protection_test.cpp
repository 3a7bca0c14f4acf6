// Protected text: the one rule that refuses every change touching a
// protected character or inserting inside a protected run, on the model.
#include "platform/richedit/rich_document.h"

#include <gtest/gtest.h>

using richedit::CharColor;
using richedit::RichDocument;

namespace {

// Inserts a marker at the caret the way the template editor does: one step.
bool insertMarker(RichDocument &d, const QString &name)
{
    // The start is read before the insertion because it is needed afterwards to select the whole
    // marker, from its leading blank to its trailing one.
    const int c = d.selStart();
    const QString marker = u" {_"_qs + name + u"_} "_qs;
    d.beginEditBlock();
    const bool ok = d.setSelText(marker);
    // Colour and protection go on only after the text is in, so a refused insertion leaves the
    // selection and its formats alone.
    if (ok) {
        d.select(c, int(marker.size()));
        d.setSelColor(CharColor::of(128, 128, 128));
        d.setSelProtected(true);
    }
    // Runs on refusal too, so every beginEditBlock has its end.
    d.endEditBlock();
    return ok;
}

// "ab" M1 "cd" M2 M3 "\n" M4, markers of 7 characters:
// ab 0-1, M1 2-8, cd 9-10, M2 11-17, M3 18-24, paragraph end 25, M4 26-32.
class Protected : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each marker shifts what follows by 7: "cd" moves from 2 to 9, so the second goes in at
        // 11, the third at 18 right behind it, and the fourth at 26, past the paragraph end.
        d.setText(u"abcd\n"_qs);
        d.setSelStart(2);
        ASSERT_TRUE(insertMarker(d, u"m"_qs));
        d.setSelStart(11);
        ASSERT_TRUE(insertMarker(d, u"n"_qs));
        d.setSelStart(18);
        ASSERT_TRUE(insertMarker(d, u"o"_qs));
        d.setSelStart(26);
        ASSERT_TRUE(insertMarker(d, u"p"_qs));
        ASSERT_EQ(d.text(), u"ab {_m_} cd {_n_}  {_o_} \n {_p_} "_qs);
        original = d.textRtf();
    }
    RichDocument d;
    // RTF taken once the markers stand; comparing it shows changed formats as well as changed
    // text.
    QByteArray original;
};

struct EditCase {
    const char *name;
    int start;
    int length;
    bool allowed;
};

// Every case runs in both tests below, each time on a freshly built document.
class ProtectedEdits : public Protected, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ProtectedEdits, SelectionTextFollowsTheRule)
{
    const EditCase &c = GetParam();
    d.select(c.start, c.length);
    // The query has to come before the edit, which changes the document, and both must give the
    // same answer.
    EXPECT_EQ(d.canEdit(c.start, c.length), c.allowed);
    EXPECT_EQ(d.setSelText(u"X"_qs), c.allowed);
    if (!c.allowed) {
        // A refusal must leave no partial edit behind.
        EXPECT_EQ(d.textRtf(), original);
    } else {
        EXPECT_FALSE(d.isProtectedAt(c.start)); // typed text never takes protection
    }
}

TEST_P(ProtectedEdits, SelectionRtfFollowsTheRule)
{
    const EditCase &c = GetParam();
    d.select(c.start, c.length);
    EXPECT_EQ(d.setSelRtf("{\\rtf1\\ansi Y}"), c.allowed);
    if (!c.allowed) {
        EXPECT_EQ(d.textRtf(), original);
    }
}

// A range is refused if one character in it is protected: 1 with length 2 covers 1-2, and 2
// belongs to M1. An insertion is refused only between two protected characters: at 18 these are 17
// and 18, although they belong to different markers, while at 25 the next character is the plain
// paragraph end.
INSTANTIATE_TEST_SUITE_P(
    Markers, ProtectedEdits,
    ::testing::Values(
        EditCase{"insert_at_document_start", 0, 0, true},
        EditCase{"insert_right_before_a_marker", 2, 0, true},
        EditCase{"insert_inside_a_marker", 5, 0, false},
        EditCase{"insert_right_after_a_marker", 9, 0, true},
        EditCase{"insert_between_adjacent_markers", 18, 0, false},
        EditCase{"insert_after_a_marker_at_paragraph_end", 25, 0, true},
        EditCase{"insert_at_paragraph_start_before_a_marker", 26, 0, true},
        EditCase{"insert_after_a_marker_ending_the_document", 33, 0, true},
        EditCase{"replace_across_marker_start", 1, 2, false},
        EditCase{"replace_across_marker_end", 8, 2, false},
        EditCase{"replace_last_marker_character", 8, 1, false},
        EditCase{"replace_plain_text", 9, 2, true},
        EditCase{"delete_paragraph_end_after_marker", 25, 1, true},
        EditCase{"replace_whole_marker", 2, 7, false},
        EditCase{"replace_everything", 0, 33, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Protected, SwitchingProtectionOffThenReplacingIsAllowed)
{
    d.select(2, 7);
    EXPECT_EQ(d.selProtected(), true);
    // Lifting protection is not itself refused; the selection stays on the marker, so the
    // replacement below hits exactly 2-8.
    d.setSelProtected(false);
    d.setSelColor(CharColor::autoColor());
    EXPECT_TRUE(d.setSelText(u"value"_qs));
    EXPECT_EQ(d.text(), u"abvaluecd {_n_}  {_o_} \n {_p_} "_qs);
}

TEST_F(Protected, FormatsChangeNoCharactersSoMarkersTakeThemWithTheirText)
{
    // Covers 0-11: plain text, all of M1 and the first character of M2.
    d.select(0, 12);
    EXPECT_TRUE(d.setSelBold(true));
    EXPECT_TRUE(d.setSelFontName(u"黑体"_qs));
    EXPECT_TRUE(d.setSelFontSize(20));
    EXPECT_EQ(d.text(), u"ab {_m_} cd {_n_}  {_o_} \n {_p_} "_qs);
    // Back to M1 alone, since the wider selection mixes protected and plain text.
    d.select(2, 7);
    EXPECT_EQ(d.selBold(), true);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_EQ(d.selColor(), CharColor::of(128, 128, 128));
    d.setSelColor(CharColor::of(255, 0, 0));
    EXPECT_EQ(d.selColor(), CharColor::of(255, 0, 0));
}

TEST_F(Protected, TypingAfterAMarkerTakesItsFormatWithoutProtectionOrGrey)
{
    d.setSelStart(9);
    EXPECT_EQ(d.selProtected(), true); // the caret reports the character before it
    EXPECT_TRUE(d.setSelText(u"Q"_qs));
    EXPECT_FALSE(d.isProtectedAt(9));
    // Q now sits at 9, directly behind the marker's last character at 8.
    d.select(9, 1);
    EXPECT_EQ(d.selColor(), CharColor::autoColor());
    EXPECT_EQ(d.text().mid(2, 8), u" {_m_} Q"_qs);
}

TEST_F(Protected, CaretProtectionAtTheEdges)
{
    d.setSelStart(0);
    EXPECT_EQ(d.selProtected(), false);
    d.setSelStart(2);
    EXPECT_EQ(d.selProtected(), false); // right before a marker
    d.setSelStart(26);
    EXPECT_EQ(d.selProtected(), false); // after the paragraph end
    d.setSelStart(33);
    EXPECT_EQ(d.selProtected(), true);
    // A second document is needed because the fixture's begins with plain "a".
    RichDocument starts;
    starts.setText(u"x"_qs);
    starts.setSelStart(0);
    insertMarker(starts, u"a"_qs);
    starts.setSelStart(0);
    EXPECT_EQ(starts.selProtected(), true); // at 0: the first character
    // Covers 0-3, two plain characters and two of M1.
    d.select(0, 4);
    EXPECT_EQ(d.selProtected(), std::nullopt); // partly protected
}

TEST_F(Protected, UndoTakesAMarkerBackWhole)
{
    d.setSelStart(0);
    ASSERT_TRUE(insertMarker(d, u"new"_qs));
    ASSERT_TRUE(d.text().startsWith(u" {_new_} ab"_qs));
    EXPECT_TRUE(d.undo());
    EXPECT_EQ(d.textRtf(), original);
    EXPECT_TRUE(d.redo());
    // This marker has 9 characters, and redo must bring back its protection and grey along with
    // the text.
    d.select(0, 9);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_EQ(d.selColor(), CharColor::of(128, 128, 128));
}

TEST_F(Protected, CutRefusesProtectedTextAsAWhole)
{
    // Takes in "ab" and the first two characters of M1; the plain part must not be cut on its own.
    d.select(0, 4);
    EXPECT_FALSE(d.cut());
    EXPECT_EQ(d.textRtf(), original);
}

} // namespace
