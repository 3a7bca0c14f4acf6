/*
 * Puts an editing view over a RichDocument and checks user edits with that model before the
 * toolkit applies them. View and model each hold a cursor: syncFromView passes the view's to the
 * model, syncToView passes the model's back, and a shared flag stops one from setting off the
 * other. Handlers that ask the model about the selection sync from the view first, then call
 * canEdit, then either swallow the event or hand it to QTextEdit. Clipboard, undo and redo keys go
 * to the model instead of the base class.
 */
#include "platform/richedit/rich_text_box.h"

#include "platform/richedit/text_props.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace richedit {

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent), model_(new RichDocument(this))
{
    init();
}

// A null doc is allowed: the box then makes its own document, as the other constructor does.
RichTextBox::RichTextBox(RichDocument *doc, QWidget *parent) : QTextEdit(parent), model_(doc ? doc : new RichDocument(this))
{
    init();
}

// The document is set before the signals are connected, so the view's fresh cursor cannot
// overwrite the model's. The margin and cursor are then pulled once by hand, since the signals
// report only later changes.
void RichTextBox::init()
{
    setAcceptRichText(true);
    setDocument(model_->document());
    setTabChangesFocus(false);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextBox::syncFromView);
    connect(this, &QTextEdit::selectionChanged, this, &RichTextBox::syncFromView);
    connect(model_, &RichDocument::cursorSetByProgram, this, &RichTextBox::syncToView);
    connect(model_, &RichDocument::rightMarginChanged, this, &RichTextBox::applyMargin);
    applyMargin(model_->rightMargin());
    syncToView();
}

// The bits add up: Ctrl+Shift gives 2 | 1 = 3.
int RichTextBox::shiftState(Qt::KeyboardModifiers m)
{
    int s = 0;
    if (m & Qt::ShiftModifier)
        s |= 1;
    if (m & Qt::ControlModifier)
        s |= 2;
    if (m & Qt::AltModifier)
        s |= 4;
    return s;
}

void RichTextBox::syncFromView()
{
    // setTextCursor() emits the cursor signals while it runs, so without this flag the two sync
    // methods would call each other.
    if (syncing_)
        return;
    syncing_ = true;
    const QTextCursor c = textCursor();
    model_->adoptCursor(c);
    // Only for a bare caret: with a selection, setCurrentCharFormat() would reformat the selected
    // text itself.
    if (!c.hasSelection())
        setCurrentCharFormat(model_->typingFormat());
    syncing_ = false;
}

void RichTextBox::syncToView()
{
    if (syncing_)
        return;
    syncing_ = true;
    setTextCursor(model_->cursor());
    if (!model_->cursor().hasSelection())
        setCurrentCharFormat(model_->typingFormat());
    syncing_ = false;
}

// Zero or a negative margin means wrapping at the widget's width. A positive one fixes the wrap
// width in whole pixels, with any fraction dropped.
void RichTextBox::applyMargin(int twips)
{
    if (twips > 0) {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(int(twipsToPixels(twips)));
    } else {
        setLineWrapMode(QTextEdit::WidgetWidth);
    }
}

void RichTextBox::setHideSelection(bool on)
{
    hideSelection_ = on;
    updateSelectionColors();
}

void RichTextBox::updateSelectionColors()
{
    QPalette p = palette();
    // The normal colours come from a default palette, not from p, which may still hold the
    // transparent highlight of an earlier call.
    const QPalette base = QPalette();
    if (hideSelection_ && !hasFocus()) {
        p.setColor(QPalette::Highlight, Qt::transparent);
        p.setColor(QPalette::HighlightedText, base.color(QPalette::Text));
    } else {
        p.setColor(QPalette::Highlight, base.color(QPalette::Highlight));
        p.setColor(QPalette::HighlightedText, base.color(QPalette::HighlightedText));
    }
    setPalette(p);
}

void RichTextBox::focusInEvent(QFocusEvent *e)
{
    // hasFocus() already gives the new state when a focus event arrives, so the colours can be
    // worked out from it here.
    QTextEdit::focusInEvent(e);
    if (hideSelection_)
        updateSelectionColors();
}

void RichTextBox::focusOutEvent(QFocusEvent *e)
{
    QTextEdit::focusOutEvent(e);
    if (hideSelection_)
        updateSelectionColors();
}

