// Reading rich text: GBK in its three forms, other code pages, formats,
// paragraphs, tables and pictures, and damaged input.
#include "platform/richedit/codepages.h"
#include "platform/richedit/rich_document.h"
#include "platform/richedit/text_props.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

// Loads into a fresh document, so no case sees the state of another. When the load fails, the text
// returned is that of the fresh document; a caller that must tell a failure from an empty text
// passes ok, the others leave it null.
QString load(const QByteArray &rtf, bool *ok = nullptr)
{
    RichDocument d;
    const bool r = d.loadRtf(rtf);
    if (ok)
        *ok = r;
    return d.text();
}

// The outer group is left open on purpose: each user appends a body and, unless it tests
// truncation, the closing brace. The fonts differ in how their bytes are read: \f0 declares
// charset 134 (GBK), \f1 charset 0 (Western), \f2 no charset, so \ansicpg936 decides, and \f3
// charset 2 (symbols).
const QByteArray kHead = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
                         "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil Plain;}{\\f3\\ftech\\fcharset2 Symbol;}}";

struct TextCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // ASCII letters, digits and underscores.
    const char *name;
    // Follows kHead and stops before the closing brace, which the test adds itself.
    QByteArray body;
    QString expected;
};

class ReadText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadText, GivesTheText)
{
    bool ok = false;
    EXPECT_EQ(load(kHead + GetParam().body + "}", &ok), GetParam().expected);
    // Checked after the text because load() fills ok only while the comparison above is evaluated.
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
        TextCase{"symbol_bullet_of_a_list", "{\\pntext\\f3\\'b7\\tab}\\f0 \\'c6\\'c0", u"\u2022\t评"_qs},
        TextCase{"unknown_font_falls_back_to_default", "\\f99 \\'c6\\'c0", u"评"_qs},
        TextCase{"escapes_and_symbols", "a\\\\b\\{c\\}d\\~e\\-f\\_g", u"a\\b{c}d\u00A0ef\u2011g"_qs},
        TextCase{"marker_text", "\\cf1\\protect  \\{_name_\\} \\protect0 x", u" {_name_} x"_qs},
        TextCase{"paragraphs_and_lines", "a\\par b\\line c\\tab d\\page e", u"a\nb\u2028c\td\ne"_qs},
        // a table's edges and its cells' read as paragraph ends
        TextCase{"table_cells", "\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row c", u"\na\nb\nc"_qs},
        TextCase{"empty_cells_keep_their_columns", "\\trowd a\\cell\\cell{\\cell}d\\cell\\row", u"\na\n\n\nd\n"_qs},
        TextCase{"double_byte_text_in_its_associated_font",
                 "\\f1\\loch\\af1\\hich\\af1\\dbch\\af0 \\'c6\\'c0{\\hich\\af1\\dbch\\af0\\loch\\f1  caf\\'e9}", u"评 café"_qs},
        TextCase{"unknown_destinations_skipped", "{\\*\\foo bar}{\\stylesheet{x;}}{\\info{\\title t}}ok", u"ok"_qs},
        TextCase{"field_result_kept", "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}", u"link"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtfRead, NoRichTextFailsAndKeepsTheDocument)
{
    RichDocument d;
    // Gives the document something to lose, so that a failed load which cleared it would show.
    d.setText(u"keep"_qs);
    QString error;
    EXPECT_FALSE(d.loadRtf("plain text, not rich", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(d.text(), u"keep"_qs);
    // Empty input is a failure too, not an empty document, and the error argument may be left out.
    EXPECT_FALSE(d.loadRtf(QByteArray()));
}

TEST(RtfRead, TooDeepFailsCleanly)
{
    RichDocument d;
    d.setText(u"keep"_qs);
    // The braces balance and the \rtf1 header is in place, so the nesting depth is the only reason
    // left to refuse the input. The refusal covers the whole load: no part of the text replaces
    // the old one.
    QByteArray deep = "{\\rtf1 " + QByteArray(5000, '{') + "x" + QByteArray(5000, '}') + "}";
    EXPECT_FALSE(d.loadRtf(deep));
    EXPECT_EQ(d.text(), u"keep"_qs);
}

TEST(RtfRead, TruncatedFileLoadsWhatItCan)
{
    // The outer group and the bold are never closed. The first space after \b ends the control
    // word and the second is text, hence the single space in "second bo".
    EXPECT_EQ(load(kHead + "\\f0 \\'c6\\'c0\\par second\\b  bo"), u"评\nsecond bo"_qs);
    // a cut inside an escape or a \bin loses only the broken piece
    EXPECT_EQ(load(kHead + "ab\\'c"), u"ab"_qs);
    // \bin announces 99999 raw bytes but four characters follow. The unfinished picture leaves no
    // U+FFFC behind, and its bytes do not leak into the text.
    EXPECT_EQ(load(kHead + "ab{\\pict\\bin99999 xyz"), u"ab"_qs);
}

TEST(RtfRead, BoundsHugeParametersAndWords)
{
    bool ok = false;
    // Each oversized piece must vanish without taking its neighbours along: the \fs number does
    // not fit an integer, the control word has 5000 letters, and \cf12345 lies far beyond the
    // colour table. The space after each of them is its delimiter, so a, b and c join up.
    const QString t = load(kHead + "\\fs99999999999999999999 a\\" + QByteArray(5000, 'x') + " b\\cf12345 c\\uc999999\\u35780 d}", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(t, u"abc评"_qs); // \uc is bounded to 10: the fallback eats " d"
}

TEST(RtfRead, CharacterFormats)
{
    RichDocument d;
    // Each format sits in a group of its own around one character, so it ends at the brace and a
    // character's position tells which format it carries. The colour table opens with an empty
    // entry, index 0, the automatic colour; \cf1 is therefore the grey and \cf2 the black.
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset134 \\'ba\\'da\\'cc\\'e5;}}"
                          "{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue0;}"
                          "\\f0\\fs21 n{\\b b}{\\i i}{\\ul u}{\\uldb w}{\\strike s}{\\cf1 g}{\\cf2 k}{\\cf7 x}{\\f1 h}{\\protect p}{\\v v}{\\super 2}}"));
    // An assertion, because every position used below counts on exactly this text.
    ASSERT_EQ(d.text(), u"nbiuwsgkxhpv2"_qs);
    auto at = [&](int pos) { d.select(pos, 1); };
    at(0);
    // The font name is itself written as GBK bytes and has to be decoded by the font's charset.
    EXPECT_EQ(d.selFontName(), u"宋体"_qs);
    // \fs counts half points: 21 / 2 = 10.5.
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
    // Black named in the colour table is a choice of its own and must not collapse into the
    // automatic colour, though both may look alike on screen.
    EXPECT_NE(d.selColor(), richedit::CharColor::autoColor());
    at(8); // colour index beyond the table: automatic
    EXPECT_EQ(d.selColor(), richedit::CharColor::autoColor());
    at(9);
    EXPECT_EQ(d.selFontName(), u"黑体"_qs);
    at(10);
    EXPECT_EQ(d.selProtected(), true);
    // Hidden text still takes a position in text(), so the superscript after it is at 12.
    EXPECT_TRUE(d.charFormatAt(11).boolProperty(richedit::prop::Hidden));
    EXPECT_EQ(d.charFormatAt(12).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(RtfRead, ParagraphFormats)
{
    RichDocument d;
    // \pard resets the paragraph properties, so each paragraph shows just what it sets itself. The
    // last has no \par and is still a paragraph.
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi\\pard\\qc c\\par\\pard\\qr\\li720\\ri360\\fi-240\\sb120\\sa60\\sl360\\slmult1\\tx1440\\tx720 r\\par\\pard\\qj j\\par\\pard l}"));
    QTextBlock b = d.document()->begin();
    // The alignment value can also carry vertical and other flags; the mask leaves only the
    // horizontal part to compare.
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    b = b.next();
    const QTextBlockFormat f = b.blockFormat();
    EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The indents and spacings are kept as the file's own twips in custom properties, so they do
    // not depend on a conversion to pixels and back.
    EXPECT_EQ(f.intProperty(richedit::prop::LeftIndent), 720);
    EXPECT_EQ(f.intProperty(richedit::prop::RightIndent), 360);
    EXPECT_EQ(f.intProperty(richedit::prop::FirstIndent), -240);
    EXPECT_EQ(f.intProperty(richedit::prop::SpaceBefore), 120);
    EXPECT_EQ(f.intProperty(richedit::prop::SpaceAfter), 60);
    EXPECT_EQ(f.tabPositions().size(), 2);
    // The margin used for layout is derived from the twips at 96 pixels an inch: 720 / 1440 * 96 =
    // 48.
    EXPECT_DOUBLE_EQ(f.leftMargin(), 48.0);
    b = b.next();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // After the justified paragraph a bare \pard must bring back left alignment.
    b = b.next();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RtfRead, PictureIsKeptAsOneCharacter)
{
    RichDocument d;
    // The nested \blipuid group checks that the picture is stored as raw bytes, inner braces
    // included, and not rebuilt from the parts the reader knows.
    const QByteArray pict = "{\\pict\\wmetafile8\\picw10\\pich10 0102{\\*\\blipuid ab}0304}";
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi a" + pict + "b{\\nonshppict{\\pict 99}}c}"));
    // The picture in \nonshppict adds no second U+FFFC: c follows b directly.
    EXPECT_EQ(d.text(), u"a\uFFFCbc"_qs);
    EXPECT_EQ(d.charFormatAt(1).property(richedit::prop::RawPicture).toByteArray(), pict);
    EXPECT_TRUE(d.textRtf().contains(pict));
}

