// A template opened and saved without edits stays whole: its tables are
// tables, and what the box does not show (page set-up, headers, footers,
// styles, document information) is written back as it was read, still
// naming the fonts and colours it named.
#include "tests/platform/richedit/rtf_groups.h"

#include "platform/richedit/rich_document.h"
#include "platform/richedit/text_props.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

// A template as a newer Chinese word processor writes it (abridged): page
// set-up, a header with the Chinese font, a footer with a page field, a
// bordered table of two rows with a marker in a cell, a picture.
const char kTemplate[] =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg936\\uc2\\adeff0\\deff0\\stshfdbch13\\stshfloch0\\deflang1033\\deflangfe2052"
    "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
    "{\\f13\\fnil\\fcharset134\\fprq2{\\*\\panose 02010600030101010101}\\'cb\\'ce\\'cc\\'e5{\\*\\falt SimSun};}"
    "{\\f14\\fmodern\\fcharset134\\fprq1 \\'ba\\'da\\'cc\\'e5;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red128\\green128\\blue128;}"
    "{\\stylesheet{\\qj \\li0\\ri0\\nowidctlpar\\fs21\\lang1033\\langfe2052\\kerning2\\loch\\f0\\hich\\af0\\dbch\\af13 \\snext0 Normal;}"
    "{\\s15\\qc \\li0\\ri0\\fs18 \\sbasedon0 \\snext15 header;}}"
    "{\\info{\\title \\'b1\\'a8\\'b8\\'e6}{\\author x}{\\creatim\\yr2008\\mo5\\dy6\\hr9\\min30}}"
    "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\gutter0 \\ftnbj\\aenddoc\\formshade"
    "\\sectd \\linex0\\headery851\\footery992\\colsx425\\endnhere\\sectlinegrid312\\sectspecifyl\\titlepg"
    "{\\header \\pard\\plain \\s15\\qc \\fs18 {\\cf2\\hich\\af13\\dbch\\af13\\loch\\f13 \\'d7\\'ca\\'b2\\'fa\\'c6\\'c0\\'b9\\'c0\\par }}"
    "{\\footer \\pard\\plain \\qc \\fs18 {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {1}}}{\\par }}"
    "\\pard\\plain \\qc \\li0\\ri0\\nowidctlpar\\fs21\\loch\\af0\\hich\\af0\\dbch\\af13 "
    "{\\b\\f14\\fs32 \\'b1\\'a8\\'b8\\'e6}{\\par }"
    "\\trowd \\irow0\\irowband0\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
    "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth2840 \\cellx2732"
    "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clcbpat3\\cltxlrtb\\clftsWidth3\\clwWidth5680 \\cellx8412"
    "\\pard\\plain \\qj \\intbl\\fs21 {\\f13 \\'ce\\'af\\'cd\\'d0\\'b7\\'bd\\cell }"
    "{\\cf3\\protect\\f13  \\{_\\'ce\\'af\\'cd\\'d0\\'b7\\'bd_\\} \\cell }"
    "\\pard\\plain \\intbl {\\trowd \\irow0\\irowband0\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
    "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth2840 \\cellx2732"
    "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clcbpat3\\cltxlrtb\\clftsWidth3\\clwWidth5680 \\cellx8412\\row }"
    "\\trowd \\irow1\\irowband1\\lastrow \\ts11\\trgaph108\\trleft-108\\cellx2732\\cellx8412"
    "\\pard\\plain \\qj \\intbl\\fs21 {\\f13 \\'c8\\'d5\\'c6\\'da\\cell }{\\f13 2008\\par }{\\f13 \\'c4\\'ea\\cell }"
    "\\pard\\plain \\intbl {\\trowd \\irow1\\irowband1\\lastrow \\ts11\\trgaph108\\trleft-108\\cellx2732\\cellx8412\\row }"
    "\\pard\\plain \\qj \\fs21 {\\f13 \\'bd\\'e1\\'ca\\'f8}{\\*\\shppict{\\pict\\pngblip\\picw1\\pich1 89504e47}}{\\par }}";

using rtftest::groupAt;

QTextTable *onlyTable(const RichDocument &d)
{
    const QList<QTextFrame *> frames = d.document()->rootFrame()->childFrames();
    return frames.size() == 1 ? qobject_cast<QTextTable *>(frames.first()) : nullptr;
}

