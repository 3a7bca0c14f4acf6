// The find-and-replace window "查找与替换窗体": a tool window above the main
// window that does not block it. Each command works on the document that is
// active when the command runs; the window keeps two short histories, of
// searched and of replacement texts, which it stores in the settings when
// it closes and reads back when it opens.
#pragma once

#include <QDialog>
#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace richedit {
class RichTextBox;
}

namespace raxo {

// What the window needs of the main window.
class FindHost {
public:
    virtual ~FindHost() = default;
    // The rich-text box of the active document; null when no document is open.
    virtual richedit::RichTextBox *ActiveTextBox() = 0;
};

// At most this many texts in each history, the most recent first.
inline constexpr int kHistoryLength = 10;

// The history after recording text: text (trimmed) first, the entries
// that stood before it moved down by one, no duplicates, at most
// kHistoryLength entries. Entries after the first blank one are dropped.
QStringList PushedHistory(const QStringList &history, const QString &text);

class frmFind : public QDialog {
    Q_OBJECT
public:
    // One window serves the main window: it makes it once and shows it with
    // ShowFind whenever the find command runs.
    explicit frmFind(FindHost &host, QWidget *parent = nullptr);

    // Shows the window without blocking. When it is not open it is loaded
    // first: histories read, the selection of the active document taken
    // as the find text. When it is open it is only brought forward. Either
    // way it becomes the active window with the keyboard in the find text,
    // whose text is selected.
    void ShowFind();
    // The main window's last document has closed: the window closes and
    // stores its histories.
    void LastDocumentClosed();

    // Search options for the document's find: 4 match case, plus 2 whole word.
    int SearchOptions() const;
    bool IsReplaceLayout() const { return replaceLayout_; }

    std::array<QLabel *, 2> Label1{};
    QComboBox *cboFind = nullptr;
    QComboBox *cboReplace = nullptr;
    QCheckBox *Check1 = nullptr; // "区分大小写"
    QCheckBox *Check2 = nullptr; // "全字匹配"
    QPushButton *Againbttn = nullptr;
    QPushButton *Cancelbttn = nullptr;
    QPushButton *Replacebttn = nullptr;
    QPushButton *Allbttn = nullptr;

public slots:
    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The visible, enabled button whose access key the key is, or none.
    QPushButton *accessKeyButton(const QKeyEvent *key) const;
    void load();
    void storeHistories();
    void applyEnabling();
    void findNext();
    void replaceClick();
    void replaceAll();
    void openReplaceRow();
    // Searches the trimmed find text after the selection of box; false,
    // after the notice, when there is none.
    bool searchOn(richedit::RichTextBox *box);
    void notifySearchDone();
    void pushHistory(QComboBox *box);
    void showError(const QString &what);

    FindHost &host_;
    QGridLayout *grid_ = nullptr;
    bool replaceLayout_ = false;
    bool findChanged_ = false;
    bool replaceChanged_ = false;
    bool loaded_ = false;
    bool replacingAll_ = false;
};

} // namespace raxo
