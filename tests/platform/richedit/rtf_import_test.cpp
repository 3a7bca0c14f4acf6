// Reading files as word processors write them: the run prefixes of newer
// Chinese word processors, LibreOffice's associated properties, declared
// code pages other than GBK, pictures of shapes, tables whose cells end in
// \par, page breaks, list bullets, footnote numbers and symbol fields.
#include "platform/richedit/rich_document.h"
#include "platform/richedit/text_props.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

struct TextCase {
    const char *name;
    QByteArray rtf;
    QString expected;
};

class ImportText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ImportText, GivesTheText)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(GetParam().rtf));
    EXPECT_EQ(d.text(), GetParam().expected);
}

// A font table as a newer Chinese word processor writes it: a Western
// default font and the Chinese font.
const QByteArray kWordFonts =
    "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
    "{\\f13\\fnil\\fcharset134\\fprq2{\\*\\panose 02010600030101010101}\\'cb\\'ce\\'cc\\'e5{\\*\\falt SimSun};}}";

INSTANTIATE_TEST_SUITE_P(
    WordProcessors, ImportText,
    ::testing::Values(
        // the paragraph leaves \dbch set; the run's \af0 follows \rtlch and
        // names the right-to-left font, its own font is \f13
        TextCase{"run_prefix_rtlch_af_then_own_font",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0" + kWordFonts +
                     "\\pard\\plain \\rtlch\\fcs1 \\af0\\afs21 \\ltrch\\fcs0 \\fs21\\loch\\af0\\hich\\af0\\dbch\\af13 "
                     "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\dbch\\f13\\insrsid1 \\'d7\\'ca\\'b2\\'fa}{\\insrsid1 \\par }}",
                 u"资产\n"_qs},
        TextCase{"run_prefix_without_paragraph_af",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0" + kWordFonts +
                     "\\pard\\plain \\ltrch\\dbch {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\dbch\\f13 \\'c6\\'c0\\'b9\\'c0}}",
                 u"评估"_qs},
        // \af after \dbch still names the double-byte font of a Western run
        TextCase{"dbch_af_under_western_font",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0" + kWordFonts +
                     "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\f0\\loch\\af0\\hich\\af0\\dbch\\af13 \\'d7\\'ca\\'b2\\'fa}}",
                 u"资产"_qs},
        // declared code pages, each by its own converter: the byte after a
        // high byte is a letter of its own
        TextCase{"mac_document", "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\fnil Geneva;}}\\f0 r\\'8esum\\'8e}", u"résumé"_qs},
        TextCase{"ansicpg_10000", "{\\rtf1\\ansi\\ansicpg10000\\deff0{\\fonttbl{\\f0\\fnil Geneva;}}\\f0 r\\'8esum\\'8e}",
                 u"résumé"_qs},
        TextCase{"fcharset_77_font",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}{\\f1\\fnil\\fcharset77 Geneva;}}"
                 "\\f1 r\\'8esum\\'8e}",
                 u"résumé"_qs},
        TextCase{"ansicpg_1252", "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 caf\\'e9s}",
                 u"cafés"_qs},
        TextCase{"ansi_without_code_page", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 caf\\'e9s}",
                 u"cafés"_qs},
        TextCase{"pc_document", "{\\rtf1\\pc\\deff0{\\fonttbl{\\f0\\fnil Courier;}}\\f0 caf\\'82s}", u"cafés"_qs},
        // a code page that does not read ASCII as ASCII (EBCDIC) reads as Western
        TextCase{"ascii_incompatible_code_page",
                 "{\\rtf1\\ansi\\ansicpg935\\deff0{\\fonttbl{\\f0\\fnil Plain;}}\\f0 A@B caf\\'e9}", u"A@B café"_qs},
        TextCase{"undeclared_is_gbk", "{\\rtf1\\deff0{\\fonttbl{\\f0\\fnil Plain;}}\\f0 \\'c6\\'c0\\'b9\\'c0}", u"评估"_qs},
        // a table whose cells end in \par (as converters write them) keeps
        // its row: one paragraph per cell
        TextCase{"cells_ending_in_par",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0" + kWordFonts +
                     "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl\\f13 \\'d7\\'ca\\'b2\\'fa\\par\\cell"
                     "\\pard\\intbl 100\\par\\cell\\row\\pard after\\par}",
                 u"\n资产\n100\nafter\n"_qs},
        // list bullets: a Symbol byte, the private-use form, a Wingdings byte
        TextCase{"bullet_symbol_byte",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}{\\f3\\fbidi\\froman\\fcharset2 Symbol;}}"
                 "{\\listtext\\pard\\plain \\f3\\loch\\af3\\dbch\\af0\\hich\\f3 \\'b7\\tab}\\pard\\f0 a\\par}",
                 u"\u2022\ta\n"_qs},
        TextCase{"bullet_private_use",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}{\\f3\\froman\\fcharset2 Symbol;}}"
                 "{\\listtext\\pard\\plain \\f3 \\u61623\\'3f\\tab}\\pard\\f0 a\\par}",
                 u"\u2022\ta\n"_qs},
        TextCase{"bullet_wingdings",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}{\\f4\\fnil\\fcharset2 Wingdings;}}"
                 "{\\listtext\\pard\\plain \\f4 \\'a7\\tab}{\\listtext\\pard\\plain \\f4 \\u61656\\'3f\\tab}\\pard\\f0 a\\par}",
                 u"\u25AA\t\u27A2\ta\n"_qs},
        // the number of an automatic footnote; the footnote's own text is not shown
        TextCase{"footnote_reference",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}"
                 "a{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} note}b{\\super\\chftn}{\\footnote\\pard x}c}",
                 u"a1b2c"_qs},
        // a symbol field with an empty result shows its symbol
        TextCase{"symbol_field",
                 "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}{\\f3\\froman\\fcharset2 Symbol;}}"
                 "a{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt\\f3\\fs20}}b"
                 "{\\field{\\*\\fldinst SYMBOL 0x263A \\\\u}{\\fldrslt }}c"
                 "{\\field{\\*\\fldinst SYMBOL 65}{\\fldrslt B}}}",
                 u"a\u2022b\u263AcB"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

QTextCharFormat formatAt(const RichDocument &d, int pos)
{
    QTextCursor c(d.document());
    c.setPosition(pos + 1);
    return c.charFormat();
}

// LibreOffice writes the bold and size of Chinese text as associated
// properties after \dbch; the Western text of the run keeps its own.
TEST(RtfImport, AssociatedBoldItalicAndSizeOfChineseText)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff4\\adeflang1025{\\fonttbl{\\f4\\froman\\fprq2\\fcharset0 Liberation Serif;}"
        "{\\f5\\fnil\\fprq2\\fcharset134 SimSun;}{\\f6\\fnil\\fprq2\\fcharset0 Lohit Devanagari;}}"
        "\\pard\\plain \\s0\\nowidctlpar\\dbch\\af5\\langfe2052\\dbch\\af6\\afs24\\alang1081\\loch\\f4\\fs24\\lang1033"
        "{\\rtlch\\af6\\afs32\\ab \\ltrch\\hich\\af4\\dbch\\af5\\afs32\\ab\\ai\\loch\\f4\\fs24 Total \\u36164\\'3f\\u20135\\'3f}"
        "{\\rtlch\\ab \\ltrch\\loch\\f4\\fs24 plain\\u35780\\'3f}\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    ASSERT_EQ(d.text(), u"Total 资产plain评\n"_qs);
    const QTextCharFormat western = formatAt(d, 0);
    EXPECT_NE(western.fontWeight(), QFont::Bold);
    EXPECT_FALSE(western.fontItalic());
    EXPECT_EQ(western.fontPointSize(), 12.0);
    for (int pos : {6, 7}) {
        const QTextCharFormat chinese = formatAt(d, pos);
        EXPECT_EQ(chinese.fontWeight(), QFont::Bold) << pos;
        EXPECT_TRUE(chinese.fontItalic()) << pos;
        EXPECT_EQ(chinese.fontPointSize(), 16.0) << pos;
    }
    // \ab after \rtlch is the right-to-left text's, not the Chinese text's
    const QTextCharFormat after = formatAt(d, 13);
    EXPECT_NE(after.fontWeight(), QFont::Bold);
    EXPECT_EQ(after.fontPointSize(), 12.0);
}

// A floating picture as newer word processors write it: the picture is the
// shape's pib property and there is no result for readers without shapes.
TEST(RtfImport, PictureOfAShapeWithoutResult)
{
    const QByteArray pict = "{\\pict\\pngblip\\picw1\\pich1 89504e47}";
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1000"
                           "\\shpwr3\\shpz0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " +
                           pict + "}}{\\sp{\\sn fLine}{\\sv 0}}}}b}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    ASSERT_EQ(d.text(), u"a\uFFFCb"_qs);
    EXPECT_EQ(formatAt(d, 1).property(richedit::prop::RawPicture).toByteArray(), pict);
    EXPECT_TRUE(d.textRtf().contains(pict));

    // with a result the result's picture is the one shown, once
    const QByteArray withResult = "{\\rtf1\\ansi\\ansicpg936 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + pict +
                                  "}}}{\\shprslt{\\pict\\wmetafile8\\picw1\\pich1 0100}}}b}";
    ASSERT_TRUE(d.loadRtf(withResult));
    EXPECT_EQ(d.text(), u"a\uFFFCb"_qs);
    EXPECT_EQ(formatAt(d, 1).property(richedit::prop::RawPicture).toByteArray(), "{\\pict\\wmetafile8\\picw1\\pich1 0100}");
}

TEST(RtfImport, CellsEndingInParStayOneRow)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}"
                           "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a\\par\\cell\\pard\\intbl b\\par c\\par\\cell"
                           "\\pard\\intbl\\cell\\row\\pard after\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    const QList<QTextFrame *> frames = d.document()->rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    auto *table = qobject_cast<QTextTable *>(frames.first());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    ASSERT_EQ(table->columns(), 3);
    const auto cellText = [&](int c) {
        QTextCursor cur(d.document());
        cur.setPosition(table->cellAt(0, c).firstPosition());
        cur.setPosition(table->cellAt(0, c).lastPosition(), QTextCursor::KeepAnchor);
        return cur.selectedText();
    };
    EXPECT_EQ(cellText(0), u"a"_qs);
    EXPECT_EQ(cellText(1), u"b\u2029c"_qs); // a paragraph end inside the cell stays
    EXPECT_EQ(cellText(2), QString());
}

