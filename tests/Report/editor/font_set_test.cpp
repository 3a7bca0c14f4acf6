/*
 * Drives the font dialog frmFontSet, alone and through the functions that open it. Tests that use
 * the dialog directly fill its Sel fields before Load, which turns them into control states. The
 * others open it through ShowFontDialog or frmPathSet's font button, where a scripted prompter
 * runs a handler in the user's place. Outcomes are read from the document's selection, the
 * settings store, SelDoFlag or the calling dialog. Much of it concerns mixed formatting: a
 * property that varies within the selection opens blank or half checked, and OK must keep the mix
 * unless a value was chosen.
 */
#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmFontSet.h"
#include "Report/editor/frmPathSet.h"

#include "platform/richedit/rich_document.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace raxo;
using richedit::RichDocument;

namespace {

// Google Test builds a new fixture object for each test, so handlers, queued answers and recorded
// messages do not carry over. The settings store and FontNameList live outside the object, which
// is why SetUp resets them.
class FontSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A store left by an earlier test would otherwise supply its default font here, and the
        // check for a missing setting depends on an empty start.
        QFile::remove(win::userStoreFile());
        // The names are deliberately unsorted and include an empty one, so the font box's sorting
        // and its dropping of blanks can both be seen.
        FontNameList = QStringList{"宋体", "Arial", "黑体", QString()};
    }

    // A document "aaaa bbbb cccc" whose three words take the given setters.
    static void formatWord(RichDocument &doc, int word, const std::function<void(RichDocument &)> &set)
    {
        // Each word has four letters and one space after it, so word n starts at n * 5: word 2
        // covers positions 10 to 13. The selection stays on that word afterwards, so callers must
        // select the full range again before reading or running the dialog.
        doc.select(word * 5, 4);
        set(doc);
    }

    // Runs the font dialog on doc's selection; handler plays the user.
    bool runOn(RichDocument &doc, std::function<void(frmFontSet &)> handler)
    {
        // The handler must be registered before ShowFontDialog is called, because it runs while
        // that call is in progress. It is captured by value, so the stored callback does not
        // depend on this function's parameter.
        prompter.onDialog([handler](QDialog *d) {
            auto *f = qobject_cast<frmFontSet *>(d);
            EXPECT_NE(f, nullptr);
            // EXPECT_NE records a failure but does not stop the function, so the pointer still
            // needs this test before it is used.
            if (f) {
                f->show();
                handler(*f);
            }
            // A handler may leave the dialog open, as answering No to the default-font question
            // does. Rejecting it here gives such a run the outcome of a cancel, while a dialog
            // that a button has already closed keeps its own result.
            if (f && f->isVisible())
                f->done(QDialog::Rejected);
            return d->result();
        });
        // True means the dialog was confirmed, not that the document took every value: a run that
        // ends with a refusal message still returns true.
        return ShowFontDialog(&owner, &doc);
    }

    win::ScriptedPrompter prompter;
    QWidget owner;
};

