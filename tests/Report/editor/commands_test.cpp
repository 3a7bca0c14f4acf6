// The Format and Edit menus, the format and variable toolbars, and the
// command state that follows the open documents and the selection.
#include "tests/Report/editor/main_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace raxo;
using raxotest::MainWindow;

namespace {

// Builds on the main window fixture, which supplies w, prompter and writeTemplate(). Tests start
// from document() and drive the window through its handlers, menu actions or keys, then read the
// outcome from the RichDocument and the controls.
class Commands : public MainWindow {
protected:
    // "评估 {_委托方_} 值\n第二段\n": a marker at 2..10 and a second paragraph at 13.
    frmChild *document(RaxoHooks hooks = {})
    {
        // Tests that pass hooks for something else still get two names, which fill the variable
        // list that SetComboText() picks from; a caller's own reader is kept.
        if (!hooks.readVarNames)
            hooks.readVarNames = [](QStringList &names, QString *) {
                names = {"委托方", "评估基准日"};
                return true;
            };
        make(hooks);
        // The marker's blanks are protected too. After \protect the first blank only ends the
        // control word and the second is text; after \} the blank is text, as a control symbol
        // takes no delimiter. That makes nine protected characters: blank, {, _, three of the
        // name, _, } and blank. \fs18 counts half points, so the text has 9 points.
        const QString path = writeTemplate(
            "t.rtf", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}{\\colortbl ;\\red128\\green128\\blue128;}"
                     "\\pard\\f0\\fs18 " + raxotest::gbkEscaped(u"评估"_qs) + "\\cf1\\protect  \\{_" +
                         raxotest::gbkEscaped(u"委托方"_qs) + "_\\} \\cf0\\protect0 " + raxotest::gbkEscaped(u"值"_qs) +
                         "\\par " + raxotest::gbkEscaped(u"第二段"_qs) + "\\par}");
        frmChild *c = open(path);
        if (c)
            c->show();
        // Messages from making the window and opening the file are dropped, so a test counts what
        // its own commands bring up.
        prompter.clear();
        return c;
    }
    // The key must be one that Buttons holds, since the entry found is used without a check. The
    // same goes for enabled().
    bool on(const char *key) const { return w->Buttons.value(QString::fromLatin1(key))->isChecked(); }
    bool enabled(const char *key) const { return w->Buttons.value(QString::fromLatin1(key))->isEnabled(); }
};

} // namespace

TEST_F(Commands, CutAndCopyFollowTheSelection)
{
    frmChild *c = document();
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();
    ASSERT_EQ(d->text(), u"评估 {_委托方_} 值\n第二段\n"_qs);
    // Copy needs a selection that is not empty; Cut also needs it to be free of protected text.
    // The row {1, 3} covers positions 1 to 3, of which 2 and 3 belong to the marker, so Copy is on
    // and Cut is off.
    const struct {
        int start, length;
        bool copy, cut;
    } cases[] = {
        {0, 2, true, true},    // plain text
        {2, 9, true, false},   // the marker
        {1, 3, true, false},   // text and part of the marker
        {5, 0, false, false},  // a caret
        {13, 3, true, true},   // the second paragraph
    };
    for (const auto &k : cases) {
        d->select(k.start, k.length);
        EXPECT_EQ(enabled("SelCopy"), k.copy) << k.start;
        EXPECT_EQ(w->mnuEditSub[6]->isEnabled(), k.copy) << k.start;
        EXPECT_EQ(enabled("SelCut"), k.cut) << k.start;
        EXPECT_EQ(w->mnuEditSub[5]->isEnabled(), k.cut) << k.start;
    }
}