// The model cuts at its own cursor, so the view's is handed over first; copy() and paste() do the
// same.
bool RichTextBox::cut()
{
    syncFromView();
    return model_->cut();
}

bool RichTextBox::copy()
{
    syncFromView();
    return model_->copy();
}

bool RichTextBox::paste()
{
    syncFromView();
    return model_->paste();
}

bool RichTextBox::event(QEvent *e)
{
    // QTextEdit would accept this event for the clipboard keys, and they would then arrive as key
    // presses instead of firing the window's shortcut.
    if (e->type() == QEvent::ShortcutOverride && ownerTakesClipboardKeys_) {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->matches(QKeySequence::Cut) || ke->matches(QKeySequence::Copy) || ke->matches(QKeySequence::Paste)) {
            ke->ignore(); // the window's shortcut takes it
            return false;
        }
    }
    return QTextEdit::event(e);
}

bool RichTextBox::keyEditRange(QKeyEvent *e, int *start, int *length) const
{
    QTextCursor c = textCursor();
    auto fromCursor = [&](QTextCursor::MoveOperation op) {
        // An existing selection is the range whatever the key. Otherwise the move makes one:
        // Backspace with the caret at 8 gives start 7, length 1, and at position 0 the move fails
        // and the length is 0.
        if (!c.hasSelection())
            c.movePosition(op, QTextCursor::KeepAnchor);
        *start = c.selectionStart();
        *length = c.selectionEnd() - c.selectionStart();
        return true;
    };
    // The word and line deletions must be tested before plain Backspace and Delete, because
    // Ctrl+Backspace also has the key code Key_Backspace.
    if (e->matches(QKeySequence::DeleteStartOfWord))
        return fromCursor(QTextCursor::PreviousWord);
    if (e->matches(QKeySequence::DeleteEndOfWord))
        return fromCursor(QTextCursor::NextWord);
    if (e->matches(QKeySequence::DeleteEndOfLine))
        return fromCursor(QTextCursor::EndOfLine);
    if (e->matches(QKeySequence::DeleteCompleteLine)) {
        c.movePosition(QTextCursor::StartOfLine);
        c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        *start = c.selectionStart();
        *length = c.selectionEnd() - c.selectionStart();
        return true;
    }
    if (e->key() == Qt::Key_Backspace)
        return fromCursor(QTextCursor::PreviousCharacter);
    if (e->key() == Qt::Key_Delete || e->matches(QKeySequence::Delete))
        return fromCursor(QTextCursor::NextCharacter);
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const QString t = e->text();
    const bool printable = !t.isEmpty() && (t.at(0).isPrint() || t.at(0) == u'\t');
    // Shift, keypad and group switch do not count, so Ctrl+Shift with a letter is still Ctrl alone
    // and types nothing, while Ctrl+Alt differs from Ctrl and counts as typing.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // The text edit types printable text under every modifier but Ctrl alone
    // (Alt, AltGr and Meta combinations included).
    if (enter || (printable && mods != Qt::ControlModifier)) {
        // in overwrite mode a typed character replaces the one after the caret
        if (!enter && overwriteMode() && !c.hasSelection() && !c.atBlockEnd())
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        *start = c.selectionStart();
        *length = c.selectionEnd() - c.selectionStart();
        return true;
    }
    return false;
}

