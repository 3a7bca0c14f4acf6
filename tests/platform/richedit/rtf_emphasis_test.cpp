// Templates written by other word processors keep the emphasis of every
// word, Latin and Chinese, when they are opened and saved: the saved file,
// read as LibreOffice reads it, shows each word bold, italic and underlined
// as the template did. The templates hold italic, bold and underlined
// Chinese and Latin words, a marker, a table, a header and a footer.
#include "tests/platform/richedit/rtf_emphasis.h"
#include "tests/support/test_env.h"

#include "platform/richedit/rich_document.h"

#include <gtest/gtest.h>

using richedit::RichDocument;
using rtftest::emphasisOf;
using rtftest::EmphasisWord;

namespace {

QByteArray templateFile(const char *name)
{
    return testenv::readFile(testenv::sourceDir() + QStringLiteral("/tests/platform/richedit/templates/") +
                             QString::fromLatin1(name));
}

EmphasisWord find(const QList<EmphasisWord> &words, const QString &text)
{
    for (const EmphasisWord &w : words)
        if (w.text == text)
            return w;
    return EmphasisWord{QStringLiteral("(missing) ") + text, false, {}};
}

struct TemplateCase {
    const char *file;
    const char *writer;
};

class TemplateEmphasis : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateEmphasis, EveryWordKeepsItsEmphasisAfterASave)
{
    const QByteArray original = templateFile(GetParam().file);
    ASSERT_FALSE(original.isEmpty()) << GetParam().file;
    RichDocument doc;
    ASSERT_TRUE(doc.loadRtf(original));
    const QString text = doc.text();
    for (const char *word : {"资产评估报告", "斜体中文", "粗体中文", "下划线中文", "粗斜体", "下划斜", "表格斜体",
                             "表下划线", "普通", "表后。", "{_name_}", "BoldItalic"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;

    const QByteArray saved = doc.textRtf();
    const QList<EmphasisWord> before = emphasisOf(original);
    const QList<EmphasisWord> after = emphasisOf(saved);
    EXPECT_EQ(after, before);

    // the words that carry emphasis, Chinese and Latin, read in the saved file
    const struct {
        const char *word;
        bool eastAsian, bold, italic, underline;
    } expected[] = {
        {"斜体中文", true, false, true, false},  {"italic", false, false, true, false},
        {"粗体中文", true, true, false, false},  {"bold", false, true, false, false},
        {"下划线中文", true, false, false, true}, {"under", false, false, false, true},
        {"粗斜体", true, true, true, false},     {"BoldItalic", false, true, true, false},
        {"下划斜", true, false, true, true},     {"表格斜体", true, false, true, false},
        {"表下划线", true, false, false, true},   {"资产评估报告", true, false, false, false},
        {"页眉斜体", true, false, true, false},   {"页脚粗体", true, true, false, false},
    };
    for (const auto &e : expected) {
        const EmphasisWord w = find(after, QString::fromUtf8(e.word));
        EXPECT_EQ(w, (EmphasisWord{QString::fromUtf8(e.word), e.eastAsian, {e.bold, e.italic, e.underline}}))
            << GetParam().writer;
    }

    // and saving what was saved changes nothing
    RichDocument again;
    ASSERT_TRUE(again.loadRtf(saved));
    EXPECT_EQ(again.text(), text);
    EXPECT_EQ(again.textRtf(), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, TemplateEmphasis,
    ::testing::Values(
        // converted to RTF by LibreOffice Writer: Chinese runs after \dbch,
        // Chinese italic as \dbch\i, Chinese bold as \dbch\ab, \uN text
        TemplateCase{"office_suite_template.rtf", "LibreOffice"},
        // as the common desktop word processors write: \rtlch\fcs1 \ai\af0
        // \ltrch\fcs0 \i ... \hich\af13\dbch\af13\loch\f13 runs, GBK bytes
        TemplateCase{"word_processor_template.rtf", "word processor"},
        // the same with the Chinese runs under the Western \loch\f0 and
        // the Chinese font named by \dbch\af13 only
        TemplateCase{"word_processor_latin_loch.rtf", "word processor, Latin \\loch font"}));

// Chinese bytes under a Western \loch font read as Chinese when \dbch\af
// names a Chinese font, also after a save; Western text and single high
// bytes of the Western font stay as they were.
TEST(TemplateText, GbkPairsUnderAWesternLochFontReadAsChinese)
{
    const char *head = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                       "{\\f13\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}";
    const struct {
        const char *body;
        const char *text;
    } cases[] = {
        // the run prefix the word processors write
        {"\\pard{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\hich\\af0\\dbch\\af13\\loch\\f0 \\'d6\\'d0\\'ce\\'c4}\\par}", "中文"},
        {"\\pard\\loch\\af0\\hich\\af0\\dbch\\af13\\loch\\f0 ab\\'d6\\'d0c\\par}", "ab中c"},
        // a high byte of the Western font alone stays the Western character
        {"\\pard\\hich\\af0\\dbch\\af13\\loch\\f0 caf\\'e9 x\\par}", "café x"},
        // Western letters above ASCII, which the word processors write after \hich
        {"\\pard\\hich\\af0\\dbch\\af13\\loch\\f0 x\\hich\\af0 \\'df\\'e9\\loch\\f0 y\\par}", "xßéy"},
        // without a Chinese font after \dbch the bytes are Western
        {"\\pard\\loch\\f0 \\'d6\\'d0\\par}", "ÖÐ"},
    };
    for (const auto &c : cases) {
        RichDocument doc;
        ASSERT_TRUE(doc.loadRtf(QByteArray(head) + c.body)) << c.body;
        EXPECT_EQ(doc.text(), QString::fromUtf8(c.text) + u'\n') << c.body;
        RichDocument again;
        ASSERT_TRUE(again.loadRtf(doc.textRtf()));
        EXPECT_EQ(again.text(), doc.text()) << c.body;
    }
}

} // namespace