// A command must change the document and bring the toolbar button and the menu entry into step
// with it. Entries 2, 3 and 4 of the Format menu are bold, italic and underline; 6, 7 and 8 are
// left, centre and right.
TEST_F(Commands, ButtonsAndChecksShowTheSelectionsFormats)
{
    frmChild *c = document();
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();
    d->select(0, 1);
    w->mnuFormatSub_Click(2);
    // bold and plain: released, unchecked; Ctrl+B makes all of it bold
    d->select(0, 2);
    EXPECT_FALSE(on("SelBld"));
    EXPECT_FALSE(w->mnuFormatSub[2]->isChecked());
    w->mnuFormatSub_Click(2);
    EXPECT_EQ(d->selBold(), true);
    EXPECT_TRUE(on("SelBld"));
    EXPECT_TRUE(w->mnuFormatSub[2]->isChecked());
    // wholly bold loses it
    w->mnuFormatSub_Click(2);
    EXPECT_EQ(d->selBold(), false);
    EXPECT_FALSE(on("SelBld"));
    // italic and underline through the toolbar
    w->ToolbarFont_ButtonClick("SelItl");
    w->ToolbarFont_ButtonClick("SelUndrln");
    EXPECT_EQ(d->selItalic(), true);
    EXPECT_EQ(d->selUnderline(), true);
    EXPECT_TRUE(on("SelItl") && on("SelUndrln"));
    EXPECT_TRUE(w->mnuFormatSub[3]->isChecked() && w->mnuFormatSub[4]->isChecked());

    // alignment: the second paragraph right, both selected: none pressed
    d->select(13, 0);
    // A caret is enough here, since alignment belongs to the whole paragraph; the first paragraph
    // stays left.
    w->mnuFormatSub_Click(8);
    EXPECT_TRUE(on("SelRt"));
    EXPECT_TRUE(w->mnuFormatSub[8]->isChecked());
    EXPECT_FALSE(on("SelLft"));
    // Positions 0 to 14 end inside the second paragraph, which is enough to take in both, one left
    // and one right.
    d->select(0, 15);
    for (const char *key : {"SelLft", "SelCnt", "SelRt"})
        EXPECT_FALSE(on(key)) << key;
    for (int i : {6, 7, 8})
        EXPECT_FALSE(w->mnuFormatSub[i]->isChecked()) << i;
    w->ToolbarFont_ButtonClick("SelCnt");
    EXPECT_EQ(d->selAlignment(), richedit::Alignment::Center);
    EXPECT_TRUE(on("SelCnt"));
    // trigger() fires the menu action itself, so this also covers the connection between entry and
    // handler, which a direct call to mnuFormatSub_Click() goes past.
    w->mnuFormatSub[6]->trigger();
    EXPECT_EQ(d->selAlignment(), richedit::Alignment::Left);
    EXPECT_TRUE(on("SelLft"));
    EXPECT_FALSE(on("SelCnt"));
}

