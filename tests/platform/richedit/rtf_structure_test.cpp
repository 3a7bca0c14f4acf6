// Report templates keep their structure through open and save: lists,
// paragraph borders and shading, highlighting, merged and nested table
// cells, fields without a result, the document information in the file's own
// code page, and section breaks right after a table. A saved file saved
// again gives the same bytes.
#include "tests/platform/richedit/rtf_groups.h"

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

// The pieces occur in the bytes, each after the one before.
::testing::AssertionResult inOrder(const QByteArray &bytes, std::initializer_list<QByteArray> pieces)
{
    qsizetype at = 0;
    for (const QByteArray &p : pieces) {
        const qsizetype k = bytes.indexOf(p, at);
        if (k < 0)
            return ::testing::AssertionFailure() << "missing or out of order: " << p.constData() << "\nin: " << bytes.constData();
        at = k + p.size();
    }
    return ::testing::AssertionSuccess();
}

using rtftest::groupAt;

// The paragraph of the saved file that holds the text: from its \pard to
// its end.
QByteArray paragraphOf(const QByteArray &rtf, const QByteArray &text)
{
    const qsizetype at = rtf.indexOf(text);
    if (at < 0)
        return QByteArray();
    const qsizetype from = rtf.lastIndexOf("\\pard", at);
    qsizetype to = rtf.indexOf("\\par", at);
    while (to >= 0 && rtf.mid(to, 5) == "\\pard")
        to = rtf.indexOf("\\par", to + 1);
    return rtf.mid(from, (to < 0 ? rtf.size() : to) - from);
}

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

// Empty paragraphs between tables, cells whose end is in another format than
// their text, cells ending in an empty paragraph: written the same way by
// every save.
TEST(RtfStructure, SavingASavedFileGivesTheSameBytes)
{
    const char *cases[] = {
        "{\\rtf\\cell\\par\\cell",
        "{\\rtf1 \\intbl{\\b x}\\cell\\row\\pard\\par\\intbl y\\cell\\row\\pard\\b z\\par}",
        "{\\rtf1 \\intbl{\\b x}\\cell\\row\\pard\\fs30\\par\\intbl y\\cell\\row}",
        "{\\rtf1 \\intbl\\fs30\\cell\\fs20\\cell\\row\\pard\\par}",
        // a cell that ends in an empty paragraph after another
        "{\\rtf1\\intbl A\\par\\par\\cell\\row}",
        "{\\rtf1\\intbl\\page\\par\\cell",
        // paragraphs of nested tables whose cells never end
        "{\\rtf1\\intbl\\itap3\\par\\cell",
        "{\\rtf1\\par\\intbl\\sect\\par\\nestcell\\cell",
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        savedTwice(QByteArray(c));
    }
}

// Lists as a word processor writes them: the list definitions in the
// header, each item with its list and level and its number for readers
// without lists.
const char kLists[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fnil\\fcharset2 Symbol;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}"
    "{\\levelnumbers;}\\f1\\fi-360\\li720}\\listid100}"
    "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
    "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid200}}"
    "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid200\\listoverridecount0\\ls2}}"
    "{\\listtext\\pard\\plain\\f1\\fs24 \\u61623\\'b7\\tab}\\pard\\fi-360\\li720\\ls1\\ilvl0 first bullet\\par "
    "{\\listtext\\pard\\plain\\fs24 1.\\tab}\\pard\\fi-360\\li720\\ls2\\ilvl0 one\\par "
    "{\\listtext\\pard\\plain\\fs24 a)\\tab}\\pard\\fi-360\\li1440\\ls2\\ilvl1 {\\b sub} item\\par "
    "{\\pntext\\f1\\'b7\\tab}\\pard{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}\\fi-360\\li360 old style\\par "
    "\\pard after\\par}";