QString cellText(const RichDocument &d, QTextTable *t, int r, int c)
{
    QTextCursor cur(d.document());
    cur.setPosition(t->cellAt(r, c).firstPosition());
    cur.setPosition(t->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
    return cur.selectedText();
}

// The name the font table of a file gives a font index.
QByteArray fontEntry(const QByteArray &rtf, int index)
{
    return groupAt(groupAt(rtf, "{\\fonttbl"), "{\\f" + QByteArray::number(index) + "\\");
}

TEST(RtfTemplate, OpenAndSaveKeepsWhatIsNotShown)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(QByteArray(kTemplate)));
    const QByteArray saved = d.textRtf();
    // headers, footers, styles and document information: as read
    for (const char *start : {"{\\header", "{\\footer", "{\\stylesheet", "{\\info"}) {
        const QByteArray original = groupAt(kTemplate, start);
        ASSERT_FALSE(original.isEmpty()) << start;
        EXPECT_EQ(groupAt(saved, start), original) << start;
    }
    // page and section set-up
    EXPECT_TRUE(saved.contains("\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\gutter0")) << saved.constData();
    EXPECT_TRUE(saved.contains("\\headery851\\footery992"));
    EXPECT_TRUE(saved.contains("\\titlepg"));
    // what the header names still is what it named: font 13 宋体, colour 2 blue
    EXPECT_TRUE(fontEntry(saved, 13).contains("\\fcharset134") && fontEntry(saved, 13).contains("\\'cb\\'ce\\'cc\\'e5;"))
        << fontEntry(saved, 13).constData();
    const QByteArray colors = groupAt(saved, "{\\colortbl");
    EXPECT_TRUE(colors.startsWith("{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red128\\green128\\blue128;"))
        << colors.constData();
    // the saved file reads back to the same text and saves to the same bytes
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    EXPECT_EQ(again.text(), d.text());
    EXPECT_EQ(again.textRtf(), saved);
}

TEST(RtfTemplate, TablesStayTables)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(QByteArray(kTemplate)));
    QTextTable *t = onlyTable(d);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rows(), 2);
    ASSERT_EQ(t->columns(), 2);
    EXPECT_EQ(cellText(d, t, 0, 0), u"委托方"_qs);
    EXPECT_EQ(cellText(d, t, 0, 1), u" {_委托方_} "_qs);
    EXPECT_EQ(cellText(d, t, 1, 0), u"日期"_qs);
    EXPECT_EQ(cellText(d, t, 1, 1), u"2008\u2029年"_qs);
    EXPECT_EQ(d.text(), u"报告\n委托方\n {_委托方_} \n日期\n2008\n年\n结束\uFFFC\n"_qs);

    const QByteArray saved = d.textRtf();
    // each row with its definition as read (borders, shading, widths), its
    // cells and its end
    EXPECT_TRUE(saved.contains("\\trowd \\irow0\\irowband0\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 "
                               "\\trbrdrl\\brdrs\\brdrw10 \\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 "
                               "\\cltxlrtb\\clftsWidth3\\clwWidth2840 \\cellx2732\\clvertalt\\clbrdrt\\brdrs\\brdrw10 "
                               "\\clcbpat3\\cltxlrtb\\clftsWidth3\\clwWidth5680 \\cellx8412"))
        << saved.constData();
    EXPECT_EQ(saved.count("\\trowd"), 2);
    EXPECT_EQ(saved.count("\\cell") - saved.count("\\cellx"), 4);
    EXPECT_EQ(saved.count("\\row"), 2);
    EXPECT_EQ(saved.count("\\intbl"), 5); // one per paragraph in a cell

    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    QTextTable *t2 = onlyTable(again);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->rows(), 2);
    EXPECT_EQ(t2->columns(), 2);
    EXPECT_EQ(cellText(again, t2, 1, 1), u"2008\u2029年"_qs);
}

TEST(RtfTemplate, MarkerInATableStaysProtectedAndIsWrittenAsProtect)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(QByteArray(kTemplate)));
    const int m = int(d.text().indexOf(u" {_委托方_} "_qs));
    ASSERT_GE(m, 0);
    d.select(m, 9);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_EQ(d.selColor(), richedit::CharColor::of(128, 128, 128));
    const QByteArray saved = d.textRtf();
    const qsizetype at = saved.indexOf("\\{_\\'ce\\'af\\'cd\\'d0\\'b7\\'bd_\\}");
    ASSERT_GE(at, 0);
    const qsizetype protect = saved.lastIndexOf("\\protect", at);
    ASSERT_GE(protect, 0);
    EXPECT_NE(saved.mid(protect, 9), "\\protect0");
    EXPECT_TRUE(saved.indexOf("\\protect0", at) > at);
    // report production replaces the marker in its cell
    d.select(m, 9);
    d.setSelProtected(false);
    ASSERT_TRUE(d.setSelText(u"某公司"_qs));
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(d.textRtf()));
    QTextTable *t = onlyTable(again);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cellText(again, t, 0, 1), u"某公司"_qs);
    EXPECT_EQ(cellText(again, t, 0, 0), u"委托方"_qs);
}

// A row with fewer cells than the table keeps its own cells; an empty cell
// the toolkit adds to fill the table is not written.
TEST(RtfTemplate, RowsKeepTheirOwnCellCount)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}"
                           "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
                           "\\trowd\\cellx3000\\pard\\intbl wide\\cell\\row\\pard after\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    QTextTable *t = onlyTable(d);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columns(), 3);
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(saved.contains("\\trowd\\cellx3000")) << saved.constData();
    EXPECT_EQ(saved.count("\\cell") - saved.count("\\cellx"), 4);
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    EXPECT_EQ(again.textRtf(), saved);
}