TEST(RtfRead, FloatingPictureKeepsThePictureOfItsResult)
{
    // a floating picture: its shape instructions are not read, its result
    // (the picture that readers without shapes show) is
    RichDocument d;
    // A metafile here and a PNG in the shape's pib property, so the stored bytes tell which of the
    // two was taken.
    const QByteArray result = "{\\pict\\wmetafile8\\picw10\\pich10 0102}";
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 89}}}}"
                          "{\\shprslt{\\*\\do\\dobxcolumn\\dodhgt8192}" + result + "}}b}"));
    EXPECT_EQ(d.text(), u"a\uFFFCb"_qs);
    EXPECT_EQ(d.charFormatAt(1).property(richedit::prop::RawPicture).toByteArray(), result);
}

TEST(RtfRead, PictureAmidTextIsDroppedNotDoubled)
{
    RichDocument d;
    // The group has already given text before \pict appears. Keeping its raw bytes as a picture
    // would carry that text a second time, so the picture goes and the text stays. The \row
    // outside a table reads as a paragraph end, which gives "xa", then "by".
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi x{a\\row b\\pict 0102}y}"));
    EXPECT_EQ(d.text(), u"xa\nby"_qs);
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(d.textRtf()));
    EXPECT_EQ(again.textRtf(), d.textRtf());
    // The same with the earlier text in a nested group, which must count as text of the outer one.
    // Loading into d again replaces what it held.
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi x{{a}\\pict 0102}y}"));
    EXPECT_EQ(d.text(), u"xay"_qs);
}