TEST(RtfImport, PageBreaksBeforeParagraphsAndSections)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}"
                           "a\\par\\pard\\pagebb b\\par\\pard c\\sect\\sectd d\\par e\\sect\\sectd\\sbknone f\\par\\pard g}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    ASSERT_EQ(d.text(), u"a\nb\nc\nd\ne\nf\ng"_qs);
    QList<bool> breaks;
    for (QTextBlock b = d.document()->begin(); b.isValid(); b = b.next())
        breaks.append(b.blockFormat().boolProperty(richedit::prop::PageBreakBefore));
    EXPECT_EQ(breaks, (QList<bool>{false, true, false, true, false, false, false}));
    // written back as page breaks
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(d.textRtf()));
    QList<bool> breaksAgain;
    for (QTextBlock b = again.document()->begin(); b.isValid(); b = b.next())
        breaksAgain.append(b.blockFormat().boolProperty(richedit::prop::PageBreakBefore));
    EXPECT_EQ(breaksAgain, breaks);
}

TEST(RtfImport, FootnoteNumberIsSuperscript)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi\\ansicpg936 a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}b}"));
    ASSERT_EQ(d.text(), u"a1b"_qs);
    EXPECT_EQ(formatAt(d, 1).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_NE(formatAt(d, 2).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

} // namespace