TEST(RtfStructure, ListItemsStayListItems)
{
    QString text;
    const QByteArray saved = savedTwice(kLists, &text);
    // the numbers are shown as they were written, bullets as bullets
    EXPECT_EQ(text, u"\u2022\tfirst bullet\n1.\tone\na)\tsub item\n\u2022\told style\nafter\n"_qs);
    // the definitions are kept
    for (const char *start : {"{\\*\\listtable", "{\\*\\listoverridetable"})
        EXPECT_EQ(groupAt(saved, start), groupAt(kLists, start)) << start;
    struct Item {
        QByteArray text;
        QByteArray list;   // list and level of its paragraph
        QByteArray number; // the group of its number
    };
    const Item items[] = {
        {"first bullet", "\\ls1\\ilvl0", "{\\listtext"},
        {"one", "\\ls2\\ilvl0", "{\\listtext 1.\\tab}"},
        {"sub", "\\ls2\\ilvl1", "{\\listtext a)\\tab}"},
    };
    for (const Item &item : items) {
        SCOPED_TRACE(item.text.constData());
        const QByteArray para = paragraphOf(saved, item.text);
        EXPECT_TRUE(para.contains(item.list)) << para.constData();
        EXPECT_TRUE(inOrder(para, {item.number, item.text}));
        // the number is not also written as text of the item
        EXPECT_EQ(para.count("\\tab"), 1) << para.constData();
    }
    EXPECT_TRUE(groupAt(saved, "{\\listtext").contains("\\u8226?"));
    // the older kind: its number and its paragraph numbering
    EXPECT_TRUE(inOrder(paragraphOf(saved, "old style"), {"{\\pntext", "\\tab}", "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}", "old style"}));
    // a paragraph after the list is no item
    const QByteArray after = paragraphOf(saved, "after");
    EXPECT_FALSE(after.contains("\\ls")) << after.constData();
    EXPECT_FALSE(after.contains("\\ilvl"));
}

TEST(RtfStructure, NumbersTypedIntoAndAroundStayApart)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(kLists));
    // text typed at the start of an item's text is the item's, not its number's
    const int at = int(d.text().indexOf(u"one"_qs));
    d.setSelStart(at);
    ASSERT_TRUE(d.setSelText(u"X"_qs));
    const QByteArray saved = d.textRtf();
    EXPECT_TRUE(inOrder(paragraphOf(saved, "Xone"), {"{\\listtext 1.\\tab}", "Xone"})) << saved.constData();
}

// Highlighted text shows its colour as background and keeps it on save.
TEST(RtfStructure, HighlightingIsShownAndKept)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255\\blue0;\\red0\\green255\\blue0;}"
                           "\\pard a{\\highlight1 yellow}b{\\highlight2 green\\highlight0 none}\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    ASSERT_EQ(d.text(), u"ayellowbgreennone\n"_qs);
    struct Shown {
        int pos;
        QColor background; // invalid: none
    };
    const Shown shown[] = {{0, QColor()}, {1, QColor(255, 255, 0)}, {7, QColor()}, {8, QColor(0, 255, 0)}, {13, QColor()}};
    for (const Shown &s : shown) {
        SCOPED_TRACE(s.pos);
        const QTextCharFormat f = d.charFormatAt(s.pos);
        if (s.background.isValid())
            EXPECT_EQ(f.background().color(), s.background);
        else
            EXPECT_EQ(f.background().style(), Qt::NoBrush);
    }
    const QByteArray saved = savedTwice(rtf);
    EXPECT_TRUE(inOrder(saved, {"a", "\\highlight1 yellow", "\\highlight0 b", "\\highlight2 green", "\\highlight0 none"}))
        << saved.constData();
    EXPECT_TRUE(groupAt(saved, "{\\colortbl").startsWith("{\\colortbl ;\\red255\\green255\\blue0;\\red0\\green255\\blue0;"));
}

// Paragraph borders and shading as word processors write them: kept on the
// paragraph they belong to, and not taken for those of a table's cells.
TEST(RtfStructure, ParagraphBordersAndShadingAreKept)
{
    struct Case {
        const char *name;
        QByteArray body;  // the paragraph's formats, then its text "boxed"
        QByteArray kept;  // written back in the saved paragraph
    };
    const Case cases[] = {
        {"top and bottom", "\\brdrt\\brdrs\\brdrw10\\brsp20 \\brdrb\\brdrdb\\brdrw15\\brdrcf1 ",
         "\\brdrt\\brdrs\\brdrw10\\brsp20\\brdrb\\brdrdb\\brdrw15\\brdrcf1"},
        {"box", "\\box\\brdrdot\\brdrw10\\brsp40 ", "\\box\\brdrdot\\brdrw10\\brsp40"},
        {"left and right", "\\brdrl\\brdrth\\brdrw30 \\brdrr\\brdrs\\brdrw5 ", "\\brdrl\\brdrth\\brdrw30\\brdrr\\brdrs\\brdrw5"},
        {"shading", "\\shading2500\\cfpat1\\cbpat2 ", "\\shading2500\\cfpat1\\cbpat2"},
        {"pattern", "\\bgdkcross\\cfpat1 ", "\\bgdkcross\\cfpat1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                               "\\pard\\li100 " + c.body + "boxed\\par\\pard plain\\par}";
        const QByteArray saved = savedTwice(rtf);
        EXPECT_TRUE(paragraphOf(saved, "boxed").contains(c.kept)) << saved.constData();
        EXPECT_FALSE(paragraphOf(saved, "plain").contains("\\brdr")) << saved.constData();
        EXPECT_FALSE(paragraphOf(saved, "plain").contains("pat"));
    }
    // cell borders of a row stay in the row; a bordered paragraph in a cell keeps its own
    const QByteArray table = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                             "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10 \\cellx2000"
                             "\\pard\\intbl\\brdrb\\brdrs\\brdrw20 cell\\cell\\row\\pard after\\par}";
    const QByteArray saved = savedTwice(table);
    EXPECT_TRUE(saved.contains("\\clbrdrt\\brdrs\\brdrw10 \\cellx2000")) << saved.constData();
    const QByteArray cell = paragraphOf(saved, " cell\\cell");
    EXPECT_TRUE(cell.contains("\\brdrb\\brdrs\\brdrw20")) << cell.constData();
    EXPECT_FALSE(cell.contains("\\brdrw10")) << cell.constData();
}