void RichTextBox::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    // The handler gets the local copy by reference, so its change is seen as soon as emit returns,
    // provided the connection is direct.
    emit keyDown(key, shiftState(e->modifiers()));
    if (key == 0) {
        e->accept();
        return;
    }
    syncFromView();
    // These keys are taken before the base class sees them, as its own cut, paste and undo would
    // bypass the model.
    if (e->matches(QKeySequence::Cut)) { cut(); e->accept(); return; }
    if (e->matches(QKeySequence::Copy)) { copy(); e->accept(); return; }
    if (e->matches(QKeySequence::Paste)) { paste(); e->accept(); return; }
    if (e->matches(QKeySequence::Undo)) { model_->undo(); e->accept(); return; }
    if (e->matches(QKeySequence::Redo)) { model_->redo(); e->accept(); return; }
    int start = 0;
    int length = 0;
    // Plain typing gives length 0, which asks whether text may be inserted at start.
    if (keyEditRange(e, &start, &length) && !model_->canEdit(start, length)) {
        e->accept(); // protected text: the key changes nothing
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void RichTextBox::inputMethodEvent(QInputMethodEvent *e)
{
    // A commit changes text; so does the start of a composition while text is
    // selected, for the text edit then takes the selection out.
    if (!e->commitString().isEmpty() || e->replacementLength() > 0 ||
        (!e->preeditString().isEmpty() && textCursor().hasSelection())) {
        syncFromView();
        const QTextCursor c = textCursor();
        int start = c.selectionStart();
        int length = c.selectionEnd() - c.selectionStart();
        // The replaced range is counted from the caret: caret 20, replacementStart -3 and length 3
        // give start 17, length 3.
        if (e->replacementLength() > 0) {
            start = c.position() + e->replacementStart();
            length = e->replacementLength();
        }
        if (!model_->canEdit(start, length)) {
            QInputMethodEvent cleared; // drops the commit and any composition shown
            QTextEdit::inputMethodEvent(&cleared);
            e->accept();
            return;
        }
    }
    QTextEdit::inputMethodEvent(e);
}

bool RichTextBox::canDropAt(int at, bool internalMove) const
{
    const int s = model_->selStart();
    const int n = model_->selLength();
    // A copy, or a drop from elsewhere, takes nothing out, so only the insertion point matters.
    if (!internalMove || n == 0)
        return model_->canEdit(at, 0);
    if (!model_->canEdit(s, n))
        return false;
    // the characters on either side of the drop point once the moved text is gone
    int before = at - 1;
    int after = at;
    // With s = 10, n = 5 and a drop at 12, before goes from 11 to 9 and after from 12 to 15, the
    // neighbours once 10 to 14 are gone.
    if (before >= s && before < s + n)
        before = s - 1;
    if (after >= s && after < s + n)
        after = s + n;
    // Refused only when both neighbours are protected; a drop at the edge of protected text is
    // allowed.
    return !(model_->isProtectedAt(before) && model_->isProtectedAt(after));
}

void RichTextBox::dropEvent(QDropEvent *e)
{
    syncFromView();
    const int at = cursorForPosition(e->position().toPoint()).position();
    // A drag begun in a text edit has the viewport as its source, so both widgets count as this
    // box.
    const bool internalMove = (e->source() == this || e->source() == viewport()) && e->dropAction() == Qt::MoveAction;
    if (!canDropAt(at, internalMove)) {
        e->ignore();
        return;
    }
    QTextEdit::dropEvent(e);
}

void RichTextBox::mousePressEvent(QMouseEvent *e)
{
    // A press inside the selection may start dragging it away; a selection
    // that holds protected text cannot move, so the press is a plain click.
    if (e->button() == Qt::LeftButton) {
        syncFromView();
        const int at = cursorForPosition(e->position().toPoint()).position();
        const int s = model_->selStart();
        const int n = model_->selLength();
        // at is a gap between characters, so s + n, the gap after the last selected one, still
        // counts as inside.
        if (n > 0 && at >= s && at <= s + n && !model_->canEdit(s, n))
            model_->setSelStart(at);
    }
    QTextEdit::mousePressEvent(e);
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *e)
{
    syncFromView();
    QMenu menu(this);
    const bool sel = model_->selLength() > 0;
    QAction *cutAct = menu.addAction(QStringLiteral("剪切(&T)"), this, [this] { cut(); });
    cutAct->setEnabled(sel && model_->canEdit(model_->selStart(), model_->selLength()));
    // Copying changes no text, so unlike cutting it stays enabled for protected text.
    menu.addAction(QStringLiteral("复制(&C)"), this, [this] { copy(); })->setEnabled(sel);
    menu.addAction(QStringLiteral("粘贴(&P)"), this, [this] { paste(); })
        ->setEnabled(canInsertFromMimeData(nullptr) || RichDocument::clipboardHasRtf());
    menu.exec(e->globalPos());
}

bool RichTextBox::canInsertFromMimeData(const QMimeData *source) const
{
    return RichDocument::canInsertMimeData(source);
}

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    // The base method is const, but handing the cursor over changes the model and the typing
    // format, hence the cast.
    const_cast<RichTextBox *>(this)->syncFromView();
    return model_->mimeDataForSelection();
}

// The base class ends its own drops here, so dropped content also goes in through the model, at
// the view's current cursor.
void RichTextBox::insertFromMimeData(const QMimeData *source)
{

    syncFromView();
    model_->insertMimeData(source);
}

} // namespace richedit
