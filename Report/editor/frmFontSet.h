// The font dialog "字体设置". It serves the Format menu, on the font of the
// active document's selection (which may be mixed), and the environment
// settings dialog, on the default font of new templates. Caller and dialog
// exchange everything through the public properties; one dialog per main
// window keeps their values from one showing to the next.
#pragma once

#include "platform/richedit/rich_document.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace raxo {

class frmPathSet;
struct DefaultFontInfo;

// The face name that stands for a selection without one common font.
inline const QString kMixedFontName = QStringLiteral("System");

class frmFontSet : public QDialog {
    Q_OBJECT
public:
    explicit frmFontSet(QWidget *parent = nullptr);

    // Modes handed in through SelDoFlag, and the results handed back.
    enum { ForSelection = 0, ForDefaultFont = 2, Confirmed = 3, Cancelled = 4 };

    QString SelFontName;    // kMixedFontName: no common font
    float SelFontSize = 0;  // 0: no common size
    bool SelBld = false;
    bool SelItl = false;
    bool SelUndrln = false;
    bool SelBldIsNull = false;    // partly bold
    bool SelItlIsNull = false;    // partly italic
    bool SelUndrlnIsNull = false; // partly underlined: underline stays as it is unless chosen
    int SelDoFlag = ForSelection;

    // Shows the properties in the controls.
    void Load();
    // Load, then shows the dialog modally; returns SelDoFlag.
    int Run();

    QComboBox *cboFont = nullptr;
    std::array<QLineEdit *, 2> txtFont{}; // 0 the style shown, 1 the size shown
    QTextEdit *txtPreview = nullptr;      // the sample in the chosen font
    std::array<QListWidget *, 2> lstFont{}; // 0 styles, 1 sizes
    QCheckBox *chkUnderLine = nullptr;
    std::array<QLabel *, 4> lblText{};
    std::array<QPushButton *, 3> cmdOk{}; // 0 "确定(&O)", 1 "取消(&C)", 2 "默认(&D)..."

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fontChosen(int index);
    void styleChosen(int row);
    void sizeChosen(int row);
    void underlineChosen(int state);
    void enableDefault();
    void cmdOkClick(int index);
    void saveAsDefault();
    void updatePreview();
    void showError(const QString &what);

    bool loading_ = false;
};

// The font of a document's selection as the dialog takes it in.
void ReadSelectionFont(const richedit::RichDocument &doc, frmFontSet &dlg);
// Applies what the dialog gave back to the selection: the name unless it is
// kMixedFontName, the size unless 0, bold, italic and underline unless still
// mixed. Returns the first refusal of the document, if any.
richedit::FormatRefusal ApplySelectionFont(richedit::RichDocument &doc, const frmFontSet &dlg);
// What the user is told when the document refused a format.
QString FormatRefusalText(richedit::FormatRefusal refusal);

// The dialog that serves owner's window (made on first use).
frmFontSet &FontDialogFor(QWidget *owner);

// The Format menu's "字体(&F)...": runs the dialog on doc's selection and
// applies the choice; a refusal of the document is told to the user. True
// when the dialog was confirmed.
bool ShowFontDialog(QWidget *owner, richedit::RichDocument *doc);

// The dialog in its default-font mode on font; true, with font changed, when
// it was confirmed.
bool EditDefaultFont(QWidget *owner, DefaultFontInfo &font);

// Gives the environment settings dialog's font button this dialog.
void InstallFontDialog(frmPathSet &dlg);
// Every environment settings dialog made from now on gets this font dialog.
void InstallFontDialogByDefault();

} // namespace raxo
