// The environment settings dialog "环境设定": the three working folders, the
// default font of new templates and the paper that fixes the writing width.
// It reads the settings when it opens and writes them back on "确定(&O)".
#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QPushButton;

namespace raxo {

class frmLocate;

// The default font of new templates.
struct DefaultFontInfo {
    QString name;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    float size = 0.0f;
};

// One paper of the list, with its widths in millimetres.
struct Paper {
    QString text;
    int portraitWidth;
    int landscapeWidth;
};
const std::array<Paper, 5> &PaperTable();

// The writing width in twips of a paper width in millimetres: 40 mm are left
// off and 56.7 twips make a millimetre, rounded to the nearest integer.
int WritingWidth(int paperWidthMm);

class frmPathSet : public QDialog {
    Q_OBJECT
public:
    // locate: the program's folder picker (one is made when none is given).
    explicit frmPathSet(QWidget *parent = nullptr, frmLocate *locate = nullptr);

    // Reads the settings into the boxes and the working state.
    void Load();
    // Load, then shows the dialog modally.
    int Run();

    // The font dialog in its default-font mode: edits the font and returns
    // true when it was confirmed. Without one the font button is disabled.
    void SetFontDialog(std::function<bool(DefaultFontInfo &)> dialog);
    // Run on every dialog made from now on, to give it its font dialog.
    static void SetDefaultFontDialog(std::function<void(frmPathSet &)> install);

    // The working font as chosen so far.
    const DefaultFontInfo &WorkingFont() const { return font_; }

    std::array<QLabel *, 3> Label1{};
    std::array<QLineEdit *, 3> txtPath{};
    std::array<QToolButton *, 4> cmdLocate{};
    std::array<QComboBox *, 3> cboFontInfo{};
    QCheckBox *chkUndrln = nullptr;
    QComboBox *cboPageSize = nullptr;
    std::array<QRadioButton *, 2> optOrient{};
    std::array<QPushButton *, 2> cmdOk{}; // 0 "确定(&O)", 1 "取消(&C)"

signals:
    // The template folder changed on OK (the main window's RtfFilePath).
    void RtfFilePathChanged(const QString &folder);

private:
    void showFont();
    void browse(int index);
    void chooseFont();
    void cmdOkClick();

    frmLocate *locate_ = nullptr;
    std::function<bool(DefaultFontInfo &)> fontDialog_;
    DefaultFontInfo font_;
    int storedPaper_ = -1;
    int sizeValue_ = 0;
    bool showing_ = false;
};

} // namespace raxo
