// What the box does not show in the text itself - field instructions,
// bookmarks, footnotes with marks of their own, annotations - is written back
// where it stood, so that a template opened and saved keeps its links,
// page numbers, tables of contents, bookmarks and notes.
#include "platform/richedit/rich_document.h"

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

QByteArray wrap(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
           "{\\colortbl;\\red0\\green0\\blue255;}\\pard\\plain " + body + "\\par}";
}

// Positions of the pieces in the bytes, each after the one before; -1 when
// one is missing or out of order.
bool inOrder(const QByteArray &bytes, std::initializer_list<QByteArray> pieces)
{
    qsizetype at = 0;
    for (const QByteArray &p : pieces) {
        const qsizetype k = bytes.indexOf(p, at);
        if (k < 0) {
            ADD_FAILURE() << "missing or out of order: " << p.constData() << "\nin: " << bytes.constData();
            return false;
        }
        at = k + p.size();
    }
    return true;
}

// Saving again what was saved gives the same bytes and the same text.
void expectFixedPoint(const RichDocument &d, const QByteArray &saved)
{
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    EXPECT_EQ(again.text(), d.text());
    EXPECT_EQ(again.textRtf(), saved);
}

struct FieldCase {
    const char *name;
    QByteArray body;
    QString text;
    std::vector<QByteArray> order; // in the saved file
    int fields;                    // field groups in the saved file
};

TEST(RtfKeep, BodyFieldsKeepTheirInstructions)
{
    const FieldCase cases[] = {
        {"hyperlink",
         "see {\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 HYPERLINK \"http://example.com/a\" }}{\\fldrslt {\\ul\\cf1 the site}}} now",
         u"see the site now\n"_qs,
         {"see", "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 HYPERLINK \"http://example.com/a\" }}{\\fldrslt", "the site", "}}", "now"},
         1},
        {"page number with dirty flag",
         "page {\\field\\flddirty{\\*\\fldinst { PAGE }}{\\fldrslt {3}}} of 9",
         u"page 3 of 9\n"_qs,
         {"page", "{\\field\\flddirty{\\*\\fldinst { PAGE }}{\\fldrslt", "3}}", "of 9"},
         1},
        {"reference in Chinese",
         "{\\field{\\*\\fldinst { REF _Ref1 \\\\h }}{\\fldrslt {\\'b1\\'ed 1}}}",
         u"表 1\n"_qs,
         {"{\\field{\\*\\fldinst { REF _Ref1 \\\\h }}{\\fldrslt", "\\'b1\\'ed", "}}"},
         1},
        {"table of contents over two paragraphs",
         "{\\field{\\*\\fldinst { TOC \\\\o \"1-3\" }}{\\fldrslt {one\\tab 1\\par }\\pard\\plain {two\\tab 2}}}\\par after",
         u"one\t1\ntwo\t2\nafter\n"_qs,
         {"{\\field{\\*\\fldinst { TOC \\\\o \"1-3\" }}{\\fldrslt", "one", "\\par", "two", "}}", "\\par", "after"},
         1},
        {"a field inside a field",
         "{\\field{\\*\\fldinst { HYPERLINK \\\\l \"x\" }}{\\fldrslt {a {\\field{\\*\\fldinst { PAGEREF x }}{\\fldrslt 5}}}}} b",
         u"a 5 b\n"_qs,
         {"HYPERLINK", "{\\fldrslt", "a", "PAGEREF x }}{\\fldrslt", "5}}}}", "b"},
         2},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d;
        ASSERT_TRUE(d.loadRtf(wrap(c.body)));
        EXPECT_EQ(d.text(), c.text);
        const QByteArray saved = d.textRtf();
        for (qsizetype k = 0; k + 1 < qsizetype(c.order.size()); ++k)
            inOrder(saved, {c.order[size_t(k)], c.order[size_t(k) + 1]});
        EXPECT_EQ(saved.count("{\\field"), c.fields) << saved.constData();
        EXPECT_EQ(saved.count("{\\fldrslt"), c.fields);
        expectFixedPoint(d, saved);
    }
}

TEST(RtfKeep, EditingAFieldResult)
{
    const QByteArray rtf = wrap("a {\\field{\\*\\fldinst { HYPERLINK \"http://x/\" }}{\\fldrslt link}} b");
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    ASSERT_EQ(d.text(), u"a link b\n"_qs);
    // typing inside the result keeps one field around the new text
    d.setSelStart(4);
    ASSERT_TRUE(d.setSelText(u"XY"_qs));
    QByteArray saved = d.textRtf();
    EXPECT_EQ(saved.count("HYPERLINK"), 1) << saved.constData();
    EXPECT_TRUE(inOrder(saved, {"{\\fldrslt", "liXYnk}}", " b"}));
    // deleting the whole result takes the field away
    d.select(2, 6);
    ASSERT_EQ(d.selText(), u"liXYnk"_qs);
    ASSERT_TRUE(d.setSelText(QString()));
    saved = d.textRtf();
    EXPECT_EQ(saved.count("HYPERLINK"), 0) << saved.constData();
    EXPECT_EQ(saved.count("{\\field"), 0);
    EXPECT_EQ(d.text(), u"a  b\n"_qs);
}