// A table that starts the document gains no empty paragraph before it.
TEST(RtfTemplate, TableAtTheStart)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}"
                           "\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard b\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    const QByteArray saved = d.textRtf();
    const qsizetype body = saved.indexOf("\\uc1");
    ASSERT_GE(body, 0);
    EXPECT_FALSE(saved.mid(body, saved.indexOf("\\trowd") - body).contains("\\par")) << saved.constData();
}

// Fonts added by editing take numbers the file's font table leaves free.
TEST(RtfTemplate, NewFontsDoNotTakeTheNumbersOfKeptOnes)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(QByteArray(kTemplate)));
    d.setSelStart(0);
    d.select(0, 2);
    ASSERT_TRUE(d.setSelFontName(u"楷体"_qs));
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(fontEntry(saved, 13).contains("\\'cb\\'ce\\'cc\\'e5;"));
    EXPECT_TRUE(fontEntry(saved, 14).contains("\\'ba\\'da\\'cc\\'e5;"));
    EXPECT_TRUE(fontEntry(saved, 15).contains("\\'bf\\'ac\\'cc\\'e5;")) << groupAt(saved, "{\\fonttbl").constData();
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    again.select(0, 2);
    EXPECT_EQ(again.selFontName(), u"楷体"_qs);
    again.select(2, 0);
    EXPECT_EQ(groupAt(saved, "{\\header"), groupAt(kTemplate, "{\\header"));
}

} // namespace

namespace {

// Footnotes are not shown but their numbers are; saving writes each number
// back as the footnote's mark with its footnote, the tenth one included.
TEST(RtfTemplate, FootnotesSurviveOpenAndSave)
{
    QByteArray body;
    for (int k = 1; k <= 10; ++k)
        body += "w" + QByteArray::number(k) + "{\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} note " +
                QByteArray::number(k) + "}";
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}" + body + " end\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    EXPECT_TRUE(d.text().startsWith(u"w11w22w33"_qs)) << d.text().toStdString();
    EXPECT_TRUE(d.text().contains(u"w1010 end"_qs));
    const QByteArray saved = d.textRtf();
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(saved.count("{\\footnote\\pard\\plain {\\super\\chftn} note " + QByteArray::number(k) + "}"), 1) << k;
    EXPECT_EQ(saved.count("\\chftn"), 20);
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    EXPECT_EQ(again.text(), d.text());
    EXPECT_EQ(again.textRtf(), saved);
    // two footnote numbers side by side stay two footnotes, even with the same text
    ASSERT_TRUE(d.loadRtf("{\\rtf1\\ansi\\ansicpg936 a{\\super\\chftn}{\\footnote x}{\\super\\chftn}{\\footnote x}b}"));
    EXPECT_EQ(d.text(), u"a12b"_qs);
    EXPECT_EQ(d.textRtf().count("\\chftn"), 2);
    EXPECT_EQ(d.textRtf().count("{\\footnote"), 2);
    // typing after a number adds text, not another footnote
    again.setSelStart(2);
    ASSERT_TRUE(again.setSelText(u"x"_qs));
    EXPECT_EQ(again.textRtf().count("\\chftn"), 20);
}

} // namespace

namespace {

// A section break keeps the set-up of the section it starts: its page, its
// own header and footer, the kind of break.
TEST(RtfTemplate, SectionsKeepTheirSetUp)
{
    const QByteArray second = "\\sectd \\lndscpsxn\\pgwsxn16838\\pghsxn11906{\\header \\pard\\plain \\qc B\\par }"
                              "{\\footer \\pard\\plain \\qr F\\par }";
    const QByteArray third = "\\sectd \\sbknone\\cols2";
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 x;}}"
                           "\\paperw11906\\paperh16838{\\header \\pard\\plain A\\par }\\pard first\\par\\sect " +
                           second + "\\pard\\plain second\\par\\sect " + third + "\\pard\\plain third\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    EXPECT_EQ(d.text(), u"first\n\nsecond\n\nthird\n"_qs);
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(saved.contains("{\\header \\pard\\plain A\\par }")) << saved.constData();
    const qsizetype s2 = saved.indexOf("\\sect\r\n" + second);
    const qsizetype s3 = saved.indexOf("\\sect\r\n" + third);
    ASSERT_GE(s2, 0) << saved.constData();
    ASSERT_GT(s3, s2);
    EXPECT_GT(saved.indexOf("second"), s2);
    EXPECT_LT(saved.indexOf("second"), s3);
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    EXPECT_EQ(again.text(), d.text());
    EXPECT_EQ(again.textRtf(), saved);
}

} // namespace

namespace {

// A Western file's fonts keep saying their code page when the saved file
// declares GBK, so that the kept header still reads as it did.
TEST(RtfTemplate, KeptFontsKeepTheirCodePage)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset13 Odd;}}"
                           "{\\header \\pard\\f0 caf\\'e9\\f1 na\\'efve\\par}\\pard x\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(saved.contains("{\\f0\\fnil\\fcharset0 Arial;}")) << saved.constData();
    EXPECT_TRUE(saved.contains("{\\f1\\fnil\\fcharset0 Odd;}")) << saved.constData();
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    EXPECT_EQ(again.textRtf(), saved);
}

} // namespace