// Returns the texts in row order, so one comparison covers content, order and count, and row
// numbers used in later tests can be read off the expected lists.
QStringList items(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

TEST_F(FontSet, TextsAndControls)
{
    // Without a call to show, the controls can still be inspected: Load alone fills them from the
    // Sel fields.
    frmFontSet dlg;
    dlg.SelFontName = "宋体";
    dlg.SelFontSize = 9;
    dlg.Load();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("字体设置"));
    EXPECT_EQ(dlg.cboFont->toolTip(), QStringLiteral("字体"));
    EXPECT_FALSE(dlg.cboFont->isEditable());
    EXPECT_EQ(dlg.txtFont[0]->toolTip(), QStringLiteral("所选字型"));
    EXPECT_EQ(dlg.txtFont[1]->toolTip(), QStringLiteral("字大小"));
    EXPECT_TRUE(dlg.txtFont[0]->isReadOnly());
    EXPECT_TRUE(dlg.txtFont[1]->isReadOnly());
    EXPECT_EQ(items(dlg.lstFont[0]), (QStringList{"常规", "粗体", "斜体", "粗体 斜体"}));
    EXPECT_EQ(items(dlg.lstFont[1]), (QStringList{"8", "9", "10", "10.5", "11", "12", "14", "16", "18", "20", "22",
                                                  "24", "26", "28", "36", "48"}));
    EXPECT_EQ(dlg.chkUnderLine->text(), QStringLiteral("下划线(&U)"));
    EXPECT_EQ(dlg.txtPreview->toPlainText(), QStringLiteral("心想事成"));
    const char *labels[] = {"字体:", "字体样式:", "大小:", "示列"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dlg.lblText[i]->text(), QString::fromUtf8(labels[i]));
    EXPECT_EQ(dlg.cmdOk[0]->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(dlg.cmdOk[1]->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(dlg.cmdOk[2]->text(), QStringLiteral("默认(&D)..."));
    EXPECT_TRUE(dlg.cmdOk[0]->isDefault());
    // The font list is sorted and has no blank entry.
    QStringList fonts;
    for (int i = 0; i < dlg.cboFont->count(); ++i)
        fonts << dlg.cboFont->itemText(i);
    EXPECT_EQ(fonts, (QStringList{"Arial", "宋体", "黑体"}));
}

TEST_F(FontSet, OpensOnTheSelectionMixedOrNot)
{
    // Each row formats a document, then states what the dialog must show for the whole text. An
    // empty font, style or size means that the box is blank, which happens for a mixed value and
    // also for a font that the list does not hold.
    struct Case {
        const char *name;
        std::function<void(RichDocument &)> format; // on "aaaa bbbb cccc", before all is selected
        QString font, style, size;                  // the boxes
        QString previewFamily;
        double previewSize;
        bool bold, italic;                           // the preview
        Qt::CheckState underline;
        bool defaultEnabled;
    } cases[] = {
        {"one font, size, style",
         [](RichDocument &d) {
             d.select(0, 14);
             d.setSelFontName("Arial");
             d.setSelFontSize(12);
             d.setSelBold(true);
         },
         "Arial", "粗体", "12", "Arial", 12, true, false, Qt::Unchecked, true},
        {"two fonts",
         [](RichDocument &d) {
             // The whole text gets Arial first, then the middle word gets 黑体, so the font is
             // mixed. The box is blank, the preview falls back to "System", and the default button
             // is disabled because there is no single font to store.
             d.select(0, 14);
             d.setSelFontSize(10.5);
             d.setSelFontName("Arial");
             formatWord(d, 1, [](RichDocument &x) { x.setSelFontName("黑体"); });
         },
         "", "常规", "10.5", "System", 10.5, false, false, Qt::Unchecked, false},
        {"two sizes",
         [](RichDocument &d) {
             // With 9 and 14 points in one selection the size box is blank and the preview uses
             // 10, a size that occurs nowhere in the text.
             d.select(0, 14);
             d.setSelFontName("宋体");
             d.setSelFontSize(9);
             formatWord(d, 2, [](RichDocument &x) { x.setSelFontSize(14); });
         },
         "宋体", "常规", "", "宋体", 10, false, false, Qt::Unchecked, false},
        {"partly bold",
         [](RichDocument &d) {
             // Bold on one word only leaves the style box blank and selects no style row, although
             // italic is uniform: a style entry covers both properties at once. The preview treats
             // the mixed property as off.
             d.select(0, 14);
             d.setSelFontName("宋体");
             d.setSelFontSize(9);
             formatWord(d, 0, [](RichDocument &x) { x.setSelBold(true); });
         },
         "宋体", "", "9", "宋体", 9, false, false, Qt::Unchecked, false},
        {"bold, partly italic",
         [](RichDocument &d) {
             // Bold is uniform here and italic is not. The style is still blank, but the preview
             // keeps the known half and shows bold without italic.
             d.select(0, 14);
             d.setSelFontName("宋体");
             d.setSelFontSize(9);
             d.setSelBold(true);
             formatWord(d, 0, [](RichDocument &x) { x.setSelItalic(true); });
         },
         "宋体", "", "9", "宋体", 9, true, false, Qt::Unchecked, false},
        {"partly underlined",
         [](RichDocument &d) {
             // A mixed underline does not blank the style box, since underline has its own check
             // box. It shows there as partially checked, and that alone disables the default
             // button.
             d.select(0, 14);
             d.setSelFontName("宋体");
             d.setSelFontSize(9);
             d.setSelItalic(true);
             formatWord(d, 1, [](RichDocument &x) { x.setSelUnderline(true); });
         },
         "宋体", "斜体", "9", "宋体", 9, false, true, Qt::PartiallyChecked, false},
        {"13 points, bold italic underlined",
         [](RichDocument &d) {
             // Neither this font nor 13 points is in the dialog's lists. The font box is therefore
             // blank, while the size box still shows 13 with no row selected. Both values are
             // uniform, so the preview uses them and the default button stays enabled.
             d.select(0, 14);
             d.setSelFontName("Courier 10 Pitch");
             d.setSelFontSize(13);
             d.setSelBold(true);
             d.setSelItalic(true);
             d.setSelUnderline(true);
         },
         "", "粗体 斜体", "13", "Courier 10 Pitch", 13, true, true, Qt::Checked, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument doc;
        doc.setText("aaaa bbbb cccc");
        c.format(doc);
        // The setters may have left only one word selected, and ReadSelectionFont reports on the
        // current selection.
        doc.select(0, 14);
        frmFontSet dlg;
        // This must come before Load, which sets up the controls from the fields filled here.
        ReadSelectionFont(doc, dlg);
        dlg.Load();
        EXPECT_EQ(dlg.cboFont->currentText(), c.font);
        EXPECT_EQ(dlg.txtFont[0]->text(), c.style);
        EXPECT_EQ(dlg.txtFont[1]->text(), c.size);
        EXPECT_EQ(dlg.lstFont[0]->currentItem() ? dlg.lstFont[0]->currentItem()->text() : QString(), c.style);
        // currentRow is -1 when nothing is selected, so the row is checked before an item is
        // fetched. For 13 points no row is expected, though the text box shows the number.
        const int sizeRow = dlg.lstFont[1]->currentRow();
        EXPECT_EQ(sizeRow >= 0 ? dlg.lstFont[1]->item(sizeRow)->text() : QString(),
                  c.size == "13" ? QString() : c.size);
        const QFont preview = dlg.txtPreview->font();
        EXPECT_EQ(preview.family(), c.previewFamily);
        EXPECT_DOUBLE_EQ(preview.pointSizeF(), c.previewSize);
        EXPECT_EQ(preview.bold(), c.bold);
        EXPECT_EQ(preview.italic(), c.italic);
        EXPECT_EQ(dlg.chkUnderLine->checkState(), c.underline);
        EXPECT_EQ(dlg.cmdOk[2]->isEnabled(), c.defaultEnabled);
        // The dialog is not shown, so isVisible would be false for each of its children.
        // isVisibleTo asks whether the button would appear once the dialog does.
        EXPECT_TRUE(dlg.cmdOk[2]->isVisibleTo(&dlg));
    }
}

TEST_F(FontSet, ConfirmingWithoutChoicesKeepsEveryMix)
{
    RichDocument doc;
    doc.setText("aaaa bbbb cccc");
    doc.select(0, 14);
    doc.setSelFontName("宋体");
    doc.setSelFontSize(9);
    doc.setSelBold(true);
    // After this and the next change, font, size, italic and underline differ between the first
    // word and the rest, and bold differs between the last word and the others. So each of the
    // five properties is mixed when the dialog opens.
    formatWord(doc, 0, [](RichDocument &d) {
        d.setSelFontName("Arial");
        d.setSelFontSize(20);
        d.setSelItalic(true);
        d.setSelUnderline(true);
    });
    formatWord(doc, 2, [](RichDocument &d) { d.setSelBold(false); });
    // Comparing the complete RTF catches a change to any word, which the selection getters could
    // not show: they report a mixed property merely as having no value.
    const QByteArray before = doc.textRtf();
    doc.select(0, 14);

    EXPECT_TRUE(runOn(doc, [](frmFontSet &f) {
        EXPECT_EQ(f.SelFontName, kMixedFontName);
        f.cmdOk[0]->click();
    }));
    EXPECT_EQ(doc.textRtf(), before);
    EXPECT_TRUE(prompter.messages().empty());
    // Cancel changes nothing either.
    EXPECT_FALSE(runOn(doc, [](frmFontSet &f) { f.cmdOk[1]->click(); }));
    EXPECT_EQ(doc.textRtf(), before);
}

TEST_F(FontSet, ChoicesApplyToTheWholeSelection)
{
    // The optionals are the expected getters for the whole text after OK, where nullopt means
    // still mixed. Only the chosen property may become uniform; a style sets bold and italic
    // together. Italic is false even where it was not chosen, because no word was italic to begin
    // with.
    struct Case {
        const char *name;
        std::function<void(frmFontSet &)> choose;
        std::optional<QString> font;
        std::optional<double> size;
        std::optional<bool> bold, italic, underline;
    } cases[] = {
        {"a font", [](frmFontSet &f) { f.cboFont->setCurrentIndex(f.cboFont->findText("黑体")); }, "黑体",
         std::nullopt, std::nullopt, false, std::nullopt},
        {"a size", [](frmFontSet &f) { f.lstFont[1]->setCurrentRow(3); }, std::nullopt, 10.5, std::nullopt, false,
         std::nullopt},
        {"a style", [](frmFontSet &f) { f.lstFont[0]->setCurrentRow(3); }, std::nullopt, std::nullopt, true, true,
         std::nullopt},
        {"plain", [](frmFontSet &f) { f.lstFont[0]->setCurrentRow(0); }, std::nullopt, std::nullopt, false, false,
         std::nullopt},
        {"underline", [](frmFontSet &f) { f.chkUnderLine->click(); }, std::nullopt, std::nullopt, std::nullopt, false,
         true},
        {"no underline",
         [](frmFontSet &f) {
             // The box opens partially checked. The first click checks it and the second clears
             // it, so the user has now chosen "no underline", and OK removes it from the first
             // word. Left untouched, the box would have kept the mix.
             f.chkUnderLine->click();
             f.chkUnderLine->click();
         },
         std::nullopt, std::nullopt, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument doc;
        doc.setText("aaaa bbbb cccc");
        // Only the first word is formatted. The other two keep the document's defaults, which
        // makes font, size, bold and underline mixed.
        formatWord(doc, 0, [](RichDocument &d) {
            d.setSelFontName("Arial");
            d.setSelFontSize(20);
            d.setSelBold(true);
            d.setSelUnderline(true);
        });
        doc.select(0, 14);
        EXPECT_TRUE(runOn(doc, [&](frmFontSet &f) {
            c.choose(f);
            // Return goes through the dialog's default button, the OK button, so this also covers
            // confirming from the keyboard.
            QTest::keyClick(&f, Qt::Key_Return);
        }));
        EXPECT_EQ(doc.selFontName(), c.font);
        EXPECT_EQ(doc.selFontSize(), c.size);
        EXPECT_EQ(doc.selBold(), c.bold);
        EXPECT_EQ(doc.selItalic(), c.italic);
        EXPECT_EQ(doc.selUnderline(), c.underline);
    }
}

TEST_F(FontSet, MarkersTakeTheFontAndStayProtected)
{
    RichDocument doc;
    doc.setText("ab ");
    // The caret goes behind "ab ", so the marker occupies the text from position 3 to the end. The
    // loop at the end relies on that start.
    doc.setSelStart(3);
    ASSERT_EQ(doc.insertMarker("v"), richedit::MarkerResult::Done);
    doc.select(0, doc.length());
    EXPECT_TRUE(runOn(doc, [](frmFontSet &f) {
        // Row 1 is 粗体 and row 5 of the sizes is 12, the values expected below. Formatting has to
        // reach the protected text without a refusal and without lifting its protection.
        f.lstFont[0]->setCurrentRow(1);
        f.lstFont[1]->setCurrentRow(5);
        f.cmdOk[0]->click();
    }));
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(doc.selBold(), true);
    EXPECT_EQ(doc.selFontSize(), 12.0);
    for (int i = 3; i < doc.length(); ++i)
        EXPECT_TRUE(doc.isProtectedAt(i)) << i;
}

TEST_F(FontSet, ARefusedFormatIsTold)
{
    RichDocument doc;
    doc.setText("abcd");
    // A size beyond what the document takes (such text cannot be typed, but
    // a size chosen before can be handed back unchanged).
    QTextCursor c(doc.document());
    // Setting the format through a Qt cursor goes around RichDocument's own setters and their
    // range check. KeepAnchor stretches the selection from 0 to 4, and the merge changes the size
    // while leaving other properties alone.
    c.setPosition(0);
    c.setPosition(4, QTextCursor::KeepAnchor);
    QTextCharFormat big;
    big.setFontPointSize(2000);
    c.mergeCharFormat(big);
    doc.select(0, 4);
    // The rest depends on the oversized value really being in the text, so the test stops here if
    // it is not.
    ASSERT_EQ(doc.selFontSize(), 2000.0);

    EXPECT_TRUE(runOn(doc, [](frmFontSet &f) {
        // Only the style is chosen. The 2000 points read at opening are handed back on OK and
        // refused, while bold is accepted, so a refusal of one property does not undo another.
        f.lstFont[0]->setCurrentRow(1);
        f.cmdOk[0]->click();
    }));
    // ASSERT is needed because front() on an empty list is undefined behaviour.
    ASSERT_EQ(prompter.messages().size(), 1u);
    const win::Message &m = prompter.messages().front();
    EXPECT_EQ(m.title, QStringLiteral("提示信息"));
    EXPECT_EQ(m.icon, win::Icon::Information);
    EXPECT_EQ(m.text, FormatRefusalText(richedit::FormatRefusal::BadValue));
    EXPECT_FALSE(m.text.isEmpty());
    EXPECT_EQ(doc.selBold(), true) << "what was accepted is applied";
}

TEST_F(FontSet, DefaultButtonAsksAndWritesTheDefaultFont)
{
    // The question names the font, size and style chosen in the dialog, with the underline part
    // present only when the box is checked. Yes stores the font, closes the dialog and formats the
    // selection; No does none of these.
    struct Case {
        const char *name;
        bool underline;
        win::Answer answer;
        QString question;
        bool written;
    } cases[] = {
        {"underlined, yes", true, win::Answer::Yes,
         "是否将默认字体改为 宋体 ,\r\n9 ,常规 , 下划线 ？\r\n\r\n这项修改会影响所有新文档 ！", true},
        {"plain, yes", false, win::Answer::Yes, "是否将默认字体改为 宋体 ,\r\n9 ,常规\r\n\r\n这项修改会影响所有新文档 ！",
         true},
        {"no", true, win::Answer::No,
         "是否将默认字体改为 宋体 ,\r\n9 ,常规 , 下划线 ？\r\n\r\n这项修改会影响所有新文档 ！", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both the store and the prompter outlast one pass of the loop. Without these resets the
        // "no" case would find the font written by the case before it, and the message count would
        // exceed one.
        QFile::remove(win::userStoreFile());
        prompter.clear();
        RichDocument doc;
        doc.setText("abcd");
        doc.select(0, 4);
        doc.setSelFontName("Arial");
        doc.setSelFontSize(20);
        // The answer must be waiting before the click on the default button, since the question is
        // asked during that click.
        prompter.queue(c.answer);
        bool stillOpen = false;
        const bool applied = runOn(doc, [&](frmFontSet &f) {
            // The choices are 宋体, row 1 for 9 points and row 0 for 常规. They differ from the
            // document's Arial at 20 points, so it is visible afterwards whether they were
            // applied.
            f.cboFont->setCurrentIndex(f.cboFont->findText("宋体"));
            f.lstFont[1]->setCurrentRow(1);
            f.lstFont[0]->setCurrentRow(0);
            if (c.underline)
                f.chkUnderLine->click();
            EXPECT_TRUE(f.cmdOk[2]->isEnabled());
            f.cmdOk[2]->click();
            // This has to be read inside the handler, because runOn closes a dialog that is still
            // open as soon as the handler returns.
            stillOpen = f.isVisible();
        });
        ASSERT_EQ(prompter.messages().size(), 1u);
        const win::Message &m = prompter.messages().front();
        EXPECT_EQ(m.text, c.question);
        EXPECT_EQ(m.title, QStringLiteral("提示信息"));
        EXPECT_EQ(m.buttons, win::Buttons::YesNo);
        EXPECT_EQ(m.icon, win::Icon::Information);
        EXPECT_EQ(stillOpen, !c.written);
        EXPECT_EQ(applied, c.written);
        const QString group = settings::DefaultFont;
        if (c.written) {
            // Values are stored as text: the flags as "True" or "False" and the size as "9".
            EXPECT_EQ(ReadSetting(group, "Font Name"), "宋体");
            EXPECT_EQ(ReadSetting(group, "Is Bld"), "False");
            EXPECT_EQ(ReadSetting(group, "Is Itl"), "False");
            EXPECT_EQ(ReadSetting(group, "Is Undrln"), c.underline ? "True" : "False");
            EXPECT_EQ(ReadSetting(group, "Font Size"), "9");
            EXPECT_EQ(doc.selFontName(), QStringLiteral("宋体")) << "the choice also applies to the selection";
            EXPECT_EQ(doc.selFontSize(), 9.0);
        } else {
            EXPECT_TRUE(IsMissing(ReadSetting(group, "Font Name")));
            EXPECT_EQ(doc.selFontName(), QStringLiteral("Arial"));
        }
    }
}

TEST_F(FontSet, EscapeCancelsAndTheCloseBoxLeavesTheCallersMode)
{
    // SelDoFlag carries the mode in and the outcome out. Escape replaces it with Cancelled,
    // whereas the close box leaves the mode that the caller set, so a caller sees a different
    // value for the two ways of leaving.
    struct Case { const char *name; int mode; bool escape; int result; } cases[] = {
        {"Esc, selection", frmFontSet::ForSelection, true, frmFontSet::Cancelled},
        {"Esc, default font", frmFontSet::ForDefaultFont, true, frmFontSet::Cancelled},
        {"close box, selection", frmFontSet::ForSelection, false, frmFontSet::ForSelection},
        {"close box, default font", frmFontSet::ForDefaultFont, false, frmFontSet::ForDefaultFont},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmFontSet dlg;
        dlg.SelFontName = "宋体";
        dlg.SelFontSize = 9;
        dlg.SelDoFlag = c.mode;
        dlg.Load();
        // The dialog must be visible first, or the check that it has closed would pass without
        // anything having happened.
        dlg.show();
        if (c.escape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.SelDoFlag, c.result);
    }
}

TEST_F(FontSet, EnvironmentDialogsFontButtonUsesIt)
{
    // SetUp emptied the store, so the defaults are written before frmPathSet loads. They supply
    // the 宋体 at 9 points that the font dialog is expected to open with.
    WriteSettingDefaults(QStringLiteral("/tmp"));
    // The order matters: the first pass expects the button to be disabled until InstallFontDialog
    // is called, which holds only while no default has been installed.
    for (bool byDefault : {false, true}) {
        SCOPED_TRACE(byDefault ? "installed for every dialog" : "installed on one dialog");
        // The default has to be in place before the dialog is constructed; the other route works
        // on a dialog that already exists.
        if (byDefault)
            InstallFontDialogByDefault();
        frmPathSet dlg(&owner);
        if (!byDefault) {
            EXPECT_FALSE(dlg.cmdLocate[3]->isEnabled());
            InstallFontDialog(dlg);
        }
        dlg.Load();
        // A click on a disabled button does nothing, so going on would only produce misleading
        // failures further down.
        ASSERT_TRUE(dlg.cmdLocate[3]->isEnabled());

        // Default-font mode: no "默认(&D)...", the stored font shown.
        prompter.onDialog([](QDialog *d) {
            auto *f = qobject_cast<frmFontSet *>(d);
            EXPECT_NE(f, nullptr);
            EXPECT_EQ(f->SelDoFlag, int(frmFontSet::ForDefaultFont));
            EXPECT_FALSE(f->cmdOk[2]->isVisibleTo(f));
            EXPECT_EQ(f->cboFont->currentText(), QStringLiteral("宋体"));
            EXPECT_EQ(f->txtFont[1]->text(), "9");
            f->cboFont->setCurrentIndex(f->cboFont->findText("Arial"));
            // Row 2 is 斜体 and the last size row is 48. Together with Arial and the underline,
            // these are the values that frmPathSet must show after OK.
            f->lstFont[0]->setCurrentRow(2);
            f->lstFont[1]->setCurrentRow(f->lstFont[1]->count() - 1);
            f->chkUnderLine->click();
            f->cmdOk[0]->click();
            return d->result();
        });
        dlg.cmdLocate[3]->click();
        EXPECT_EQ(prompter.dialogsRun(), 1);
        EXPECT_EQ(dlg.cboFontInfo[0]->currentText(), "Arial");
        EXPECT_EQ(dlg.cboFontInfo[1]->currentText(), QStringLiteral("斜体"));
        EXPECT_EQ(dlg.cboFontInfo[2]->currentText(), "48");
        EXPECT_TRUE(dlg.chkUndrln->isChecked());

        // Cancelled: the working font stays.
        prompter.onDialog([](QDialog *d) {
            auto *f = static_cast<frmFontSet *>(d);
            // 粗体 is chosen and then cancelled, so the italic, non-bold font from the first run
            // must still be the working one.
            f->lstFont[0]->setCurrentRow(1);
            f->cmdOk[1]->click();
            return d->result();
        });
        dlg.cmdLocate[3]->click();
        EXPECT_EQ(dlg.cboFontInfo[1]->currentText(), QStringLiteral("斜体"));
        EXPECT_EQ(dlg.WorkingFont().name, "Arial");
        EXPECT_FALSE(dlg.WorkingFont().bold);
        // Clearing also resets the count of dialogs run, which the next pass again expects to be
        // 1.
        prompter.clear();
    }
    // The default is static and outlives this test, so it is removed to keep later frmPathSet
    // dialogs unaffected.
    frmPathSet::SetDefaultFontDialog(nullptr);
}

TEST_F(FontSet, DefaultButtonEnablesOnceTheFontIsWhole)
{
    // The default button needs one definite value for each property. Here kMixedFontName marks a
    // mixed font, a size of 0 a mixed size, and the flags mixed bold or underline. Choosing a
    // style settles a partly bold text, but choosing a size does not, so that case stays disabled.
    struct Case {
        const char *name;
        QString font;
        float size;
        bool boldMixed, underlineMixed;
        std::function<void(frmFontSet &)> choose;
        bool before, after;
    } cases[] = {
        {"partly bold, a style chosen", "宋体", 9, true, false, [](frmFontSet &f) { f.lstFont[0]->setCurrentRow(1); },
         false, true},
        {"partly bold, only a size chosen", "宋体", 9, true, false,
         [](frmFontSet &f) { f.lstFont[1]->setCurrentRow(0); }, false, false},
        {"two fonts, a font chosen", kMixedFontName, 9, false, false,
         [](frmFontSet &f) { f.cboFont->setCurrentIndex(0); }, false, true},
        {"two sizes, a size chosen", "宋体", 0, false, false, [](frmFontSet &f) { f.lstFont[1]->setCurrentRow(2); },
         false, true},
        {"partly underlined, underline chosen", "宋体", 9, false, true, [](frmFontSet &f) { f.chkUnderLine->click(); },
         false, true},
        {"whole, nothing disables it", "宋体", 9, false, false,
         [](frmFontSet &f) { f.lstFont[0]->setCurrentRow(2); }, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmFontSet dlg;
        dlg.SelFontName = c.font;
        dlg.SelFontSize = c.size;
        dlg.SelBld = false;
        dlg.SelBldIsNull = c.boldMixed;
        dlg.SelItl = false;
        dlg.SelItlIsNull = false;
        dlg.SelUndrln = false;
        dlg.SelUndrlnIsNull = c.underlineMixed;
        dlg.SelDoFlag = frmFontSet::ForSelection;
        dlg.Load();
        EXPECT_EQ(dlg.cmdOk[2]->isEnabled(), c.before);
        // The button's state is read again straight after the choice, with no second Load, so the
        // controls' own change handling must update it.
        c.choose(dlg);
        EXPECT_EQ(dlg.cmdOk[2]->isEnabled(), c.after);
    }
}

TEST_F(FontSet, TabOrder)
{
    frmFontSet dlg;
    dlg.SelFontName = "宋体";
    dlg.SelFontSize = 9;
    dlg.Load();
    dlg.show();
    const QList<QWidget *> order{dlg.cboFont, dlg.lstFont[0], dlg.lstFont[1], dlg.chkUnderLine,
                                 dlg.cmdOk[0], dlg.cmdOk[1], dlg.cmdOk[2]};
    // Compares neighbouring pairs only, so the step from the last button back to the start is not
    // checked.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget *n = order[i]->nextInFocusChain();
        // The focus chain also contains widgets that Tab skips, so the walk passes over them to
        // the next real stop. The chain is circular: if the dialog had not been shown, no widget
        // would count as visible and this loop would not end.
        while (!(n->focusPolicy() & Qt::TabFocus) || !n->isVisible())
            n = n->nextInFocusChain();
        EXPECT_EQ(n, order[i + 1]) << i;
    }
}
