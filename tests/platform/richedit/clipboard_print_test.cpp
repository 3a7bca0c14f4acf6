// Clipboard as rich text and plain text, and printing to a PDF file.
#include "platform/richedit/rich_document.h"

#include "tests/support/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QPrinter>

#include <gtest/gtest.h>

using richedit::CharColor;
using richedit::RichDocument;

namespace {

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clipboard is shared by the whole process and outlives a test, so it is emptied here;
        // otherwise a test could pass on what an earlier one copied.
        QApplication::clipboard()->clear();
        d.setText(u"评估 {_name_} 值\n"_qs);
        // 评估 is at 0-1, the marker with its two blanks at 2-11, 值 at 12 and the paragraph end at
        // 13. The marker is built by hand from grey and protection, without insertMarker.
        d.select(2, 10);
        d.setSelColor(CharColor::of(128, 128, 128));
        d.setSelProtected(true);
    }
    RichDocument d;
};

TEST_F(Clipboard, CopyPutsRichAndPlainText)
{
    // Positions 0-12 leave out the final paragraph end, so the plain text expected below has no
    // newline.
    d.select(0, 13);
    ASSERT_TRUE(d.copy());
    const QMimeData *m = QApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->hasFormat(u"text/rtf"_qs));
    EXPECT_TRUE(m->hasFormat(u"application/rtf"_qs));
    EXPECT_TRUE(m->data(u"text/rtf"_qs).startsWith("{\\rtf1\\ansi\\ansicpg936"));
    EXPECT_EQ(m->text(), u"评估 {_name_} 值"_qs);
    EXPECT_TRUE(RichDocument::clipboardHasRtf());
}

TEST_F(Clipboard, PastedMarkerStaysGreyAndProtected)
{
    d.select(2, 10);
    ASSERT_TRUE(d.copy());
    // The caret goes to 14, behind the paragraph end, so the pasted marker covers 14-23. The
    // search below starts at 12 to pass over the first marker at 2.
    d.setSelStart(d.length());
    ASSERT_TRUE(d.paste());
    EXPECT_EQ(d.text(), u"评估 {_name_} 值\n {_name_} "_qs);
    d.select(14, 10);
    EXPECT_EQ(d.selProtected(), true);
    EXPECT_EQ(d.selColor(), CharColor::of(128, 128, 128));
    // and the pasted copy is a marker like any other: find and replace it
    EXPECT_EQ(d.find(u" {_name_} "_qs, 12, -1, richedit::FindMatchCase), 14);
    d.setSelProtected(false);
    EXPECT_TRUE(d.setSelText(u"v"_qs));
    EXPECT_EQ(d.text(), u"评估 {_name_} 值\nv"_qs);
}

TEST_F(Clipboard, PlainTextPastesWithTheTypingFormat)
{
    // Plain text replaces everything on the clipboard, so no rich text is left on offer, and the
    // "\r\n" must arrive as one paragraph end.
    QApplication::clipboard()->setText(u"a\r\nb"_qs);
    EXPECT_FALSE(RichDocument::clipboardHasRtf());
    d.setSelStart(0);
    ASSERT_TRUE(d.paste());
    EXPECT_EQ(d.text(), u"a\nb评估 {_name_} 值\n"_qs);
}

TEST_F(Clipboard, CutRemovesPlainText)
{
    d.select(0, 2);
    ASSERT_TRUE(d.cut());
    EXPECT_EQ(d.text(), u" {_name_} 值\n"_qs);
    EXPECT_EQ(QApplication::clipboard()->text(), u"评估"_qs);
}

TEST(Print, WholeDocumentToPdfKeepsTheSelection)
{
    const QString dir = testenv::freshDir(u"print"_qs);
    RichDocument d;
    d.setText(u"资产评估报告\n第二段"_qs);
    // The selection is neither empty nor at the start, so a print that reset or widened it would
    // show in the checks at the end.
    d.select(1, 2);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir + u"/out.pdf"_qs);
    ASSERT_TRUE(d.print(&printer));
    const QFileInfo info(dir + u"/out.pdf"_qs);
    EXPECT_TRUE(info.exists());
    EXPECT_GT(info.size(), 0);
    EXPECT_EQ(d.selStart(), 1);
    EXPECT_EQ(d.selLength(), 2);
}

TEST(Print, SelectionAlone)
{
    const QString dir = testenv::freshDir(u"print-selection"_qs);
    RichDocument d;
    d.setText(u"资产评估报告\n第二段"_qs);
    // Six characters are exactly the first paragraph, without its paragraph end.
    d.select(0, 6);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir + u"/part.pdf"_qs);
    ASSERT_TRUE(d.selPrint(&printer));
    EXPECT_GT(QFileInfo(dir + u"/part.pdf"_qs).size(), 0);
    EXPECT_FALSE(d.print(nullptr));
}

} // namespace
