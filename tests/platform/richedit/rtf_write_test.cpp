// Writing rich text: the GBK header and font table, escapes, and the round
// trip load - save - load - save as a fixed point with formats kept.
#include "platform/richedit/rich_document.h"
#include "platform/richedit/text_props.h"

#include "tests/support/test_env.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using richedit::Alignment;
using richedit::CharColor;
using richedit::RichDocument;

namespace {

// A document with a bit of everything a template holds.
void buildTemplate(RichDocument &d)
{
    QFont base(u"宋体"_qs);
    base.setPointSizeF(10.5);
    d.setBaseFont(base);
    d.setSelText(u"资产评估报告\n"_qs);
    // Six characters leave out the paragraph end at 6, so that end keeps the base font. The text
    // appended after it takes its format and therefore starts in 宋体 10.5, not in the heading's
    // font.
    d.select(0, 6);
    d.setSelBold(true);
    d.setSelFontSize(16);
    d.setSelFontName(u"黑体"_qs);
    d.setSelAlignment(Alignment::Center);
    // The caret has to go to the end before each append, because setSelText replaces whatever is
    // selected, here the heading.
    d.setSelStart(d.length());
    d.setSelText(u"委托方："_qs);
    // The marker starts at 7 + 4 = 11 and is nine characters long, its two outer spaces included.
    // The tests find it again by its text.
    const int m = d.length();
    d.setSelText(u" {_委托方_} "_qs);
    d.select(m, 9);
    d.setSelColor(CharColor::of(128, 128, 128));
    d.setSelProtected(true);
    d.setSelStart(d.length());
    d.setSelText(u"\nBlack \\ {braces} tab\there"_qs);
    d.select(m + 9, d.length() - m - 9); // typed after the marker (automatic already), made automatic
    d.setSelColor(CharColor::autoColor());
    d.select(d.length() - 4, 4);
    // Black set by hand is not the automatic colour: it needs an entry of its own in the colour
    // table, and the round trip must keep the two apart.
    d.setSelColor(CharColor::of(0, 0, 0));
    d.setSelItalic(true);
    d.setSelUnderline(true);
    d.setSelAlignment(Alignment::Right);
    d.setSelStart(d.length());
    // The smiley lies outside the 16-bit range and so is two UTF-16 units, while é is there as a
    // letter GBK does have.
    d.setSelText(u"\nsmile "_qs + QString::fromUcs4(U"\U0001F600") + u" café €"_qs);
    d.setSelAlignment(Alignment::Justify);
}

TEST(RtfWrite, HeaderAndFontTableInGbk)
{
    RichDocument d;
    buildTemplate(d);
    const QByteArray rtf = d.textRtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936")) << rtf.left(80).constData();
    EXPECT_TRUE(rtf.contains("\\fcharset134 \\'cb\\'ce\\'cc\\'e5;")) << rtf.constData(); // 宋体
    EXPECT_TRUE(rtf.contains("\\fcharset134 \\'ba\\'da\\'cc\\'e5;")); // 黑体
    // The empty first entry is index 0, the automatic colour. Grey and black follow in the order
    // the text first uses them.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue0;}"));
}

TEST(RtfWrite, EscapesOnlyWhatRtfNeeds)
{
    RichDocument d;
    buildTemplate(d);
    const QByteArray rtf = d.textRtf();
    EXPECT_TRUE(rtf.contains("\\{_\\'ce\\'af\\'cd\\'d0\\'b7\\'bd_\\}")) << rtf.constData(); // the marker, GBK pairs
    // In RTF a backslash before an underscore means a non-breaking hyphen, so the marker's
    // underscores must stay bare.
    EXPECT_FALSE(rtf.contains("\\_"));
    EXPECT_TRUE(rtf.contains("Black \\\\ \\{braces\\}"));
    // RTF takes signed 16-bit numbers, one for each surrogate: 0xD83D is 55357 - 65536 = -10179
    // and 0xDE00 is 56832 - 65536 = -8704. The question mark is what a reader without Unicode
    // shows.
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?")); // outside GBK
    EXPECT_TRUE(rtf.contains("caf\\'a8\\'a6"));       // é is in GBK
}

TEST(RtfWrite, RoundTripIsAFixedPointAndKeepsFormats)
{
    RichDocument a;
    buildTemplate(a);
    const QByteArray first = a.textRtf();
    RichDocument b;
    ASSERT_TRUE(b.loadRtf(first));
    EXPECT_EQ(b.text(), a.text());
    const QByteArray second = b.textRtf();
    // Equal bytes need more than equal text: fonts and colours must also get the same numbers
    // again after loading.
    EXPECT_EQ(second, first);

    b.select(0, 6);
    EXPECT_EQ(b.selBold(), true);
    EXPECT_EQ(b.selFontName(), u"黑体"_qs);
    EXPECT_EQ(b.selFontSize(), 16.0);
    EXPECT_EQ(b.selAlignment(), Alignment::Center);
    const int m = int(b.text().indexOf(u" {_"_qs));
    b.select(m, 9);
    EXPECT_EQ(b.selProtected(), true);
    EXPECT_EQ(b.selColor(), CharColor::of(128, 128, 128));
    EXPECT_EQ(b.selFontName(), u"宋体"_qs);
    EXPECT_EQ(b.selFontSize(), 10.5);
    b.select(m + 9, 1); // the paragraph end after the marker is not protected
    EXPECT_FALSE(b.isProtectedAt(m + 9));
    const int h = int(b.text().indexOf(u"here"_qs));
    b.select(h, 4);
    EXPECT_EQ(b.selColor(), CharColor::of(0, 0, 0));
    EXPECT_EQ(b.selItalic(), true);
    EXPECT_EQ(b.selUnderline(), true);
    EXPECT_EQ(b.selAlignment(), Alignment::Right);
    // Five before "here" is the space in front of "tab", which was made automatic and must not
    // come back as black.
    b.select(h - 5, 1);
    EXPECT_EQ(b.selColor(), CharColor::autoColor());
    b.setSelStart(b.length());
    EXPECT_EQ(b.selAlignment(), std::nullopt); // justified: no state of the editor's
    // The editor's own value cannot tell justified from mixed, so the block format is asked. The
    // mask drops the vertical flags.
    EXPECT_EQ(b.document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

TEST(RtfWrite, ForeignFileReachesAFixedPointAfterOneSave)
{
    const QByteArray foreign =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\froman\\fcharset0 Times;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\*\\generator x;}"
        "\\viewkind4\\uc1\\pard\\qc\\f0\\fs32 \xc6\xc0\\'b9\\'c0\\u25253?\\par"
        "\\pard\\li720\\tx1440\\f1\\fs20 left {\\b\\cf1 red bold}\\tab {\\ul\\i under}\\line next\\par"
        "\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row"
        "{\\pict\\pngblip\\picw1\\pich1 89504e47}\\page after\\par}";
    RichDocument a;
    ASSERT_TRUE(a.loadRtf(foreign));
    // Each cell end reads as a paragraph end, \line as U+2028 inside its paragraph, and the
    // picture as one object character.
    EXPECT_EQ(a.text(), u"评估报\nleft red bold\tunder\u2028next\na\nb\n\uFFFC\nafter\n"_qs);
    // The first save may differ from the foreign bytes, so only the second save is compared, with
    // the first.
    const QByteArray first = a.textRtf();
    RichDocument b;
    ASSERT_TRUE(b.loadRtf(first));
    EXPECT_EQ(b.text(), a.text());
    EXPECT_EQ(b.textRtf(), first);
    EXPECT_TRUE(first.contains("{\\pict\\pngblip\\picw1\\pich1 89504e47}"));
    EXPECT_TRUE(first.contains("\\page"));
}

TEST(RtfWrite, SaveAndLoadFiles)
{
    const QString dir = testenv::freshDir(u"rtf-files"_qs);
    RichDocument a;
    buildTemplate(a);
    ASSERT_TRUE(a.saveFile(dir + u"/模板.rtf"_qs));
    RichDocument b;
    ASSERT_TRUE(b.loadFile(dir + u"/模板.rtf"_qs));
    EXPECT_EQ(b.text(), a.text());
    QString error;
    // The folder does not exist, so the save must return false and fill in the message.
    EXPECT_FALSE(a.saveFile(dir + u"/no/such/folder/x.rtf"_qs, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RtfWrite, EmptyDocument)
{
    RichDocument a;
    const QByteArray rtf = a.textRtf();
    RichDocument b;
    ASSERT_TRUE(b.loadRtf(rtf));
    // A paragraph end too many in the saved file would show here as "\n".
    EXPECT_EQ(b.text(), QString());
    EXPECT_EQ(b.textRtf(), rtf);
}

} // namespace