TEST(RtfRead, LoadSignalsOneChange)
{
    RichDocument d;
    int changes = 0;
    QObject::connect(&d, &RichDocument::changed, [&] { ++changes; });
    ASSERT_TRUE(d.loadRtf(kHead + "a\\par b\\par c}"));
    // Three paragraphs are inserted, yet listeners hear of the load once, when it is done.
    EXPECT_EQ(changes, 1);
    // A load starts a new history; undo cannot bring back the document before it.
    EXPECT_FALSE(d.isUndoAvailable());
}

// A template as word processors on Chinese systems write it: a Western
// default font with the Chinese text in its associated font, style sheet,
// document information, list tables and list numbers, a header, Unicode
// escapes with two-byte fallbacks, a table with an empty cell, a field and
// a protected grey marker.
const char kChineseTemplate[] =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg936\\uc2\\adeff0\\deff0\\stshfdbch13\\stshfloch0\\stshfhich0\\deflang10"
    "33\\deflangfe2052{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Ro"
    "man;}{\\f13\\fnil\\fcharset134\\fprq2{\\*\\panose 02010600030101010101}\\'cb\\'ce\\'cc\\'e5{\\*\\falt SimSun"
    "};}{\\f36\\fnil\\fcharset134\\fprq2{\\*\\panose 02010600030101010101}@\\'cb\\'ce\\'cc\\'e5;}}{\\colortbl;\\r"
    "ed0\\green0\\blue0;\\red0\\green0\\blue255;\\red128\\green128\\blue128;}{\\stylesheet{\\qj \\li0\\ri0\\nowidc"
    "tlpar\\wrapdefault\\fs21\\lang1033\\langfe2052\\kerning2\\loch\\f0\\hich\\af0\\dbch\\af13\\cgrid \\snext0 Nor"
    "mal;}{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}}{\\*\\listtable{\\list\\listtemplateid"
    "123\\listhybrid{\\listlevel\\levelnfc0\\leveljc0{\\leveltext\\leveltemplateid1\\'02\\'00.;}{\\levelnumber"
    "s\\'01;}\\fi-360\\li360}{\\listname ;}\\listid77}}{\\*\\listoverridetable{\\listoverride\\listid77\\listov"
    "erridecount0\\ls1}}{\\info{\\title \\'b1\\'a8\\'b8\\'e6\\'c4\\'a3\\'b0\\'e5}{\\author \\'d5\\'c5\\'c8\\'fd}{\\ope"
    "rator x}{\\creatim\\yr2005\\mo3\\dy1\\hr10\\min2}{\\version1}{\\*\\company \\'c4\\'b3\\'b9\\'ab\\'cb\\'be}{\\ver"
    "n24611}}{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\\paperw11906"
    "\\paperh16838\\margl1800\\margr1800\\sectd \\linex0\\headery851\\footery992\\colsx425\\endnhere\\sectlineg"
    "rid312\\sectspecifyl{\\header \\pard\\plain \\qc {\\insrsid1 \\'d2\\'b3\\'c3\\'bc\\par }}{\\*\\pnseclvl1\\pnuc"
    "rm\\pnstart1\\pnindent720\\pnhang {\\pntxta .}}\\pard\\plain \\qc \\li0\\ri0\\nowidctlpar\\wrapdefault\\aspa"
    "lpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\fs21\\lang1033\\langfe2052\\kerning2\\loch\\af0\\hich\\"
    "af0\\dbch\\af13\\cgrid\\langnp1033\\langfenp2052 {\\b\\fs32\\insrsid123 \\loch\\af13\\hich\\af13\\dbch\\af13 \\"
    "'d7\\'ca\\'b2\\'fa\\'c6\\'c0\\'b9\\'c0\\'b1\\'a8\\'b8\\'e6}{\\insrsid123 \\par }\\pard \\qj \\li0\\ri0\\nowidctlpa"
    "r\\wrapdefault\\itap0 {\\insrsid123 \\hich\\af13\\dbch\\af13\\loch\\f13 \\'ce\\'af\\'cd\\'d0\\'b7\\'bd\\'a3\\'ba}"
    "{\\cf3\\protect\\insrsid123 \\hich\\af13\\dbch\\af13\\loch\\f13  \\{_\\'ce\\'af\\'cd\\'d0\\'b7\\'bd_\\} }{\\insrsi"
    "d123 \\par }{\\listtext\\pard\\plain \\f0\\fs21 \\hich\\af0\\dbch\\af13\\loch\\f0 1.\\tab}\\pard \\qj \\fi-360\\l"
    "i360\\ls1 {\\hich\\af13\\dbch\\af13\\loch\\f13 \\'b5\\'da\\'d2\\'bb}{\\par }\\pard {\\uc2\\u8220\\'a1\\'b0\\'d2\\'f"
    "d\\'ba\\'c5\\u8221\\'a1\\'b1 \\u8364\\'80 x}{\\par }\\trowd \\trgaph108\\trleft-108\\cellx2000\\cellx4000\\cel"
    "lx6000\\pard\\intbl {\\'bc\\'d7\\cell }\\pard\\intbl {\\cell }{\\'b1\\'fb\\cell }\\pard\\intbl {\\trowd \\cellx"
    "2000\\cellx4000\\cellx6000\\row }\\pard {\\field{\\*\\fldinst {\\insrsid1  PAGE }}{\\fldrslt {\\lang1024\\n"
    "oproof\\insrsid1 1}}}{\\insrsid1 \\par }{\\*\\bkmkstart a}{\\*\\bkmkend a}\\'bd\\'e1\\'ca\\'f8\\par }";

