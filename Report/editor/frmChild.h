// A template document window: one rich-text document in the main window's
// document area, with its path, its changed flag and the question before it
// closes.
#pragma once

#include "platform/richedit/rich_text_box.h"

#include <QMdiSubWindow>

namespace raxo {

class frmMain;

class frmChild : public QMdiSubWindow {
    Q_OBJECT
public:
    // Makes the window and applies the document settings of the store (line
    // width and base font).
    explicit frmChild(frmMain *owner);

    // The text was changed since the document was made, loaded or saved.
    bool IsChange = false;
    // The document was never written to a file: saving asks for a name.
    bool IsNewForm = false;
    // The full path, or the untitled name of a document never saved.
    QString OpenFile;

    richedit::RichTextBox *RichTextBox1 = nullptr;
    richedit::RichDocument *document() const { return RichTextBox1->model(); }

    // Shows the selection's formats on the main window's buttons, menus and
    // lists, and enables cut and copy.
    void RichTextBox1_SelChange();

    // The window's caption: the same text as OpenFile.
    QString caption() const { return windowTitle(); }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void loadSettings();
    void textChanged();
    void keyDown(int &keyCode, int shift);

    frmMain *owner_ = nullptr;
};

} // namespace raxo
