/*
 * Ties one rich-text document to the main window that shows its state. Document signals come in
 * here: a text change sets the flag that closeEvent later asks about, and a selection change
 * refreshes the main window's buttons, menus and lists. Those controls are shared by all
 * documents, so signal handlers check which child is active before touching them. Settings are
 * applied once, during construction.
 */
#include "Report/editor/frmChild.h"

#include "Report/editor/basFiles.h"
#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmMain.h"

#include "platform/win/prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QMdiArea>

namespace raxo {

frmChild::frmChild(frmMain *owner) : QMdiSubWindow(owner->mdiArea), owner_(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(owner->windowIcon());
    RichTextBox1 = new richedit::RichTextBox(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    setWidget(RichTextBox1);
    resize(640, 420);
    // The settings go in before the signals are connected, so applying them cannot mark the new
    // document as changed.
    loadSettings();
    IsChange = false;
    owner_->SetModifyFlag(false);

    richedit::RichDocument *doc = document();
    connect(doc, &richedit::RichDocument::changed, this, [this] { textChanged(); });
    connect(doc, &richedit::RichDocument::selChanged, this, [this] {
        if (owner_->ActiveChild() == this)
            RichTextBox1_SelChange();
    });
    // keyCode comes by reference, so keyDown can change it for the sender.
    connect(RichTextBox1, &richedit::RichTextBox::keyDown, this,
            [this](int &keyCode, int shift) { keyDown(keyCode, shift); });
}

void frmChild::loadSettings()
{
    richedit::RichDocument *doc = document();
    const QString width = ReadSetting(settings::PageSize, settings::SizeValue);
    bool ok = false;
    // A missing width also ends up in the message: the marker's thirty digits overflow an int, so
    // ok becomes false. Zero is accepted.
    const int twips = width.trimmed().toInt(&ok);
    if (!ok || twips < 0) {
        // The rest of the settings of this load stay unapplied.
        win::messageBox(owner_, QStringLiteral("页面宽度设置“%1”不是有效的数值。").arg(width),
                        QStringLiteral("错误信息"), win::Buttons::Ok, win::Icon::Critical);
        return;
    }
    doc->setRightMargin(twips);

    QFont font = doc->baseFont();
    const QString name = ReadSetting(settings::DefaultFont, settings::FontName);
    if (!IsMissing(name) && !name.trimmed().isEmpty())
        font.setFamily(name);
    font.setBold(FlagSet(ReadSetting(settings::DefaultFont, settings::IsBld)));
    font.setItalic(FlagSet(ReadSetting(settings::DefaultFont, settings::IsItl)));
    font.setUnderline(FlagSet(ReadSetting(settings::DefaultFont, settings::IsUndrln)));
    const float size = SafeCSng(ReadSetting(settings::DefaultFont, settings::FontSize));
    // A size of zero or less leaves the document's own size in place.
    if (size > 0)
        font.setPointSizeF(size);
    doc->setBaseFont(font);
    if (size > 0)
        doc->setSelFontSize(size);
}

void frmChild::textChanged()
{
    IsChange = true;
    // The flag of this window is set in any case, but the main window's display follows only if
    // this child is active or no child is.
    if (owner_->ActiveChild() == this || owner_->ActiveChild() == nullptr)
        owner_->SetModifyFlag(true);
}

void frmChild::keyDown(int &keyCode, int shift)
{
    // Only a plain Insert switches the mode; the display is refreshed after the switch so that it
    // shows the new state.
    if (keyCode == Qt::Key_Insert && shift == 0) {
        RichTextBox1->setOverwriteMode(!RichTextBox1->overwriteMode());
        owner_->ShowWriteMode();
        keyCode = 0;
        return;
    }
    // Without a selection there is nothing to cut or copy, so the paste state is left alone.
    if ((keyCode == Qt::Key_X || keyCode == Qt::Key_C) && shift == 2 && document()->selLength() > 0)
        owner_->updatePaste();
}

void frmChild::closeEvent(QCloseEvent *e)
{
    if (IsChange) {
        // While the program is exiting, the question has no cancel button.
        const win::Buttons buttons = owner_->Exiting() ? win::Buttons::YesNo : win::Buttons::YesNoCancel;
        const win::Answer a = win::messageBox(owner_, QStringLiteral("保存文件 ") + ShownPath(OpenFile) + QStringLiteral(" 的修改吗？"),
                                              QStringLiteral("提示信息"), buttons, win::Icon::Information);
        if (a == win::Answer::Yes) {
            // A save that fails or is given up keeps the window open, so the changes are not lost.
            if (!owner_->FileSave(this)) {
                e->ignore();
                return;
            }
        } else if (a != win::Answer::No) {
            e->ignore();
            return;
        }
    }
    // Reached when nothing changed, the save succeeded or the user declined it. The main window is
    // told while this child and its caption still exist, since closing deletes it.
    owner_->SetDisplay(caption(), this);
    QMdiSubWindow::closeEvent(e);
}

void frmChild::RichTextBox1_SelChange()
{
    richedit::RichDocument *doc = document();
    const bool selected = doc->selLength() > 0;
    // canEdit is asked only for a real selection. A selection touching protected text can still be
    // copied but not cut.
    const bool anyProtected = selected && !doc->canEdit(doc->selStart(), doc->selLength());
    owner_->Buttons.value(QStringLiteral("SelCopy"))->setEnabled(selected);
    owner_->mnuEditSub[6]->setEnabled(selected);
    owner_->Buttons.value(QStringLiteral("SelCut"))->setEnabled(selected && !anyProtected);
    owner_->mnuEditSub[5]->setEnabled(selected && !anyProtected);

    // Each format is paired with its index in mnuFormatSub; the button keys below follow the same
    // order. An empty optional, meaning no single value for the selection, shows as off.
    const std::pair<std::optional<bool>, int> flags[] = {
        {doc->selBold(), 2}, {doc->selItalic(), 3}, {doc->selUnderline(), 4}};
    const char *flagKeys[] = {"SelBld", "SelItl", "SelUndrln"};
    for (int i = 0; i < 3; ++i) {
        const bool on = flags[i].first.value_or(false);
        owner_->Buttons.value(QString::fromLatin1(flagKeys[i]))->setChecked(on);
        owner_->mnuFormatSub[flags[i].second]->setChecked(on);
    }

    const std::optional<richedit::Alignment> align = doc->selAlignment();
    const struct {
        richedit::Alignment a;
        const char *key;
        int item;
    } aligns[] = {{richedit::Alignment::Left, "SelLft", 6},
                  {richedit::Alignment::Center, "SelCnt", 7},
                  {richedit::Alignment::Right, "SelRt", 8}};
    for (const auto &x : aligns) {
        // Without a single alignment all three are unchecked; otherwise exactly the matching one
        // is checked.
        const bool on = align && *align == x.a;
        owner_->Buttons.value(QString::fromLatin1(x.key))->setChecked(on);
        owner_->mnuFormatSub[x.item]->setChecked(on);
    }

    // No single font name clears the box. A name already shown is not written again.
    const std::optional<QString> name = doc->selFontName();
    if (!name)
        SetComboText(owner_->ComboFont, QString());
    else if (owner_->ComboFont->currentText().trimmed() != *name)
        SetComboText(owner_->ComboFont, name->trimmed());

    const std::optional<double> size = doc->selFontSize();
    if (!size)
        SetComboText(owner_->ComboSize, QString());
    else if (SafeCSng(owner_->ComboSize->currentText()) != static_cast<float>(*size))
        SetComboText(owner_->ComboSize, SizeText(*size));
}

} // namespace raxo
