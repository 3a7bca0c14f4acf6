// The rich-text box of a document window: a text edit over a RichDocument
// that keeps the protection rule for every way the user can change text
// (typing, input methods, Backspace and Delete, cut, paste, drop and
// drag-move, undo) and sets the typing format on every caret move.
#pragma once

#include "platform/richedit/rich_document.h"

#include <QTextEdit>

namespace richedit {

class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    // Without a document the box makes one of its own.
    explicit RichTextBox(QWidget *parent = nullptr);
    explicit RichTextBox(RichDocument *doc, QWidget *parent = nullptr);

    RichDocument *model() const { return model_; }

    // When set, Ctrl+X, Ctrl+C and Ctrl+V are left to the window's own
    // commands (its shortcuts fire) instead of being taken by the box.
    void setOwnerTakesClipboardKeys(bool on) { ownerTakesClipboardKeys_ = on; }
    bool ownerTakesClipboardKeys() const { return ownerTakesClipboardKeys_; }

    // Hide the selection while the box lacks the focus.
    void setHideSelection(bool on);
    bool hideSelection() const { return hideSelection_; }

    // Clipboard commands under the protection rule.
    bool cut();
    bool copy();
    bool paste();

    // Shift state as the key-down handler gets it: 1 Shift, 2 Ctrl, 4 Alt.
    static int shiftState(Qt::KeyboardModifiers m);

signals:
    // Before the box handles a key. The key code is a Qt::Key; a handler
    // that sets it to 0 swallows the key.
    void keyDown(int &keyCode, int shift);

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    // May dropped text go in at the position at? A move of the box's own
    // selection first takes that selection out, so the text around the drop
    // point is what is left then.
    bool canDropAt(int at, bool internalMove) const;

private:
    void init();
    void syncFromView();
    void syncToView();
    void applyMargin(int twips);
    void updateSelectionColors();
    // The range a key would change, or false when the key changes no text.
    bool keyEditRange(QKeyEvent *e, int *start, int *length) const;

    RichDocument *model_ = nullptr;
    bool syncing_ = false;
    bool ownerTakesClipboardKeys_ = false;
    bool hideSelection_ = false;
};

} // namespace richedit