TEST(RtfRead, TemplateFromAChineseWordProcessor)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(QByteArray(kChineseTemplate)));
    EXPECT_EQ(d.text(), u"资产评估报告\n委托方： {_委托方_} \n1.\t第一\n\u201C引号\u201D \u20ACx\n甲\n\n丙\n1\n结束\n"_qs);
    const int marker = int(d.text().indexOf(u" {_委托方_} "_qs));
    // Nine characters: the two spaces, the braces, the underscores and the three Chinese
    // characters, all inside the protected group.
    d.select(marker, 9);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_EQ(d.selColor(), richedit::CharColor::of(128, 128, 128));
    // Protection must end exactly at the marker: the colon before it and the paragraph end after
    // it stay editable.
    EXPECT_FALSE(d.isProtectedAt(marker - 1));
    EXPECT_FALSE(d.isProtectedAt(marker + 9));
    d.select(0, 2);
    EXPECT_EQ(d.selBold(), true);
    EXPECT_EQ(d.selFontSize(), 16.0);
    EXPECT_EQ(d.selAlignment(), richedit::Alignment::Center);
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(d.textRtf()));
    EXPECT_EQ(again.text(), d.text());
    // The second save is compared with the first, not with the template, whose control words the
    // writer need not repeat.
    EXPECT_EQ(again.textRtf(), d.textRtf());
}

