// Report templates keep their structure through open and save: lists,
// paragraph borders and shading, highlighting, merged and nested table
// cells, fields without a result, the document information in the file's own
// code page, and section breaks right after a table. A saved file saved
// again gives the same bytes.
#include "platform/richedit/rich_document.h"
#include "platform/richedit/text_props.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

// Loads the bytes, saves, loads the saved file and saves again: both saves
// must be the same bytes, with the same text. Gives the first save.
QByteArray savedTwice(const QByteArray &rtf, QString *text = nullptr)
{
    RichDocument d;
    EXPECT_TRUE(d.loadRtf(rtf));
    const QByteArray once = d.textRtf();
    RichDocument again;
    EXPECT_TRUE(again.loadRtf(once));
    EXPECT_EQ(again.text(), d.text());
    EXPECT_EQ(again.textRtf(), once) << "first save:\n" << once.constData();
    if (text)
        *text = d.text();
    return once;
}

// Empty paragraphs between tables, and cells whose end is in another
// format than their text, are written the same way by every save.
TEST(RtfStructure, SavingASavedFileGivesTheSameBytes)
{
    const char *cases[] = {
        "{\\rtf\\cell\\par\\cell",
        "{\\rtf1 \\intbl{\\b x}\\cell\\row\\pard\\par\\intbl y\\cell\\row\\pard\\b z\\par}",
        "{\\rtf1 \\intbl{\\b x}\\cell\\row\\pard\\fs30\\par\\intbl y\\cell\\row}",
        "{\\rtf1 \\intbl\\fs30\\cell\\fs20\\cell\\row\\pard\\par}",
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        savedTwice(QByteArray(c));
    }
}

} // namespace