TEST_F(Commands, FontAndSizeListsFollowAndApply)
{
    frmChild *c = document();
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();
    ASSERT_GE(w->ComboFont->count(), 2);
    const QString a = w->ComboFont->itemText(0), b = w->ComboFont->itemText(1);
    d->select(0, 1);
    d->setSelFontName(a);
    d->select(1, 1);
    d->setSelFontName(b);
    d->select(0, 1);
    EXPECT_EQ(w->ComboFont->currentText(), a);
    // two fonts: the list shows nothing; choosing applies to all
    d->select(0, 2);
    EXPECT_EQ(w->ComboFont->currentIndex(), -1);
    w->ComboFont->setCurrentIndex(1);
    // A change of index made in code does not emit activated(), so the handler is called by hand
    // to apply the choice.
    w->ComboFont_Click();
    EXPECT_EQ(d->selFontName(), b);

    // For 13 the list is expected to show nothing rather than a nearby size, while 10.5 keeps its
    // fraction and 9 has no trailing zero.
    const struct {
        double size;
        const char *shown;
    } sizes[] = {{10.5, "10.5"}, {9, "9"}, {13, ""}, {48, "48"}};
    for (const auto &k : sizes) {
        d->select(0, 2);
        d->setSelFontSize(k.size);
        // Going to a caret and back gives the window a new selection change, after which the list
        // must show the size just set.
        d->select(1, 0);
        d->select(0, 2);
        EXPECT_EQ(w->ComboSize->currentText(), QString::fromLatin1(k.shown)) << k.size;
    }
    SetComboText(w->ComboSize, "16");
    w->ComboSize_Click();
    EXPECT_EQ(d->selFontSize(), 16.0);
    // the marker takes font and size too, and stays protected
    d->select(2, 9);
    SetComboText(w->ComboSize, "20");
    w->ComboSize_Click();
    EXPECT_EQ(d->selFontSize(), 20.0);
    EXPECT_EQ(d->selProtected(), true);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(Commands, FontDialogRunsOverTheActiveDocument)
{
    int shown = 0;
    RaxoHooks hooks;
    // The hook only counts its calls, so no dialog waits for input.
    hooks.showFont = [&shown](QWidget *) { ++shown; };
    frmChild *c = document(hooks);
    ASSERT_NE(c, nullptr);
    w->mnuFormatSub[0]->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(Commands, ClosingTheLastDocumentTurnsTheCommandsOff)
{
    int lastClosed = 0;
    RaxoHooks hooks;
    hooks.lastDocumentClosed = [&lastClosed] { ++lastClosed; };
    frmChild *c = document(hooks);
    ASSERT_NE(c, nullptr);
    c->document()->select(0, 2);
    // Counting starts anew here, so that the one call expected below comes from closing the
    // document and not from anything before it.
    lastClosed = 0;
    EXPECT_TRUE(enabled("SelCut"));
    c->close();
    EXPECT_EQ(lastClosed, 1);
    for (const char *key : {"SelSave", "SelPrint", "SelFind", "SelBld", "SelRt", "SelAddVar", "SelDelVar", "SelCut",
                            "SelCopy", "SelPaste"})
        EXPECT_FALSE(enabled(key)) << key;
    EXPECT_TRUE(enabled("SelNew"));
    EXPECT_TRUE(enabled("SelOpen"));
    for (QComboBox *combo : {w->ComboFont, w->ComboSize, w->ComboVar})
        EXPECT_FALSE(combo->isEnabled());
    for (QMenu *menu : {w->mnuEdit, w->mnuFormat, w->mnuWindow})
        EXPECT_FALSE(menu->menuAction()->isVisible());
    // These are close, save, save as and print, which need a document; new and open work without
    // one.
    for (int i : {2, 4, 5, 7})
        EXPECT_FALSE(w->mnuFileSub[i]->isEnabled()) << i;

    // opened again: Paste only while the clipboard holds rich text
    auto *rich = new QMimeData;
    rich->setData("text/rtf", "{\\rtf1 x}");
    // The clipboard takes ownership of the QMimeData, so the test does not delete it.
    QApplication::clipboard()->setMimeData(rich);
    w->mnuFileSub_Click(0);
    EXPECT_TRUE(enabled("SelPaste"));
    EXPECT_TRUE(w->mnuEditSub[7]->isEnabled());
    EXPECT_TRUE(w->mnuEdit->menuAction()->isVisible());
    EXPECT_TRUE(w->ComboVar->isEnabled());
    // setText() replaces the whole clipboard content, so the rich text is gone when the next new
    // document brings the command state up to date.
    QApplication::clipboard()->setText("plain");
    w->mnuFileSub_Click(0);
    EXPECT_FALSE(enabled("SelPaste"));
}

TEST_F(Commands, InsertMarkerAndItsRefusals)
{
    frmChild *c = document();
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();
    const QString before = d->text();
    const struct {
        int start, length;
        const char *message;
    } refusals[] = {
        {11, 0, "此处已保护，不能添加变量！"},              // right after the marker
        {5, 0, "此处已保护，不能添加变量！"},               // inside it
        {0, 2, "请重新定位光标点，否则将覆盖部分文本！"},   // text selected
    };
    // A name is chosen beforehand, so the refusals below come from the position or the selection
    // and not from an empty choice.
    SetComboText(w->ComboVar, "评估基准日");
    for (const auto &k : refusals) {
        prompter.clear();
        d->select(k.start, k.length);
        w->ToolbarVar_ButtonClick("SelAddVar");
        EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(k.message)}) << k.start;
        EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("提示信息"));
        EXPECT_EQ(d->text(), before);
    }
    // the list shows no name: choose one first
    prompter.clear();
    w->ComboVar->setCurrentIndex(-1);
    d->select(0, 0);
    w->ToolbarVar_ButtonClick("SelAddVar");
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("请先选择要添加的变量！")});
    EXPECT_EQ(d->text(), before);

    // inserted at the start: grey, protected, selected
    prompter.clear();
    SetComboText(w->ComboVar, "评估基准日");
    d->select(0, 0);
    w->ToolbarVar_ButtonClick("SelAddVar");
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(d->text().startsWith(u" {_评估基准日_} 评估"_qs));
    EXPECT_EQ(d->selStart(), 0);
    // Eleven characters: a blank, { and _, the five of the name, then _, } and a blank. The blanks
    // are part of the marker and are selected with it.
    EXPECT_EQ(d->selLength(), 11);
    EXPECT_EQ(d->selProtected(), true);
    EXPECT_EQ(d->selColor(), richedit::CharColor::of(128, 128, 128));
    EXPECT_TRUE(c->IsChange);
}

