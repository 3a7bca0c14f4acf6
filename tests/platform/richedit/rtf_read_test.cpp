// Reading rich text: GBK in its three forms, other code pages, formats,
// paragraphs, tables and pictures, and damaged input.
#include "platform/richedit/rich_document.h"
#include "platform/richedit/text_props.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

QString load(const QByteArray &rtf, bool *ok = nullptr)
{
    RichDocument d;
    const bool r = d.loadRtf(rtf);
    if (ok)
        *ok = r;
    return d.text();
}

const QByteArray kHead = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
                         "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil Plain;}}";

struct TextCase {
    const char *name;
    QByteArray body;
    QString expected;
};

class ReadText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadText, GivesTheText)
{
    bool ok = false;
    EXPECT_EQ(load(kHead + GetParam().body + "}", &ok), GetParam().expected);
    EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ReadText,
    ::testing::Values(
        TextCase{"escaped_pairs", "\\f0 \\'c6\\'c0\\'b9\\'c0", u"评估"_qs},
        TextCase{"raw_bytes", "\\f0 \xd7\xca\xb2\xfa\xc6\xc0\xb9\xc0", u"资产评估"_qs},
        TextCase{"pair_split_over_escape_and_raw", "\\f0 \\'c6\xc0\\'b9\xc0", u"评估"_qs},
        TextCase{"ascii_trail_byte", "\\f0 \\'81@x", u"丂x"_qs},
        TextCase{"unicode_with_fallback", "\\uc1\\u35780?\\u20272?", u"评估"_qs},
        TextCase{"unicode_fallback_is_a_pair", "\\uc2\\u35780\\'c6\\'c0ok", u"评ok"_qs},
        TextCase{"unicode_negative", "\\u-10179?\\u-8704?", QString::fromUcs4(U"\U0001F600")},
        TextCase{"no_charset_uses_ansicpg", "\\f2 \\'c6\\'c0", u"评"_qs},
        TextCase{"western_charset", "\\f1 caf\\'e9", u"café"_qs},
        TextCase{"unknown_font_falls_back_to_default", "\\f99 \\'c6\\'c0", u"评"_qs},
        TextCase{"escapes_and_symbols", "a\\\\b\\{c\\}d\\~e\\-f\\_g", u"a\\b{c}d\u00A0ef\u2011g"_qs},
        TextCase{"marker_text", "\\cf1\\protect  \\{_name_\\} \\protect0 x", u" {_name_} x"_qs},
        TextCase{"paragraphs_and_lines", "a\\par b\\line c\\tab d\\page e", u"a\nb\u2028c\td\ne"_qs},
        TextCase{"table_cells_by_tabs", "\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row c", u"a\tb\nc"_qs},
        TextCase{"unknown_destinations_skipped", "{\\*\\foo bar}{\\stylesheet{x;}}{\\info{\\title t}}ok", u"ok"_qs},
        TextCase{"field_result_kept", "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}", u"link"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtfRead, NoRichTextFailsAndKeepsTheDocument)
{
    RichDocument d;
    d.setText(u"keep"_qs);
    QString error;
    EXPECT_FALSE(d.loadRtf("plain text, not rich", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(d.text(), u"keep"_qs);
    EXPECT_FALSE(d.loadRtf(QByteArray()));
}

TEST(RtfRead, TooDeepFailsCleanly)
{
    RichDocument d;
    d.setText(u"keep"_qs);
    QByteArray deep = "{\\rtf1 " + QByteArray(5000, '{') + "x" + QByteArray(5000, '}') + "}";
    EXPECT_FALSE(d.loadRtf(deep));
    EXPECT_EQ(d.text(), u"keep"_qs);
}

TEST(RtfRead, TruncatedFileLoadsWhatItCan)
{
    EXPECT_EQ(load(kHead + "\\f0 \\'c6\\'c0\\par second\\b  bo"), u"评\nsecond bo"_qs);
    // a cut inside an escape or a \bin loses only the broken piece
    EXPECT_EQ(load(kHead + "ab\\'c"), u"ab"_qs);
    EXPECT_EQ(load(kHead + "ab{\\pict\\bin99999 xyz"), u"ab"_qs);
}

TEST(RtfRead, BoundsHugeParametersAndWords)
{
    bool ok = false;
    const QString t = load(kHead + "\\fs99999999999999999999 a\\" + QByteArray(5000, 'x') + " b\\cf12345 c\\uc999999\\u35780 d}", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(t, u"abc评"_qs); // \uc is bounded to 10: the fallback eats " d"
}

TEST(RtfRead, CharacterFormats)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset134 \\'ba\\'da\\'cc\\'e5;}}"
                          "{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue0;}"
                          "\\f0\\fs21 n{\\b b}{\\i i}{\\ul u}{\\uldb w}{\\strike s}{\\cf1 g}{\\cf2 k}{\\cf7 x}{\\f1 h}{\\protect p}{\\v v}{\\super 2}}"));
    ASSERT_EQ(d.text(), u"nbiuwsgkxhpv2"_qs);
    auto at = [&](int pos) { d.select(pos, 1); };
    at(0);
    EXPECT_EQ(d.selFontName(), u"宋体"_qs);
    EXPECT_EQ(d.selFontSize(), 10.5);
    EXPECT_EQ(d.selBold(), false);
    at(1);
    EXPECT_EQ(d.selBold(), true);
    at(2);
    EXPECT_EQ(d.selItalic(), true);
    at(3);
    EXPECT_EQ(d.selUnderline(), true);
    at(4);
    EXPECT_EQ(d.selUnderline(), true);
    at(5);
    EXPECT_EQ(d.selStrikeThru(), true);
    at(6);
    EXPECT_EQ(d.selColor(), richedit::CharColor::of(128, 128, 128));
    at(7);
    EXPECT_EQ(d.selColor(), richedit::CharColor::of(0, 0, 0));
    EXPECT_NE(d.selColor(), richedit::CharColor::autoColor());
    at(8); // colour index beyond the table: automatic
    EXPECT_EQ(d.selColor(), richedit::CharColor::autoColor());
    at(9);
    EXPECT_EQ(d.selFontName(), u"黑体"_qs);
    at(10);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_TRUE(d.charFormatAt(11).boolProperty(richedit::prop::Hidden));
    EXPECT_EQ(d.charFormatAt(12).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(RtfRead, ParagraphFormats)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi\\pard\\qc c\\par\\pard\\qr\\li720\\ri360\\fi-240\\sb120\\sa60\\sl360\\slmult1\\tx1440\\tx720 r\\par\\pard\\qj j\\par\\pard l}"));
    QTextBlock b = d.document()->begin();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    b = b.next();
    const QTextBlockFormat f = b.blockFormat();
    EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(f.intProperty(richedit::prop::LeftIndent), 720);
    EXPECT_EQ(f.intProperty(richedit::prop::RightIndent), 360);
    EXPECT_EQ(f.intProperty(richedit::prop::FirstIndent), -240);
    EXPECT_EQ(f.intProperty(richedit::prop::SpaceBefore), 120);
    EXPECT_EQ(f.intProperty(richedit::prop::SpaceAfter), 60);
    EXPECT_EQ(f.tabPositions().size(), 2);
    EXPECT_DOUBLE_EQ(f.leftMargin(), 48.0);
    b = b.next();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    b = b.next();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RtfRead, PictureIsKeptAsOneCharacter)
{
    RichDocument d;
    const QByteArray pict = "{\\pict\\wmetafile8\\picw10\\pich10 0102{\\*\\blipuid ab}0304}";
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi a" + pict + "b{\\nonshppict{\\pict 99}}c}"));
    EXPECT_EQ(d.text(), u"a\uFFFCbc"_qs);
    EXPECT_EQ(d.charFormatAt(1).property(richedit::prop::RawPicture).toByteArray(), pict);
    EXPECT_TRUE(d.textRtf().contains(pict));
}

TEST(RtfRead, PictureAmidTextIsDroppedNotDoubled)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi x{a\\row b\\pict 0102}y}"));
    EXPECT_EQ(d.text(), u"xa\nby"_qs);
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(d.textRtf()));
    EXPECT_EQ(again.textRtf(), d.textRtf());
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi x{{a}\\pict 0102}y}"));
    EXPECT_EQ(d.text(), u"xay"_qs);
}

TEST(RtfRead, LoadSignalsOneChange)
{
    RichDocument d;
    int changes = 0;
    QObject::connect(&d, &RichDocument::changed, [&] { ++changes; });
    ASSERT_TRUE(d.loadRtf(kHead + "a\\par b\\par c}"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(d.isUndoAvailable());
}

TEST(RtfRead, LoadFileFromDisk)
{
    RichDocument d;
    EXPECT_FALSE(d.loadFile(u"/nonexistent/x.rtf"_qs));
}

} // namespace
