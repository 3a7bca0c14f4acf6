// Damaged files (as the fuzz target finds them) give the same text after a
// save and reload, and a second save gives the bytes of the first.
#include "platform/richedit/rich_document.h"

#include <gtest/gtest.h>

using richedit::RichDocument;

namespace {

TEST(RoundTrip, DamagedFilesKeepTheirTextThroughASaveAndReload)
{
    const char *const cases[] = {
        // cells before the first row definition, two of them merged across
        "{\\rtf1 \\cell \\pard\\cell \\cell \\trowd\\clmgf\\cellx1000\\clmrg\\cellx2500 x\\row}",
        // cells merged across in a row made without a definition of its own
        "{\\rtf1 \\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000 a\\cell \\cell b\\cell c\\cell\\row}",
        // a second colour table, in a field kept as read
        "{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\pard a{\\field{\\*\\fldinst PAGE}{\\colortbl;\\red9\\green9\\blue9;}}\\cf1 b\\par}",
        // a minus after a field's flag is text, not the flag's
        "{\\rtf1\\pard a{\\field\\flddirty-{\\*\\fldinst { HYPERLINK \"http://x/\" }}{\\fldrslt b}}c\\par}",
        // a group whose text was shown turns into an unknown destination
        // after a section break
        "{\\rtf1\\pard a\\par{t\\cell x\\sect\\*\\unknown y}z\\par}",
        // the same before the text, where an annotation's mark was kept
        "{\\rtf1{\\fldrslt \\chatn \\*\\bkmkstart z}\\pard a\\par}",
        // a field that starts inside a list item's number and ends after it
        "{\\rtf1\\pard{\\listtext\\ul a{\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}b}c\\par}",
    };
    for (const char *rtf : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(QByteArray(rtf))) << rtf;
        const QByteArray once = doc.textRtf();
        RichDocument again;
        ASSERT_TRUE(again.loadRtf(once)) << rtf;
        EXPECT_EQ(again.text(), doc.text()) << rtf;
        EXPECT_EQ(again.textRtf(), once) << rtf;
    }
}

} // namespace