TEST(RtfRead, LoadFileFromDisk)
{
    RichDocument d;
    // A path that cannot be opened is reported by the return value alone.
    EXPECT_FALSE(d.loadFile(u"/nonexistent/x.rtf"_qs));
}

} // namespace

// The reader's own GBK table: a lead byte without a valid partner becomes
// U+FFFD, and an ASCII partner stays a character of its own; a lead byte at
// the end of a run is not dropped.
TEST(RtfCodePages, BrokenGbkPairsKeepTheirAsciiByte)
{
    const QChar bad = QChar::ReplacementCharacter;
    // A second byte below 0x40, such as the space or the line feed, cannot complete a pair, so
    // only the lead byte turns into U+FFFD. 0x40 can, so 0x81 0x40 is the one character U+4E02 and
    // no @ is left. The literals are split before "A" because A is a hex digit and would otherwise
    // be read as part of the \x escape.
    struct Case { QByteArray bytes; QString expected; } cases[] = {
        {QByteArray("\x81 A"), QString(bad) + " A"},
        {QByteArray("\xa1\nX"), QString(bad) + "\nX"},
        {QByteArray("\xff" "A"), QString(bad) + "A"},
        {QByteArray("A\xb0"), "A" + QString(bad)},
        {QByteArray("\xb0\xa1" "A"), QString::fromUtf8("\u554A") + "A"},
        {QByteArray("\x81\x40" "Z"), QString(QChar(0x4E02)) + "Z"},
    };
    // Calls the decoder directly, without the reader around it, and prints the bytes as hex on a
    // failure because they are not valid text.
    for (const Case &c : cases)
        EXPECT_EQ(richedit::codepage::decode(richedit::codepage::Gbk, c.bytes.constData(), c.bytes.size()), c.expected)
            << c.bytes.toHex().constData();
}