TEST_F(Commands, PickerInsertsItsChoiceAndShowsItInTheList)
{
    QString preselected = "unset";
    QString answer = u"评估基准日"_qs;
    RaxoHooks hooks;
    // answer is captured by reference, so emptying it later turns the same hook into a picker that
    // was cancelled.
    hooks.pickVariable = [&](QWidget *, const QString &pre) {
        preselected = pre;
        return answer;
    };
    frmChild *c = document(hooks);
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();
    SetComboText(w->ComboVar, "委托方");
    d->select(0, 0);
    w->mnuEditSub[2]->trigger();
    EXPECT_EQ(preselected, u"委托方"_qs);
    EXPECT_EQ(w->ComboVar->currentText(), u"评估基准日"_qs);
    EXPECT_TRUE(d->text().startsWith(u" {_评估基准日_} "_qs));
    // a cancelled picker inserts nothing
    const QString now = d->text();
    answer.clear();
    // The caret goes near the end, away from both markers, where an insertion would be possible;
    // unchanged text is then due to the empty answer.
    d->select(d->length() - 1, 0);
    w->mnuEditSub_Click(2);
    EXPECT_EQ(d->text(), now);
}

TEST_F(Commands, DeleteMarkerAsksFirst)
{
    frmChild *c = document();
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();
    const QString before = d->text();
    // A caret is judged by the character before it. At 2 that is position 1, plain text, so there
    // is no marker; at 11 further down it is position 10, the marker's closing blank, so that
    // marker is found. Neither selection deletes: {0, 3} starts in plain text and is told there is
    // no marker, {3, 4} lies inside one and is told to place a caret.
    const struct {
        int start, length;
        const char *message;
    } refusals[] = {
        {1, 0, "此位置没有参照变量！"},
        {2, 0, "此位置没有参照变量！"}, // right before the marker
        {0, 3, "此位置没有参照变量！"},
        {3, 4, "请将光标放在要删除的参照变量的某一字符上！"},
    };
    for (const auto &k : refusals) {
        prompter.clear();
        d->select(k.start, k.length);
        w->mnuEditSub_Click(3);
        EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(k.message)}) << k.start;
        EXPECT_EQ(d->text(), before);
    }
    prompter.clear();
    d->select(6, 0);
    prompter.queue(win::Answer::No);
    w->ToolbarVar_ButtonClick("SelDelVar");
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("确定要删除此参照变量吗？")});
    EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::YesNo);
    EXPECT_EQ(d->text(), before);
    prompter.clear();
    d->select(11, 0);
    prompter.queue(win::Answer::Yes);
    w->mnuEditSub[3]->trigger();
    // Both blanks go with the marker, positions 2 to 10, so 值 follows 估 directly.
    EXPECT_EQ(d->text(), u"评估值\n第二段\n"_qs);
}

TEST_F(Commands, CopyAndPasteCarryTheMarkerAsAMarker)
{
    frmChild *c = document();
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();
    d->select(2, 9);
    w->ToolbarFun_ButtonClick("SelCopy");
    EXPECT_TRUE(richedit::RichDocument::clipboardHasRtf());
    EXPECT_TRUE(enabled("SelPaste"));
    EXPECT_TRUE(w->mnuEditSub[7]->isEnabled());
    // cut of the marker is refused: the text stays
    w->mnuEditSub_Click(5);
    EXPECT_EQ(d->text(), u"评估 {_委托方_} 值\n第二段\n"_qs);

    d->select(16, 0);
    // Position 16 is the end of the second paragraph, before its line break, so the pasted marker
    // takes positions 16 to 24.
    w->ToolbarFun_ButtonClick("SelPaste");
    EXPECT_EQ(d->text(), u"评估 {_委托方_} 值\n第二段 {_委托方_} \n"_qs);
    d->select(16, 9);
    EXPECT_EQ(d->selProtected(), true);
    EXPECT_EQ(d->selColor(), richedit::CharColor::of(128, 128, 128));

    // plain text cut and pasted elsewhere
    d->select(13, 3);
    w->mnuEditSub[5]->trigger();
    EXPECT_EQ(d->text(), u"评估 {_委托方_} 值\n {_委托方_} \n"_qs);
    d->select(0, 0);
    w->mnuEditSub_Click(7);
    EXPECT_TRUE(d->text().startsWith(u"第二段评估"_qs));

    // only plain text on the clipboard: the selection stays as it is
    QApplication::clipboard()->setText("plain");
    const QString now = d->text();
    // A paste would replace these three characters, so unchanged text shows that plain clipboard
    // text was not taken.
    d->select(0, 3);
    w->mnuEditSub_Click(7);
    EXPECT_EQ(d->text(), now);
}