QTextTable *firstTable(const RichDocument &d)
{
    for (QTextFrame *f : d.document()->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

QString cellText(const RichDocument &d, const QTextTableCell &cell)
{
    QTextCursor cur(d.document());
    cur.setPosition(cell.firstPosition());
    cur.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return cur.selectedText();
}

// Cells merged across and down are shown merged and written back as the
// rows they were: every row with all its cells, the merges in its definition.
TEST(RtfStructure, MergedCellsAreShownMergedAndKept)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
        "\\trowd\\trgaph108\\clmgf\\cellx2000\\clmrg\\cellx4000\\cellx6000"
        "\\pard\\intbl wide\\cell\\pard\\intbl\\cell\\pard\\intbl right\\cell\\row "
        "\\trowd\\trgaph108\\clvmgf\\cellx2000\\cellx4000\\clvmgf\\cellx6000"
        "\\pard\\intbl down\\cell\\pard\\intbl b2\\cell\\pard\\intbl tall\\cell\\row "
        "\\trowd\\trgaph108\\clvmrg\\cellx2000\\cellx4000\\clvmrg\\cellx6000"
        "\\pard\\intbl\\cell\\pard\\intbl c2\\cell\\pard\\intbl\\cell\\row "
        "\\trowd\\trgaph108\\clvmrg\\cellx2000\\cellx4000\\clvmrg\\cellx6000"
        "\\pard\\intbl\\cell\\pard\\intbl d2\\cell\\pard\\intbl kept\\cell\\row "
        "\\pard after\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    QTextTable *t = firstTable(d);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rows(), 4);
    ASSERT_EQ(t->columns(), 3);
    struct Shown {
        int row, column;
        int rows, columns;
        QString text;
    };
    const Shown shown[] = {
        {0, 0, 1, 2, u"wide"_qs}, {0, 2, 1, 1, u"right"_qs},
        {1, 0, 3, 1, u"down"_qs}, {1, 1, 1, 1, u"b2"_qs},
        // the last cell below "tall" holds text of its own: not merged away
        {1, 2, 2, 1, u"tall"_qs}, {3, 2, 1, 1, u"kept"_qs},
    };
    for (const Shown &s : shown) {
        SCOPED_TRACE(s.text.toStdString());
        const QTextTableCell cell = t->cellAt(s.row, s.column);
        EXPECT_EQ(cell.row(), s.row);
        EXPECT_EQ(cell.column(), s.column);
        EXPECT_EQ(cell.rowSpan(), s.rows);
        EXPECT_EQ(cell.columnSpan(), s.columns);
        EXPECT_EQ(cellText(d, cell), s.text);
    }
    const QByteArray saved = savedTwice(rtf);
    EXPECT_EQ(saved.count("\\cell\\row"), 4) << saved.constData();
    EXPECT_EQ(saved.count("\\cell"), 12 + 12); // \cellx too
    EXPECT_TRUE(inOrder(saved, {"\\clmgf\\cellx2000\\clmrg\\cellx4000\\cellx6000", "wide\\cell", "\\pard\\intbl\\cell",
                                "right\\cell\\row", "\\clvmgf\\cellx2000\\cellx4000\\clvmgf\\cellx6000", "down\\cell",
                                "b2\\cell", "tall\\cell\\row", "\\clvmrg\\cellx2000", "\\pard\\intbl\\cell", "c2\\cell",
                                "\\pard\\intbl\\cell\\row", "\\clvmrg\\cellx2000", "\\pard\\intbl\\cell", "d2\\cell",
                                "kept\\cell\\row", "after"}));
}

// Fields whose result is empty (page numbers and tables of contents not yet
// brought up to date) are written back whole where they stood.
TEST(RtfStructure, FieldsWithAnEmptyResultAreKept)
{
    struct Case {
        const char *name;
        QByteArray body;
        QString text;
        std::vector<QByteArray> order; // in the saved file
        int fields;                    // field groups in the saved file
    };
    const Case cases[] = {
        {"page with empty result", "page {\\field{\\*\\fldinst { PAGE }}{\\fldrslt }} of 9\\par ", u"page  of 9\n"_qs,
         {"page ", "{\\field{\\*\\fldinst { PAGE }}{\\fldrslt }}", " of 9"}, 1},
        {"no result at all", "of {\\field\\flddirty{\\*\\fldinst NUMPAGES}}\\par ", u"of \n"_qs,
         {"of ", "{\\field\\flddirty{\\*\\fldinst NUMPAGES}}", "\\par"}, 1},
        {"contents alone in a paragraph", "{\\field{\\*\\fldinst { TOC \\\\o \"1-3\" \\\\h }}{\\fldrslt }}\\par after\\par ",
         u"\nafter\n"_qs, {"{\\field{\\*\\fldinst { TOC \\\\o \"1-3\" \\\\h }}{\\fldrslt }}", "\\par", "after"}, 1},
        {"inside another field's result",
         "a{\\field{\\*\\fldinst {HYPERLINK \"x\"}}{\\fldrslt {\\field{\\*\\fldinst PAGE}{\\fldrslt }}}}b\\par ", u"ab\n"_qs,
         {"a", "{\\field{\\*\\fldinst {HYPERLINK \"x\"}}{\\fldrslt {\\field{\\*\\fldinst PAGE}{\\fldrslt }}}}", "b"}, 2},
        {"in an empty cell", "\\trowd\\cellx2000\\pard\\intbl{\\field{\\*\\fldinst PAGE}{\\fldrslt }}\\cell\\row\\pard x\\par ",
         u"\n\nx\n"_qs, {"\\cellx2000", "{\\field{\\*\\fldinst PAGE}{\\fldrslt }}", "\\cell\\row", "x"}, 1},
        {"symbol shows its character instead", "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt }} dot\\par ",
         u"\u2022 dot\n"_qs, {"\\u8226?", " dot"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        const QByteArray saved = savedTwice("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard " + c.body + "}", &text);
        EXPECT_EQ(text, c.text);
        for (size_t k = 0; k + 1 < c.order.size(); ++k)
            EXPECT_TRUE(inOrder(saved, {c.order[k], c.order[k + 1]}));
        EXPECT_EQ(saved.count("{\\field"), c.fields) << saved.constData();
    }
}

// A section break right after a table's last row keeps the set-up of the
// section it starts (a landscape page), whatever follows: text or a table.
TEST(RtfStructure, SectionBreakAfterATableRowKeepsItsSetUp)
{
    const QByteArray setUp = "\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\marglsxn1000 ";
    struct Case {
        const char *name;
        QByteArray after; // what the new section starts with
        QString text;
        QByteArray next; // the first of it in the saved file
    };
    const Case cases[] = {
        {"text", "\\pard b\\par", u"\na\n\nb\n"_qs, "\\pard b\\par"},
        {"a table", "\\trowd\\cellx4000\\pard\\intbl b\\cell\\row\\pard c\\par", u"\na\n\nb\nc\n"_qs,
         "\\trowd\\cellx4000\\pard\\intbl b\\cell\\row"},
        {"nothing", "", u"\na\n\n"_qs, "\\pard}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        const QByteArray saved = savedTwice("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838"
                                            "\\trowd\\cellx3000\\pard\\intbl a\\cell\\row\\sect" + setUp + c.after + "}",
                                            &text);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(inOrder(saved, {"\\trowd\\cellx3000", "a\\cell\\row", "\\pard\\sect", setUp, c.next}));
        // the break is written outside the table
        const qsizetype brk = saved.indexOf("\\sect\r\n");
        ASSERT_GE(brk, 0) << saved.constData();
        EXPECT_FALSE(saved.mid(saved.lastIndexOf("\\row", brk), brk - saved.lastIndexOf("\\row", brk)).contains("\\intbl"))
            << saved.constData();
    }
}

// The document information of a file in another code page than GBK is
// written back in the same bytes, under the same code page, so that it says
// what it said.
TEST(RtfStructure, DocumentInformationKeepsItsCodePage)
{
    struct Case {
        const char *name;
        QByteArray codePage;
        QByteArray info;
    };
    const Case cases[] = {
        {"Western", "\\ansicpg1252", "{\\info{\\title R\\'e9sum\\'e9 caf\\'e9}{\\author Jos\\'e9}}"},
        {"Cyrillic", "\\ansicpg1251", "{\\info{\\title \\'ce\\'f2\\'f7\\'e5\\'f2}{\\company \\'c0\\'c1\\'c2}}"},
        {"Western without a number", "", "{\\info{\\title na\\'efve}}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf = "{\\rtf1\\ansi" + c.codePage + "\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}" + c.info +
                               "\\pard\\f0 text\\par}";
        const QByteArray saved = savedTwice(rtf);
        EXPECT_EQ(groupAt(saved, "{\\info"), c.info) << saved.constData();
        EXPECT_TRUE(saved.startsWith("{\\rtf1\\ansi\\ansicpg" + (c.codePage.isEmpty() ? QByteArray("1252") : c.codePage.mid(8))))
            << saved.constData();
    }
}

// A table nested in a cell, as word processors write it: its paragraphs at
// level 2, its cells ended by \nestcell, each row's definition in the
// nested table's properties before \nestrow, then text for readers without
// nested tables.
const char kNested[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
    "\\trowd\\trgaph108\\cellx4000\\cellx8000"
    "\\pard\\intbl\\itap1 outer a\\cell "
    "\\pard\\intbl\\itap2 in 1\\nestcell in 2\\nestcell "
    "{\\*\\nesttableprops\\trowd\\trgaph108\\cellx1500\\cellx3000\\nestrow}{\\nonesttables\\par }"
    "\\pard\\intbl\\itap2 in 3\\nestcell in 4\\nestcell "
    "{\\*\\nesttableprops\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10 \\cellx1500\\cellx3000\\nestrow}{\\nonesttables\\par }"
    "\\pard\\intbl\\itap1 below\\cell "
    "\\pard\\intbl\\itap1 {\\trowd\\trgaph108\\cellx4000\\cellx8000\\row}"
    "\\pard after\\par}";

TEST(RtfStructure, NestedTablesAreTablesInTheirCells)
{
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(kNested));
    QTextTable *outer = firstTable(d);
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->rows(), 1);
    ASSERT_EQ(outer->columns(), 2);
    EXPECT_EQ(cellText(d, outer->cellAt(0, 0)), u"outer a"_qs);
    // the second cell holds a table of two rows, then its own paragraph
    QTextTable *inner = nullptr;
    for (QTextFrame *f : outer->childFrames())
        inner = qobject_cast<QTextTable *>(f);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(outer->cellAt(inner->firstPosition()).column(), 1);
    ASSERT_EQ(inner->rows(), 2);
    ASSERT_EQ(inner->columns(), 2);
    const QString cells[2][2] = {{u"in 1"_qs, u"in 2"_qs}, {u"in 3"_qs, u"in 4"_qs}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(cellText(d, inner->cellAt(r, c)), cells[r][c]);
    EXPECT_EQ(d.document()->findBlock(outer->cellAt(0, 1).lastPosition()).text(), u"below"_qs);
    // the text for readers without nested tables is not shown
    EXPECT_FALSE(d.text().contains(u'\t'));

    const QByteArray saved = savedTwice(kNested);
    EXPECT_TRUE(inOrder(saved, {"\\trowd\\trgaph108\\cellx4000\\cellx8000", "outer a\\cell",
                                "\\itap2", "in 1\\nestcell", "\\itap2", "in 2\\nestcell",
                                "{\\*\\nesttableprops\\trowd\\trgaph108\\cellx1500\\cellx3000\\nestrow}",
                                "\\itap2", "in 3\\nestcell", "\\itap2", "in 4\\nestcell",
                                "{\\*\\nesttableprops\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10 \\cellx1500\\cellx3000\\nestrow}",
                                "below\\cell\\row", "after"}));
    EXPECT_EQ(saved.count("\\nestcell"), 4) << saved.constData();
    EXPECT_EQ(saved.count("\\nestrow"), 2);
    EXPECT_EQ(saved.count("\\cell\\row"), 1);
    // one paragraph end for readers without nested tables per row, in its own group
    EXPECT_EQ(saved.count("{\\nonesttables\\par }"), 2);
    EXPECT_FALSE(saved.contains("\\nestrow}\\par")) << saved.constData();
}

// A nested table that starts its cell, and one in a cell of a later row:
// no paragraph is added before it, the rows around keep their definitions.
TEST(RtfStructure, NestedTableStartingACellOfALaterRow)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
        "\\trowd\\cellx3000\\pard\\intbl top\\cell\\row "
        "\\trowd\\cellx5000\\pard\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par }"
        "\\pard\\intbl\\cell\\row\\pard end\\par}";
    QString text;
    const QByteArray saved = savedTwice(rtf, &text);
    EXPECT_TRUE(inOrder(saved, {"\\trowd\\cellx3000", "top\\cell\\row", "\\trowd\\cellx5000", "\\pard\\intbl\\itap2 x\\nestcell",
                                "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}", "\\pard\\intbl\\cell\\row", "end"}));
    // nothing between the row's definition and the nested table's first paragraph
    EXPECT_TRUE(saved.contains("\\trowd\\cellx5000\\pard\\intbl\\itap2 x\\nestcell")) << saved.constData();
    EXPECT_FALSE(text.contains(u'\t'));
}

// A row whose first cell is empty keeps its own definition; a cell that
// holds what is not shown (an empty field) is not merged away.
TEST(RtfStructure, EmptyCellsKeepTheirRowsDefinitions)
{
    struct Case {
        const char *name;
        QByteArray rows;
        QByteArray kept;
    };
    const Case cases[] = {
        {"empty first cell", "\\trowd\\trgaph50\\cellx1234\\cellx2000\\pard\\intbl\\cell x\\cell\\row ",
         "\\trowd\\trgaph50\\cellx1234\\cellx2000"},
        {"empty cells merged, definition after them", "\\pard\\intbl\\cell\\cell\\trowd\\clmgf\\cellx3000\\clmrg\\cellx4000\\row ",
         "\\trowd\\clmgf\\cellx3000\\clmrg\\cellx4000"},
        {"merged down below an empty cell",
         "\\trowd\\cellx1500\\clvmgf\\cellx2000\\pard\\intbl\\cell\\cell\\row "
         "\\trowd\\cellx1000\\clvmrg\\cellx2000\\pard\\intbl\\cell\\cell\\row ",
         "\\trowd\\cellx1000\\clvmrg\\cellx2000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray saved = savedTwice("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + c.rows + "\\pard end\\par}");
        EXPECT_TRUE(saved.contains(c.kept)) << saved.constData();
    }
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\clmgf\\cellx2000\\clmrg\\cellx3500"
                           "\\pard\\intbl a\\cell{\\field{\\*\\fldinst PAGE}{\\fldrslt }}\\cell\\row\\pard end\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    QTextTable *t = firstTable(d);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cellAt(0, 1).column(), 1);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 1);
    EXPECT_TRUE(inOrder(savedTwice(rtf), {"a\\cell", "{\\field{\\*\\fldinst PAGE}{\\fldrslt }}", "\\cell\\row"}));
}

// Formats set over any part of a document with merged cells and a nested
// table take hold of the text and never set a format across a table's edge.
TEST(RtfStructure, FormattingAcrossMergedAndNestedTables)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard before\\par "
                           "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2500\\cellx3000"
                           "\\pard\\intbl t\\cell\\pard\\intbl\\cell"
                           "\\pard\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}{\\nonesttables\\par }"
                           "\\pard\\intbl\\cell\\row\\pard after\\par}";
    RichDocument d;
    ASSERT_TRUE(d.loadRtf(rtf));
    const int n = d.length();
    for (int start = 0; start <= n; ++start) {
        for (int length = 0; start + length <= n; ++length) {
            RichDocument e;
            ASSERT_TRUE(e.loadRtf(rtf));
            e.select(start, length);
            (void)e.setSelBold(true);
        }
    }
    d.select(0, n);
    (void)d.setSelBold(true);
    for (const QString &word : {u"before"_qs, u"t"_qs, u"n"_qs, u"after"_qs}) {
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(d.charFormatAt(int(d.text().indexOf(word))).fontWeight(), QFont::Bold);
    }
    savedTwice(d.textRtf());
}

} // namespace