TEST(RtfKeep, PastedFieldNextToAnotherStaysItsOwn)
{
    // both documents number their first field alike
    RichDocument from;
    ASSERT_TRUE(from.loadRtf(wrap("{\\field{\\*\\fldinst { HYPERLINK \"http://y/\" }}{\\fldrslt y}}")));
    from.select(0, 1);
    const QByteArray piece = from.selRtf();
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(wrap("p {\\field{\\*\\fldinst { PAGE }}{\\fldrslt 7}}")));
    d.setSelStart(3);
    ASSERT_TRUE(d.setSelRtf(piece));
    ASSERT_EQ(d.text(), u"p 7y\n"_qs);
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(inOrder(saved, {"{ PAGE }}{\\fldrslt", "7}}", "{ HYPERLINK \"http://y/\" }}{\\fldrslt", "y}}"}));
    expectFixedPoint(d, saved);
}

TEST(RtfKeep, BookmarksStayAtTheirPlaces)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(wrap("a{\\*\\bkmkstart mark1}bc{\\*\\bkmkend mark1}d\\par "
                               "{\\*\\bkmkstart empty}{\\*\\bkmkend empty}\\par "
                               "end{\\*\\bkmkstart last}{\\*\\bkmkend last}")));
    EXPECT_EQ(d.text(), u"abcd\n\nend\n"_qs);
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(inOrder(saved, {"a", "{\\*\\bkmkstart mark1}", "bc", "{\\*\\bkmkend mark1}", "d", "\\par",
                                "{\\*\\bkmkstart empty}{\\*\\bkmkend empty}", "\\par", "end",
                                "{\\*\\bkmkstart last}{\\*\\bkmkend last}"}));
    EXPECT_EQ(saved.count("bkmkstart"), 3);
    expectFixedPoint(d, saved);
    // text typed inside the bookmarked run does not repeat the bookmark
    d.setSelStart(2);
    ASSERT_TRUE(d.setSelText(u"Z"_qs));
    d.select(2, 1);
    d.setSelBold(true);
    const QByteArray edited = d.textRtf();
    EXPECT_EQ(edited.count("{\\*\\bkmkstart mark1}"), 1) << edited.constData();
    EXPECT_EQ(edited.count("{\\*\\bkmkend mark1}"), 1);
    EXPECT_TRUE(inOrder(edited, {"{\\*\\bkmkstart mark1}", "b", "Z", "c", "{\\*\\bkmkend mark1}", "d"}));
}

TEST(RtfKeep, FootnotesWithOwnMarksAndAnnotations)
{
    const QByteArray footnote = "{\\footnote \\pard\\plain {\\super *} own mark note}";
    const QByteArray annotation = "{\\*\\atnid AB}{\\*\\atnauthor Reviewer}\\chatn "
                                  "{\\*\\annotation{\\*\\atndate 1}\\pard\\plain {\\field{\\*\\fldinst { PAGE }}{\\fldrslt }}check this}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(wrap("text{\\super *}" + footnote + " more {\\*\\atrfstart 1}range{\\*\\atrfend 1}" +
                               annotation + " tail")));
    EXPECT_EQ(d.text(), u"text* more range tail\n"_qs);
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(inOrder(saved, {"text", "*", footnote, "more", "{\\*\\atrfstart 1}", "range", "{\\*\\atrfend 1}",
                                annotation, "tail"}));
    EXPECT_EQ(saved.count("{\\footnote"), 1);
    EXPECT_EQ(saved.count("{\\*\\annotation"), 1);
    expectFixedPoint(d, saved);
}

// Character spacing and width, as a word processor writes them for a
// spaced-out title: kept on the characters they were given to.
TEST(RtfKeep, CharacterSpacingAndScaling)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(wrap("a{\\expnd8\\expndtw40 wide}{\\charscalex150 broad}{\\expndtw-10\\charscalex80 tight}b")));
    EXPECT_EQ(d.text(), u"awidebroadtightb\n"_qs);
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(inOrder(saved, {"a", "\\expndtw40", "wide", "\\expndtw0", "\\charscalex150", "broad",
                                "\\expndtw-10", "\\charscalex80", "tight", "\\expndtw0", "\\charscalex100", "b"}));
    expectFixedPoint(d, saved);
}

} // namespace
