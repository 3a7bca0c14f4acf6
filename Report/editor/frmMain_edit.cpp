// The Edit and Format menus of Raxo's main window and the variable and
// format toolbars: markers, the clipboard, find and the character formats.
#include "Report/editor/frmMain.h"

#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmChild.h"

#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QAction>
#include <QComboBox>

namespace raxo {

namespace {

const QString kHint = QStringLiteral("提示信息");

} // namespace

// Inserts the marker at the caret of the active document. True is returned only for Done.
// CaretProtected and TextSelected each get their own message, and any other result returns false
// without one.
bool frmMain::InsertRefVar(const QString &name)
{
    frmChild *c = ActiveChild();
    if (!c)
        return false;
    const richedit::MarkerResult r = c->document()->insertMarker(name);
    if (r == richedit::MarkerResult::CaretProtected)
        win::messageBox(this, QStringLiteral("此处已保护，不能添加变量！"), kHint, win::Buttons::Ok,
                        win::Icon::Information);
    else if (r == richedit::MarkerResult::TextSelected)
        win::messageBox(this, QStringLiteral("请重新定位光标点，否则将覆盖部分文本！"), kHint, win::Buttons::Ok,
                        win::Icon::Information);
    // The focus goes back to the text after a refusal too, so the user can move the caret and try
    // again at once.
    c->RichTextBox1->setFocus();
    return r == richedit::MarkerResult::Done;
}

// The case numbers are positions in mnuEditSub. The toolbar handlers below pass the same numbers
// (SelCut passes 5, SelDelVar 3), so moving a menu item means changing them as well.
void frmMain::mnuEditSub_Click(int index)
{
    frmChild *c = ActiveChild();
    if (!c)
        return;
    richedit::RichDocument *doc = c->document();
    switch (index) {
    case 2: {
        if (!hooks_.pickVariable)
            return;
        // The picker opens on the name ComboVar shows now. An empty answer leaves both the list
        // and the document as they were.
        const QString name = hooks_.pickVariable(this, ComboVar->currentText().trimmed()).trimmed();
        if (name.isEmpty())
            return;
        // ComboVar gets the name before the insertion is tried and whatever its outcome. After a
        // refusal the user can move the caret and use SelAddVar without picking again.
        SetComboText(ComboVar, name);
        InsertRefVar(name);
        return;
    }
    case 3: {
        // Asking first keeps the confirmation from appearing when there is nothing to delete.
        // NotOnMarker has its own message, and every other result but Done shares the second one.
        const richedit::MarkerResult r = doc->canDeleteMarker();
        if (r == richedit::MarkerResult::NotOnMarker) {
            win::messageBox(this, QStringLiteral("此位置没有参照变量！"), kHint, win::Buttons::Ok,
                            win::Icon::Information);
            return;
        }
        if (r != richedit::MarkerResult::Done) {
            win::messageBox(this, QStringLiteral("请将光标放在要删除的参照变量的某一字符上！"), kHint,
                            win::Buttons::Ok, win::Icon::Information);
            return;
        }
        if (win::messageBox(this, QStringLiteral("确定要删除此参照变量吗？"), kHint, win::Buttons::YesNo,
                            win::Icon::Information) != win::Answer::Yes)
            return;
        doc->deleteMarker();
        c->RichTextBox1->setFocus();
        return;
    }
    case 5:
        // The paste command is brought up to date only when the cut reports success; copy below
        // follows the same rule.
        if (c->RichTextBox1->cut())
            updatePaste();
        return;
    case 6:
        if (c->RichTextBox1->copy())
            updatePaste();
        return;
    case 7:
        // Only rich text is taken: without it the selection stays as it is.
        if (richedit::RichDocument::clipboardHasRtf())
            c->RichTextBox1->paste();
        return;
    case 9:
        if (hooks_.showFind)
            hooks_.showFind();
        return;
    default:
        return;
    }
}

// SelAddVar takes the name straight from ComboVar and skips the picker, so an empty list text has
// to be caught here. SelDelVar goes through the menu handler and so gets its checks and its
// confirmation.
void frmMain::ToolbarVar_ButtonClick(const QString &key)
{
    if (!ActiveChild())
        return;
    if (key == QLatin1String("SelAddVar")) {
        const QString name = ComboVar->currentText().trimmed();
        if (name.isEmpty()) {
            win::messageBox(this, QStringLiteral("请先选择要添加的变量！"), kHint, win::Buttons::Ok,
                            win::Icon::Information);
            ComboVar->setFocus();
            return;
        }
        InsertRefVar(name);
    } else if (key == QLatin1String("SelDelVar")) {
        mnuEditSub_Click(3);
    }
}

void frmMain::ToolbarFun_ButtonClick(const QString &key)
{
    // Each button key leads to a menu and an item index: true means the File menu, false the Edit
    // menu. SelSave {true, 4} runs mnuFileSub_Click(4), and SelFind {false, 9} runs
    // mnuEditSub_Click(9).
    static const QMap<QString, std::pair<bool, int>> commands{
        {QStringLiteral("SelNew"), {true, 0}},   {QStringLiteral("SelOpen"), {true, 1}},
        {QStringLiteral("SelSave"), {true, 4}},  {QStringLiteral("SelPrint"), {true, 7}},
        {QStringLiteral("SelFind"), {false, 9}}, {QStringLiteral("SelCut"), {false, 5}},
        {QStringLiteral("SelCopy"), {false, 6}}, {QStringLiteral("SelPaste"), {false, 7}}};
    const auto it = commands.find(key);
    if (it == commands.end())
        return;
    // New and open are the only buttons that make sense without a document, so they alone pass
    // this test.
    if (!ActiveChild() && key != QLatin1String("SelNew") && key != QLatin1String("SelOpen"))
        return;
    // A QMap iterator points at the value, so first is the menu flag of the pair and not the
    // button key.
    if (it->first)
        mnuFileSub_Click(it->second);
    else
        mnuEditSub_Click(it->second);
}

// ---- Format menu and toolbar -------------------------------------------

void frmMain::mnuFormatSub_Click(int index)
{
    frmChild *c = ActiveChild();
    if (!c)
        return;
    richedit::RichDocument *doc = c->document();
    switch (index) {
    case 0:
        if (hooks_.showFont)
            hooks_.showFont(this);
        break;
    // An empty optional counts as off, so a selection without one definite state is turned on as a
    // whole, and the next click turns it off. Italic and underline work the same way.
    case 2:
        showRefusal(doc->setSelBold(!doc->selBold().value_or(false)));
        break;
    case 3:
        showRefusal(doc->setSelItalic(!doc->selItalic().value_or(false)));
        break;
    case 4:
        showRefusal(doc->setSelUnderline(!doc->selUnderline().value_or(false)));
        break;
    case 6:
        SetAlignment(0);
        break;
    // The alignment numbers do not follow the menu order: items 6, 7 and 8 (SelLft, SelCnt, SelRt)
    // pass 0, 2 and 1.
    case 7:
        SetAlignment(2);
        break;
    case 8:
        SetAlignment(1);
        break;
    default:
        return;
    }
    // A dialog may have run meanwhile and the active window may have changed. The pointer is
    // compared before it is used, so the refresh is skipped for a window that is no longer the
    // active one.
    if (ActiveChild() == c)
        c->RichTextBox1_SelChange();
}

void frmMain::ToolbarFont_ButtonClick(const QString &key)
{
    static const QMap<QString, int> items{{QStringLiteral("SelBld"), 2}, {QStringLiteral("SelItl"), 3},
                                          {QStringLiteral("SelUndrln"), 4}, {QStringLiteral("SelLft"), 6},
                                          {QStringLiteral("SelCnt"), 7}, {QStringLiteral("SelRt"), 8}};
    const auto it = items.find(key);
    if (it == items.end() || !ActiveChild())
        return;
    mnuFormatSub_Click(*it);
}

void frmMain::ComboFont_Click()
{
    frmChild *c = ActiveChild();
    if (!c || ComboFont->currentIndex() < 0)
        return;
    const QString name = ComboFont->currentText().trimmed();
    // A font equal to the current one is not applied again. An empty optional never counts as
    // equal, so the chosen name is then applied.
    const std::optional<QString> current = c->document()->selFontName();
    if (current && *current == name)
        return;
    showRefusal(c->document()->setSelFontName(name));
    c->RichTextBox1->setFocus();
    c->RichTextBox1_SelChange();
}

void frmMain::ComboSize_Click()
{
    frmChild *c = ActiveChild();
    if (!c || ComboSize->currentIndex() < 0)
        return;
    const float size = SafeCSng(ComboSize->currentText());
    const std::optional<double> current = c->document()->selFontSize();
    // The document's double is narrowed to float before the comparison. A size such as 10.1
    // differs between the two types and would otherwise look like a change every time.
    if (current && static_cast<float>(*current) == size)
        return;
    showRefusal(c->document()->setSelFontSize(size));
    c->RichTextBox1->setFocus();
    c->RichTextBox1_SelChange();
}

} // namespace raxo