TEST_F(Commands, FindAndWindowCommands)
{
    int finds = 0;
    RaxoHooks hooks;
    hooks.showFind = [&finds] { ++finds; };
    frmChild *c = document(hooks);
    ASSERT_NE(c, nullptr);
    w->mnuEditSub[9]->trigger();
    EXPECT_EQ(finds, 1);
    w->mnuFileSub_Click(0);
    w->resize(800, 600);
    // Entry 1 sets the windows side by side, with equal y and different x; entry 0 puts them one
    // above the other, with equal x and different y.
    w->mnuWindowSub_Click(1);
    const QList<frmChild *> docs = w->Children();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0]->y(), docs[1]->y());
    EXPECT_NE(docs[0]->x(), docs[1]->x());
    w->mnuWindowSub_Click(0);
    EXPECT_EQ(docs[0]->x(), docs[1]->x());
    EXPECT_NE(docs[0]->y(), docs[1]->y());
    // the window list names the documents by caption
    emit w->mnuWindow->aboutToShow();
    // The signal just emitted fills the list without the menu having to pop up, so the actions can
    // be read now.
    QStringList listed;
    for (QAction *a : w->mnuWindow->actions())
        listed.append(a->text());
    EXPECT_TRUE(listed.join('|').contains(QStringLiteral("无标题2.rtf")));
    EXPECT_TRUE(listed.join('|').contains(c->caption()));
}

TEST_F(Commands, ShortcutsReachTheFormatCommandsFromTheText)
{
    frmChild *c = document();
    ASSERT_NE(c, nullptr);
    w->activateWindow();
    // Shortcuts reach a window only while it is active, so the test waits for that before it gives
    // the text box the focus and sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    c->RichTextBox1->setFocus();
    richedit::RichDocument *d = c->document();
    d->select(0, 2);
    QTest::keyClick(c->RichTextBox1, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(d->selAlignment(), richedit::Alignment::Center);
    EXPECT_TRUE(on("SelCnt"));
    QTest::keyClick(c->RichTextBox1, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(d->selBold(), true);
    EXPECT_TRUE(on("SelBld"));
    QTest::keyClick(c->RichTextBox1, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(d->selAlignment(), richedit::Alignment::Right);
    // Ctrl+C in the text copies as rich text and offers Paste
    EXPECT_FALSE(enabled("SelPaste"));
    d->select(2, 9);
    QTest::keyClick(c->RichTextBox1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(richedit::RichDocument::clipboardHasRtf());
    EXPECT_TRUE(enabled("SelPaste"));
    EXPECT_TRUE(w->mnuEditSub[7]->isEnabled());
    // Ctrl+X over the marker leaves it where it is
    QTest::keyClick(c->RichTextBox1, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(d->text(), u"评估 {_委托方_} 值\n第二段\n"_qs);
    // Insert switches typing over and the panel says which mode is in force
    EXPECT_EQ(w->StatusPanels[1]->text(), QStringLiteral("插入"));
    d->select(0, 0);
    QTest::keyClick(c->RichTextBox1, Qt::Key_Insert);
    EXPECT_EQ(w->StatusPanels[1]->text(), QStringLiteral("改写"));
    // Both keys replace a character, so xy takes the place of 评估 and the caret ends at 2, right
    // before the marker.
    QTest::keyClicks(c->RichTextBox1, "xy");
    EXPECT_EQ(d->text(), u"xy {_委托方_} 值\n第二段\n"_qs);
    // never over a marker
    QTest::keyClicks(c->RichTextBox1, "z");
    EXPECT_EQ(d->text(), u"xy {_委托方_} 值\n第二段\n"_qs);
    QTest::keyClick(c->RichTextBox1, Qt::Key_Insert);
    EXPECT_EQ(w->StatusPanels[1]->text(), QStringLiteral("插入"));
    // The caret is still at 2 after the refused key. Inserting there overwrites nothing, so the
    // same key now goes in before the marker.
    QTest::keyClicks(c->RichTextBox1, "z");
    EXPECT_EQ(d->text(), u"xyz {_委托方_} 值\n第二段\n"_qs);
    // the document windows carry the program's icon
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(c->windowIcon().cacheKey(), w->windowIcon().cacheKey());
}
