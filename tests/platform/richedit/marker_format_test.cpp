// Markers among the user's text: character formats over selections that
// touch markers, text typed after a marker, the alignment state of
// justified paragraphs, the marker commands as single undo steps, and
// replacing every occurrence of a text through the document.
#include "platform/richedit/rich_document.h"
#include "platform/richedit/rich_text_box.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using richedit::Alignment;
using richedit::CharColor;
using richedit::FormatRefusal;
using richedit::FormatResult;
using richedit::MarkerResult;
using richedit::RichDocument;

namespace {

// The colour insertMarker gives a marker; together with protection it is what the tests below
// check to tell that a marker is still one.
const CharColor kGrey = CharColor::of(128, 128, 128);

// "ab" M "cd" with M = " {_m_} " at 2-8: plain 0-1, marker 2-8, plain 9-10.
void makeMarkerDoc(RichDocument &d)
{
    // A known base font that differs from the 黑体 and 16 points that run() sets, so that
    // hasFormat() cannot be true before a command has been given.
    QFont base(u"宋体"_qs);
    base.setPointSizeF(10.5);
    d.setBaseFont(base);
    d.setText(u"abcd"_qs);
    d.setSelStart(2);
    // The ASSERT macros return from this helper only, not from the test that called it, and they
    // need it to return void. A failure here is recorded, but the calling test goes on with the
    // wrong text.
    ASSERT_EQ(d.insertMarker(u"m"_qs), MarkerResult::Done);
    ASSERT_EQ(d.text(), u"ab {_m_} cd"_qs);
}

// One format command over one selection, and what every part of the text
// holds afterwards.
struct FormatCase {
    const char *name;
    int start;
    int length;
    bool applied;
    // The refusal expected from a command that markers accept. For a command they do not accept,
    // the test works out the refusal itself from the positions.
    FormatRefusal refusal;
    bool plainBeforeChanged; // "ab"
    // True means that the whole stretch holds the format. Formatting only a part of the marker
    // therefore counts as false here.
    bool markerChanged;      // " {_m_} "
    bool plainAfterChanged;  // "cd"
};

enum class Command { Bold, Italic, Underline, FontName, FontSize, Strike };

// A command and whether a marker accepts it. Strike is the one that is refused on protected text
// in these tests.
struct CommandCase {
    Command command;
    bool markerTakesIt;
};

// Gives command c to the current selection, with a value the marker document does not hold yet.
// The values must stay the same as the ones hasFormat() compares with.
FormatResult run(RichDocument &d, Command c)
{
    switch (c) {
    case Command::Bold: return d.setSelBold(true);
    case Command::Italic: return d.setSelItalic(true);
    case Command::Underline: return d.setSelUnderline(true);
    case Command::FontName: return d.setSelFontName(u"黑体"_qs);
    case Command::FontSize: return d.setSelFontSize(16);
    case Command::Strike: return d.setSelStrikeThru(true);
    }
    return {};
}

// Whether the range holds the format that command c sets.
bool hasFormat(RichDocument &d, Command c, int start, int length)
{
    // This moves the selection, so a caller that needs its own selection must set it again
    // afterwards. A getter yields no value for a range of mixed formats, which compares unequal to
    // the wanted one; false thus means "not throughout", not "nowhere".
    d.select(start, length);
    switch (c) {
    case Command::Bold: return d.selBold() == true;
    case Command::Italic: return d.selItalic() == true;
    case Command::Underline: return d.selUnderline() == true;
    case Command::FontName: return d.selFontName() == u"黑体"_qs;
    case Command::FontSize: return d.selFontSize() == 16.0;
    case Command::Strike: return d.selStrikeThru() == true;
    }
    return false;
}

const char *commandName(Command c)
{
    switch (c) {
    case Command::Bold: return "bold";
    case Command::Italic: return "italic";
    case Command::Underline: return "underline";
    case Command::FontName: return "font";
    case Command::FontSize: return "size";
    case Command::Strike: return "strike";
    }
    return "";
}

// Runs each of the six commands over each of the six selections. The instantiation puts its prefix
// before the suite name, which keeps these 36 tests apart from the plain tests that use the same
// suite name.
class FormatAroundMarkers : public ::testing::TestWithParam<std::tuple<CommandCase, FormatCase>> {};

TEST_P(FormatAroundMarkers, FormatsTheTextAndKeepsTheMarkerAMarker)
{
    const auto &[cmd, fc] = GetParam();
    RichDocument d;
    makeMarkerDoc(d);
    d.select(fc.start, fc.length);
    const FormatResult r = run(d, cmd.command);

    // The marker covers 2-8, so a selection touches it when it starts before 9 and ends after 2.
    // Selection 0-1 has its end at 2 and does not touch; selection 4-6 does.
    const bool touchesMarker = fc.start < 9 && fc.start + fc.length > 2;
    const bool markerChanged = fc.markerChanged && cmd.markerTakesIt;
    const bool onlyMarker = touchesMarker && fc.start >= 2 && fc.start + fc.length <= 9;
    const bool refused = touchesMarker && !cmd.markerTakesIt;
    // A command may succeed and still report a refusal. Strike over 0-8 formats "ab", leaves the
    // marker out and returns true with ProtectedText; over 2-8 there is nothing left to format and
    // it returns false.
    EXPECT_EQ(bool(r), !(refused && onlyMarker));
    EXPECT_EQ(r.refusal, refused ? FormatRefusal::ProtectedText : fc.refusal);

    EXPECT_EQ(hasFormat(d, cmd.command, 0, 2), fc.plainBeforeChanged);
    // The marker must hold the format throughout or, where it refuses the command, not at all
    // changed by it; text beside it is checked separately so that a format spilling over the edge
    // is found.
    EXPECT_EQ(hasFormat(d, cmd.command, 2, 7), markerChanged);
    EXPECT_EQ(hasFormat(d, cmd.command, 9, 2), fc.plainAfterChanged);
    // the marker stays grey, protected and of the same text
    EXPECT_EQ(d.text(), u"ab {_m_} cd"_qs);
    d.select(2, 7);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_EQ(d.selColor(), kGrey);
    // Formatting across the edge must not spread the marker's protection to the plain text.
    d.select(0, 2);
    EXPECT_EQ(d.selProtected(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, FormatAroundMarkers,
    ::testing::Combine(
        ::testing::Values(CommandCase{Command::Bold, true}, CommandCase{Command::Italic, true},
                          CommandCase{Command::Underline, true}, CommandCase{Command::FontName, true},
                          CommandCase{Command::FontSize, true}, CommandCase{Command::Strike, false}),
        ::testing::Values(FormatCase{"plain_text_only", 0, 2, true, FormatRefusal::None, true, false, false},
                          FormatCase{"marker_only", 2, 7, true, FormatRefusal::None, false, true, false},
                          FormatCase{"part_of_marker", 4, 3, true, FormatRefusal::None, false, false, false},
                          FormatCase{"text_and_marker", 0, 9, true, FormatRefusal::None, true, true, false},
                          FormatCase{"marker_and_text", 2, 9, true, FormatRefusal::None, false, true, true},
                          FormatCase{"text_on_both_sides", 0, 11, true, FormatRefusal::None, true, true, true})),
    [](const auto &info) {
        // Yields names such as "bold_marker_only". Test names must be unique within the suite and
        // may hold only letters, digits and underscores, so new cases and commandName() have to
        // keep to that.
        return std::string(commandName(std::get<0>(info.param).command)) + "_" + std::get<1>(info.param).name;
    });

TEST(FormatAroundMarkers, PartOfAMarkerTakesTheFormatOnlyThere)
{
    RichDocument d;
    makeMarkerDoc(d);
    d.select(4, 3); // "_m_"
    EXPECT_TRUE(d.setSelBold(true));
    EXPECT_TRUE(hasFormat(d, Command::Bold, 4, 3));
    // The whole marker now mixes bold and plain characters, which the getter reports as no value,
    // neither true nor false.
    d.select(2, 7);
    EXPECT_EQ(d.selBold(), std::nullopt);
}

// A null font means that the size is the value under test; with a font given, the size is ignored.
struct BadValueCase {
    const char *name;
    QString font;
    double size;
};

class FormatBadValues : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(FormatBadValues, ChangeNothingAndSayWhy)
{
    const BadValueCase &c = GetParam();
    RichDocument d;
    makeMarkerDoc(d);
    // The rich text is compared as bytes, so a changed format is caught as well as changed
    // characters.
    const QByteArray before = d.textRtf();
    d.select(0, 11);
    // The test is for null and not for empty, so that the empty font name still goes to
    // setSelFontName.
    const FormatResult r = c.font.isNull() ? d.setSelFontSize(c.size) : d.setSelFontName(c.font);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.refusal, FormatRefusal::BadValue);
    EXPECT_EQ(d.textRtf(), before);
}

// A number that is not a number compares false with every limit, so a range check that only looks
// for values too small or too large would let it through.
INSTANTIATE_TEST_SUITE_P(Values, FormatBadValues,
                         ::testing::Values(BadValueCase{"blank_font", u"  "_qs, 0},
                                           BadValueCase{"empty_font", u""_qs, 0},
                                           BadValueCase{"size_zero", QString(), 0},
                                           BadValueCase{"size_negative", QString(), -3},
                                           BadValueCase{"size_beyond_limit", QString(), 1639},
                                           BadValueCase{"size_not_a_number", QString(), std::nan("")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FormatAroundMarkers, LargestSizeIsTaken)
{
    RichDocument d;
    makeMarkerDoc(d);
    d.select(0, 2);
    // The limit itself is allowed; the cases above hold a size beyond it.
    EXPECT_TRUE(d.setSelFontSize(RichDocument::kMaxFontSize));
    EXPECT_EQ(d.selFontSize(), RichDocument::kMaxFontSize);
}

// ---- text typed after a marker ---------------------------------------------------

struct TypingCase {
    const char *name;
    int caret;
    const char16_t *typed;
};

// Text is typed at position 9, right behind the marker, where it would take over the format of the
// marker's last blank if nothing were held back.
class TypedAfterMarker : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypedAfterMarker, IsNeitherGreyNorProtectedAlsoAfterSaving)
{
    const TypingCase &c = GetParam();
    RichDocument d;
    makeMarkerDoc(d);
    d.select(2, 7);
    // Bold is set so that the test can tell the two apart: typed text must inherit it, while the
    // grey and the protection stay behind.
    d.setSelBold(true); // the marker's own formats are handed on, its colour not
    d.setSelStart(c.caret);
    ASSERT_TRUE(d.setSelText(QString::fromUtf16(c.typed)));
    const int n = int(QString::fromUtf16(c.typed).size());

    // The same checks run on a copy read back from rich text, because a typed run that looks right
    // in memory could still be written out with the marker's colour or protection.
    RichDocument back;
    ASSERT_TRUE(back.loadRtf(d.textRtf()));
    for (RichDocument *doc : {&d, &back}) {
        SCOPED_TRACE(doc == &d ? "typed" : "saved and read back");
        // Asked character by character, so that a paragraph end typed at 9 is checked as well as
        // the "x" at 10, and a failure names the position.
        for (int i = c.caret; i < c.caret + n; ++i)
            EXPECT_FALSE(doc->isProtectedAt(i)) << i;
        doc->select(c.caret, n);
        EXPECT_EQ(doc->selColor(), CharColor::autoColor());
        EXPECT_EQ(doc->selBold(), true);
        // the marker itself is untouched
        const int m = int(doc->text().indexOf(u" {_m_} "_qs));
        doc->select(m, 7);
        EXPECT_EQ(doc->selColor(), kGrey);
        EXPECT_EQ(doc->selProtected(), true);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, TypedAfterMarker,
                         ::testing::Values(TypingCase{"right_after", 9, u"值"}, TypingCase{"new_paragraph", 9, u"\nx"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TypedAfterMarker, BeforeAMarkerThatBeginsTheDocument)
{
    RichDocument d;
    d.setText(u"x"_qs);
    // After setText the caret is at 0, so the marker lands in front of the "x" and there is no
    // character before it to take a format from.
    ASSERT_EQ(d.insertMarker(u"a"_qs), MarkerResult::Done);
    d.setSelStart(0); // typing takes the format of the first character, the marker
    ASSERT_TRUE(d.setSelText(u"y"_qs));
    EXPECT_FALSE(d.isProtectedAt(0));
    d.select(0, 1);
    EXPECT_EQ(d.selColor(), CharColor::autoColor());
}

TEST(TypedAfterMarker, InTheBoxByKeys)
{
    richedit::RichTextBox box;
    makeMarkerDoc(*box.model());
    // The keys go through the box's own input handling, a different path from setSelText, and must
    // give the same result for letters and for Return.
    box.model()->setSelStart(9);
    QTest::keyClicks(&box, "Qz");
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, "w");
    RichDocument &d = *box.model();
    ASSERT_EQ(d.text(), u"ab {_m_} Qz\nwcd"_qs);
    // Positions 9-13 are the four typed characters "Qz", the paragraph end and "w", and also the
    // "c" that stood behind the marker before.
    d.select(9, 5);
    EXPECT_EQ(d.selColor(), CharColor::autoColor());
    EXPECT_EQ(d.selProtected(), false);
}

// ---- alignment state ---------------------------------------------------------------

struct AlignCase {
    const char *name;
    Alignment first;
    Alignment second;
    int start;
    int length;
    std::optional<Alignment> expected;
};

// Each case aligns the paragraphs "one" (0-2) and "two" (4-6) and reads the alignment over a
// selection. No value stands both for justified text and for paragraphs that differ.
class AlignmentState : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignmentState, JustifiedReadsAsNone)
{
    const AlignCase &c = GetParam();
    RichDocument d;
    d.setText(u"one\ntwo"_qs);
    // An empty selection is enough: alignment belongs to the paragraph that holds the caret.
    d.select(0, 0);
    d.setSelAlignment(c.first);
    d.select(4, 0);
    d.setSelAlignment(c.second);
    d.select(c.start, c.length);
    EXPECT_EQ(d.selAlignment(), c.expected);
}

// In "centre" only the first paragraph is selected, so the justified second one does not count. In
// "left_then_justified" both are selected, and the answer is no value.
INSTANTIATE_TEST_SUITE_P(
    Paragraphs, AlignmentState,
    ::testing::Values(AlignCase{"left", Alignment::Left, Alignment::Left, 0, 7, Alignment::Left},
                      AlignCase{"right", Alignment::Right, Alignment::Right, 1, 0, Alignment::Right},
                      AlignCase{"centre", Alignment::Center, Alignment::Justify, 1, 1, Alignment::Center},
                      AlignCase{"justified_caret", Alignment::Justify, Alignment::Left, 1, 0, std::nullopt},
                      AlignCase{"justified_selection", Alignment::Left, Alignment::Justify, 4, 3, std::nullopt},
                      AlignCase{"both_justified", Alignment::Justify, Alignment::Justify, 0, 7, std::nullopt},
                      AlignCase{"left_then_justified", Alignment::Left, Alignment::Justify, 0, 7, std::nullopt},
                      AlignCase{"mixed", Alignment::Left, Alignment::Right, 0, 7, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- marker commands as undo steps -------------------------------------------------

TEST(MarkerUndo, InsertIsOneStep)
{
    RichDocument d;
    d.setText(u"ab"_qs);
    d.setSelStart(2);
    ASSERT_TRUE(d.setSelText(u"c"_qs)); // typing before, its own step
    // Inserting puts in seven characters at 3-9 and makes them grey and protected. All of that has
    // to be one step, separate from the typed "c" before it.
    ASSERT_EQ(d.insertMarker(u"m"_qs), MarkerResult::Done);
    EXPECT_EQ(d.selStart(), 3); // the new marker is selected
    EXPECT_EQ(d.selLength(), 7);
    ASSERT_EQ(d.text(), u"abc {_m_} "_qs);
    // One undo must take away the whole marker and stop there; if it joined with the typing, the
    // "c" would go too.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"abc"_qs);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.text(), u"abc {_m_} "_qs);
    // Redo has to bring back colour and protection along with the characters, or the text would
    // only look like a marker.
    d.select(3, 7);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_EQ(d.selColor(), kGrey);
}

TEST(MarkerUndo, DeleteIsOneStepAndUndoGivesBackAWholeMarker)
{
    RichDocument d;
    makeMarkerDoc(d);
    // The "e" goes to the end as a step of its own, so the last undo of this test can show that
    // deleting the marker did not merge with it.
    d.setSelStart(11);
    ASSERT_TRUE(d.setSelText(u"e"_qs));
    // Position 5 is in front of the "m" inside the marker; the caret need not be at an edge for
    // the whole marker to go.
    d.setSelStart(5);
    ASSERT_EQ(d.deleteMarker(), MarkerResult::Done);
    ASSERT_EQ(d.text(), u"abcde"_qs);
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"ab {_m_} cde"_qs);
    d.select(2, 7);
    EXPECT_EQ(d.selProtected(), true); // not merely the text back
    EXPECT_EQ(d.selColor(), kGrey);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.text(), u"abcde"_qs);
    ASSERT_TRUE(d.undo());
    ASSERT_TRUE(d.undo()); // the "e" typed before
    EXPECT_EQ(d.text(), u"ab {_m_} cd"_qs);
}

// The edges differ: the caret right behind a marker is on it, the caret right in front, with plain
// text before, is not. A selection inside the marker is refused as protected, while one that
// starts in plain text and reaches into the marker counts as not on it.
TEST(MarkerCommands, RefusalsChangeNothing)
{
    RichDocument d;
    makeMarkerDoc(d);
    // Moving the selection does not change the rich text, so one snapshot serves all five
    // refusals.
    const QByteArray before = d.textRtf();
    d.setSelStart(9); // right after the marker: counts as on it
    EXPECT_EQ(d.insertMarker(u"x"_qs), MarkerResult::CaretProtected);
    d.select(0, 1);
    EXPECT_EQ(d.insertMarker(u"x"_qs), MarkerResult::TextSelected);
    d.setSelStart(2); // right before the marker
    EXPECT_EQ(d.deleteMarker(), MarkerResult::NotOnMarker);
    d.select(3, 2);
    EXPECT_EQ(d.deleteMarker(), MarkerResult::ProtectedSelection);
    d.select(0, 4);
    EXPECT_EQ(d.deleteMarker(), MarkerResult::NotOnMarker);
    EXPECT_EQ(d.textRtf(), before);
}

// "x" M1 M2 "y" M3 with M1 = " {_a_} " at 1-7, M2 = " {_bb_} " at 8-15,
// "y" at 16 and M3 = " {_c_} " at 17-23.
void makeAdjoiningMarkers(RichDocument &d)
{
    // The second marker is inserted first because a caret right behind a marker refuses an
    // insertion, while one right in front allows it. Putting in the seven characters of the first
    // then moves the second from 1-8 to 8-15.
    d.setText(u"xy"_qs);
    d.setSelStart(1);
    ASSERT_EQ(d.insertMarker(u"bb"_qs), MarkerResult::Done);
    d.setSelStart(1); // right in front of it
    ASSERT_EQ(d.insertMarker(u"a"_qs), MarkerResult::Done);
    d.setSelStart(17);
    ASSERT_EQ(d.insertMarker(u"c"_qs), MarkerResult::Done);
    ASSERT_EQ(d.text(), u"x {_a_}  {_bb_} y {_c_} "_qs);
}

struct DeleteCase {
    const char *name;
    int caret;
    const char16_t *left;
};

// Three markers, two of them touching, show that the marker is found by its own bounds and not as
// one long protected stretch.
class MarkerDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(MarkerDelete, TakesOutExactlyTheMarkerAtTheCaret)
{
    const DeleteCase &c = GetParam();
    RichDocument d;
    makeAdjoiningMarkers(d);
    d.setSelStart(c.caret);
    // The query must give the same answer as the command that follows, without changing the text
    // itself.
    ASSERT_EQ(d.canDeleteMarker(), MarkerResult::Done);
    ASSERT_EQ(d.deleteMarker(), MarkerResult::Done);
    EXPECT_EQ(d.text(), QString::fromUtf16(c.left));
    // what is left of the other markers is whole and protected
    for (const QString &m : {u" {_a_} "_qs, u" {_bb_} "_qs, u" {_c_} "_qs}) {
        // A marker that is no longer found is the deleted one and is passed over; the text
        // comparison above has already settled which one it must be.
        const int at = int(d.text().indexOf(m));
        if (at >= 0) {
            d.select(at, int(m.size()));
            EXPECT_EQ(d.selProtected(), true) << m.toStdString();
        }
    }
}

// At 8 the caret is both behind the first marker and in front of the second, and the second one
// goes. At 16, behind the second and in front of "y", it is again the second.
INSTANTIATE_TEST_SUITE_P(
    Carets, MarkerDelete,
    ::testing::Values(DeleteCase{"in_the_name", 4, u"x {_bb_} y {_c_} "},
                      DeleteCase{"after_the_opening_blank", 2, u"x {_bb_} y {_c_} "},
                      DeleteCase{"before_the_closing_blank", 7, u"x {_bb_} y {_c_} "},
                      DeleteCase{"between_two_markers", 8, u"x {_a_} y {_c_} "},
                      DeleteCase{"name_of_the_second", 11, u"x {_a_} y {_c_} "},
                      DeleteCase{"before_closing_blank_of_the_second", 15, u"x {_a_} y {_c_} "},
                      DeleteCase{"right_after_the_second", 16, u"x {_a_} y {_c_} "},
                      DeleteCase{"at_the_end_of_the_document", 24, u"x {_a_}  {_bb_} y"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarkerDelete, AtTheStartOfADocumentAndAProtectedRunWithoutDelimiters)
{
    RichDocument d;
    d.setText(u"x"_qs);
    ASSERT_EQ(d.insertMarker(u"a"_qs), MarkerResult::Done);
    // At position 0 there is nothing before the caret, so here the caret in front of a marker does
    // count as on it, unlike in the middle of a text.
    d.setSelStart(0);
    ASSERT_EQ(d.deleteMarker(), MarkerResult::Done);
    EXPECT_EQ(d.text(), u"x"_qs);

    // Protected text without the "{_" and "_}" delimiters is taken out as a whole run: with the
    // caret at 2, all of "abc" at 1-3 goes.
    d.setText(u"pabcq"_qs);
    d.select(1, 3);
    d.setSelProtected(true);
    d.setSelStart(2);
    ASSERT_EQ(d.deleteMarker(), MarkerResult::Done);
    EXPECT_EQ(d.text(), u"pq"_qs);
}

// ---- replace all through the document ----------------------------------------------

struct ReplaceCase {
    const char *name;
    const char16_t *text;
    const char16_t *what;
    const char16_t *with;
    int options;
    int start;
    int count;
    const char16_t *result;
};

// Each case replaces on a fresh document, then checks the number of replacements, the text, a copy
// read back from rich text and the undo.
class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, ReplacesLeftToRightAndSearchesOnAfterTheNewText)
{
    const ReplaceCase &c = GetParam();
    RichDocument d;
    d.setText(QString::fromUtf16(c.text));
    EXPECT_EQ(d.replaceAll(QString::fromUtf16(c.what), QString::fromUtf16(c.with), c.options, c.start), c.count);
    EXPECT_EQ(d.text(), QString::fromUtf16(c.result));
    // the text read back agrees with a document loaded afresh
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(d.textRtf()));
    EXPECT_EQ(again.text(), d.text());
    // one undo step gives back the text
    if (c.count > 0) {
        EXPECT_TRUE(d.undo());
        EXPECT_EQ(d.text(), QString::fromUtf16(c.text));
    }
}

// "aaaa" with "aa" for "a" has hits at 0 and 2 and gives "aa", which is not searched again. In
// "aab" the hit at 1 becomes "b"; the "ab" this forms with the first letter stays. A start of 3 in
// "ab ab ab" keeps the first word and takes the hits at 3 and 6. A replacement of "\r\n" makes one
// paragraph end.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceAll,
    ::testing::Values(
        ReplaceCase{"every_one", u"a cat, a cat\nand a cat", u"cat", u"dog", 0, 0, 3, u"a dog, a dog\nand a dog"},
        ReplaceCase{"shorter_then_found_again", u"xaax aa", u"aa", u"b", 0, 0, 2, u"xbx b"},
        ReplaceCase{"replacement_holds_the_text", u"a-a", u"a", u"aa", 0, 0, 2, u"aa-aa"},
        ReplaceCase{"overlapping", u"aaaa", u"aa", u"a", 0, 0, 2, u"aa"},
        ReplaceCase{"matches_that_touch", u"abab", u"ab", u"x", 0, 0, 2, u"xx"},
        ReplaceCase{"no_match_made_with_the_new_text", u"aab", u"ab", u"b", 0, 0, 1, u"ab"},
        ReplaceCase{"case_ignored", u"Cat cAT", u"cat", u"x", 0, 0, 2, u"x x"},
        ReplaceCase{"match_case", u"Cat cat", u"cat", u"x", 4, 0, 1, u"Cat x"},
        ReplaceCase{"whole_words", u"cat cats cat", u"cat", u"x", 2, 0, 2, u"x cats x"},
        ReplaceCase{"whole_word_after_a_replacement", u"ab b", u"a", u"", 2, 0, 0, u"ab b"},
        ReplaceCase{"from_a_start", u"ab ab ab", u"ab", u"c", 0, 3, 2, u"ab c c"},
        ReplaceCase{"deleting", u"a1b1c", u"1", u"", 0, 0, 2, u"abc"},
        ReplaceCase{"across_a_paragraph_end", u"ab\ncd ab\ncd", u"b\nc", u"-", 0, 0, 2, u"a-d a-d"},
        ReplaceCase{"with_paragraph_ends", u"a;b;c", u";", u"\n", 0, 0, 2, u"a\nb\nc"},
        ReplaceCase{"in_later_paragraphs_after_a_split", u"a;b\nc;d", u";", u"\r\n", 0, 0, 2, u"a\nb\nc\nd"},
        ReplaceCase{"none", u"abc", u"x", u"y", 0, 0, 0, u"abc"},
        ReplaceCase{"chinese", u"评估报告评估", u"评估", u"估价", 4, 0, 2, u"估价报告估价"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReplaceAll, LeavesMarkersAloneUnlessTakingThemOut)
{
    RichDocument d;
    makeMarkerDoc(d);
    d.setSelStart(11);
    ASSERT_TRUE(d.setSelText(u" {_m_} "_qs)); // the same text, not protected
    // Both places hold the same characters, but only the unprotected copy at 11-17 is replaced;
    // protection decides, not the text.
    EXPECT_EQ(d.replaceAll(u" {_m_} "_qs, u"v"_qs, richedit::FindMatchCase), 1);
    EXPECT_EQ(d.text(), u"ab {_m_} cdv"_qs);
    EXPECT_EQ(d.replaceAll(u"m"_qs, u"n"_qs), 0); // inside the marker
}

TEST(ReplaceAll, ReportValuesKeepTheMarkersFormatsButNotItsGreyOrProtection)
{
    RichDocument d;
    makeMarkerDoc(d);
    d.select(2, 7);
    d.setSelBold(true);
    d.setSelFontSize(16);
    d.setSelStart(11);
    // The second marker follows the plain "d" and so is not bold, which lets the two values be
    // told apart afterwards.
    ASSERT_EQ(d.insertMarker(u"m"_qs), MarkerResult::Done);
    // The true lets the replacement take out protected text, and the colour after it is used in
    // place of the marker's grey. Bold and size come from the marker each value replaces.
    EXPECT_EQ(d.replaceAll(u" {_m_} "_qs, u"值"_qs, richedit::FindMatchCase, 0, true, CharColor::of(0, 0, 0)), 2);
    EXPECT_EQ(d.text(), u"ab值cd值"_qs);
    d.select(2, 1);
    EXPECT_EQ(d.selBold(), true);
    EXPECT_EQ(d.selFontSize(), 16.0);
    EXPECT_EQ(d.selColor(), CharColor::of(0, 0, 0));
    EXPECT_EQ(d.selProtected(), false);
    d.select(5, 1);
    EXPECT_EQ(d.selBold(), false);
    EXPECT_EQ(d.selProtected(), false);
    EXPECT_EQ(d.selStart(), 5);
    // the caret ends after the last replacement
    EXPECT_EQ(d.replaceAll(u"cd"_qs, u"CD"_qs, richedit::FindMatchCase), 1);
    EXPECT_EQ(d.selStart(), 5);
    EXPECT_EQ(d.selLength(), 0);
}

// Ranges of the text as it stands are replaced in one step: texts put in
// are never looked at again, each takes the format of the first character
// it replaces, ranges out of order or overlapping are passed over.
TEST(ReplaceRanges, ReplacesEachRangeOfTheTextAsItStood)
{
    RichDocument d;
    d.setText(u"a {_x_} b {_y_} c\nd {_x_} e"_qs);
    d.select(1, 2);
    // Only the first two characters of the first marker become bold, so a replacement that took
    // its format from any later character would fail the check below.
    d.setSelBold(true);
    const QString before = d.text();
    const int x1 = int(before.indexOf(u" {_x_} "_qs));
    const int y = int(before.indexOf(u" {_y_} "_qs));
    const int x2 = int(before.lastIndexOf(u" {_x_} "_qs));
    // The ranges start at 1, 9, 11 and 19, all counted in the old text. The third lies inside the
    // second and is passed over, and the empty last one deletes. The second shortens the text by
    // four, which must not shift where the last one is applied.
    std::vector<RichDocument::Replacement> ranges{
        {x1, 7, u" {_y_} "_qs}, {y, 7, u"二\n2"_qs}, {y + 2, 3, u"overlaps"_qs}, {x2, 7, QString()}};
    EXPECT_EQ(d.replaceRanges(ranges, true, CharColor::of(0, 0, 0)), 3);
    EXPECT_EQ(d.text(), u"a {_y_} b二\n2c\nde"_qs);
    EXPECT_EQ(d.selStart(), int(d.text().size()) - 1); // after the last one
    d.select(x1, 1);
    EXPECT_EQ(d.selBold(), true); // the format of the first character replaced
    EXPECT_EQ(d.selColor(), CharColor::of(0, 0, 0));
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), before);
    // Only the first range counts: the second starts before it, and the third starts behind the
    // last character.
    EXPECT_EQ(d.replaceRanges({{5, 1, u"z"_qs}, {2, 1, u"w"_qs}, {int(before.size()), 1, u"v"_qs}}), 1);
    EXPECT_EQ(d.text(), u"a {_xz} b {_y_} c\nd {_x_} e"_qs);
}

TEST(ReplaceAll, EditsMadeAroundItAreSeen)
{
    RichDocument d;
    d.setText(u"one two\nthree two"_qs);
    EXPECT_EQ(d.replaceAll(u"two"_qs, u"2"_qs), 2);
    // "three" moves from 8 to 6 because "two" before it became one character; a search still using
    // the old positions would miss it.
    EXPECT_EQ(d.find(u"three"_qs), 6);
    d.setSelStart(0);
    d.setSelText(u"zero "_qs);
    EXPECT_EQ(d.find(u"three"_qs), 11);
    EXPECT_EQ(d.replaceAll(u"e"_qs, u"E"_qs, richedit::FindMatchCase), 4);
    EXPECT_EQ(d.text(), u"zEro onE 2\nthrEE 2"_qs);
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.find(u"three 2"_qs), 11);
    // edits inside a caller's edit block
    d.beginEditBlock();
    d.setSelStart(0);
    d.setSelText(u"x"_qs);
    // The block is still open here, yet the replacement must see the "x" just typed, and the
    // search after it must see the "yy".
    EXPECT_EQ(d.replaceAll(u"x"_qs, u"yy"_qs), 1);
    EXPECT_EQ(d.find(u"yyzero"_qs), 0);
    d.endEditBlock();
    EXPECT_EQ(d.text(), u"yyzero one 2\nthree 2"_qs);
}

// The document's text as the text document itself gives it.
QString rawText(const RichDocument &d)
{
    // Each replacement below swaps one character for one, so an index in the result is also a
    // position in the document. Nothing here goes through RichDocument's own text, which makes it
    // a fair yardstick for text() and find().
    QString t = d.document()->toRawText();
    t.truncate(d.length());
    t.replace(QChar(QChar::ParagraphSeparator), u'\n');
    // the edges of a table and of its cells read as paragraph ends
    t.replace(QChar(0xFDD0), u'\n');
    t.replace(QChar(0xFDD1), u'\n');
    return t;
}

TEST(SearchAfterEdits, FindsTextThatAnEditJoinedWithItsNeighbours)
{
    RichDocument d;
    d.setText(u"a c\nq"_qs);
    // searches that miss, so that later searches may skip paragraphs
    EXPECT_EQ(d.find(u"zz"_qs), -1);
    EXPECT_EQ(d.find(u"zz"_qs), -1);
    // Inserting "b" at 1 gives "ab c", where "ab" joins old and new text to the left and "b " to
    // the right. A search that kept its earlier findings about this paragraph would miss both.
    d.setSelStart(1);
    ASSERT_TRUE(d.setSelText(u"b"_qs));
    EXPECT_EQ(d.find(u"ab"_qs), 0);
    EXPECT_EQ(d.find(u"b "_qs), 1);
    EXPECT_EQ(d.find(u"AB C"_qs), 0);
    EXPECT_EQ(d.replaceAll(u" "_qs, u"x"_qs), 1);
    EXPECT_EQ(d.find(u"bxc"_qs), 1);
    EXPECT_EQ(d.find(u"q"_qs), 5);
    d.select(0, 2);
    d.setSelBold(true); // a format change keeps what searches know
    EXPECT_EQ(d.find(u"xc\nq"_qs), 2);
    d.setSelStart(5);
    // The text becomes "abxc", "p" and "q" in three paragraphs: "q" moves to 7 and "pq" must not
    // be found across the paragraph end.
    ASSERT_TRUE(d.setSelText(u"p\n"_qs)); // a new paragraph
    EXPECT_EQ(d.find(u"pq"_qs), -1);
    EXPECT_EQ(d.find(u"q"_qs), 7);
    EXPECT_EQ(d.text(), rawText(d));
}

// A run of edits of every kind, each followed by searches that must agree
// with a plain search of the text the document holds.
TEST(SearchAfterEdits, AgreesWithThePlainTextThroughARunOfEdits)
{
    RichDocument d;
    d.setText(u"alpha beta\ngamma {_x_} delta\n\nbeta beta"_qs);
    // A fixed seed makes the run repeatable, so a failure at some step can be met again. The
    // unsigned multiplication wraps round by rule, and the result comes from the upper bits, as
    // the low bits of such a generator repeat quickly.
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        // The result lies in 0 to n - 1, and n must be above 0. That is why the calls that depend
        // on a length add 1, which also lets the end of the text be drawn.
        return int((seed >> 16) % quint32(n));
    };
    // The bounds 7 and 6 drawn below are the sizes of these two arrays and must change with them.
    // The empty piece turns a replacement into a deletion, and pieces with paragraph ends split
    // and join paragraphs.
    const QString pieces[] = {u"beta"_qs, u"a"_qs, u"\n"_qs, u" "_qs, u"ta\nga"_qs, u"评估"_qs, u""_qs};
    const QString needles[] = {u"beta"_qs, u"a b"_qs, u"ta\nga"_qs, u"评估"_qs, u"aa"_qs, u"a\n"_qs};
    for (int step = 0; step < 300; ++step) {
        const int len = d.length();
        // The results of the edits are not checked: a command may be refused at a marker, or find
        // nothing to undo. Whatever happened, the text and the searches must agree afterwards.
        switch (next(6)) {
        case 0: { // typing or replacing a piece
            const int at = next(len + 1);
            d.select(at, next(std::min(4, len - at) + 1));
            d.setSelText(pieces[next(7)]);
            break;
        }
        case 1:
            d.replaceAll(needles[next(6)], pieces[next(7)], next(2) ? richedit::FindMatchCase : 0);
            break;
        case 2: {
            const int at = next(len + 1);
            d.select(at, next(len - at + 1));
            d.setSelBold(next(2) == 0);
            break;
        }
        case 3:
            d.undo();
            break;
        case 4: {
            const int at = next(len + 1);
            d.select(at, 0);
            d.insertMarker(u"m"_qs);
            break;
        }
        default:
            d.redo();
            break;
        }
        const QString plain = rawText(d);
        // The text is compared first, since a wrong text would make every search result below
        // meaningless.
        ASSERT_EQ(d.text(), plain) << "step " << step;
        for (const QString &n : needles) {
            const int from = next(plain.size() + 1);
            const int expected = int(plain.indexOf(n, from, Qt::CaseSensitive));
            // Matching case makes find() comparable with the plain indexOf, and both give -1 for a
            // miss. The selection is left alone, so the searches do not disturb the edits.
            ASSERT_EQ(d.find(n, from, -1, richedit::FindMatchCase | richedit::FindNoHighlight), expected)
                << "step " << step << " " << n.toStdString() << " from " << from;
        }
    }
}

TEST(SearchAfterEdits, TablesKeepOnePositionSpace)
{
    RichDocument d;
    d.setText(u"before\nafter"_qs);
    QTextCursor c(d.document());
    // Position 7 is the start of "after". The table is put in through a cursor on the text
    // document, not through RichDocument, which must notice the change all the same.
    c.setPosition(7);
    QTextTable *t = c.insertTable(2, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText(u"a1"_qs);
    t->cellAt(1, 1).firstCursorPosition().insertText(u"b2 值"_qs);
    const QString plain = rawText(d);
    EXPECT_EQ(d.text(), plain);
    for (const QString &n : {u"a1"_qs, u"b2"_qs, u"值"_qs, u"after"_qs}) {
        EXPECT_EQ(d.find(n, 0, -1, richedit::FindNoHighlight), int(plain.indexOf(n))) << n.toStdString();
        // The search is repeated because the second one may rely on what the first has learned
        // about the paragraphs, and must give the same position.
        EXPECT_EQ(d.find(n, 0, -1, richedit::FindNoHighlight), int(plain.indexOf(n))) << n.toStdString();
    }
    // The new text is one character longer, so "after", behind the table, must be found one
    // position further on.
    EXPECT_EQ(d.replaceAll(u"b2"_qs, u"B22"_qs), 1);
    EXPECT_EQ(d.text(), rawText(d));
    EXPECT_EQ(d.find(u"after"_qs, 0, -1, richedit::FindNoHighlight), int(rawText(d).indexOf(u"after"_qs)));
}

} // namespace
